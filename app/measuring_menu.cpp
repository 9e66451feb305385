// The window's menu "Messaufbau": set-up files (open, save, apply), the instruction shown to
// the students, the calibration of inputs A and B, and the large readout for the projector.
#include "interfacebox.h"
#include "ltessaro1.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QScreen>
#include <QToolButton>

namespace {
const QString kSetupFilter = QStringLiteral("Messaufbau (*.tqm)");

// Appends a dot and kSetupSuffix only when the name has no suffix at all: a name typed without one
// gets it, but a name that already has any suffix, even another one, is kept as it is.
QString withSuffix(QString path) {
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + QLatin1String(kSetupSuffix);
    return path;
}
} // namespace

// Like the class menu, behind a small button in the status bar: a menu bar would take height
// from the pages, whose layout is fixed.
void TForm1::buildMeasuringMenu() {
    MenuMessaufbau = new QMenu(QStringLiteral("Messa&ufbau"), this);
    auto* button = new QToolButton;
    button->setText(QStringLiteral("Messa&ufbau"));
    button->setToolTip(QStringLiteral("Kalibrierung, Großanzeige (F11), Messaufbau öffnen und "
                                      "speichern, Anleitung"));
    button->setMenu(MenuMessaufbau);
    // The button has no action of its own, so a click opens the menu at once instead of after a
    // press-and-hold.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    // 18 pixels keeps the button inside the status bar, whose height the constructor fixes at 20.
    button->setFixedHeight(18);
    StatusBar1->addPermanentWidget(button);
    ActionOpenSetup = MenuMessaufbau->addAction(QStringLiteral("&Öffnen …"));
    ActionSaveSetup = MenuMessaufbau->addAction(QStringLiteral("&Speichern …"));
    ActionInstruction = MenuMessaufbau->addAction(QStringLiteral("&Anleitung …"));
    MenuMessaufbau->addSeparator();
    ActionCalibration = MenuMessaufbau->addAction(QStringLiteral("&Kalibrierung …"));
    ActionProjector = MenuMessaufbau->addAction(QStringLiteral("&Großanzeige"));
    ActionProjector->setShortcut(QKeySequence(Qt::Key_F11));
    // F11 anywhere in the window, not only while the menu is open.
    addAction(ActionProjector);
    connect(ActionOpenSetup, &QAction::triggered, this, &TForm1::SetupOpenClick);
    connect(ActionSaveSetup, &QAction::triggered, this, &TForm1::SetupSaveClick);
    connect(ActionInstruction, &QAction::triggered, this, &TForm1::InstructionClick);
    connect(ActionCalibration, &QAction::triggered, this, &TForm1::CalibrationClick);
    connect(ActionProjector, &QAction::triggered, this, &TForm1::ShowProjector);
    // A double-click on either meter opens the large readout, the same as F11 or the menu entry.
    connect(overview, &OverviewPage::meterDoubleClicked, this, &TForm1::ShowProjector);
    // Every change to the calibration model reaches the overview, the recorder pages and an open
    // readout through this one slot.
    connect(&calibration, &CalibrationModel::changed, this, &TForm1::applyCalibrations);

    askOpenSetupName = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Messaufbau öffnen"), QString(),
                                            kSetupFilter);
    };
    askSaveSetupName = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Messaufbau speichern"),
                                            QStringLiteral("messaufbau.tqm"), kSetupFilter);
    };
    // nullopt stands for a cancelled dialog; an accepted empty text is a real answer and hides the
    // instruction.
    askInstruction = [this](const QString& current) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getMultiLineText(
            this, QStringLiteral("Anleitung"),
            QStringLiteral("Dieser Text steht für die Klasse über den Seiten und wird mit dem "
                           "Messaufbau gespeichert:"),
            current, &ok);
        if (!ok) return std::nullopt;
        return text;
    };
    runCalibrationDialog = [](CalibrationDialog& dialog) {
        return dialog.exec() == QDialog::Accepted;
    };
}

