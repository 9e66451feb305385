// Value Change Dump pieces: declarations, $dumpvars at the first sample, changes after it.
#include "vcd_writer.h"
#include "export_formats.h"

#include <algorithm>
#include <cmath>

namespace {
// A unit of 1000 ms is written as "1 s". Any other unit is written in ms.
QString timescaleText(int unitMs) {
    return unitMs == 1000 ? QStringLiteral("1 s") : QStringLiteral("%1 ms").arg(unitMs);
}

// Each bit gets one identifier character, counting up from '!', so bit 0 is '!' and bit 7 is seven
// characters later.
QChar vcdId(int bit) {
    return QChar(static_cast<char16_t>('!' + bit));
}

// A scalar change line is the bit's digit followed by its identifier, with no space.
QString bitLine(std::int32_t v, int b) {
    return QString(QLatin1Char((v >> b) & 1 ? '1' : '0')) + vcdId(b) + QLatin1Char('\n');
}
} // namespace

VcdWriter::VcdWriter(int intervalMs, const QDateTime& date)
    : m_unit(VcdTimescaleMs(intervalMs)), m_date(date) {}

QString VcdWriter::header() const {
    QString out;
    out += QStringLiteral("$date ") + m_date.toString(Qt::ISODate) + QStringLiteral(" $end\n");
    out += QStringLiteral("$version Tessaro Bit-Schreiber $end\n");
    out += QStringLiteral("$timescale ") + timescaleText(m_unit) + QStringLiteral(" $end\n");
    // The time stamp of t = 0 is minus the origin in units. An origin of -2500 ms with a 10 ms
    // unit puts it at #250.
    if (m_originMs < 0)
        out += QStringLiteral("$comment Ausl\u00f6ser (t = 0) bei #%1 $end\n")
                   .arg(std::llround(-static_cast<double>(m_originMs) / m_unit));
    out += QStringLiteral("$scope module Tessaro $end\n");
    for (int b = 0; b < 8; ++b)
        out += QStringLiteral("$var wire 1 %1 E%2 $end\n").arg(vcdId(b)).arg(b + 1);
    out += QStringLiteral("$upscope $end\n$enddefinitions $end\n");
    return out;
}

QString VcdWriter::sample(std::int32_t v, std::int64_t ms) {
    // Times are counted from the origin and rounded to whole units, so samples closer together
    // than one unit can share a stamp.
    const auto stamp =
        static_cast<long long>(std::llround(static_cast<double>(ms - m_originMs) / m_unit));
    QString out;
    // The first sample sets the state and the last times, and dumps all eight bits, even when some
    // are 0.
    if (!m_started) {
        m_started = true;
        m_lastStamp = m_lastSample = stamp;
        m_state = v;
        out += QStringLiteral("#%1\n$dumpvars\n").arg(stamp);
        for (int b = 0; b < 8; ++b)
            out += bitLine(v, b);
        return out + QStringLiteral("$end\n");
    }
    // Two samples that round to the same time: the later value holds from there.
    const long long t = std::max(stamp, m_lastStamp);
    m_lastSample = std::max(m_lastSample, t);
    // Only the eight low bits are compared, so changes above bit 7 write nothing.
    const std::int32_t changed = (v ^ m_state) & 0xFF;
    if (changed == 0) return out;
    // A new time stamp is written only when time moves on. Changes at the same stamp join the
    // block already written.
    if (t != m_lastStamp) out += QStringLiteral("#%1\n").arg(t);
    for (int b = 0; b < 8; ++b)
        if ((changed >> b) & 1) out += bitLine(v, b);
    m_state = v;
    m_lastStamp = t;
    return out;
}

QString VcdWriter::end() const {
    // m_lastSample also moves on for samples that changed nothing, so the dump covers the whole
    // run.
    return m_started ? QStringLiteral("#%1\n").arg(m_lastSample + 1) : QString();
}
