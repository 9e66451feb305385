// "Auslöser": the start condition of the Y-t or bit recorder's next runs: the source (off, A, B,
// E1 to E8), the edge, the level in volts for A and B, and the pre-trigger share.
#pragma once

#include "trigger.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <functional>

class TriggerDialog : public QDialog {
    Q_OBJECT
public:
    TriggerDialog(const TriggerSettings& start, double countsPerVolt, QWidget* parent = nullptr);

    // The settings as chosen.
    TriggerSettings settings() const;
    // Shows why the settings cannot be taken; a warning box unless replaced (tests).
    std::function<void(const QString&)> showProblem;

    QComboBox* sourceList; // "aus", "A-Eingang", "B-Eingang", "E1" ... "E8"
    QComboBox* edgeList;   // "steigt", "fällt", "beide"
    QDoubleSpinBox* levelBox;
    QDoubleSpinBox* preBox;

public slots:
    void accept() override;

private:
    void updateFields();

    double m_countsPerVolt;
};
