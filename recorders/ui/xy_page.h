// Page "&XY-Schreiber" (TabSheet4): the XY recorder's controls, its diagram xyDiagram with the
// exclusive-or cursor marker, the ink bar and the handlers that belong to it. The recording
// itself is XyRecorder.
#pragma once

#include "recorder_overlay.h"
#include "recorder_readout.h"
#include "recorder_save.h"
#include "recorder_ui.h"
#include "recording_journal.h"
#include "xy_recorder.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

class XyPage : public QWidget {
    Q_OBJECT
public:
    XyPage(QWidget* tabSheet, RecorderHost& host);

    // At start-up: the diagram, the default rate, the buffer, the ink bar.
    void CreateDiagram();
    // The voltage-range switch of the overview page.
    void ApplyVoltageRange(bool threeVolt);
    // The host's calibrations changed: axes, curve, cursors and legend follow.
    void ApplyCalibration();
    // On every page change: xytimer runs on the XY page (for the ink bar) or while a
    // recording runs, and stands still otherwise.
    void ApplyPageRule(bool onXyPage);

    // Handlers, also called by the program runner ("XY-SCHREIBER" clicks ButtonXY).
    void ButtonXYClick();
    void xytimerTimer();
    void XYDiagramPainted(TDiagramm* sender);
    void xytimeChange();
    void ComboBoxXYXChange();
    void ComboBoxXYYChange();
    void Label51Click(QObject* sender);
    void xyASbitmapClick();
    // "Speichern unter ...".
    void xySaveAsClick();
    // Shows a recording recovered from its journal as the last, finished one, with the
    // quantities it was recorded with. False while a recording runs.
    bool RestoreRun(const RecoveredRun& run);

    XyRecorder& recorder() { return m_recorder; }
    // True while the ink bar moves (no recording showing its count).
    bool barMoving() const { return xybar->maximum() == 0; }

    QFrame* PanelXY;
    QFrame* PanelXY2;
    TDiagramm* xyDiagram = nullptr;
    QPushButton* ButtonXY;
    QLabel *Label48, *Label49, *Label50, *Label51;
    QComboBox* ComboBoxXYX;
    QComboBox* ComboBoxXYY;
    QLabel *LabelX, *LabelY;
    QComboBox* xytime;
    QProgressBar* xybar;
    QToolButton* BitBtnXY;
    QMenu* xymenu;
    QAction* xyAStext;
    QAction* xyASbitmap;
    QTableWidget* xygrid;
    QTimer* xytimer;
    // Point cursors, legend and zoom over xyDiagram, and their menu entries.
    RecorderOverlay* xyOverlay = nullptr;
    RecorderViewActions xyView;

private:
    void createOverlay();
    RecorderSaveSources saveSources();
    void drawCursor(QPointF oldCursor, int segment, QPointF newCursor);
    void drawSegment(int to);
    void setBarMoving(bool moving);
    // The X or Y axis: in volts as the tables give it, or in the calibrated unit.
    void applyAxis(bool xAxis);
    // Where a point in volts is drawn: its calibrated values on calibrated axes.
    QPointF shown(QPointF volts) const;
    QPointF shown(const XyPoint& raw) const;
    XyAxesInfo axesInfo() const;
    void refreshCalibrations();

    RecorderHost& m_host;
    XyRecorder m_recorder;
    // The calibrations of the two axes, taken when they change (a repaint draws thousands of
    // points with them).
    std::optional<Calibration> m_xCalibration;
    std::optional<Calibration> m_yCalibration;
    double m_voltXdiv = 0; // the grid steps the voltage range gives the volts axes
    double m_voltYdiv = 0;
    bool m_xAxisCalibrated = false;
    bool m_yAxisCalibrated = false;
};
