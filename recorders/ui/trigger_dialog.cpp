// The trigger dialog of the Y-t and bit recorder pages.
#include "trigger_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>

namespace {
// Numbers with a decimal point, as everywhere on screen, that also take a typed comma.
class DecimalSpinBox : public QDoubleSpinBox {
public:
    // The C locale makes the point the decimal separator, whatever the system locale says.
    DecimalSpinBox() { setLocale(QLocale::c()); }
    QValidator::State validate(QString& text, int& pos) const override {
        // The text is changed in place, so a typed "2,5" is shown and parsed as "2.5".
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        return QDoubleSpinBox::validate(text, pos);
    }
};

using Source = TriggerSettings::Source;
} // namespace

TriggerDialog::TriggerDialog(const TriggerSettings& start, double k, QWidget* parent)
    : QDialog(parent), m_countsPerVolt(k) {
    setWindowTitle(QStringLiteral("Auslöser"));
    sourceList = new QComboBox;
    sourceList->addItems({QStringLiteral("aus: sofort aufzeichnen"), QStringLiteral("A-Eingang"),
                          QStringLiteral("B-Eingang")});
    // The list positions are 0 off, 1 A, 2 B and 3 to 10 for E1 to E8; settings() decodes the
    // index by this layout.
    for (int n = 1; n <= 8; ++n)
        sourceList->addItem(QStringLiteral("Digitaleingang E%1").arg(n));
    int index = 0;
    if (start.source == Source::A) index = 1;
    if (start.source == Source::B) index = 2;
    // A stored bit outside 0 to 7 lands on E1 or E8; for example, bit 5 gives index 8, which is
    // E6.
    if (start.source == Source::Digital) index = 3 + std::clamp(start.bit, 0, 7);
    sourceList->setCurrentIndex(index);
    edgeList = new QComboBox;
    edgeList->addItems({EdgeWord(TriggerSettings::Edge::Rising),
                        EdgeWord(TriggerSettings::Edge::Falling),
                        EdgeWord(TriggerSettings::Edge::Either)});
    // The index is the enum's value, which assumes the three edges have the values 0, 1 and 2 in
    // the list's order.
    edgeList->setCurrentIndex(static_cast<int>(start.edge));
    levelBox = new DecimalSpinBox;
    levelBox->setDecimals(2);
    levelBox->setSingleStep(0.1);
    // The top of the range is 255 counts in volts; with k = 51, the level runs from 0 to 5.00 V.
    // The range is set before the value, so that the value is not clipped to the spin box's
    // default range.
    levelBox->setRange(0, 255 / k);
    levelBox->setSuffix(QStringLiteral(" V"));
    // The start value is clamped to the same range before it is set.
    levelBox->setValue(std::clamp(start.levelVolts, 0.0, 255 / k));
    preBox = new DecimalSpinBox;
    preBox->setDecimals(1);
    preBox->setRange(0, kMaxPreTrigger);
    preBox->setSuffix(QStringLiteral(" %"));
    preBox->setValue(start.preTriggerPercent);
    preBox->setToolTip(QStringLiteral("Dieser Teil des Laufs liegt vor dem Auslöser (negative "
                                      "Zeiten), der Rest danach."));

    auto* form = new QFormLayout(this);
    auto* hint = new QLabel(QStringLiteral(
        "Nach dem Start wartet der Schreiber, bis die Bedingung eintritt, und misst dabei "
        "schon: der Messwert, der sie erfüllt, liegt bei t = 0. Esc oder \"Stop\" bricht das "
        "Warten ab."));
    hint->setWordWrap(true);
    form->addRow(hint);
    form->addRow(QStringLiteral("Quelle:"), sourceList);
    form->addRow(QStringLiteral("Flanke:"), edgeList);
    form->addRow(QStringLiteral("Pegel:"), levelBox);
    form->addRow(QStringLiteral("Vortrigger:"), preBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TriggerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TriggerDialog::reject);
    form->addRow(buttons);
    // The default display of a problem; tests can assign their own function after construction.
    showProblem = [this](const QString& text) {
        QMessageBox::warning(this, QStringLiteral("Auslöser"), text);
    };
    // The source decides which of the other fields apply, so they are updated on each change and
    // once at the start.
    connect(sourceList, &QComboBox::currentIndexChanged, this, [this] { updateFields(); });
    updateFields();
}

TriggerSettings TriggerDialog::settings() const {
    TriggerSettings t;
    const int index = sourceList->currentIndex();
    // An index of -1, when no item is current, counts as off, just as index 0 does.
    t.source = index <= 0   ? Source::None
               : index == 1 ? Source::A
               : index == 2 ? Source::B
                            : Source::Digital;
    // Only E1 to E8 give a bit; index 7 gives bit 4 (E5), and every other source gives 0.
    t.bit = std::max(0, index - 3);
    t.edge = static_cast<TriggerSettings::Edge>(edgeList->currentIndex());
    t.levelVolts = levelBox->value();
    t.preTriggerPercent = preBox->value();
    return t;
}

void TriggerDialog::updateFields() {
    const TriggerSettings t = settings();
    // Edge and pre-trigger apply to any source that is on, but the level only applies to the
    // analog inputs A and B.
    edgeList->setEnabled(t.enabled());
    levelBox->setEnabled(t.analog());
    preBox->setEnabled(t.enabled());
}

void TriggerDialog::accept() {
    // If TriggerProblem finds a fault, the box shows it and the dialog stays open, so exec()
    // cannot return Accepted with settings it rejects.
    if (const auto problem = TriggerProblem(settings(), m_countsPerVolt)) {
        showProblem(*problem);
        return;
    }
    QDialog::accept();
}