void TForm1::applyCalibrations() {
    overview->setCalibrations(calibration.calibrations());
    // Reaching ytPage and xyPage through their handles builds those pages if they do not exist
    // yet, so a calibration change builds both.
    ytPage->ApplyCalibration();
    xyPage->ApplyCalibration();
    // The readout is made only on its first use; once it exists, it shows the new calibration at
    // once rather than at the next poll.
    if (projector)
        projector->showReadings(overview->Anal1->Value(), overview->Anal2->Value(), CountsPerVolt(),
                                calibration.calibrations());
}

// A file that cannot be read changes nothing. Its error goes through reportError, so an error from
// a file named at start-up appears once the window is shown.
bool TForm1::OpenSetupFile(const QString& path) {
    const SetupReadResult read = ReadSetupFile(path);
    if (!read.setup) {
        reportError(read.error);
        return false;
    }
    ApplySetup(*read.setup, path);
    return true;
}

// Each page handle builds its page on first use, so applying a set-up builds all three recorder
// pages, and the program page as well when a program file is named.
void TForm1::ApplySetup(const MeasuringSetup& s, const QString& path) {
    calibration.set(s.calibrations);
    // Through the lists' own handlers, as if the user had chosen each entry.
    ytPage->Timeyt->setCurrentIndex(s.yt.duration);
    ytPage->TimeytChange();
    ytPage->ytchannel->setCurrentIndex(s.yt.channel);
    ytPage->ytchannelChange();
    ytPage->ytdauer->setChecked(s.yt.continuous);
    ytPage->setTrigger(s.yt.trigger);
    xyPage->ComboBoxXYX->setCurrentIndex(s.xy.x);
    xyPage->ComboBoxXYXChange();
    xyPage->ComboBoxXYY->setCurrentIndex(s.xy.y);
    xyPage->ComboBoxXYYChange();
    xyPage->xytime->setCurrentIndex(s.xy.rate);
    xyPage->xytimeChange();
    bitPage->ddtime->setCurrentIndex(s.bit.duration);
    bitPage->ddtimeChange();
    bitPage->bitdauer->setChecked(s.bit.continuous);
    bitPage->setTrigger(s.bit.trigger);
    setInstruction(s.instruction);
    showStatus(QStringLiteral(" Messaufbau übernommen: ") + QFileInfo(path).fileName());
    // Without a program file the set-up ends here and the program page keeps whatever program it
    // had.
    if (s.programFile.isEmpty()) return;
    const QString program = SetupProgramPath(path, s.programFile);
    // A missing program file is reported but not treated as a failure: everything applied above
    // stays.
    if (!QFileInfo(program).isFile()) {
        reportError(QStringLiteral("Der Messaufbau nennt die Programmdatei \u201e%1\u201c, die es "
                                   "nicht gibt. Alles andere ist übernommen.")
                        .arg(QDir::toNativeSeparators(program)));
        return;
    }
    // LoadCommandLineFile takes an argument list shaped like main's, where index 0 is the
    // program's own name; the empty string fills that slot and the file goes at index 1. Unlike a
    // command-line start, the current tab does not change.
    programPage->LoadCommandLineFile({QString(), program});
}

// Although const, this builds any recorder page and the program page that do not exist yet,
// because each LazyPage get() builds on first use.
MeasuringSetup TForm1::CurrentSetup(const QString& path) const {
    MeasuringSetup s;
    s.instruction = m_instruction;
    s.calibrations = calibration.calibrations();
    s.yt.duration = ytPage->Timeyt->currentIndex();
    s.yt.channel = ytPage->ytchannel->currentIndex();
    s.yt.continuous = ytPage->ytdauer->isChecked();
    s.yt.trigger = ytPage->ytTrigger->trigger();
    s.xy.x = xyPage->ComboBoxXYX->currentIndex();
    s.xy.y = xyPage->ComboBoxXYY->currentIndex();
    s.xy.rate = xyPage->xytime->currentIndex();
    s.bit.duration = bitPage->ddtime->currentIndex();
    s.bit.continuous = bitPage->bitdauer->isChecked();
    s.bit.trigger = bitPage->ddTrigger->trigger();
    // The program reference is derived from the set-up's own path, which is why the caller passes
    // the path the file will be written under.
    s.programFile = SetupProgramReference(path, programPage->currentFile());
    return s;
}

