// The calibration of one analog input as a form: name, unit, and the linear map typed as
// factor and offset or taught with two points, each taken from the live voltage with
// "Punkt übernehmen" while the user types the true value.
#pragma once

#include "calibration.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <optional>

class CalibrationEditor : public QWidget {
    Q_OBJECT
public:
    CalibrationEditor(const Calibration& start, double countsPerVolt, QWidget* parent = nullptr);

    // The calibration as filled in; nothing, with the German reason, when it cannot be used.
    // Switched off, it keeps what was typed for the next time.
    std::optional<Calibration> calibration(QString* error = nullptr) const;
    // The input's voltage now (nothing while it cannot be read).
    void setLiveVolts(std::optional<double> volts);
    // "Punkt übernehmen" of point 0 or 1.
    void takePoint(int point);

    QGroupBox* enabledBox; // "Kalibrierung verwenden", checkable
    QLineEdit* nameEdit;
    QComboBox* unitEdit; // editable, with common units
    QRadioButton* byFactor;
    QRadioButton* byPoints;
    QLineEdit* factorEdit;
    QLineEdit* offsetEdit;
    std::array<QLineEdit*, 2> pointVolts{};
    std::array<QLineEdit*, 2> pointValues{};
    std::array<QPushButton*, 2> takeButtons{};
    QLabel* liveLabel;

private:
    void updateMode();
    void updateLive();
    std::optional<Calibration> fromFields(QString* error) const;

    double m_countsPerVolt;
    std::optional<double> m_live;
    std::array<QLabel*, 2> m_unitLabels{};
};
