// Calibrated quantities: a name, a unit and a linear map from the volts of input A or B, so
// that a class reads °C, N or lx instead of volts. Widget-free, so that the overview, the
// recorders, the set-up file and any other reader share one model.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <optional>

// Calibrated values beyond this magnitude (or not finite) are not shown: "---".
constexpr double kCalibratedLimit = 1e9;
// The longest name and unit, in characters.
constexpr int kCalibrationTextLimit = 40;

struct Calibration {
    bool enabled = false;
    QString name; // "Temperatur"; empty: the input is named by its letter
    QString unit; // "°C", UTF-8 as typed
    double factor = 1.0;
    double offset = 0.0;

    // factor × volts + offset; NaN where that is not finite or beyond kCalibratedLimit.
    double apply(double volts) const;
    // The volts that give `value`; NaN likewise.
    double invert(double value) const;
    bool operator==(const Calibration&) const = default;
};

// Factor and offset through two taught points (volts, true value). Nothing, with the German
// reason in `error`, when the two voltages are equal, a number is not finite or the line
// through them is unusable.
std::optional<Calibration> CalibrationFromPoints(double volts1, double value1, double volts2,
                                                 double value2, QString* error = nullptr);
// Why a calibration cannot be used (factor 0 or not finite, offset not finite, name or unit too
// long or holding control characters), or nothing when it can.
std::optional<QString> CalibrationProblem(const Calibration& c);

// The decimals that show one step of the input (one raw count) and no more: with 51 counts per
// volt and 20 °C per volt a step is 0.39 °C, so one decimal.
int CalibratedDecimals(const Calibration& c, double countsPerVolt);
// The value with `decimals` decimals and a decimal point; "---" for NaN.
QString FormatCalibrated(double value, int decimals);
// Volts on the meters and value labels, "0.00": at least one digit, exactly two decimals, a
// decimal point in every locale.
QString FormatVolts(double volts);
// "Temperatur (A)", or "A" without a name; `input` 1 is A, 2 is B.
QString CalibratedName(const Calibration& c, int input);
// "A" or "B".
QString InputLetter(int input);

// The calibrations of inputs A and B.
struct InputCalibrations {
    std::array<Calibration, 2> inputs;
    // `input` 1 is A, 2 is B; anything else gives an unused calibration.
    const Calibration& of(int input) const;
    // The calibration of `input` when it is switched on.
    std::optional<Calibration> active(int input) const;
    bool operator==(const InputCalibrations&) const = default;
};

// The window's calibrations, with a signal for everything that shows them.
class CalibrationModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const InputCalibrations& calibrations() const { return m_calibrations; }
    const Calibration& of(int input) const { return m_calibrations.of(input); }
    void set(const InputCalibrations& calibrations);
    void setInput(int input, const Calibration& c);

signals:
    void changed();

private:
    InputCalibrations m_calibrations;
};
