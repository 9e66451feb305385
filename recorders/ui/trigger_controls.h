// What the Y-t and bit pages share for triggered runs: the "Auslöser" button with its dialog,
// Esc to stop waiting, the notice over the diagram while a run waits, and the time axis that
// starts before t = 0.
#pragma once

#include "Diagramm.h"
#include "recorder_host.h"
#include "recorder_tables.h"
#include "timed_recorder.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <functional>

class TriggerControls : public QObject {
    Q_OBJECT
public:
    // `menu` (the diagram's pop-up menu) gains the entry "Auslöser …".
    TriggerControls(TimedRecorder& recorder, RecorderHost& host, QWidget* page, QMenu* menu);

    // The recorder's trigger for its next runs; the button and the page follow.
    void setTrigger(const TriggerSettings& trigger);
    const TriggerSettings& trigger() const { return m_recorder.trigger(); }
    // Opens the dialog and takes what it returns.
    void edit();
    // "Warte auf Auslöser: A steigt über 2.50 V" while the recorder waits, else empty.
    QString banner() const;

    // "Auslöser: aus" or "Auslöser: an" as a link that opens the dialog, no higher than the
    // value labels beside it, so that the page keeps its layout; its tooltip says which.
    QLabel* label;
    QAction* menuEntry;   // "Auslöser …" in the diagram's pop-up menu
    QShortcut* cancelKey; // Esc while waiting

signals:
    void triggerChanged(); // the page sets its time axis again
    void bannerChanged();

private:
    TimedRecorder& m_recorder;
    RecorderHost& m_host;
    QWidget* m_page;
};

// The time axis of a run of `duration`: from 0 as the tables give it, or with a trigger from
// the pre-trigger share before t = 0.
void ApplyTimeAxis(TDiagramm& diagram, const RecorderDuration& duration,
                   const TriggerSettings& trigger);
