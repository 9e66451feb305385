// What the recorder diagrams write next to their cursors and into their legends: times,
// volts, bit patterns and their differences, and the names and units of the drawn curves.
// Numbers on screen use a decimal point.
#pragma once

#include "recorder_export.h"

#include <QString>
#include <QStringList>
#include <vector>

// A drawn curve: its name, its unit, and whether it is drawn in the highlight colour (the
// Y-t recorder's B curve) rather than the diagram's red.
struct CurveName {
    QString name;
    QString unit;
    bool highlight = false;
    bool operator==(const CurveName&) const = default;
};

// The Y-t channel's curves in drawing order ("B", then "A" for "A und B-Eingang").
std::vector<CurveName> YtCurveNames(int channel);
// The XY curve: the Y quantity over the X quantity.
CurveName XyCurveName(int xQuantity, int yQuantity);
// "A in V".
QString LegendText(const CurveName& curve);

// "t = 2.340 s", "A = 2.35 V", "B = 1.20 V", and the channel's own value when it combines
// both inputs.
QStringList YtCursorText(const YtSample& sample, int channel, double countsPerVolt);
// Second cursor minus first: Δt, 1/Δt and the differences of the same values.
QStringList YtDeltaText(const YtSample& first, const YtSample& second, int channel,
                        double countsPerVolt);

// "t = 2.340 s", "E8…E1 = 1000 0001", "Wert = 129".
QStringList BitCursorText(double seconds, std::int32_t pattern);
// Δt, 1/Δt, the difference of the input values and the inputs that differ.
QStringList BitDeltaText(double firstSeconds, std::int32_t first, double secondSeconds,
                         std::int32_t second);

// "Punkt 12", "X = 2.35 V", "Y = 1.20 V" (the index counts from 0, the text from 1).
QStringList XyPointText(int index, const XyPoint& point, double countsPerVolt);
QStringList XyDeltaText(const XyPoint& first, const XyPoint& second, double countsPerVolt);
