// "Kalibrierung": the calibrations of inputs A and B, one page each, with the live voltages
// read while the dialog is open so that points can be taught.
#pragma once

#include "calibration_editor.h"

#include <QDialog>
#include <QTabWidget>
#include <QTimer>
#include <functional>

class CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    CalibrationDialog(const InputCalibrations& start, double countsPerVolt,
                      QWidget* parent = nullptr);

    // Reads the voltage of input 1 or 2 now; nothing when it cannot. Set by the owner, read
    // every 250 ms while the dialog is open.
    std::function<std::optional<double>(int input)> readVolts;
    // Shows why the form cannot be taken; a warning box unless replaced (tests).
    std::function<void(const QString&)> showProblem;

    // The calibrations as filled in; valid after the dialog was accepted.
    InputCalibrations result() const { return m_result; }
    // Checks both pages; on a problem shows it, turns to that page and returns false.
    bool take();
    void readNow();

    QTabWidget* pages;
    std::array<CalibrationEditor*, 2> editors{};

public slots:
    void accept() override;

private:
    QTimer m_timer;
    InputCalibrations m_result;
};
