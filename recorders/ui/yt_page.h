// Page "T&Y-Schreiber" (TabSheet3): the Y-t recorder's controls, its diagram ytDiagram and
// the handlers of the window that belong to it. The recording itself is YtRecorder.
#pragma once

#include "recorder_overlay.h"
#include "recorder_save.h"
#include "recorder_ui.h"
#include "recording_journal.h"
#include "trigger_controls.h"
#include "yt_recorder.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

class YtPage : public QWidget {
    Q_OBJECT
public:
    YtPage(QWidget* tabSheet, RecorderHost& host);

    // At start-up: the diagram, the stopwatch, the default duration, the buffer.
    void CreateDiagram();
    // The voltage-range switch of the overview page.
    void ApplyVoltageRange(bool threeVolt);
    // The host's calibrations changed: value axis, curves, cursors and legend follow.
    void ApplyCalibration();
    // The start condition of the next runs (from the set-up file, or the dialog).
    void setTrigger(const TriggerSettings& trigger) { ytTrigger->setTrigger(trigger); }

    // Handlers, also called by the program runner ("TY-SCHREIBER" clicks ButtonYT).
    void ButtonYTClick();
    void YTtimerTimer();
    void YTDiagramPainted(TDiagramm* sender);
    void TimeytChange();
    void ytchannelChange();
    void KopierenalsText1Click(QObject* sender);
    void ytASbitmapClick();
    // "Speichern unter ...".
    void ytSaveAsClick();
    // Shows a run recovered from its journal as the last, finished run, with the duration and
    // channel it was recorded with. False while a run goes on.
    bool RestoreRun(const RecoveredRun& run);

    YtRecorder& recorder() { return m_recorder; }
    // What "Speichern unter ..." writes: the tables and the curves as drawn.
    RecorderSaveSources saveSources();

    // Controls, named as in the window design.
    QFrame* PanelYT;
    QFrame* PanelYT2;
    TDiagramm* ytDiagram = nullptr;
    QPushButton* ButtonYT;
    QComboBox* Timeyt;
    QComboBox* ytchannel;
    QCheckBox* ytdauer;
    QLabel *LabelYTA, *LabelYTB, *LabelYTC;
    QToolButton* BitBtnYT;
    QMenu* ytmenu;
    QAction* ytAStext;
    QAction* ytASbitmap;
    QTableWidget* ytgrid;
    QTimer* YTtimer;
    // Cursors, legend and zoom over ytDiagram, and their menu entries.
    RecorderOverlay* ytOverlay = nullptr;
    RecorderViewActions ytView;
    // "Auslöser", Esc while waiting and the time axis of triggered runs.
    TriggerControls* ytTrigger = nullptr;

private:
    void createOverlay();
    void onSampleStored(int index);
    void drawCurve(bool bCurve, int from, int to);
    void applyTimeAxis();
    // The value axis of the channel: in volts as the tables give it, or in the calibrated unit.
    void applyValueAxis();
    std::optional<Calibration> curveCalibration(bool bCurve) const;

    RecorderHost& m_host;
    YtRecorder m_recorder;
    double m_voltYdiv = 0;   // the grid step the voltage range gives the volts axis
    double m_bDashPhase = 0; // where the dashed B curve's pattern goes on
    bool m_calibratedAxis = false;
};
