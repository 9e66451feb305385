// Y-t sampling: both inputs per tick, and the output ramp of continuous runs on channel A.
#include "yt_recorder.h"
#include "interfacebox.h"
#include "recorder_tables.h"

#include <algorithm>
#include <cmath>

YtRecorder::YtRecorder(RecorderHost& host, QObject* parent)
    : TimedRecorder(host,
                    {QStringLiteral("TY"), QStringLiteral(" TY-Schreiber gestartet"),
                     QStringLiteral(" TY-Schreiber beendet"), false,
                     QStringLiteral(" TY-Schreiber beendet: Verbindung zur Box verloren."),
                     QStringLiteral(" TY-Schreiber unterbrochen: Verbindung zur Box verloren, "
                                    "wartet auf die Box.")},
                    parent),
      m_samples(kBufferSize) {}

ExportTable YtRecorder::exportTable() const {
    return YtExportTable(m_samples, count(), m_channel, m_host.countsPerVolt());
}

bool YtRecorder::readInputs() {
    m_a = interfacebox::ReadAnalogInput(1);
    if (m_a < 0) return false;
    m_b = interfacebox::ReadAnalogInput(2);
    return m_b >= 0;
}

std::optional<std::int32_t> YtRecorder::ownReading(const TriggerSettings& trigger) const {
    if (trigger.source == TriggerSettings::Source::A) return m_a;
    if (trigger.source == TriggerSettings::Source::B) return m_b;
    return std::nullopt;
}

void YtRecorder::storeSample(int index, std::int32_t t, const WallTime& wall) {
    m_samples[static_cast<std::size_t>(index)] = {m_a, m_b, t, wall};
}

bool YtRecorder::restore(const std::vector<YtSample>& samples, int channel, int duration,
                         bool continuous, const QDateTime& start) {
    const auto n = std::min(samples.size(), m_samples.size());
    if (!restoreRun(static_cast<int>(n), duration, continuous, start)) return false;
    std::copy_n(samples.begin(), n, m_samples.begin());
    m_channel = channel;
    return true;
}

void YtRecorder::afterSample(int index) {
    if (index == 0 || !continuous() || !YtForm(m_channel).rampsOutputs) return;
    // The outputs, read as one byte, count from 0 towards 255 over the run; past the end of
    // the run the rounded value may reach 256 and wraps in the low eight bits.
    const auto p = static_cast<float>(stopwatchElapsed() * 255.0 / DurationAt(duration()).runMs);
    const auto rounded = static_cast<std::int64_t>(std::nearbyint(p));
    interfacebox::WriteDigitalOutputs(static_cast<std::uint8_t>(rounded & 0xFF));
}
