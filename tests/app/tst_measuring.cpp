// The window's tools for measuring in class, offscreen: calibrated labels beside the meters and
// calibrated recorder axes, the calibration dialog teaching two points, set-up files (applied,
// refused unchanged, a missing program reported, saved and read back, opened as an argument),
// the large readout, a recorder waiting for its trigger, the dashed second curve, and the
// calibrated quantities a station of the class sends.
#include "clock.h"
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "fake_recorder_host.h"
#include "i2c_bus.h"
#include "interfacebox.h"
#include "ltessaro1.h"
#include "station_messages.h"

#include <QTemporaryDir>
#include <QTest>

using namespace interfacebox;

// Each slot gets a new window from init, whose analog inputs come from a fake PCF8591 on a fake
// I²C bus; cleanup destroys the window first and then the device layer with its bus.
class TstMeasuring : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void calibratedLabelsBesideTheMeters();
    void recordersFollowTheCalibration();
    void calibrationDialogTeachesTwoPoints();
    void setupFileAppliesEverything();
    void brokenSetupChangesNothing_data();
    void brokenSetupChangesNothing();
    void missingProgramIsReportedTheRestApplied();
    void savedSetupReadsBack();
    void setupFileAsTheFirstArgument();
    void largeReadout();
    void waitingForTheTrigger();
    void secondCurveIsDashed();
    void pictureFilesShowTheQuantity();
    void stationSendsTheCalibratedQuantities();

private:
    // Input A and B as exact raw readings from a converter model.
    void setInputs(int a, int b);
    QString writeFile(const QString& name, const QByteArray& bytes);
    static Calibration celsius();

    // Owned here so cleanup can destroy the window at a chosen point, before the device layer is
    // reset.
    std::unique_ptr<TForm1> form;
    // Every message the window hands to showError, in order; cleared in init.
    QStringList errors;
    // Points into the converter owned by the bus the device layer holds. The first setInputs sets
    // it, and it must be nulled when that bus goes, or the next setInputs would write into a
    // converter that no longer exists.
    fakes::Pcf8591Model* adc = nullptr;
    // Created once for the whole test object, so files one slot writes are still there in later
    // slots.
    QTemporaryDir dir;
};

namespace {
// The set-up the file tests read. A is calibrated as 20 × volts − 10 in °C. The TY recorder runs
// five minutes on both inputs with a falling trigger on A at 3.5 V. The XY recorder puts B across
// and A up. The bit recorder is triggered on E3. The program kurs.tqx is named by file name only.
const QByteArray kSetup = R"({
  "Tessaro-Messaufbau": 1,
  "Anleitung": ["Abkühlkurve aufnehmen.", "Dann Start drücken."],
  "Kalibrierung": {"A": {"Name": "Temperatur", "Einheit": "°C", "Faktor": 20, "Versatz": -10}},
  "TY-Schreiber": {"Dauer": "5 Minuten", "Kanal": "A und B-Eingang", "Dauerbetrieb": true,
                   "Auslöser": {"Quelle": "A", "Flanke": "fällt", "Pegel": 3.5}},
  "XY-Schreiber": {"X": "B-Eingang", "Y": "A-Eingang", "Messfolge": "Schnell"},
  "Bit-Schreiber": {"Dauer": 0, "Auslöser": {"Quelle": "E3", "Flanke": "beide"}},
  "Programm": "kurs.tqx"
})";
// A program whose second line, " Schreibe Kurs", shows that the program page loaded this file.
const QByteArray kProgram = "[DoIt]\nPROGRAMM\n Schreibe Kurs\nENDE.\n";
} // namespace

// The error hook collects messages in errors instead of showing them, so slots can count them.
// Inputs start at 102 and 51 raw counts, which at the default 51 counts per volt are 2.00 V on A
// and 1.00 V on B; several slots rely on A being at 2 V.
void TstMeasuring::init() {
    interfacebox::ResetDeviceLayerState();
    errors.clear();
    form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
    form->showError = [this](const QString& message) { errors << message; };
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    setInputs(102, 51);
}

