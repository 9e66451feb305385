// Cursor texts and legend names of the recorder diagrams.
#include "recorder_readout.h"
#include "recorder_tables.h"
#include "value_axes.h"

#include <cmath>
#include <cstdlib>

namespace {
const QString kMinus = QStringLiteral("\u2212");
// Greek capital delta, the prefix of every difference line.
const QString kDelta = QStringLiteral("\u0394");

QString volts(double v) {
    // QString::number ignores the locale, so volts always show a decimal point and two decimals.
    return QString::number(v, 'f', 2);
}

QString seconds(double s) {
    // Three decimals show milliseconds.
    return QString::number(s, 'f', 3);
}

// Δt and 1/Δt; a frequency only where the two times differ.
QStringList timeDelta(double first, double second) {
    // Second minus first, so Δt is negative when the second cursor lies earlier; the frequency
    // uses |Δt| and stays positive: 1.0 s and 1.25 s give Δt = 0.250 s and 1/Δt = 4 Hz.
    const double dt = second - first;
    const QString frequency =
        dt == 0 ? QStringLiteral("\u2013")
                : QString::number(1 / std::fabs(dt), 'g', 4) + QStringLiteral(" Hz");
    return {kDelta + QStringLiteral("t = ") + seconds(dt) + QStringLiteral(" s"),
            QStringLiteral("1/") + kDelta + QStringLiteral("t = ") + frequency};
}

// "Temperatur (A) = 23.4 °C"; `prefix` goes before the name.
QString calibratedLine(const QString& prefix, const Calibration& c, int input, double value,
                       double k) {
    // A space and the unit follow only when the calibration has a unit.
    return prefix + CalibratedName(c, input) + QStringLiteral(" = ") +
           FormatCalibrated(value, CalibratedDecimals(c, k)) +
           (c.unit.isEmpty() ? QString() : QLatin1Char(' ') + c.unit);
}

// The same line for the change from `v1` to `v2` volts.
QString calibratedDelta(const QString& prefix, const Calibration& c, int input, double v1,
                        double v2, double k) {
    // Calibrates both voltages and subtracts, rather than calibrating the voltage difference; with
    // an offset such as apply(v) = 10v + 5, 1 V to 2 V gives 10, not apply(1) = 15.
    return calibratedLine(prefix + kDelta, c, input, c.apply(v2) - c.apply(v1), k);
}

// The low 8 bits, highest first, with a space after bit 4: 129 gives "1000 0001".
QString bitPattern(std::int32_t v) {
    QString bits;
    for (int b = 7; b >= 0; --b) {
        bits += (v >> b) & 1 ? QLatin1Char('1') : QLatin1Char('0');
        if (b == 4) bits += QLatin1Char(' ');
    }
    return bits;
}
} // namespace

std::vector<CurveName> YtCurveNames(int channel, double k, const InputCalibrations& cals) {
    const QString unit = YtChannelCaption(channel);
    std::vector<CurveName> curves;
    // The B curve is named after input 2, the result curve after the channel's own input; without
    // a calibration the plain name and the channel's unit are used.
    const auto calibratedName = [&](bool bCurve, const QString& plain) -> CurveName {
        const auto c = YtCurveCalibration(channel, bCurve, k, cals);
        if (!c) return {plain, unit, bCurve};
        return {CalibratedName(*c, bCurve ? 2 : YtForm(channel).resultInput), c->unit, bCurve};
    };
    if (YtForm(channel).drawsB) curves.push_back(calibratedName(true, QStringLiteral("B")));
    if (YtForm(channel).drawsResult)
        curves.push_back(calibratedName(false, YtChannelName(channel)));
    return curves;
}

CurveName XyCurveName(int xQuantity, int yQuantity, double k, const InputCalibrations& cals) {
    const auto name = [&](int q) {
        const auto c = XyQuantityCalibration(q, k, cals);
        return c ? CalibratedName(*c, XyQuantityInput(q)) : XyQuantityName(q);
    };
    const auto y = XyQuantityCalibration(yQuantity, k, cals);
    // The unit is the Y calibration's unit, or volts when Y is uncalibrated.
    return {name(yQuantity) + QStringLiteral(" über ") + name(xQuantity),
            y ? y->unit : QStringLiteral("V"), false};
}

QString LegendText(const CurveName& curve) {
    return curve.unit.isEmpty() ? curve.name : curve.name + QStringLiteral(" in ") + curve.unit;
}

