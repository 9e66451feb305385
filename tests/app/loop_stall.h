// Measures how long the event loop was kept from running by the program itself: a precise
// 10 ms timer notes the longest time beyond its interval between two of its ticks. Time in
// which the thread was ready to run but the machine gave its CPU to other processes (the
// kernel's run-queue wait, from schedstat) is not the program's doing and is left out; a wait
// inside the program (a blocking read, poll or sleep) is not run-queue time and counts.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>

// This thread's run-queue wait so far, in milliseconds; 0 where the kernel does not say.
inline double runQueueWaitMs() {
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toDouble() / 1e6 : 0;
}

class LoopStall {
public:
    LoopStall() {
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const double waited = runQueueWaitMs();
            const double gapMs = static_cast<double>(m_since.nsecsElapsed()) / 1e6;
            m_since.restart();
            m_longest = std::max(m_longest, gapMs - kIntervalMs - (waited - m_waited));
            m_waited = waited;
        });
        m_waited = runQueueWaitMs();
        m_since.start();
        m_tick.start(kIntervalMs);
    }
    void stop() { m_tick.stop(); }
    // The longest stall so far in milliseconds.
    double longest() const { return m_longest; }

private:
    static constexpr int kIntervalMs = 10;
    QTimer m_tick;
    QElapsedTimer m_since;
    double m_waited = 0;
    double m_longest = 0;
};
