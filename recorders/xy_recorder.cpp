// XY recording: changed points only, the ink bar, the point limit and the automatic save.
#include "xy_recorder.h"
#include "clock.h"
#include "interfacebox.h"
#include "recorder_tables.h"

#include <algorithm>

XyRecorder::XyRecorder(RecorderHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_timer(new QTimer(this)), m_points(kBufferSize) {
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &XyRecorder::tick);
    setRate(kDefaultXyRate);
}

void XyRecorder::setRate(int rate) {
    m_timer->setInterval(XyRateIntervalMs(rate));
}

ExportTable XyRecorder::exportTable() const {
    return XyExportTable(m_points, m_count, m_host.countsPerVolt());
}

bool XyRecorder::restore(const std::vector<XyPoint>& points, int xQuantity, int yQuantity) {
    if (m_recording) return false;
    const auto n = std::min(points.size(), static_cast<std::size_t>(kPointLimit - 1));
    std::copy_n(points.begin(), n, m_points.begin());
    m_count = static_cast<int>(n);
    m_bar = n > 0 ? kBarMaximum - (m_count - 1) : kBarMaximum;
    m_x = xQuantity;
    m_y = yQuantity;
    return true;
}

void XyRecorder::startStop() {
    if (m_recording) {
        m_host.showStatus(QStringLiteral(" XY-Schreiber beendet"));
        m_recording = false;
        emit recordingChanged(false);
        return;
    }
    m_count = 0;
    m_bar = 0;
    m_boxSession = interfacebox::BoxSessionId();
    m_startTick = interfacebox::MillisecondTick();
    m_statusNote.clear();
    emit recordingStarting();
    emit barChanged(m_bar);
    m_recording = true;
    emit recordingChanged(true);
    tick();
}

void XyRecorder::tick() {
    boxCheck();
    const int xq = m_x;
    const int yq = m_y;
    const std::int32_t a = interfacebox::ReadAnalogInput(1);
    const std::int32_t b = a < 0 ? a : interfacebox::ReadAnalogInput(2);
    if (b < 0) {
        m_host.readingFailed();
        // Only a box fails a reading: a recording ends rather than going on with the simulation.
        endByLoss();
        return;
    }
    const double k = m_host.countsPerVolt();
    const std::int32_t X = XyQuantityRaw(xq, a, b);
    const std::int32_t Y = XyQuantityRaw(yq, a, b);
    const QPointF point(X / k, Y / k);
    emit valuesRead(point.x(), point.y());
    // Exact comparison: QPointF's own operator compares fuzzily.
    const bool moved = point.x() != m_cursor.x() || point.y() != m_cursor.y();
    const bool store = moved && m_recording;
    const bool counts = m_count < kPointLimit - 1;
    int segment = -1;
    if (store) {
        const auto t = static_cast<std::int32_t>(interfacebox::MillisecondTick() - m_startTick);
        m_points[static_cast<std::size_t>(m_count)] = {X, Y, t, WallTimeOf(m_host.wallClock())};
        if (m_count > 0) segment = m_count;
        if (counts) {
            m_bar = kBarMaximum - m_count;
            ++m_count;
        } else {
            // The limit ends the recording without a message; this last point does not count.
            m_recording = false;
        }
    }
    // The cursor is drawn and recorded before anything else is reported: a synchronous
    // repaint triggered by a report (the ink bar repaints itself at once) forgets the cursor,
    // and must not come between reading the old position and erasing its marker.
    const QPointF old = m_cursor;
    m_cursor = point;
    emit cursorMoved(old, segment, point);
    if (store && counts) {
        emit barChanged(m_bar);
        emit pointCounted(m_count);
    } else if (store) {
        emit recordingChanged(false);
        emit recordingEnded();
    }
    if (m_recording)
        m_host.showProgress(QStringLiteral(" Verbleibende XY-Messpunkte: ") +
                            QString::number(m_bar) + m_statusNote);
    if (m_timer->interval() >= kAutoSaveIntervalMs && m_recording) emit saveDue();
}

void XyRecorder::boxCheck() {
    if (m_boxSession != 0 && interfacebox::BoxSessionId() != m_boxSession) endByLoss();
}

void XyRecorder::endByLoss() {
    m_boxSession = 0;
    if (!m_recording) return;
    m_recording = false;
    emit recordingChanged(false);
    emit recordingLost();
    m_host.showStatus(QStringLiteral(" XY-Schreiber beendet: Verbindung zur Box verloren."));
    if (m_timer->interval() >= kAutoSaveIntervalMs) emit saveDue();
}
