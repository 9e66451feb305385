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
        QString lost;               // a run ended because its box was lost
        QString waiting;            // the same in continuous mode, which waits for the box
    };

    TimedRecorder(RecorderHost& host, Texts texts, QObject* parent = nullptr);

    // The selections of the page's lists; they stay changeable while a run goes on.
    void setDuration(int index) { m_duration = index; }
    int duration() const { return m_duration; }
    void setContinuous(bool on) { m_continuous = on; }
    bool continuous() const { return m_continuous; }

    // True while the start button reads "&Stop".
    bool running() const { return m_running; }
    // True while a continuous recording whose box was lost waits for it (still "&Stop").
    bool waitingForBox() const { return m_waitingForBox; }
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
    // Ends the run at once if it measured a box that is gone (a failed reading, a port that
    // hung up, a disconnect): the samples so far are kept, and no simulated value follows
    // them. A continuous recording then waits for the box.
    void boxCheck();
    // A box is connected again: a continuous recording that waits for it starts its next run.
    void boxReturned();

signals:
    void runStarting(); // the old curve is to disappear: repaint the diagram
    void runningChanged(bool running);
    void sampleStored(int index); // labels and the newest segment
    // The sample at `index` counts: the run goes on past it. The sample of the tick that ends
    // a run never counts.
    void sampleCounted(int index);
    void runFinished(); // a run ended by its own duration or sample count
    void saveDue();     // a tick of a slow run: export to the run's file
    void runLost();     // a run ended because its box was lost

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
    void endByLoss();
    QString fileNameFor(bool continuous, const QDateTime& start) const;

    Texts m_texts;
    QTimer* m_timer;
    int m_duration = 3;
    bool m_continuous = false;
    bool m_running = false;
    bool m_waitingForBox = false;
    std::uint32_t m_boxSession = 0; // the box the run measures; 0: no box
    int m_index = 0;
    QString m_fileName;
    std::uint32_t m_stopwatchStart = 0;
};
