// What the recorder diagrams write next to their cursors and into their legends: times,
// volts, bit patterns and their differences, and the names and units of the drawn curves.
// Numbers on screen use a decimal point.
#pragma once

#include "calibration.h"
#include "counts_per_volt.h"
#include "recorder_export.h"

#include <QString>
#include <QStringList>
#include <vector>

// A drawn curve: its name, its unit, and whether it is drawn in the highlight colour and
// dashed (the Y-t recorder's B curve) rather than in the diagram's red.
struct CurveName {
    QString name;
    QString unit;
    bool highlight = false;
    bool operator==(const CurveName&) const = default;
};

// The Y-t channel's curves in drawing order ("B", then "A" for "A und B-Eingang"); on a
// calibrated value axis named after the quantities ("Temperatur (A)") in their unit.
std::vector<CurveName> YtCurveNames(int channel,
                                    double countsPerVolt = interfacebox::kCountsPerVolt5V,
                                    const InputCalibrations& calibrations = {});
// The XY curve: the Y quantity over the X quantity, calibrated ones by their names.
CurveName XyCurveName(int xQuantity, int yQuantity,
                      double countsPerVolt = interfacebox::kCountsPerVolt5V,
                      const InputCalibrations& calibrations = {});
// "A in V".
QString LegendText(const CurveName& curve);

// "t = 2.340 s", "A = 2.35 V", "B = 1.20 V", the channel's own value when it combines
// both inputs, and "Temperatur (A) = 23.4 °C" for each calibrated input.
QStringList YtCursorText(const YtSample& sample, int channel, double countsPerVolt,
                         const InputCalibrations& calibrations = {});
// Second cursor minus first: Δt, 1/Δt and the differences of the same values.
QStringList YtDeltaText(const YtSample& first, const YtSample& second, int channel,
                        double countsPerVolt, const InputCalibrations& calibrations = {});

// "t = 2.340 s", "E8…E1 = 1000 0001", "Wert = 129".
QStringList BitCursorText(double seconds, std::int32_t pattern);
// Δt, 1/Δt, the difference of the input values and the inputs that differ.
QStringList BitDeltaText(double firstSeconds, std::int32_t first, double secondSeconds,
                         std::int32_t second);

// The quantities an XY cursor names: what is on each axis and their calibrations.
struct XyAxesInfo {
    int xQuantity = 0;
    int yQuantity = 1;
    InputCalibrations calibrations;
};
// "Punkt 12", "X = 2.35 V", "Y = 1.20 V" (the index counts from 0, the text from 1), and for a
// calibrated axis "X: Temperatur (A) = 23.4 °C".
QStringList XyPointText(int index, const XyPoint& point, double countsPerVolt,
                        const XyAxesInfo& axes = {});
QStringList XyDeltaText(const XyPoint& first, const XyPoint& second, double countsPerVolt,
                        const XyAxesInfo& axes = {});
