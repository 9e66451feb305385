// Measures how long the event loop was kept from running: a precise 10 ms timer notes the
// longest time beyond its interval between two of its ticks.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

class LoopStall {
public:
    LoopStall() {
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart() - kIntervalMs);
        });
        m_since.start();
        m_tick.start(kIntervalMs);
    }
    void stop() { m_tick.stop(); }
    // The longest stall so far in milliseconds.
    qint64 longest() const { return m_longest; }

private:
    static constexpr int kIntervalMs = 10;
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};
