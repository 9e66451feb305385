// The linear map of a calibrated input, its checks and how its values are written.
#include "calibration.h"

#include <algorithm>
#include <cmath>

namespace {
double bounded(double v) {
    // Non-finite values and values beyond kCalibratedLimit both become NaN, which FormatCalibrated
    // shows as "---".
    return std::isfinite(v) && std::fabs(v) <= kCalibratedLimit ? v : std::nan("");
}

bool hasControlCharacter(const QString& text) {
    for (QChar ch : text)
        if (ch.category() == QChar::Other_Control) return true;
    return false;
}

// Disabled, factor 1, offset 0. It is returned by reference for invalid input numbers, so it needs
// static lifetime.
const Calibration kUnused;
} // namespace

double Calibration::apply(double volts) const {
    return bounded(factor * volts + offset);
}

double Calibration::invert(double value) const {
    // A zero factor gives NaN instead of a division by zero.
    return factor == 0 ? std::nan("") : bounded((value - offset) / factor);
}

std::optional<Calibration> CalibrationFromPoints(double v1, double y1, double v2, double y2,
                                                 QString* error) {
    auto fail = [error](const QString& reason) -> std::optional<Calibration> {
        if (error) *error = reason;
        return std::nullopt;
    };
    for (double v : {v1, y1, v2, y2})
        if (!std::isfinite(v)) return fail(QStringLiteral("Beide Punkte brauchen Zahlen."));
    if (v1 == v2)
        return fail(QStringLiteral("Die beiden Punkte haben dieselbe Spannung: so lässt sich "
                                   "keine Gerade bestimmen. Bitte den zweiten Punkt bei einer "
                                   "anderen Spannung übernehmen."));
    Calibration c;
    c.enabled = true;
    // Points (1 V, 20) and (3 V, 60) give factor 20 and offset 0.
    c.factor = (y2 - y1) / (v2 - v1);
    c.offset = y1 - c.factor * v1;
    // Name and unit are still empty here, so only factor and offset can fail. Nearly equal
    // voltages can push the factor past 1e9.
    if (const auto problem = CalibrationProblem(c)) return fail(*problem);
    return c;
}

std::optional<QString> CalibrationProblem(const Calibration& c) {
    if (!std::isfinite(c.factor) || std::fabs(c.factor) > kCalibratedLimit)
        return QStringLiteral("Der Faktor ist keine brauchbare Zahl.");
    if (c.factor == 0)
        return QStringLiteral("Der Faktor darf nicht 0 sein: jede Spannung ergäbe denselben Wert.");
    if (!std::isfinite(c.offset) || std::fabs(c.offset) > kCalibratedLimit)
        return QStringLiteral("Der Versatz ist keine brauchbare Zahl.");
    if (c.name.size() > kCalibrationTextLimit || c.unit.size() > kCalibrationTextLimit)
        return QStringLiteral("Name und Einheit dürfen höchstens %1 Zeichen lang sein.")
            .arg(kCalibrationTextLimit);
    if (hasControlCharacter(c.name) || hasControlCharacter(c.unit))
        return QStringLiteral("Name und Einheit dürfen keine Steuerzeichen enthalten.");
    return std::nullopt;
}

int CalibratedDecimals(const Calibration& c, double k) {
    // Example: factor 20 at 51 counts per volt gives a step of 0.392. -log10 is 0.41, and the
    // ceiling is 1 decimal. The 1e-9 keeps a step of exactly 0.1 at 1 decimal rather than 2 from
    // rounding noise.
    const double step = std::fabs(c.factor) / k;
    // A zero, negative or non-finite step falls back to 2 decimals.
    if (!(step > 0) || !std::isfinite(step)) return 2;
    const int d = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return std::clamp(d, 0, 6);
}

QString FormatVolts(double volts) {
    return QString::number(volts, 'f', 2);
}

QString FormatCalibrated(double value, int decimals) {
    if (!std::isfinite(value)) return QStringLiteral("---");
    // No "-0.0" for a value that rounds to zero.
    if (std::round(value * std::pow(10.0, decimals)) == 0) value = 0;
    return QString::number(value, 'f', decimals);
}

QString InputLetter(int input) {
    // Any input other than 2, including invalid ones, is named A.
    return input == 2 ? QStringLiteral("B") : QStringLiteral("A");
}

QString CalibratedName(const Calibration& c, int input) {
    const QString letter = InputLetter(input);
    return c.name.isEmpty() ? letter : c.name + QStringLiteral(" (") + letter + QLatin1Char(')');
}

const Calibration& InputCalibrations::of(int input) const {
    if (input < 1 || input > 2) return kUnused;
    return inputs[static_cast<std::size_t>(input - 1)];
}

std::optional<Calibration> InputCalibrations::active(int input) const {
    const Calibration& c = of(input);
    if (!c.enabled) return std::nullopt;
    return c;
}

void CalibrationModel::set(const InputCalibrations& calibrations) {
    // An unchanged set emits nothing, so listeners are not refreshed needlessly.
    if (calibrations == m_calibrations) return;
    m_calibrations = calibrations;
    emit changed();
}

void CalibrationModel::setInput(int input, const Calibration& c) {
    // Input numbers other than 1 and 2 are ignored without a signal.
    if (input < 1 || input > 2) return;
    InputCalibrations next = m_calibrations;
    next.inputs[static_cast<std::size_t>(input - 1)] = c;
    set(next);
}