void TstMeasuring::cleanup() {
    form.reset();
    // The empty function puts the millisecond clock back after the fake clocks some slots install.
    SetMillisecondClock({});
    interfacebox::ResetDeviceLayerState(); // the bus goes, and its converter with it
    // Null, so the next setInputs builds a new bus and converter instead of touching the one just
    // destroyed.
    adc = nullptr;
}

// The first call builds a bus with a converter at address 0x48 and opens it; later calls only
// change the bytes it answers with. B is the first byte and A the fourth, so setInputs(204, 51)
// gives 4 V on A and 1 V on B in the 5-volt range.
void TstMeasuring::setInputs(int a, int b) {
    if (!adc) {
        auto bus = std::make_unique<fakes::FakeI2cBus>();
        adc = &bus->attach<fakes::Pcf8591Model>(0x48);
        SetI2cBus(std::move(bus));
        I2COpenBus();
    }
    adc->readBytes = {std::uint8_t(b), 0, 0, std::uint8_t(a)};
}

// Makes any subdirectory in name first. Returns an empty string when the file cannot be written
// whole, so a later comparison against the path fails instead of the test going on without the
// file.
QString TstMeasuring::writeFile(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(dir.filePath(name)).path());
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return f.fileName();
}

// Matches kSetup's input A: 20 × volts − 10, so 0 V is −10 °C, 2 V is 30 °C, 3 V is 50 °C and 5 V
// is 90 °C.
Calibration TstMeasuring::celsius() {
    Calibration c;
    c.enabled = true;
    c.name = QStringLiteral("Temperatur");
    c.unit = QStringLiteral("°C");
    c.factor = 20;
    c.offset = -10;
    return c;
}

void TstMeasuring::calibratedLabelsBesideTheMeters() {
    OverviewPage* p = form->overview;
    // The geometries are taken before any calibration, so the checks below show the label was
    // added without moving the caption or the meter.
    const QRect caption = p->LabelE1->geometry();
    const QRect meter = p->Panel1->geometry();
    p->Timer2Timer();
    QVERIFY(p->LabelCalA->isHidden());
    // Input 1 is A; with A at 2 V the label reads 20 × 2 − 10 = 30.0 °C after the next poll.
    form->calibration.setInput(1, celsius());
    p->Timer2Timer();
    QVERIFY(p->LabelCalA->isVisible());
    QVERIFY(p->LabelCalB->isHidden());
    QVERIFY2(p->LabelCalA->text().endsWith(QStringLiteral("30.0 °C")),
             qPrintable(p->LabelCalA->text()));
    QCOMPARE(p->LabelCalA->toolTip(), QStringLiteral("Temperatur (A) = 30.0 °C"));
    // The meter keeps its volts, and nothing else on the page moves.
    QCOMPARE(p->Anal1->Caption(), QStringLiteral("2.00"));
    QCOMPARE(p->LabelE1->geometry(), caption);
    QCOMPARE(p->Panel1->geometry(), meter);
    QVERIFY(!p->LabelCalA->geometry().intersects(caption));
    // A value that cannot be shown.
    Calibration huge = celsius();
    // 1e9 × 2 + 1e9 = 3e9 °C, which the label replaces with dashes while keeping the unit.
    huge.factor = 1e9;
    huge.offset = 1e9;
    form->calibration.setInput(1, huge);
    p->Timer2Timer();
    QVERIFY(p->LabelCalA->text().endsWith(QStringLiteral("--- °C")));
    // Switching the calibration off hides the label at once, without waiting for a poll.
    form->calibration.setInput(1, Calibration{});
    QVERIFY(p->LabelCalA->isHidden());
}

