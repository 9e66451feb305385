// Start, tick and end of a timed recorder run.
#include "timed_recorder.h"
#include "clock.h"
#include "interfacebox.h"
#include "recorder_export.h"
#include "recorder_tables.h"

#include <QDateTime>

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
        m_host.showStatus(m_texts.stopped);
        return;
    }
    m_fileName = fileNameFor(m_continuous, m_host.wallClock());
    m_index = 0;
    m_boxSession = interfacebox::BoxSessionId();
    m_waitingForBox = false;
    emit runStarting();
    m_timer->setInterval(DurationAt(m_duration).intervalMs());
    m_running = true;
    emit runningChanged(true);
    if (!m_texts.startedAfterFirstTick) m_host.showStatus(m_texts.started);
    m_timer->start();
    tick();
    if (m_texts.startedAfterFirstTick) m_host.showStatus(m_texts.started);
}

void TimedRecorder::tick() {
    boxCheck();
    if (!m_running || m_waitingForBox) return;
    if (!readInputs()) {
        m_host.NoHardClick();
        // Only a box fails a reading: the run ends rather than going on with the simulation.
        endByLoss();
        return;
    }
    if (m_index == 0) m_stopwatchStart = interfacebox::MillisecondTick();
    const auto t = static_cast<std::int32_t>(stopwatchElapsed());
    storeSample(m_index, t, WallTimeOf(m_host.wallClock()));
    emit sampleStored(m_index);
    afterSample(m_index);
    // The selection is read again: a new duration changes when this run ends.
    const RecorderDuration& d = DurationAt(m_duration);
    if (m_index < d.samples && stopwatchElapsed() < static_cast<std::uint32_t>(d.runMs))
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
    if (m_timer->interval() >= kAutoSaveIntervalMs) emit saveDue();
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