QStringList YtCursorText(const YtSample& s, int channel, double k, const InputCalibrations& cals) {
    // Times are held in milliseconds and inputs in raw counts; dividing by k turns counts into
    // volts.
    QStringList lines{QStringLiteral("t = ") + seconds(s.t / 1000.0) + QStringLiteral(" s"),
                      QStringLiteral("A = ") + volts(s.A / k) + QStringLiteral(" V"),
                      QStringLiteral("B = ") + volts(s.B / k) + QStringLiteral(" V")};
    // Only channels that combine A and B add their own result line, in the channel's unit.
    if (YtForm(channel).combinesInputs)
        lines << YtChannelName(channel) + QStringLiteral(" = ") +
                     volts(YtResultVolts(channel, s.A, s.B, k)) + QLatin1Char(' ') +
                     YtChannelCaption(channel);
    // Each input with an active calibration adds a line for its calibrated value, computed from
    // the input's volts.
    for (int input : {1, 2})
        if (const auto c = cals.active(input))
            lines << calibratedLine({}, *c, input, c->apply((input == 1 ? s.A : s.B) / k), k);
    return lines;
}

QStringList YtDeltaText(const YtSample& first, const YtSample& second, int channel, double k,
                        const InputCalibrations& cals) {
    // Each line is second minus first, as timeDelta is.
    QStringList lines = timeDelta(first.t / 1000.0, second.t / 1000.0);
    lines << kDelta + QStringLiteral("A = ") + volts((second.A - first.A) / k) +
                 QStringLiteral(" V")
          << kDelta + QStringLiteral("B = ") + volts((second.B - first.B) / k) +
                 QStringLiteral(" V");
    if (YtForm(channel).combinesInputs)
        lines << kDelta + QLatin1Char('(') + YtChannelName(channel) + QStringLiteral(") = ") +
                     volts(YtResultVolts(channel, second.A, second.B, k) -
                           YtResultVolts(channel, first.A, first.B, k)) +
                     QLatin1Char(' ') + YtChannelCaption(channel);
    for (int input : {1, 2})
        if (const auto c = cals.active(input))
            lines << calibratedDelta({}, *c, input, (input == 1 ? first.A : first.B) / k,
                                     (input == 1 ? second.A : second.B) / k, k);
    return lines;
}

QStringList BitCursorText(double t, std::int32_t v) {
    return {QStringLiteral("t = ") + seconds(t) + QStringLiteral(" s"),
            QStringLiteral("E8\u2026E1 = ") + bitPattern(v),
            QStringLiteral("Wert = ") + QString::number(v)};
}

QStringList BitDeltaText(double t1, std::int32_t v1, double t2, std::int32_t v2) {
    QStringList lines = timeDelta(t1, t2);
    // The difference is signed: 129 then 1 gives −128.
    lines << kDelta + QStringLiteral("Wert = ") + QString::number(v2 - v1);
    QStringList changed;
    for (int b = 0; b < 8; ++b)
        if (((v1 ^ v2) >> b) & 1) changed << QStringLiteral("E%1").arg(b + 1);
    lines << QStringLiteral("geändert: ") +
                 (changed.isEmpty() ? QStringLiteral("keine") : changed.join(QLatin1Char(' ')));
    return lines;
}

QStringList XyPointText(int index, const XyPoint& p, double k, const XyAxesInfo& axes) {
    // The index counts from 0, the text from 1.
    QStringList lines{QStringLiteral("Punkt ") + QString::number(index + 1),
                      QStringLiteral("X = ") + volts(p.X / k) + QStringLiteral(" V"),
                      QStringLiteral("Y = ") + volts(p.Y / k) + QStringLiteral(" V")};
    if (const auto c = XyQuantityCalibration(axes.xQuantity, k, axes.calibrations))
        lines << calibratedLine(QStringLiteral("X: "), *c, XyQuantityInput(axes.xQuantity),
                                c->apply(p.X / k), k);
    if (const auto c = XyQuantityCalibration(axes.yQuantity, k, axes.calibrations))
        lines << calibratedLine(QStringLiteral("Y: "), *c, XyQuantityInput(axes.yQuantity),
                                c->apply(p.Y / k), k);
    return lines;
}

QStringList XyDeltaText(const XyPoint& first, const XyPoint& second, double k,
                        const XyAxesInfo& axes) {
    // Differences of the raw axis values in volts, followed by the calibrated difference for each
    // calibrated axis.
    QStringList lines{
        kDelta + QStringLiteral("X = ") + volts((second.X - first.X) / k) + QStringLiteral(" V"),
        kDelta + QStringLiteral("Y = ") + volts((second.Y - first.Y) / k) + QStringLiteral(" V")};
    if (const auto c = XyQuantityCalibration(axes.xQuantity, k, axes.calibrations))
        lines << calibratedDelta(QStringLiteral("X: "), *c, XyQuantityInput(axes.xQuantity),
                                 first.X / k, second.X / k, k);
    if (const auto c = XyQuantityCalibration(axes.yQuantity, k, axes.calibrations))
        lines << calibratedDelta(QStringLiteral("Y: "), *c, XyQuantityInput(axes.yQuantity),
                                 first.Y / k, second.Y / k, k);
    return lines;
}
