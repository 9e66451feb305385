// Bit sampling: one byte of digital inputs per tick.
#include "bit_recorder.h"
#include "interfacebox.h"

#include <algorithm>

// The sample buffer is sized to kBufferSize at construction, so storeSample writes by index
// without growing it.
BitRecorder::BitRecorder(RecorderHost& host, QObject* parent)
    : TimedRecorder(host,
                    {QStringLiteral("DD"), QStringLiteral(" Bit-Schreiber gestartet"),
                     QStringLiteral(" Bit-Schreiber beendet"), true,
                     QStringLiteral(" Bit-Schreiber beendet: Verbindung zur Box verloren."),
                     QStringLiteral(" Bit-Schreiber unterbrochen: Verbindung zur Box verloren, "
                                    "wartet auf die Box.")},
                    parent),
      m_samples(kBufferSize) {}

bool BitRecorder::readInputs() {
    // A negative reading means failure. m_v keeps it, but the tick reports false.
    m_v = interfacebox::ReadDigitalInputs();
    return m_v >= 0;
}

void BitRecorder::storeSample(int index, std::int32_t t, const WallTime& wall) {
    m_samples[static_cast<std::size_t>(index)] = {m_v, t, wall};
}

bool BitRecorder::restore(const std::vector<BitSample>& samples, int duration, bool continuous,
                          const QDateTime& start) {
    // Samples beyond the buffer are dropped. The copy happens only after restoreRun accepts, so a
    // refused restore leaves the buffer unchanged.
    const auto n = std::min(samples.size(), m_samples.size());
    if (!restoreRun(static_cast<int>(n), duration, continuous, start)) return false;
    std::copy_n(samples.begin(), n, m_samples.begin());
    return true;
}

float BitLaneLevel(int bit, std::int32_t pattern) {
    // For bit 3, pattern 0b1000 gives 3.5 and pattern 0 gives 3.0.
    return static_cast<float>(bit) + 0.5f * static_cast<float>((pattern >> bit) & 1);
}
