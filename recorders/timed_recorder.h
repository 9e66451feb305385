// The common run logic of the Y-t and the bit recorder: a duration from the shared table, a
// timer that takes one sample per tick, the own stopwatch, the end of a run by sample count or
// time, continuous mode with time-stamped file names, and the automatic save of slow runs.
// With a trigger, a run first waits for its start condition, sampling all the while so that it
// keeps a pre-trigger part before t = 0.
#pragma once

#include "recorder_export.h"
#include "recorder_host.h"
#include "trigger.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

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
    // The start condition of the next run (none: a run starts at once).
    void setTrigger(const TriggerSettings& trigger) { m_trigger = trigger; }
    const TriggerSettings& trigger() const { return m_trigger; }

    // True while the start button reads "&Stop": waiting for the trigger or recording.
    bool running() const { return m_running; }
    // True while a run waits for its trigger; "&Stop" then cancels it.
    bool waiting() const { return m_waiting; }
    // The index of the sample at t = 0 of a triggered run (0 otherwise).
    int triggerIndex() const { return m_triggerIndex; }
    // True while a continuous recording whose box was lost waits for it (still "&Stop").
    bool waitingForBox() const { return m_waitingForBox; }
    // Samples of the current or last run that count (the i of the run).
    int count() const { return m_index; }
    QString fileName() const { return m_fileName; }
    QTimer* timer() const { return m_timer; }
    std::uint32_t stopwatchElapsed() const;
    // The millisecond tick of the current run's time 0 (a triggered run's trigger).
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
    // a run never counts. A triggered run's samples before t = 0 count at the trigger, in order.
    void sampleCounted(int index);
    void runFinished(); // a run ended by its own duration or sample count
    void saveDue();     // a tick of a slow run: export to the run's file
    void waitingChanged(bool waiting);
    void triggered(); // the pre-trigger samples are in place: redraw the whole curve
    void runLost();   // a run ended because its box was lost

protected:
    // Reads the inputs; false after a negative reading.
    virtual bool readInputs() = 0;
    virtual void storeSample(int index, std::int32_t t, const WallTime& wall) = 0;
    // Runs after sampleStored, still inside the tick.
    virtual void afterSample(int index) { (void)index; }
    // The reading of the trigger's source that readInputs took anyway, if it took one.
    virtual std::optional<std::int32_t> ownReading(const TriggerSettings& trigger) const = 0;
    // Puts the `count` pre-trigger samples kept in a ring from index 0 in time order (`oldest`
    // first) and makes their times relative to the trigger at `t0`.
    virtual void arrangePreTrigger(int count, int oldest, std::int32_t t0) = 0;
    // Makes the `count` samples the buffer now holds a finished run of `duration`, started at
    // `start` (its file name follows from it). False while a run goes on.
    bool restoreRun(int count, int duration, bool continuous, const QDateTime& start);

    RecorderHost& m_host;

private:
    void endOfRun();
    void endByLoss();
    QString fileNameFor(bool continuous, const QDateTime& start) const;
    void startWaiting();
    // A tick while waiting: keeps the sample and returns false, or on the trigger puts the kept
    // samples before it and returns true.
    bool waitTick();
    std::optional<std::int32_t> triggerReading();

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
    TriggerSettings m_trigger;
    TriggerDetector m_detector;
    bool m_waiting = false;
    int m_preCount = 0;   // samples kept before the trigger, at most
    int m_ringFilled = 0; // samples taken while waiting
    int m_preMs = 0;      // the run's time before t = 0
    int m_triggerIndex = 0;
};

// The usual arrangePreTrigger over a vector of samples with a time `t`.
template <typename Sample>
void ArrangePreTrigger(std::vector<Sample>& samples, int count, int oldest, std::int32_t t0) {
    std::rotate(samples.begin(), samples.begin() + oldest, samples.begin() + count);
    for (int j = 0; j < count; ++j)
        samples[static_cast<std::size_t>(j)].t -= t0;
}
