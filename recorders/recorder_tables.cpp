// The recorders' fixed tables and the channel arithmetic.
#include "recorder_tables.h"

#include <array>

namespace {
// Shared by the Y-t and the bit recorder.
constexpr std::array<RecorderDuration, kDurationCount> kDurations{{
    {"   1 Sekunde", 1000, 50, 0},       {"   2 Sekunden", 2000, 100, 0},
    {"   5 Sekunden", 5000, 250, 0},     {" 10 Sekunden", 10000, 500, 0},
    {" 20 Sekunden", 20000, 1000, 0},    {" 30 Sekunden", 30000, 1000, 2},
    {" 50 Sekunden", 50000, 1000, 5},    {" 60 Sekunden", 60000, 1000, 5},
    {"   2 Minuten", 120000, 1000, 10},  {"   5 Minuten", 300000, 1000, 30},
    {" 10 Minuten", 600000, 1000, 50},   {" 20 Minuten", 1200000, 1500, 100},
    {" 30 Minuten", 1800000, 1500, 200}, {" 50 Minuten", 3000000, 1500, 500},
    {" 60 Minuten", 3600000, 1500, 600}, {"   2 Stunden", 7200000, 1500, 0},
    {"   3 Stunden", 10800000, 1500, 0}, {"   4 Stunden", 14400000, 1500, 0},
    {"   6 Stunden", 21600000, 1500, 0}, {"   8 Stunden", 28800000, 1500, 0},
    {" 10 Stunden", 36000000, 1500, 0},  {" 12 Stunden", 43200000, 1500, 0},
    {" 24 Stunden", 86400000, 1500, 0},
}};

constexpr std::array<int, kXyRateCount> kXyRateIntervals{10, 100, 1000, 5000, 60000};
} // namespace

const RecorderDuration& DurationAt(int index) {
    if (index < 0 || index >= kDurationCount) index = kDefaultDuration;
    return kDurations[static_cast<std::size_t>(index)];
}

QStringList DurationTexts() {
    QStringList out;
    for (const RecorderDuration& d : kDurations)
        out << QString::fromUtf8(d.text);
    return out;
}

QStringList YtChannelTexts() {
    return {QStringLiteral("A-Eingang"),       QStringLiteral("B-Eingang"),
            QStringLiteral("A und B-Eingang"), QStringLiteral("(A-B)-Eingang"),
            QStringLiteral("(B-A)-Eingang"),   QStringLiteral("(A+B)-Eingang"),
            QStringLiteral("(A*B)-Eingang")};
}

double YtResultVolts(int channel, std::int32_t a, std::int32_t b, double k) {
    const std::int64_t A = a;
    const std::int64_t B = b;
    switch (channel) {
    case ChB:
        return static_cast<double>(B) / k;
    case ChAminusB:
        return static_cast<double>(A - B) / k;
    case ChBminusA:
        return static_cast<double>(B - A) / k;
    case ChAplusB:
        return static_cast<double>(A + B) / k;
    case ChAtimesB:
        return static_cast<double>(A * B) / k / k;
    default:
        return static_cast<double>(A) / k;
    }
}

bool YtDrawsB(int channel) {
    return channel == ChB || channel == ChAB;
}
bool YtDrawsResult(int channel) {
    return channel != ChB;
}

AxisRange YtChannelRange(int channel, double k) {
    const double m = 255 / k;
    switch (channel) {
    case ChAminusB:
    case ChBminusA:
        return {-m, m};
    case ChAplusB:
        return {0, 2 * m};
    case ChAtimesB:
        return {0, m * m};
    default:
        return {0, m};
    }
}

QString YtChannelCaption(int channel) {
    return channel == ChAtimesB ? QStringLiteral("V²") : QStringLiteral("V");
}

QStringList XyQuantityTexts() {
    return {QStringLiteral("A-Eingang"), QStringLiteral("B-Eingang"),
            QStringLiteral("(A-B)-Eingang"), QStringLiteral("(B-A)-Eingang"),
            QStringLiteral("(A+B)-Eingang")};
}

std::int32_t XyQuantityRaw(int quantity, std::int32_t a, std::int32_t b) {
    switch (quantity) {
    case 1:
        return b;
    case 2:
        return a - b;
    case 3:
        return b - a;
    case 4:
        return a + b;
    default:
        return a;
    }
}

AxisRange XyQuantityRange(int quantity, double k) {
    const double m = 255 / k;
    if (quantity == 2 || quantity == 3) return {-m, m};
    if (quantity == 4) return {0, 2 * m};
    return {0, m};
}

QStringList XyRateTexts() {
    return {QStringLiteral("Sehr Schnell"), QStringLiteral("Schnell"), QStringLiteral("Mittel"),
            QStringLiteral("Langsam"), QStringLiteral("Sehr Langsam")};
}

int XyRateIntervalMs(int rate) {
    if (rate < 0 || rate >= kXyRateCount) return 100;
    return kXyRateIntervals[static_cast<std::size_t>(rate)];
}