void TForm1::SetupOpenClick() {
    const QString path = askOpenSetupName();
    if (!path.isEmpty()) OpenSetupFile(path);
}

void TForm1::SetupSaveClick() {
    const QString chosen = askSaveSetupName();
    if (chosen.isEmpty()) return;
    // The suffix is added before CurrentSetup runs, so the program reference is computed against
    // the name that is actually written.
    const QString path = withSuffix(chosen);
    // SaveSetupFile returns an error text on failure and nothing on success; after a failure the
    // status line keeps its old text.
    if (const auto error = SaveSetupFile(path, CurrentSetup(path))) {
        reportError(*error);
        return;
    }
    showStatus(QStringLiteral(" Messaufbau gespeichert: ") + QDir::toNativeSeparators(path));
}

void TForm1::InstructionClick() {
    // A cancelled dialog leaves the instruction as it is. Accepted text is trimmed and cut to
    // kInstructionLimit characters, and text that is empty after trimming hides the label.
    if (const auto text = askInstruction(m_instruction))
        setInstruction(text->trimmed().left(kInstructionLimit));
}

void TForm1::setInstruction(const QString& text) {
    const bool wasShown = !m_instruction.isEmpty();
    // The old height is read before the text changes, and taken as 0 while the label was hidden,
    // since a hidden label's height does not reflect any shown text.
    const int before = wasShown ? instructionLabel->height() : 0;
    m_instruction = text;
    instructionLabel->setText(
        text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    instructionLabel->setVisible(!text.isEmpty());
    // The pages keep their size: the window grows by the instruction's height.
    const int after = text.isEmpty() ? 0 : instructionLabel->heightForWidth(width());
    // Example: a label 40 pixels high replaced by text needing 60 grows the window by 20; clearing
    // that text then shrinks it by 60.
    resize(width(), height() - before + after);
}

void TForm1::CalibrationClick() {
    CalibrationDialog dialog(calibration.calibrations(), CountsPerVolt(), this);
    dialog.readVolts = [this](int input) -> std::optional<double> {
        const interfacebox::RawValue v = interfacebox::ReadAnalogInput(input);
        // A negative raw value means the box did not answer. NoHardClick reports it, and the
        // dialog gets no reading.
        if (v < 0) {
            NoHardClick();
            return std::nullopt;
        }
        // Counts become volts; at 100 counts per volt, a reading of 250 gives 2.5 V.
        return v / CountsPerVolt();
    };
    dialog.readNow();
    // A cancelled dialog leaves the calibration untouched.
    if (runCalibrationDialog(dialog)) calibration.set(dialog.result());
}

void TForm1::ShowProjector() {
    // The readout is made once, owned by the window, and reused on every later call.
    if (!projector) {
        projector = new ProjectorView(this);
        // Polls update the readout only while it is on screen, so a closed readout costs nothing
        // per poll.
        connect(overview, &OverviewPage::inputsPolled, projector, [this](int a, int b) {
            if (projector->isVisible())
                projector->showReadings(a, b, CountsPerVolt(), calibration.calibrations());
        });
        // Closing the readout hands the focus back to the main window.
        connect(projector, &ProjectorView::closed, this, [this] { activateWindow(); });
    }
    // The readout follows the overview's poll, which runs while the overview is shown.
    PageControl1->setCurrentWidget(overview);
    // The last polled values are shown at once, so the readout is never blank while waiting for
    // the next poll.
    projector->showReadings(overview->Anal1->Value(), overview->Anal2->Value(), CountsPerVolt(),
                            calibration.calibrations());
    // The readout takes the geometry of the screen the main window is on, so it goes full screen
    // on that screen.
    projector->setGeometry(screen()->geometry());
    projector->showFullScreen();
    projector->activateWindow();
}
