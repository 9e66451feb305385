// Start, tick and end of a timed recorder run.
#include "timed_recorder.h"
#include "clock.h"
#include "interfacebox.h"
#include "recorder_export.h"
#include "recorder_tables.h"

#include <QDateTime>
#include <cmath>

TimedRecorder::TimedRecorder(RecorderHost& host, Texts texts, QObject* parent)
    : QObject(parent), m_host(host), m_texts(std::move(texts)), m_timer(new QTimer(this)) {
    m_duration = kDefaultDuration;
    // The tick measures real elapsed time, but a precise timer keeps the intervals even.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &TimedRecorder::tick);
    m_stopwatchStart = interfacebox::MillisecondTick();
}

std::uint32_t TimedRecorder::stopwatchElapsed() const {
    return interfacebox::MillisecondTick() - m_stopwatchStart;
}

void TimedRecorder::startStop() {
    if (m_running) {
        m_timer->stop();
        m_running = false;
        m_waitingForBox = false;
        emit runningChanged(false);
        if (std::exchange(m_waiting, false)) {
            emit waitingChanged(false);
            m_host.showStatus(QStringLiteral(" Warten auf Auslöser abgebrochen"));
            return;
        }
        m_host.showStatus(m_texts.stopped);
        return;
    }
    if (m_trigger.enabled()) {
        if (const auto problem = TriggerProblem(m_trigger, m_host.countsPerVolt())) {
            m_host.showMessage(*problem);
            return;
        }
    }
    m_fileName = fileNameFor(m_continuous, m_host.wallClock());
    m_index = 0;
    m_triggerIndex = 0;
    m_preMs = 0;
    m_boxSession = interfacebox::BoxSessionId();
    m_waitingForBox = false;
    emit runStarting();
    m_timer->setInterval(DurationAt(m_duration).intervalMs());
    m_running = true;
    emit runningChanged(true);
    if (m_trigger.enabled()) {
        startWaiting();
        m_timer->start();
        tick();
        return;
    }
    if (!m_texts.startedAfterFirstTick) m_host.showStatus(m_texts.started);
    m_timer->start();
    tick();
    if (m_texts.startedAfterFirstTick) m_host.showStatus(m_texts.started);
}

void TimedRecorder::startWaiting() {
    const RecorderDuration& d = DurationAt(m_duration);
    const double share = m_trigger.preTriggerPercent / 100;
    m_preCount = static_cast<int>(std::lround(share * d.samples));
    m_preMs = static_cast<int>(std::lround(share * d.runMs));
    m_ringFilled = 0;
    m_detector = TriggerDetector(m_trigger, m_host.countsPerVolt());
    m_stopwatchStart = interfacebox::MillisecondTick();
    m_waiting = true;
    emit waitingChanged(true);
    m_host.showStatus(QStringLiteral(" Warte auf Auslöser: ") + TriggerDescription(m_trigger));
}

std::optional<std::int32_t> TimedRecorder::triggerReading() {
    if (const auto own = ownReading(m_trigger)) return own;
    const std::int32_t v =
        m_trigger.source == TriggerSettings::Source::Digital
            ? interfacebox::ReadDigitalInputs()
            : interfacebox::ReadAnalogInput(m_trigger.source == TriggerSettings::Source::A ? 1 : 2);
    if (v < 0) return std::nullopt;
    return v;
}

bool TimedRecorder::waitTick() {
    const std::optional<std::int32_t> reading = triggerReading();
    if (!reading) {
        m_host.readingFailed();
        endByLoss();
        return false;
    }
    const auto t = static_cast<std::int32_t>(stopwatchElapsed());
    if (!m_detector.feed(*reading)) {
        // The newest samples overwrite the oldest: the ring keeps the last m_preCount.
        if (m_preCount > 0)
            storeSample(m_ringFilled % m_preCount, t, WallTimeOf(m_host.wallClock()));
        ++m_ringFilled;
        return false;
    }
    const int kept = std::min(m_ringFilled, m_preCount);
    const int oldest = m_ringFilled > m_preCount && m_preCount > 0 ? m_ringFilled % m_preCount : 0;
    arrangePreTrigger(kept, oldest, t);
    // The stopwatch now counts from the trigger.
    m_stopwatchStart += static_cast<std::uint32_t>(t);
    m_index = kept;
    m_triggerIndex = kept;
    m_waiting = false;
    emit waitingChanged(false);
    emit triggered();
    for (int j = 0; j < kept; ++j)
        emit sampleCounted(j);
    m_host.showStatus(m_texts.started);
    return true;
}

void TimedRecorder::tick() {
    boxCheck();
    if (!m_running || m_waitingForBox) return;
    if (!readInputs()) {
        m_host.readingFailed();
        // Only a box fails a reading: the run ends rather than going on with the simulation.
        endByLoss();
        return;
    }
    bool fired = false;
    if (m_waiting) {
        if (!waitTick()) return;
        fired = true;
    }
    if (m_index == 0) m_stopwatchStart = interfacebox::MillisecondTick();
    // The sample that met the trigger is t = 0 exactly.
    const auto t = fired ? 0 : static_cast<std::int32_t>(stopwatchElapsed());
    storeSample(m_index, t, WallTimeOf(m_host.wallClock()));
    emit sampleStored(m_index);
    afterSample(m_index);
    // The selection is read again: a new duration changes when this run ends. A triggered run
    // has spent its pre-trigger share of the time before t = 0.
    const RecorderDuration& d = DurationAt(m_duration);
    const auto left = static_cast<std::uint32_t>(std::max(0, d.runMs - m_preMs));
    if (m_index < d.samples && stopwatchElapsed() < left)
        emit sampleCounted(m_index++);
    else
        endOfRun();
    if (m_timer->interval() >= kAutoSaveIntervalMs) emit saveDue();
}

QString TimedRecorder::fileNameFor(bool continuous, const QDateTime& start) const {
    return continuous ? TimeStampedFileName(m_texts.filePrefix, start)
                      : m_texts.filePrefix + QStringLiteral(".txt");
}

bool TimedRecorder::restoreRun(int count, int duration, bool continuous, const QDateTime& start) {
    if (m_running) return false;
    m_duration = duration;
    m_index = count;
    m_fileName = fileNameFor(continuous, start);
    return true;
}

void TimedRecorder::endOfRun() {
    m_timer->stop();
    emit runFinished();
    // The button action runs as if clicked: with "&Start" showing (continuous mode) it starts
    // the next run at once, with "&Stop" showing it ends the recording.
    m_running = !m_continuous;
    startStop();
}

void TimedRecorder::boxCheck() {
    if (m_boxSession != 0 && interfacebox::BoxSessionId() != m_boxSession) endByLoss();
}

void TimedRecorder::endByLoss() {
    if (!m_running || m_waitingForBox) return;
    m_timer->stop();
    m_boxSession = 0;
    // A run still waiting for its trigger has nothing worth saving yet.
    if (std::exchange(m_waiting, false))
        emit waitingChanged(false);
    else if (m_timer->interval() >= kAutoSaveIntervalMs)
        emit saveDue();
    if (m_continuous) {
        m_waitingForBox = true;
        emit runLost();
        m_host.showStatus(m_texts.waiting);
        return;
    }
    m_running = false;
    emit runningChanged(false);
    emit runLost();
    m_host.showStatus(m_texts.lost);
}

void TimedRecorder::boxReturned() {
    if (!m_waitingForBox) return;
    m_waitingForBox = false;
    m_running = false;
    startStop();
}
