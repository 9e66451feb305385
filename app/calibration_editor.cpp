// The form of one input's calibration.
#include "calibration_editor.h"
#include "overview_page.h"
#include "trigger.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QVBoxLayout>

namespace {
// Ten significant digits in 'g' form: 0.1 shows as "0.1" and 1e-12 as "1e-12", with no trailing
// zeros.
QString number(double v) {
    return QString::number(v, 'g', 10);
}

QLineEdit* numberEdit(const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setToolTip(QStringLiteral("Dezimalkomma oder -punkt"));
    return edit;
}
} // namespace

// The form always opens in factor mode, whatever `start` holds. The point fields are only seeded
// from the start calibration's line, and m_countsPerVolt is used only for the live reading text.
CalibrationEditor::CalibrationEditor(const Calibration& start, double k, QWidget* parent)
    : QWidget(parent), m_countsPerVolt(k) {
    auto* layout = new QVBoxLayout(this);
    enabledBox = new QGroupBox(QStringLiteral("Kalibrierung verwenden"));
    enabledBox->setCheckable(true);
    enabledBox->setChecked(start.enabled);
    layout->addWidget(enabledBox);

    nameEdit = new QLineEdit(start.name);
    // The same kCalibrationTextLimit caps typing in both name and unit.
    nameEdit->setMaxLength(kCalibrationTextLimit);
    nameEdit->setPlaceholderText(QStringLiteral("z. B. Temperatur"));
    unitEdit = new QComboBox;
    unitEdit->setEditable(true);
    unitEdit->addItems({QStringLiteral("°C"), QStringLiteral("N"), QStringLiteral("lx"),
                        QStringLiteral("cm"), QStringLiteral("m/s"), QStringLiteral("hPa"),
                        QStringLiteral("%"), QStringLiteral("mA")});
    // On the editable combo box this shows start.unit even when it is not one of the listed units.
    unitEdit->setCurrentText(start.unit);
    unitEdit->lineEdit()->setMaxLength(kCalibrationTextLimit);

    byFactor = new QRadioButton(QStringLiteral("Faktor und Versatz"));
    byPoints = new QRadioButton(QStringLiteral("Zwei Punkte"));
    byFactor->setChecked(true);
    factorEdit = numberEdit(number(start.factor));
    offsetEdit = numberEdit(number(start.offset));
    auto* factorRow = new QHBoxLayout;
    factorRow->addWidget(new QLabel(QStringLiteral("Wert =")));
    factorRow->addWidget(factorEdit);
    factorRow->addWidget(new QLabel(QStringLiteral("× Spannung +")));
    factorRow->addWidget(offsetEdit);

    auto* points = new QGridLayout;
    for (int i = 0; i < 2; ++i) {
        const auto at = static_cast<std::size_t>(i);
        points->addWidget(new QLabel(QStringLiteral("Punkt %1:").arg(i + 1)), i, 0);
        // Two points a volt apart on the line of the start calibration: a valid pair to
        // overwrite.
        pointVolts[at] = numberEdit(number(i + 1.0));
        // The seeded values come from start.apply at 1 V and 2 V, so the two pairs lie on the
        // start calibration's line.
        pointValues[at] = numberEdit(number(start.apply(i + 1.0)));
        m_unitLabels[at] = new QLabel;
        takeButtons[at] = new QPushButton(QStringLiteral("Punkt übernehmen"));
        takeButtons[at]->setToolTip(
            QStringLiteral("Übernimmt die Spannung, die gerade anliegt; den wahren Wert dazu "
                           "tragen Sie rechts daneben ein."));
        points->addWidget(pointVolts[at], i, 1);
        points->addWidget(new QLabel(QStringLiteral("V \u2259")), i, 2);
        points->addWidget(pointValues[at], i, 3);
        points->addWidget(m_unitLabels[at], i, 4);
        points->addWidget(takeButtons[at], i, 5);
        // i is captured by value, so each button takes its own point.
        connect(takeButtons[at], &QPushButton::clicked, this, [this, i] { takePoint(i); });
    }
    liveLabel = new QLabel;

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), nameEdit);
    form->addRow(QStringLiteral("Einheit:"), unitEdit);
    auto* inner = new QVBoxLayout(enabledBox);
    inner->addLayout(form);
    inner->addWidget(byFactor);
    inner->addLayout(factorRow);
    inner->addWidget(byPoints);
    inner->addLayout(points);
    inner->addWidget(liveLabel);
    layout->addStretch();

    // One connection is enough: both radio buttons share enabledBox as their parent and are
    // auto-exclusive, so checking either one toggles byFactor.
    connect(byFactor, &QRadioButton::toggled, this, [this] { updateMode(); });
    // Every keystroke in these fields re-parses the whole form in updateLive, so the live preview
    // follows what is typed.
    for (QLineEdit* edit : {factorEdit, offsetEdit, pointVolts[0], pointVolts[1], pointValues[0],
                            pointValues[1], nameEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { updateLive(); });
    connect(unitEdit, &QComboBox::currentTextChanged, this, [this] { updateLive(); });
    // This sets the enabled state of the fields for factor mode and fills the labels once. With no
    // live voltage yet, the label reads "keine Messung".
    updateMode();
}

