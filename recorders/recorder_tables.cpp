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

// Sampling intervals in milliseconds, in the order of XyRateTexts, fastest first.
constexpr std::array<int, kXyRateCount> kXyRateIntervals{10, 100, 1000, 5000, 60000};

// The row at `index`, or the `fallback` row for an index outside the table.
template <typename Row, std::size_t N>
const Row& rowAt(const std::array<Row, N>& rows, int index, int fallback) {
    // The fallback index is used as it is, so it must lie within the table.
    if (index < 0 || index >= static_cast<int>(N)) index = fallback;
    return rows[static_cast<std::size_t>(index)];
}

// The list items of a table whose rows carry a `text`.
template <typename Rows> QStringList textsOf(const Rows& rows) {
    QStringList out;
    for (const auto& row : rows)
        out << QString::fromUtf8(row.text);
    return out;
}
} // namespace

const RecorderDuration& DurationAt(int index) {
    // An index outside the table yields the kDefaultDuration row.
    return rowAt(kDurations, index, kDefaultDuration);
}

QStringList DurationTexts() {
    return textsOf(kDurations);
}

namespace {
// Indexed by channel number; the YtChannel values in kXyQuantities index this same table. combine
// works on raw counts; scale bounds the value axis in multiples of the full-scale input, so A−B
// spans −1 to +1 of it; voltsPower says how often the result is divided by k.
constexpr std::array<YtChannelForm, kYtChannelCount> kYtForms{{
    {.text = "A-Eingang",
     .name = "A",
     .combine = [](std::int64_t a, std::int64_t) { return a; },
     .exportsB = false,
     .rampsOutputs = true,
     .resultInput = 1},
    {.text = "B-Eingang",
     .name = "B",
     .combine = [](std::int64_t, std::int64_t b) { return b; },
     .drawsB = true,
     .drawsResult = false,
     .exportsA = false,
     .resultInput = 2},
    {.text = "A und B-Eingang",
     .name = "A",
     .combine = [](std::int64_t a, std::int64_t) { return a; },
     .drawsB = true,
     .resultInput = 1},
    {.text = "(A-B)-Eingang",
     .name = "A\u2212B",
     .combine = [](std::int64_t a, std::int64_t b) { return a - b; },
     .scale = {-1, 1},
     .combinesInputs = true},
    {.text = "(B-A)-Eingang",
     .name = "B\u2212A",
     .combine = [](std::int64_t a, std::int64_t b) { return b - a; },
     .scale = {-1, 1},
     .combinesInputs = true},
    {.text = "(A+B)-Eingang",
     .name = "A+B",
     .combine = [](std::int64_t a, std::int64_t b) { return a + b; },
     .scale = {0, 2},
     .combinesInputs = true},
    {.text = "(A*B)-Eingang",
     .name = "A\u00b7B",
     .combine = [](std::int64_t a, std::int64_t b) { return a * b; },
     .unit = "V\u00b2",
     .voltsPower = 2,
     .combinesInputs = true},
}};

// The XY quantities in list order.
constexpr std::array<YtChannel, kXyQuantityCount> kXyQuantities{ChA, ChB, ChAminusB, ChBminusA,
                                                                ChAplusB};

YtChannel xyForm(int quantity) {
    // An XY list index outside the list falls back to its first entry, the A input.
    return rowAt(kXyQuantities, quantity, 0);
}

// The full-scale input in volts: the highest raw reading.
double fullScale(double k) {
    // With k = 51 counts per volt, 255 counts give 5 V.
    return 255 / k;
}
} // namespace

const YtChannelForm& YtForm(int channel) {
    return rowAt(kYtForms, channel, ChA);
}

QStringList YtChannelTexts() {
    return textsOf(kYtForms);
}

QString YtChannelName(int channel) {
    return QString::fromUtf8(YtForm(channel).name);
}

QString YtChannelCaption(int channel) {
    return QString::fromUtf8(YtForm(channel).unit);
}

double YtResultVolts(int channel, std::int32_t a, std::int32_t b, double k) {
    const YtChannelForm& f = YtForm(channel);
    // Raw counts are combined first and divided by k afterwards, once per power: for A·B, whose
    // voltsPower is 2, at k = 51, a = 102 and b = 51 give 5202 / 51 / 51 = 2 V².
    double v = static_cast<double>(f.combine(a, b));
    for (int i = 0; i < f.voltsPower; ++i)
        v /= k;
    return v;
}

AxisRange YtChannelRange(int channel, double k) {
    const YtChannelForm& f = YtForm(channel);
    // The range is the form's scale times the full scale raised to voltsPower; with voltsPower 0
    // it stays the bare scale.
    double full = 1;
    for (int i = 0; i < f.voltsPower; ++i)
        full *= fullScale(k);
    return {f.scale.min * full, f.scale.max * full};
}

QStringList XyQuantityTexts() {
    QStringList out;
    for (YtChannel c : kXyQuantities)
        out << QString::fromUtf8(YtForm(c).text);
    return out;
}

QString XyQuantityName(int quantity) {
    return YtChannelName(xyForm(quantity));
}

std::int32_t XyQuantityRaw(int quantity, std::int32_t a, std::int32_t b) {
    // The 64-bit combination is narrowed to 32 bits.
    return static_cast<std::int32_t>(YtForm(xyForm(quantity)).combine(a, b));
}

int XyQuantityInput(int quantity) {
    return YtForm(xyForm(quantity)).resultInput;
}

AxisRange XyQuantityRange(int quantity, double k) {
    return YtChannelRange(xyForm(quantity), k);
}

QStringList XyRateTexts() {
    return {QStringLiteral("Sehr Schnell"), QStringLiteral("Schnell"), QStringLiteral("Mittel"),
            QStringLiteral("Langsam"), QStringLiteral("Sehr Langsam")};
}

int XyRateIntervalMs(int rate) {
    // A rate outside the list falls back to 100 ms, the interval of the second rate.
    if (rate < 0 || rate >= kXyRateCount) return 100;
    return kXyRateIntervals[static_cast<std::size_t>(rate)];
}
