// Bit sampling: one byte of digital inputs per tick.
#include "bit_recorder.h"
#include "interfacebox.h"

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
    m_v = interfacebox::ReadDigitalInputs();
    return m_v >= 0;
}

void BitRecorder::storeSample(int index, std::int32_t t) {
    m_samples[static_cast<std::size_t>(index)] = {m_v, t};
}

float BitLaneLevel(int bit, std::int32_t pattern) {
    return static_cast<float>(bit) + 0.5f * static_cast<float>((pattern >> bit) & 1);
}