void TstMeasuring::recordersFollowTheCalibration() {
    TDiagramm* yt = form->ytPage->ytDiagram;
    // The TY axis turns from 0…5 V into −10…90 °C, with both ends passed through the same line,
    // and gets divisions every 10 °C.
    form->calibration.setInput(1, celsius());
    QCOMPARE(yt->CaptionY(), QStringLiteral("°C"));
    QCOMPARE(yt->Ymin(), -10.0);
    QCOMPARE(yt->Ymax(), 90.0);
    QCOMPARE(yt->Ydiv(), 10.0);
    QCOMPARE(form->ytPage->ytOverlay->legend().front().text,
             QStringLiteral("Temperatur (A) in °C"));
    // A combined channel stays in volts.
    form->ytPage->ytchannel->setCurrentIndex(3);
    form->ytPage->ytchannelChange();
    QCOMPARE(yt->CaptionY(), QStringLiteral("V"));
    QCOMPARE(yt->Ymin(), -5.0);
    form->ytPage->ytchannel->setCurrentIndex(0);
    form->ytPage->ytchannelChange();
    // The 3.3-volt range: the calibrated axis follows the new full scale.
    QTest::mouseClick(form->overview->Anal1, Qt::LeftButton);
    QCOMPARE(yt->Ymax(), 60.0);
    QTest::mouseClick(form->overview->Anal1, Qt::LeftButton);
    QCOMPARE(yt->Ymax(), 90.0);
    TDiagramm* xy = form->xyPage->xyDiagram;
    // The XY X axis takes the calibrated input's unit while its Y axis stays in volts.
    QCOMPARE(xy->CaptionX(), QStringLiteral("°C"));
    QCOMPARE(xy->CaptionY(), QStringLiteral("V"));
    // Off: the volts axes as the tables give them.
    form->calibration.setInput(1, Calibration{});
    QCOMPARE(yt->CaptionY(), QStringLiteral("V"));
    QCOMPARE(yt->Ymin(), 0.0);
    QCOMPARE(yt->Ymax(), 5.0);
    // A division of 0 and no tick decimals belong to the uncalibrated axis.
    QCOMPARE(yt->Ydiv(), 0.0);
    QVERIFY(!yt->TickDecimalsY());
    QCOMPARE(xy->CaptionX(), QStringLiteral("V"));
    QCOMPARE(xy->Xmax(), 5.0);
}

void TstMeasuring::calibrationDialogTeachesTwoPoints() {
    QStringList problems;
    bool shownLive = false;
    // The hook takes the place of the modal dialog. It works the dialog as a user would and
    // returns what the dialog's take returns.
    form->runCalibrationDialog = [&](CalibrationDialog& dialog) {
        dialog.showProblem = [&](const QString& text) { problems << text; };
        CalibrationEditor* a = dialog.editors[0];
        // The dialog reads the input itself: A is at 2 V.
        shownLive = a->liveLabel->text().startsWith(QStringLiteral("Jetzt: 2.00 V"));
        a->enabledBox->setChecked(true);
        a->nameEdit->setText(QStringLiteral("Kraft"));
        a->unitEdit->setCurrentText(QStringLiteral("N"));
        // Point 0 is taken at 2 V and given the value 0.5, written with a decimal comma.
        a->takePoint(0);
        a->pointValues[0]->setText(QStringLiteral("0,5"));
        a->takePoint(1); // the same voltage again: refused
        a->pointValues[1]->setText(QStringLiteral("3"));
        // Two points at one voltage must not be taken; if take accepted them, the hook returns
        // false and the checks below fail.
        if (dialog.take()) return false;
        // A goes to 204 counts, 4 V; readNow makes the dialog read it before point 1 is taken
        // again.
        setInputs(204, 51);
        dialog.readNow();
        a->takePoint(1);
        a->pointValues[1]->setText(QStringLiteral("4.5"));
        return dialog.take();
    };
    form->CalibrationClick();
    QVERIFY(shownLive);
    // Exactly one problem over the whole session, the one about the same voltage.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].contains(QStringLiteral("dieselbe Spannung")), qPrintable(problems[0]));
    const Calibration& c = form->calibration.of(1);
    QVERIFY(c.enabled);
    QCOMPARE(c.unit, QStringLiteral("N"));
    // The points (2 V, 0.5 N) and (4 V, 4.5 N) give factor (4.5 − 0.5) / (4 − 2) = 2 and offset
    // 0.5 − 2 × 2 = −3.5.
    QCOMPARE(c.factor, 2.0);
    QCOMPARE(c.offset, -3.5);
    QVERIFY(!form->calibration.of(2).enabled);
}

