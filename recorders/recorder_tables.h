// The fixed tables of the recorders: durations, Y-t channels, XY quantities and rates, and the
// values each channel or quantity makes of the raw readings.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

struct RecorderDuration {
    const char* text; // the item text of the duration list
    int runMs;        // T
    int samples;      // N
    double gridStep;  // Xdiv of the time axis
    int intervalMs() const { return runMs / samples; }
    int xMax() const { return runMs / 1000; }
};

constexpr int kDurationCount = 23;
constexpr int kDefaultDuration = 3;            // " 10 Sekunden"
const RecorderDuration& DurationAt(int index); // out-of-range indices give the default
QStringList DurationTexts();

// Y-t channels, in list order.
enum YtChannel { ChA, ChB, ChAB, ChAminusB, ChBminusA, ChAplusB, ChAtimesB };
constexpr int kYtChannelCount = 7;
QStringList YtChannelTexts();
// The red curve's value in volts (volts squared for the product); differences, sums and
// products are formed in 64-bit integers first.
double YtResultVolts(int channel, std::int32_t a, std::int32_t b, double countsPerVolt);
bool YtDrawsB(int channel);      // the B curve in the highlight colour
bool YtDrawsResult(int channel); // the red curve
struct AxisRange {
    double min;
    double max;
};
AxisRange YtChannelRange(int channel, double countsPerVolt);
QString YtChannelCaption(int channel);

// XY quantities, the same five on both axes.
constexpr int kXyQuantityCount = 5;
QStringList XyQuantityTexts();
std::int32_t XyQuantityRaw(int quantity, std::int32_t a, std::int32_t b);
AxisRange XyQuantityRange(int quantity, double countsPerVolt);

// XY rates.
constexpr int kXyRateCount = 5;
constexpr int kDefaultXyRate = 2; // "Mittel"
QStringList XyRateTexts();
int XyRateIntervalMs(int rate); // 100 ms when no rate is selected

// Recorder files of runs at this interval or slower are saved at every tick.
constexpr int kAutoSaveIntervalMs = 1000;
