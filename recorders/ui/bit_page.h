// Page "&Bit-Schreiber" (TabSheet5): the bit recorder's controls, its diagram ddDiagram with
// eight stacked logic traces, and the handlers that belong to it. The recording itself is
// BitRecorder.
#pragma once

#include "bit_recorder.h"
#include "recorder_overlay.h"
#include "recorder_save.h"
#include "recorder_ui.h"
#include "recording_journal.h"
#include "trigger_controls.h"

#include <QCheckBox>
#include <QPushButton>

class BitPage : public QWidget {
    Q_OBJECT
public:
    BitPage(QWidget* tabSheet, RecorderHost& host);

    // At start-up: the diagram, the default duration, the buffer.
    void CreateDiagram();
    // The start condition of the next runs (from the set-up file, or the dialog).
    void setTrigger(const TriggerSettings& trigger) { ddTrigger->setTrigger(trigger); }

    // Handlers, also called by the program runner (a "Bit-Schreiber" line clicks ButtonDD).
    void ButtonDDClick();
    void DDTimerTimer();
    void DDDiagramPainted(TDiagramm* sender);
    void ddtimeChange();
    void KopierenalsText2Click(QObject* sender);
    void ddASbitmapClick();
    // "Speichern unter ...".
    void ddSaveAsClick();
    // Shows a run recovered from its journal as the last, finished run, with the duration it
    // was recorded with. False while a run goes on.
    bool RestoreRun(const RecoveredRun& run);

    BitRecorder& recorder() { return m_recorder; }

    QFrame* PanelDD;
    QFrame* PanelDD2;
    TDiagramm* ddDiagram = nullptr;
    QPushButton* ButtonDD;
    QComboBox* ddtime;
    QCheckBox* bitdauer;
    QToolButton* BitBtnDD;
    QMenu* ddmenu;
    QAction* ddAStext;
    QAction* ddASbitmap;
    QTableWidget* ddgrid;
    QTimer* DDTimer;
    // Cursors and zoom over ddDiagram, and their menu entries.
    RecorderOverlay* ddOverlay = nullptr;
    RecorderViewActions ddView;
    // "Auslöser", Esc while waiting and the time axis of triggered runs.
    TriggerControls* ddTrigger = nullptr;

private:
    void createOverlay();
    RecorderSaveSources saveSources();
    void drawLanes(int j);
    void applyTimeAxis();

    RecorderHost& m_host;
    BitRecorder m_recorder;
};