void TstMeasuring::setupFileAppliesEverything() {
    // The program lies beside the set-up file, where the set-up's bare file name finds it.
    const QString program = writeFile(QStringLiteral("kurs.tqx"), kProgram);
    const QString path = writeFile(QStringLiteral("kurs.tqm"), kSetup);
    // Sizes taken before opening show that the instruction label makes the window taller instead
    // of making the pages smaller.
    const QSize pageSize = form->overview->size();
    const int windowHeight = form->height();
    QVERIFY(form->OpenSetupFile(path));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(form->calibration.of(1).unit, QStringLiteral("°C"));
    // Index 9 is the one "5 Minuten" selects, and channel index 2 the one "A und B-Eingang"
    // selects.
    QCOMPARE(form->ytPage->Timeyt->currentIndex(), 9);
    QCOMPARE(form->ytPage->ytchannel->currentIndex(), 2);
    QVERIFY(form->ytPage->ytdauer->isChecked());
    QCOMPARE(form->ytPage->recorder().trigger().source, TriggerSettings::Source::A);
    QVERIFY(form->ytPage->ytTrigger->label->text().contains(QStringLiteral("Auslöser: an")));
    QCOMPARE(form->ytPage->ytDiagram->Xmin(), -30.0); // 10 % of 5 minutes before t = 0
    QCOMPARE(form->xyPage->ComboBoxXYX->currentIndex(), 1);
    // "Schnell" sets the XY poll interval to 100 ms.
    QCOMPARE(form->xyPage->xytimer->interval(), 100);
    QCOMPARE(form->xyPage->xyDiagram->CaptionY(), QStringLiteral("°C"));
    // E3 becomes bit index 2, and a duration of 0 stays 0.
    QCOMPARE(form->bitPage->recorder().trigger().bit, 2);
    QCOMPARE(form->bitPage->recorder().duration(), 0);
    QVERIFY(form->instructionLabel->isVisible());
    QVERIFY(form->instructionLabel->text().contains(QStringLiteral("Abkühlkurve aufnehmen.<br>")));
    QCOMPARE(form->programPage->currentFile(), program);
    QCOMPARE(form->programPage->ListBox1real.lines.at(1), std::string(" Schreibe Kurs"));
    QCOMPARE(form->statusText(), QStringLiteral(" Messaufbau übernommen: kurs.tqm"));
    // The instruction sits above the pages, which keep their size: the window grows.
    QVERIFY(form->height() > windowHeight);
    // QTRY, because the pages reach their old size only after the layout has run.
    QTRY_COMPARE(form->overview->size(), pageSize);
    QVERIFY(form->instructionLabel->geometry().bottom() < form->PageControl1->geometry().top());
}

void TstMeasuring::brokenSetupChangesNothing_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("reason");
    // Three ways a set-up can fail: not JSON at all, a format number above 1, and a wrong value
    // that comes after a valid calibration.
    QTest::newRow("garbage") << QByteArray("PK\x03\x04 not a set-up") << "kein gültiges JSON";
    QTest::newRow("newer format") << QByteArray("{\"Tessaro-Messaufbau\": 7, \"Kalibrierung\": {}}")
                                  << "Format 7";
    // An error late in the file also keeps the earlier, valid calibration from being applied.
    QTest::newRow("a wrong value late in the file")
        << QByteArray("{\"Tessaro-Messaufbau\": 1, \"Kalibrierung\": {\"A\": {\"Faktor\": 2}},"
                      " \"TY-Schreiber\": {\"Kanal\": 99}}")
        << "Kanal";
}

