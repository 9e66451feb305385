// The calibration dialog: two editors, the live readings, and the check before it closes.
#include "calibration_dialog.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QVBoxLayout>

// The dialog starts with one editor per input built from `start`, and m_result is `start` too, so
// result() returns the starting calibrations until take() succeeds once.
CalibrationDialog::CalibrationDialog(const InputCalibrations& start, double k, QWidget* parent)
    : QDialog(parent), m_result(start) {
    setWindowTitle(QStringLiteral("Kalibrierung"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(
        QStringLiteral("Ein Sensor liefert eine Spannung; hier wird daraus die Messgröße mit "
                       "ihrer Einheit. Ausgeschaltet zeigt Tessaro Volt wie gewohnt."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    pages = new QTabWidget;
    for (int input : {1, 2}) {
        auto* editor = new CalibrationEditor(start.of(input), k);
        pages->addTab(editor,
                      input == 1 ? QStringLiteral("Eingang &A") : QStringLiteral("Eingang &B"));
        // editors[0] is input 1 (A) and editors[1] is input 2 (B); readNow() and take() both rely
        // on this order through input - 1 and i + 1.
        editors[static_cast<std::size_t>(input - 1)] = editor;
    }
    layout->addWidget(pages);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CalibrationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CalibrationDialog::reject);
    layout->addWidget(buttons);

    // This is the default set in the constructor, so a test can replace it at any time before
    // accept() and see the German reason instead of a message box.
    showProblem = [this](const QString& text) {
        QMessageBox::warning(this, QStringLiteral("Kalibrierung"), text);
    };
    // The timer starts at once. Until the owner sets readVolts, each tick passes nullopt, so both
    // editors show "keine Messung" and disable their take buttons.
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &CalibrationDialog::readNow);
    m_timer.start();
}

void CalibrationDialog::readNow() {
    for (int input : {1, 2})
        editors[static_cast<std::size_t>(input - 1)]->setLiveVolts(readVolts ? readVolts(input)
                                                                             : std::nullopt);
}

// The new set is built in a local and copied to m_result only when both pages pass. The first
// failing page (A before B) is brought to the front and its reason is prefixed with its letter.
bool CalibrationDialog::take() {
    InputCalibrations next;
    for (int i = 0; i < 2; ++i) {
        QString problem;
        const std::optional<Calibration> c =
            editors[static_cast<std::size_t>(i)]->calibration(&problem);
        if (!c) {
            pages->setCurrentIndex(i);
            showProblem(QStringLiteral("Eingang %1: %2").arg(InputLetter(i + 1), problem));
            return false;
        }
        next.inputs[static_cast<std::size_t>(i)] = *c;
    }
    m_result = next;
    return true;
}

// The dialog closes only when take() succeeds; otherwise it stays open on the page with the
// problem.
void CalibrationDialog::accept() {
    if (take()) QDialog::accept();
}
