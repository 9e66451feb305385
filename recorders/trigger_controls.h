// What the Y-t and bit pages share for triggered runs: the "Auslöser" button with its dialog,
// Esc to stop waiting, the notice over the diagram while a run waits, and the time axis that
// starts before t = 0.
#pragma once

#include "Diagramm.h"
#include "recorder_host.h"
#include "recorder_tables.h"
#include "timed_recorder.h"

#include <QPushButton>
#include <QShortcut>
#include <functional>

class TriggerControls : public QObject {
    Q_OBJECT
public:
    TriggerControls(TimedRecorder& recorder, RecorderHost& host, QWidget* page);

    // The recorder's trigger for its next runs; the button and the page follow.
    void setTrigger(const TriggerSettings& trigger);
    const TriggerSettings& trigger() const { return m_recorder.trigger(); }
    // Opens the dialog and takes what it returns.
    void edit();
    // "Warte auf Auslöser: A steigt über 2.50 V" while the recorder waits, else empty.
    QString banner() const;

    QPushButton* button; // "Auslöser: aus" or "Auslöser: an", its tooltip says which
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