void TstMeasuring::brokenSetupChangesNothing() {
    QFETCH(QByteArray, document);
    QFETCH(QString, reason);
    const QString path = writeFile(QStringLiteral("kaputt.tqm"), document);
    // A snapshot of everything a set-up covers, compared after the failed open. The status text
    // and the hidden instruction label must not change either.
    const MeasuringSetup before = form->CurrentSetup(path);
    const QString status = form->statusText();
    QVERIFY(!form->OpenSetupFile(path));
    // Exactly one message, starting with the set-up wording and naming the reason of the row.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(reason), qPrintable(errors[0]));
    QVERIFY(errors[0].startsWith(QStringLiteral("Der Messaufbau")));
    QCOMPARE(form->CurrentSetup(path), before);
    QCOMPARE(form->statusText(), status);
    QVERIFY(form->instructionLabel->isHidden());
}

void TstMeasuring::missingProgramIsReportedTheRestApplied() {
    // Written into a subdirectory where no kurs.tqx lies, even though other slots write one at the
    // top of dir.
    const QString path = writeFile(QStringLiteral("ohne/ohne.tqm"), kSetup);
    QVERIFY(form->OpenSetupFile(path));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("kurs.tqx")), qPrintable(errors[0]));
    // The open still counts as success, and the message names both the missing file and that the
    // rest was applied.
    QVERIFY(errors[0].contains(QStringLiteral("Alles andere ist übernommen")));
    QCOMPARE(form->calibration.of(1).name, QStringLiteral("Temperatur"));
    QCOMPARE(form->ytPage->Timeyt->currentIndex(), 9);
    QVERIFY(form->programPage->currentFile().isEmpty());
}

void TstMeasuring::savedSetupReadsBack() {
    const QString program = writeFile(QStringLiteral("p.tqx"), kProgram);
    // Loads the program as a command-line file, with an empty first entry in the list.
    QVERIFY(form->programPage->LoadCommandLineFile({QString(), program}));
    form->calibration.setInput(2, celsius());
    form->bitPage->setTrigger(*ParseTriggerText(QStringLiteral("E1:steigt")));
    // The hook stands in for asking the user and returns a two-line instruction.
    form->askInstruction = [](const QString&) { return QStringLiteral("Zeile 1\nZeile 2"); };
    form->InstructionClick();
    QCOMPARE(form->instruction(), QStringLiteral("Zeile 1\nZeile 2"));
    // The save name is given without an extension, and the saved file gets .tqm.
    form->askSaveSetupName = [this] { return dir.filePath(QStringLiteral("neu")); };
    form->SetupSaveClick();
    const QString path = dir.filePath(QStringLiteral("neu.tqm"));
    QCOMPARE(form->statusText(), QStringLiteral(" Messaufbau gespeichert: ") + path);
    const SetupReadResult read = ReadSetupFile(path);
    QVERIFY2(read.setup, qPrintable(read.error));
    // What is read back equals the window's current set-up, and the program is stored by its bare
    // file name p.tqx.
    QCOMPARE(*read.setup, form->CurrentSetup(path));
    QCOMPARE(read.setup->programFile, QStringLiteral("p.tqx"));
    // A fresh window takes it over whole.
    TForm1 other({QStringLiteral("tessaro"), path});
    QCOMPARE(other.CurrentSetup(path), *read.setup);
}

void TstMeasuring::setupFileAsTheFirstArgument() {
    // The program is written beside the set-up, so opening it reports nothing.
    writeFile(QStringLiteral("kurs.tqx"), kProgram);
    const QString path = writeFile(QStringLiteral("start.tqm"), kSetup);
    TForm1 other({QStringLiteral("tessaro"), path});
    QStringList otherErrors;
    other.showError = [&](const QString& m) { otherErrors << m; };
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // Events are processed once before checking, so work queued while the window opened has run.
    QCoreApplication::processEvents();
    QVERIFY2(otherErrors.isEmpty(), qPrintable(otherErrors.join('\n')));
    QCOMPARE(other.calibration.of(1).unit, QStringLiteral("°C"));
    // The window still opens on page 1.
    QCOMPARE(other.PageControl1->currentIndex(), 1);
}

