// The common run logic of the Y-t and the bit recorder: a duration from the shared table, a
// timer that takes one sample per tick, the own stopwatch, the end of a run by sample count or
// time, continuous mode with time-stamped file names, and the automatic save of slow runs.
#pragma once

#include "recorder_export.h"
#include "recorder_host.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

class TimedRecorder : public QObject {
    Q_OBJECT
public:
    struct Texts {
        QString filePrefix;         // "TY" or "DD"
        QString started;            // status text at the start of a run
        QString stopped;            // status text at its end
        bool startedAfterFirstTick; // the start text replaces what the first tick reported
    };

    TimedRecorder(RecorderHost& host, Texts texts, QObject* parent = nullptr);

    // The selections of the page's lists; they stay changeable while a run goes on.
    void setDuration(int index) { m_duration = index; }
    int duration() const { return m_duration; }
    void setContinuous(bool on) { m_continuous = on; }
    bool continuous() const { return m_continuous; }

    // True while the start button reads "&Stop".
    bool running() const { return m_running; }
    // Samples of the current or last run that count (the i of the run).
    int count() const { return m_index; }
    QString fileName() const { return m_fileName; }
    QTimer* timer() const { return m_timer; }
    std::uint32_t stopwatchElapsed() const;
    // The millisecond tick of the current run's first sample (its time 0).
    std::uint32_t runStartTick() const { return m_stopwatchStart; }

    // The start/stop action of the button (the Ctrl directory choice is the page's).
    void startStop();
    // One tick of the timer.
    void tick();

signals:
    void runStarting(); // the old curve is to disappear: repaint the diagram
    void runningChanged(bool running);
    void sampleStored(int index); // labels and the newest segment
    // The sample at `index` counts: the run goes on past it. The sample of the tick that ends
    // a run never counts.
    void sampleCounted(int index);
    void runFinished(); // a run ended by its own duration or sample count
    void saveDue();     // a tick of a slow run: export to the run's file

protected:
    // Reads the inputs; false after a negative reading.
    virtual bool readInputs() = 0;
    virtual void storeSample(int index, std::int32_t t, const WallTime& wall) = 0;
    // Runs after sampleStored, still inside the tick.
    virtual void afterSample(int index) { (void)index; }
    // Makes the `count` samples the buffer now holds a finished run of `duration`, started at
    // `start` (its file name follows from it). False while a run goes on.
    bool restoreRun(int count, int duration, bool continuous, const QDateTime& start);

    RecorderHost& m_host;

private:
    void endOfRun();
    QString fileNameFor(bool continuous, const QDateTime& start) const;

    Texts m_texts;
    QTimer* m_timer;
    int m_duration = 3;
    bool m_continuous = false;
    bool m_running = false;
    int m_index = 0;
    QString m_fileName;
    std::uint32_t m_stopwatchStart = 0;
};