// Both modes fill a candidate and then share the tail: enabled, the trimmed name and unit, and the
// CalibrationProblem check. `error` may be null; then only the result tells success.
std::optional<Calibration> CalibrationEditor::fromFields(QString* error) const {
    auto fail = [error](const QString& reason) -> std::optional<Calibration> {
        if (error) *error = reason;
        return std::nullopt;
    };
    std::optional<Calibration> c;
    if (byPoints->isChecked()) {
        const auto v1 = ParseDecimal(pointVolts[0]->text());
        const auto y1 = ParseDecimal(pointValues[0]->text());
        const auto v2 = ParseDecimal(pointVolts[1]->text());
        const auto y2 = ParseDecimal(pointValues[1]->text());
        // A field that ParseDecimal cannot read fails the whole points mode, before
        // CalibrationFromPoints is called.
        if (!v1 || !y1 || !v2 || !y2)
            return fail(QStringLiteral("Bei beiden Punkten gehören Zahlen in die Felder."));
        // CalibrationFromPoints writes its own reason into `error`, so fail() is not used here.
        c = CalibrationFromPoints(*v1, *y1, *v2, *y2, error);
        if (!c) return std::nullopt;
    } else {
        const auto factor = ParseDecimal(factorEdit->text());
        const auto offset = ParseDecimal(offsetEdit->text());
        if (!factor || !offset)
            return fail(QStringLiteral("Faktor und Versatz müssen Zahlen sein."));
        c = Calibration{};
        c->factor = *factor;
        c->offset = *offset;
    }
    // enabled is set before the check, so CalibrationProblem judges the calibration as an active
    // one; calibration() clears it again for the switched-off case.
    c->enabled = true;
    c->name = nameEdit->text().trimmed();
    c->unit = unitEdit->currentText().trimmed();
    if (const auto problem = CalibrationProblem(*c)) return fail(*problem);
    return c;
}

// When checked, this returns the validated calibration or nullopt. When unchecked, it never
// returns nullopt: a form that fails validation falls back to a default Calibration, so invalid
// typing is lost.
std::optional<Calibration> CalibrationEditor::calibration(QString* error) const {
    if (enabledBox->isChecked()) return fromFields(error);
    // Off: whatever usable was typed stays for the next time; the rest is dropped.
    Calibration off = fromFields(nullptr).value_or(Calibration{});
    off.enabled = false;
    return off;
}

void CalibrationEditor::setLiveVolts(std::optional<double> volts) {
    m_live = volts;
    updateLive();
}

void CalibrationEditor::takePoint(int point) {
    // A click without a live voltage, or a point other than 0 or 1, does nothing; updateLive also
    // disables the buttons while there is no voltage.
    if (!m_live || point < 0 || point > 1) return;
    // Checking byPoints toggles byFactor and so runs updateMode, which enables the point fields
    // before the voltage is written in.
    byPoints->setChecked(true);
    const auto at = static_cast<std::size_t>(point);
    // Setting the text fires textChanged and refreshes the live label. Focus and selection then
    // move to the value field, so the user types the true value straight over it.
    pointVolts[at]->setText(FormatVolts(*m_live));
    pointValues[at]->setFocus();
    pointValues[at]->selectAll();
}

void CalibrationEditor::updateMode() {
    const bool points = byPoints->isChecked();
    factorEdit->setEnabled(!points);
    offsetEdit->setEnabled(!points);
    for (std::size_t i = 0; i < 2; ++i) {
        pointVolts[i]->setEnabled(points);
        pointValues[i]->setEnabled(points);
    }
    updateLive();
}

// The unit labels follow the unit text even while nothing is measured. The calibrated reading is
// added only when the form currently validates, so a half-typed field leaves just the voltage.
void CalibrationEditor::updateLive() {
    const QString unit = unitEdit->currentText().trimmed();
    for (QLabel* label : m_unitLabels)
        label->setText(unit);
    for (QPushButton* b : takeButtons)
        b->setEnabled(m_live.has_value());
    if (!m_live) {
        liveLabel->setText(QStringLiteral("Jetzt: keine Messung"));
        return;
    }
    QString text = QStringLiteral("Jetzt: ") + FormatVolts(*m_live) + QStringLiteral(" V");
    if (const auto c = fromFields(nullptr))
        text += QStringLiteral(" \u2259 ") + CalibratedReading(*c, *m_live, m_countsPerVolt);
    liveLabel->setText(text);
}