void TstMeasuring::largeReadout() {
    form->calibration.setInput(1, celsius());
    // F11 opens the projector view full screen and brings the overview page forward.
    QTest::keyClick(form.get(), Qt::Key_F11);
    ProjectorView* view = form->projector;
    QVERIFY(view);
    QTRY_VERIFY(view->isVisible());
    QVERIFY(view->isFullScreen());
    QCOMPARE(form->PageControl1->currentWidget(), form->overview);
    const int screenHeight = view->screen()->geometry().height();
    QTRY_COMPARE(view->height(), screenHeight);
    // The digits must be at least a fifth of the screen height.
    QVERIFY2(view->digitHeight() * 5 >= screenHeight,
             qPrintable(QStringLiteral("%1 of %2").arg(view->digitHeight()).arg(screenHeight)));
    // It follows the poll.
    setInputs(153, 51);
    form->overview->Timer2Timer();
    QCOMPARE(view->readings()[0], (ProjectorView::Reading{"Temperatur (A)", "50.0", "°C"}));
    QCOMPARE(view->readings()[1], (ProjectorView::Reading{"B-Eingang", "1.00", "V"}));
    // The digits really are drawn that high: dark rows in the upper half.
    const QImage shot = view->grab().toImage();
    // A row of the upper half counts once if any pixel in every second column is darker than grey
    // 60; at least a fifth of the image height must be such rows.
    int darkRows = 0;
    for (int y = 0; y < shot.height() / 2; ++y)
        for (int x = 0; x < shot.width(); x += 2)
            if (qGray(shot.pixel(x, y)) < 60) {
                ++darkRows;
                break;
            }
    QVERIFY2(darkRows * 5 >= shot.height(), qPrintable(QString::number(darkRows)));
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!view->isVisible());
    // A double-click on a meter opens it again.
    QTest::mouseDClick(form->overview->Anal2, Qt::LeftButton);
    QTRY_VERIFY(view->isVisible());
    QVERIFY(!form->overview->CheckBox2->isChecked()); // its two clicks switched the range back
    view->close();
}

void TstMeasuring::waitingForTheTrigger() {
    YtPage* page = form->ytPage;
    form->PageControl1->setCurrentIndex(2);
    // With a trigger, the ten-second axis shifts by a tenth so one second is shown before t = 0:
    // −1…9 instead of 0…10.
    page->setTrigger(*ParseTriggerText(QStringLiteral("A:steigt:4")));
    QCOMPARE(page->ytDiagram->Xmin(), -1.0);
    QCOMPARE(page->ytDiagram->Xmax(), 9.0);
    // Start does not record yet. The recorder waits, the button offers Stop, and the banner and
    // the status bar name the trigger condition.
    QTest::mouseClick(page->ButtonYT, Qt::LeftButton);
    QVERIFY(page->recorder().waiting());
    QCOMPARE(page->ButtonYT->text(), QStringLiteral("&Stop"));
    QCOMPARE(page->ytTrigger->banner(), QStringLiteral("Warte auf Auslöser: A steigt über 4.00 V"));
    QCOMPARE(form->statusText(), QStringLiteral(" Warte auf Auslöser: A steigt über 4.00 V"));
    // Esc stops the waiting.
    QTest::keyClick(page->ButtonYT, Qt::Key_Escape);
    QVERIFY(!page->recorder().running());
    QCOMPARE(page->ButtonYT->text(), QStringLiteral("&Start"));
    QCOMPARE(page->ytTrigger->banner(), QString());
    // Off again: the time axis of the tables.
    page->setTrigger(TriggerSettings{});
    QCOMPARE(page->ytDiagram->Xmin(), 0.0);
    QCOMPARE(page->ytDiagram->Xmax(), 10.0);
    // No tick decimals on the time axis once the trigger is off.
    QVERIFY(!page->ytDiagram->TickDecimalsX());
}

