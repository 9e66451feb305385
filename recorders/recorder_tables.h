// The fixed tables of the recorders: durations, the Y-t channel forms (one descriptor per
// channel: texts, formula, scale, curves, export columns), XY quantities and rates.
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

struct AxisRange {
    double min;
    double max;
};

// One entry of the Y-t channel list: everything the pages, the exports and the recorder take
// from the chosen channel. A new channel form is one more row of the table.
struct YtChannelForm {
    const char* text; // the channel list's item
    const char* name; // the red curve in legends and cursor texts (UTF-8)
    // The red curve's value in raw counts (squared counts for the product), formed in 64 bits.
    std::int64_t (*combine)(std::int64_t a, std::int64_t b);
    const char* unit = "V"; // the value axis caption (UTF-8)
    int voltsPower = 1;     // 2: the value is in volts squared
    AxisRange scale{0, 1};  // the value axis in full-scale inputs (their square for the product)
    bool drawsB = false;    // the B curve, in the highlight colour
    bool drawsResult = true;
    bool combinesInputs = false; // cursor texts add the red curve's value
    bool exportsA = true;        // the inputs written to tables and CSV
    bool exportsB = true;
    bool rampsOutputs = false; // continuous runs count the digital outputs up over the run
    int resultInput = 0;       // 1 or 2: the red curve is input A or B alone (a calibration fits)
};

// Y-t channels, in list order.
enum YtChannel { ChA, ChB, ChAB, ChAminusB, ChBminusA, ChAplusB, ChAtimesB };
constexpr int kYtChannelCount = 7;
const YtChannelForm& YtForm(int channel); // out-of-range channels give channel A
QStringList YtChannelTexts();
QString YtChannelName(int channel);
QString YtChannelCaption(int channel);
// The red curve's value in volts (volts squared for the product).
double YtResultVolts(int channel, std::int32_t a, std::int32_t b, double countsPerVolt);
AxisRange YtChannelRange(int channel, double countsPerVolt);

// XY quantities, the same five on both axes: the Y-t forms of one or two inputs without the
// product.
constexpr int kXyQuantityCount = 5;
QStringList XyQuantityTexts();
QString XyQuantityName(int quantity);
std::int32_t XyQuantityRaw(int quantity, std::int32_t a, std::int32_t b);
// 1 or 2 when the quantity is input A or B alone, else 0.
int XyQuantityInput(int quantity);
AxisRange XyQuantityRange(int quantity, double countsPerVolt);

// XY rates.
constexpr int kXyRateCount = 5;
constexpr int kDefaultXyRate = 2; // "Mittel"
QStringList XyRateTexts();
int XyRateIntervalMs(int rate); // 100 ms when no rate is selected

// Recorder files of runs at this interval or slower are saved at every tick.
constexpr int kAutoSaveIntervalMs = 1000;
