// Calibrated value axes and the time axis of triggered runs.
#include "value_axes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// The calibrated values of the whole input range, lowest first; nothing when they cannot be
// shown.
std::optional<std::pair<double, double>> calibratedRange(const Calibration& c, double k) {
    // The input range runs from 0 to 255 counts. Dividing by the counts per volt gives the volts
    // at its top, so k = 51 maps the top to 5 V, and both ends go through the calibration.
    const double a = c.apply(0);
    const double b = c.apply(255 / k);
    // An end that calibrates to infinity or NaN has no range to show, so the caller leaves the
    // curves in volts.
    if (!std::isfinite(a) || !std::isfinite(b)) return std::nullopt;
    // A falling calibration maps the top of the range below the bottom, so the two ends are
    // sorted.
    return std::make_pair(std::min(a, b), std::max(a, b));
}

// The inputs of the curves a Y-t channel draws; 0 for a curve that combines both.
std::vector<int> drawnInputs(int channel) {
    // The B curve is input 2, and the channel's own curve is its resultInput.
    const YtChannelForm& f = YtForm(channel);
    std::vector<int> inputs;
    if (f.drawsB) inputs.push_back(2);
    if (f.drawsResult) inputs.push_back(f.resultInput);
    return inputs;
}

// True when every input is calibrated, shows its whole range and shares the first's unit.
bool calibratedTogether(const std::vector<int>& inputs, double k, const InputCalibrations& cals) {
    // A channel that draws no curve never gets a calibrated axis.
    if (inputs.empty()) return false;
    for (int input : inputs) {
        const std::optional<Calibration> c = cals.active(input);
        if (!c || !calibratedRange(*c, k)) return false;
        // Every input's unit is compared with the first input's, so the first always matches
        // itself.
        if (c->unit != cals.of(inputs.front()).unit) return false;
    }
    return true;
}

// Called only after calibratedTogether succeeded, so the inputs are not empty and every range
// exists. Starting at plus and minus infinity lets the first input set both ends. Ranges [0, 100]
// and [-20, 50] give NiceAxis(-20, 100).
CalibratedAxis axisOver(const std::vector<int>& inputs, double k, const InputCalibrations& cals) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (int input : inputs) {
        const auto range = calibratedRange(cals.of(input), k);
        lo = std::min(lo, range->first);
        hi = std::max(hi, range->second);
    }
    const Calibration& first = cals.of(inputs.front());
    // The caption is the unit, or the calibration's name when the unit is empty.
    return {NiceAxis(lo, hi), first.unit.isEmpty() ? first.name : first.unit};
}
} // namespace

std::optional<Calibration> YtCurveCalibration(int channel, bool bCurve, double k,
                                              const InputCalibrations& cals) {
    // Both curves share one check, so the B curve and the result curve are either calibrated
    // together or both stay in volts.
    if (!calibratedTogether(drawnInputs(channel), k, cals)) return std::nullopt;
    return cals.active(bCurve ? 2 : YtForm(channel).resultInput);
}

std::optional<CalibratedAxis> YtCalibratedAxis(int channel, double k,
                                               const InputCalibrations& cals) {
    const std::vector<int> inputs = drawnInputs(channel);
    if (!calibratedTogether(inputs, k, cals)) return std::nullopt;
    return axisOver(inputs, k, cals);
}

std::optional<Calibration> XyQuantityCalibration(int quantity, double k,
                                                 const InputCalibrations& cals) {
    const int input = XyQuantityInput(quantity);
    // An input of 0 means the quantity is not input A or B alone.
    if (input == 0 || !calibratedTogether({input}, k, cals)) return std::nullopt;
    return cals.active(input);
}

std::optional<CalibratedAxis> XyCalibratedAxis(int quantity, double k,
                                               const InputCalibrations& cals) {
    if (!XyQuantityCalibration(quantity, k, cals)) return std::nullopt;
    // Safe to call axisOver here, because the calibration check above has already passed for this
    // single input.
    return axisOver({XyQuantityInput(quantity)}, k, cals);
}

double CurveValue(const std::optional<Calibration>& c, double volts) {
    return c ? c->apply(volts) : volts;
}

// Example: runMs 10000 with no grid step gives a step of 1 s. Pre 25 gives before 2.5 s, min -3
// and max 7.5, so t = 0 falls on a grid line.
ScaledAxis TriggeredTimeAxis(const RecorderDuration& d, double pre) {
    const double run = d.runMs / 1000.0;
    const double step = d.gridStep > 0 ? d.gridStep : run / 10;
    const double before = run * std::clamp(pre, 0.0, 100.0) / 100;
    ScaledAxis axis;
    axis.div = step;
    // The 1e-9 keeps an exact multiple such as before = 2.0 from rounding up to -3 through float
    // error. Adding 0.0 turns -0.0 into 0 when before is 0.
    axis.min = -std::ceil(before / step - 1e-9) * step + 0.0;
    axis.max = run - before;
    axis.decimals = DecimalsForStep(step);
    return axis;
}