void TstMeasuring::secondCurveIsDashed() {
    YtPage* page = form->ytPage;
    form->PageControl1->setCurrentIndex(2);
    page->ytchannel->setCurrentIndex(2);
    page->ytchannelChange();
    // The diagram must have painted once, with no repaint left queued, before recording starts.
    QTRY_VERIFY(page->ytDiagram->paintCount() > 0 && !page->ytDiagram->repaintPending());
    std::uint32_t now = 500000;
    // The fake clock starts at 500000 ms. Each of the 300 manual ticks below advances it 20 ms, 6
    // s of recording in all.
    SetMillisecondClock([&now] { return now; });
    setInputs(204, 102); // A at 4 V, B at 2 V: two level lines
    page->ButtonYTClick();
    // The recorder's own timer is stopped so only the manual ticks take samples.
    page->YTtimer->stop();
    for (int i = 0; i < 300; ++i) {
        now += 20;
        page->YTtimerTimer();
    }
    page->ButtonYTClick();
    const std::vector<LegendEntry> legend = page->ytOverlay->legend();
    // Two curves in the legend, the first drawn dashed and the second solid.
    QCOMPARE(legend.size(), std::size_t(2));
    QCOMPARE(legend[0].style, Qt::DashLine);
    QCOMPARE(legend[1].style, Qt::SolidLine);
    // Along each line: the red one is unbroken, B has gaps at every dash, after a repaint and
    // drawn one segment at a time alike.
    for (bool repaint : {false, true}) {
        if (repaint) page->ytDiagram->Paint();
        const QImage picture = page->ytDiagram->Surface();
        QVERIFY(!picture.isNull());
        const DiagramFrame& f = page->ytDiagram->Frame();
        // Maps a voltage to a pixel row, with yMax at the top of the frame. With yMin 0, yMax 5
        // and a frame 100 high at top 0, 4 V lands on row 100 − 80 = 20.
        const auto row = [&](double volts) {
            return f.top + f.height - qRound(f.height * (volts - f.yMin) / (f.yMax - f.yMin));
        };
        // The scan stops at 5.9 s of the 10 s width, just inside the 6 s recorded.
        const int endX = f.left + qRound(f.width * 5.9 / 10);
        // Counts runs of pixels that show only background or grid; each run is one gap in the
        // line.
        const auto gaps = [&](int y) {
            int count = 0;
            bool inGap = false;
            for (int x = f.left + 2; x < endX; ++x) {
                const bool drawn = picture.pixelColor(x, y) != page->ytDiagram->Color() &&
                                   picture.pixelColor(x, y) != page->ytDiagram->ColorGrid();
                if (!drawn && !inGap) ++count;
                inGap = !drawn;
            }
            return count;
        };
        // The 4 V line has no gap at all, and the 2 V line has at least ten.
        QCOMPARE(gaps(row(4.0)), 0);
        QVERIFY2(gaps(row(2.0)) >= 10, qPrintable(QString::number(gaps(row(2.0)))));
    }
}

void TstMeasuring::pictureFilesShowTheQuantity() {
    YtPage* page = form->ytPage;
    form->PageControl1->setCurrentIndex(2);
    Calibration b = celsius();
    b.name = QStringLiteral("Wasser");
    // Both inputs are in °C, with B under the name Wasser.
    form->calibration.set({{celsius(), b}});
    page->ytchannel->setCurrentIndex(2);
    page->ytchannelChange();
    std::uint32_t now = 500000;
    SetMillisecondClock([&now] { return now; });
    page->ButtonYTClick();
    page->YTtimer->stop();
    // 20 ticks of 20 ms give a short recording to save.
    for (int i = 0; i < 20; ++i) {
        now += 20;
        page->YTtimerTimer();
    }
    page->ButtonYTClick();
    fakes::FakeRecorderHost host;
    const QString svg = dir.filePath(QStringLiteral("kurve.svg"));
    QVERIFY(SaveRecorderFile(host, svg, SaveFormat::Svg, *page->ytDiagram, *page->ytOverlay,
                             page->saveSources()));
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(QStringLiteral(">°C<")));
    QVERIFY(text.contains(QStringLiteral("Temperatur (A) in °C")));
    QVERIFY(text.contains(QStringLiteral("Wasser (B) in °C")));
    // The calibrated axis's top label, right-aligned in its field.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral(">\\s*90<"))));
    // The dashed second curve is kept in the SVG as a dash array.
    QVERIFY(text.contains(QStringLiteral("stroke-dasharray")));
    const QString csv = dir.filePath(QStringLiteral("kurve.csv"));
    QVERIFY(SaveRecorderFile(host, csv, SaveFormat::Csv, *page->ytDiagram, *page->ytOverlay,
                             page->saveSources()));
    QFile table(csv);
    QVERIFY(table.open(QIODevice::ReadOnly));
    // One volts column and one calibrated column per input follow the time columns, with a CRLF
    // line end.
    QCOMPARE(QString::fromUtf8(table.readLine()),
             QStringLiteral("t_s,datetime,A_V,A_°C,B_V,B_°C\r\n"));
}

// What the window sends to the class as its live readings passes the class's own reader: each
// calibrated quantity named with its input, a long name cut but keeping the input, a character
// the reader refuses replaced, a value beyond the limit left out rather than sent.
void TstMeasuring::stationSendsTheCalibratedQuantities() {
    Calibration a = celsius();
    // A name exactly at the limit. The sent name is cut to 36 characters so that " (A)" still
    // fits.
    a.name = QString(kCalibrationTextLimit, QLatin1Char('x'));
    // The unit ends in a character outside the Basic Multilingual Plane, two UTF-16 units; each
    // one is replaced, which gives two U+FFFD.
    a.unit = QStringLiteral("°C \U0001F321");
    form->calibration.setInput(1, a);
    Calibration b = celsius();
    // A calibration with no name is sent under the bare input letter B.
    b.name.clear();
    form->calibration.setInput(2, b);
    setInputs(153, 255); // 3 V and 5 V
    form->overview->Timer2Timer();
    // Converts the window's readings with its counts per volt, wraps them in a live message for
    // station 7b and runs it through the station reader. Returns the reason for a refusal, or an
    // empty string, together with the quantities read.
    const auto sent = [this] {
        const LiveValues live = form->stationReadings.read(form->CountsPerVolt());
        const ReadResult read = ReadStationMessage(
            QStringLiteral("7b"), StationTopic(QStringLiteral("7b"), QStringLiteral("T"), "live"),
            LivePayload(QStringLiteral("s"), 0, 1, live));
        return std::make_pair(read.outcome == ReadResult::Outcome::Accepted ? QString()
                                                                            : read.reason,
                              read.message.live.quantities);
    };
    auto [problem, quantities] = sent();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(quantities.size(), 2);
    QCOMPARE(quantities[0].name, QString(36, QLatin1Char('x')) + QStringLiteral(" (A)"));
    QCOMPARE(quantities[0].unit, QStringLiteral("°C \uFFFD\uFFFD"));
    // A at 3 V gives 50; B at 5 V gives 20 × 5 − 10 = 90.
    QCOMPARE(quantities[0].value, 50.0);
    QCOMPARE(quantities[1].name, QStringLiteral("B"));
    QCOMPARE(quantities[1].value, 90.0);
    // B's value becomes 5e9 − 10, beyond the limit, so only A is sent and the message is still
    // accepted.
    b.factor = 1e9;
    form->calibration.setInput(2, b);
    std::tie(problem, quantities) = sent();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(quantities.size(), 1);
    QCOMPARE(quantities[0].value, 50.0);
}

QTEST_MAIN(TstMeasuring)
#include "tst_measuring.moc"
