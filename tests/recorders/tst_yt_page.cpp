// The Y-t recorder page offscreen: start-up state, start/stop clicks, the Ctrl directory
// choice, labels and curves (newest segment and redraw), channel and duration changes, the
// clipboard and picture export, automatic saving with its file error, the table view.
#include "clock.h"
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "fake_recorder_host.h"
#include "interfacebox.h"
#include "recorder_tables.h"
#include "yt_page.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

using namespace interfacebox;

// Each slot gets a fresh page, bus, host and test clock from init().
class TstYtPage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUpState();
    void startAndStopClicks();
    void ctrlClickOnlyChoosesTheDirectory_data();
    void ctrlClickOnlyChoosesTheDirectory();
    void curvesOfTheChannels_data();
    void curvesOfTheChannels();
    void newestSegmentAppearsWithoutARepaint();
    void channelChangeAfterTheRunReplots();
    void durationChangeSetsTheTimeAxis();
    void voltageRangeSwitch();
    void copyButtonPutsTextAndHtml();
    void nothingRecordedCopiesNothing();
    void ctrlCopiesThePicture();
    void slowRunSavesAndSurvivesAFileError();
    void continuousSlowRunWritesAStampedFile();
    void ctrlAtASaveTickCopiesThePictureInstead();
    void rightShiftTogglesTheTable();

private:
    void setInputs(int a, int b);
    void startManual(int duration, int channel);
    void tickAfter(std::uint32_t ms);
    QRgb pixelAt(double seconds, double volts);
    QString readFile(const QString& path);

    // The test clock's value, read through the lambda set in init(). tickAfter() advances it, so
    // sample times follow the test and not the wall clock.
    std::uint32_t now = 0;
    fakes::FakeRecorderHost host;
    fakes::Pcf8591Model* adc = nullptr;
    std::unique_ptr<QWidget> tab;
    YtPage* page = nullptr;
};

// The clock starts at 50000. The first export row still shows 0,00, so recorded times count from
// the start of a run.
void TstYtPage::init() {
    interfacebox::ResetDeviceLayerState();
    host = fakes::FakeRecorderHost();
    now = 50000;
    SetMillisecondClock([this] { return now; });
    auto bus = std::make_unique<fakes::FakeI2cBus>();
    adc = &bus->attach<fakes::Pcf8591Model>(0x48);
    SetI2cBus(std::move(bus));
    I2COpenBus();
    setInputs(102, 51); // 2 V and 1 V
    tab = std::make_unique<QWidget>();
    tab->resize(441, 420);
    page = new YtPage(tab.get(), host);
    page->CreateDiagram();
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    QTRY_VERIFY(!page->ytDiagram->repaintPending());
}

void TstYtPage::cleanup() {
    tab.reset();
    SetMillisecondClock({});
    interfacebox::ResetDeviceLayerState();
}

void TstYtPage::setInputs(int a, int b) {
    adc->readBytes = {std::uint8_t(b), 0, 0, std::uint8_t(a)};
}

// Starts a run whose ticks the test drives itself on the test clock.
void TstYtPage::startManual(int duration, int channel) {
    // The change handlers are called directly after each selection, so the page applies duration
    // and channel before the start click.
    page->Timeyt->setCurrentIndex(duration);
    page->TimeytChange();
    page->ytchannel->setCurrentIndex(channel);
    page->ytchannelChange();
    QTest::mouseClick(page->ButtonYT, Qt::LeftButton);
    // The timer is stopped right after the start, so only tickAfter() produces samples.
    page->YTtimer->stop();
}

void TstYtPage::tickAfter(std::uint32_t ms) {
    // The clock advances before the tick, so the sample gets the new time.
    now += ms;
    page->YTtimerTimer();
}

// Maps seconds and volts through the current frame to the pixel where a curve would lie.
QRgb TstYtPage::pixelAt(double seconds, double volts) {
    const DiagramFrame& f = page->ytDiagram->Frame();
    return page->ytDiagram->Surface().pixel(MapX(f, seconds), MapY(f, volts));
}

QString TstYtPage::readFile(const QString& path) {
    QFile f(path);
    // Returns a marker text instead of failing, so a missing file shows up in the QCOMPARE
    // message.
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

// Duration item 3 is 10 seconds, which sets the 10 s time axis. The table view starts hidden and
// the diagram visible.
void TstYtPage::startUpState() {
    QCOMPARE(page->Timeyt->count(), 23);
    QCOMPARE(page->Timeyt->currentIndex(), 3);
    QCOMPARE(page->Timeyt->currentText(), QStringLiteral(" 10 Sekunden"));
    QCOMPARE(page->Timeyt->itemText(22), QStringLiteral(" 24 Stunden"));
    QCOMPARE(page->ytchannel->count(), 7);
    QCOMPARE(page->ytchannel->currentText(), QStringLiteral("A-Eingang"));
    QCOMPARE(page->ytchannel->itemText(6), QStringLiteral("(A*B)-Eingang"));
    QCOMPARE(page->ytdauer->text(), QStringLiteral("&Dauer"));
    QVERIFY(!page->ytdauer->isChecked());
    QCOMPARE(page->ButtonYT->text(), QStringLiteral("&Start"));
    QVERIFY(!page->YTtimer->isActive());
    QVERIFY(page->ytgrid->isHidden());
    QVERIFY(page->LabelYTA->text().isEmpty());
    TDiagramm* d = page->ytDiagram;
    QCOMPARE(d->CaptionX(), QStringLiteral("s"));
    QCOMPARE(d->CaptionY(), QStringLiteral("V"));
    QCOMPARE(d->Xmax(), 10.0);
    QCOMPARE(d->Xdiv(), 0.0);
    QCOMPARE(d->Ymax(), 5.0);
    QCOMPARE(d->Ydiv(), 0.0);
    QVERIFY(d->isVisible());
    QCOMPARE(page->BitBtnYT->toolTip(),
             QStringLiteral("Kopieren als Text\n+Strg Kopieren als Bild"));
    QCOMPARE(page->ytAStext->text(), QStringLiteral("Kopieren als Text"));
    QCOMPARE(page->ytASbitmap->text(), QStringLiteral("Kopieren als Bild"));
}

// The 10-second duration ticks every 20 ms. The start takes one sample at once, shown as "A: 2.00"
// and "B: 1.00" from the 2 V / 1 V inputs.
void TstYtPage::startAndStopClicks() {
    QTest::mouseClick(page->ButtonYT, Qt::LeftButton);
    QCOMPARE(page->ButtonYT->text(), QStringLiteral("&Stop"));
    QCOMPARE(host.status, QStringLiteral(" TY-Schreiber gestartet"));
    QVERIFY(page->YTtimer->isActive());
    QCOMPARE(page->YTtimer->interval(), 20);
    QCOMPARE(page->recorder().count(), 1);
    QCOMPARE(page->LabelYTA->text(), QStringLiteral("A: 2.00"));
    QCOMPARE(page->LabelYTB->text(), QStringLiteral("B: 1.00"));
    QTest::mouseClick(page->ButtonYT, Qt::LeftButton);
    QCOMPARE(page->ButtonYT->text(), QStringLiteral("&Start"));
    QCOMPARE(host.status, QStringLiteral(" TY-Schreiber beendet"));
    QVERIFY(!page->YTtimer->isActive());
}

// A cancelled dialog returns an empty answer, which stays empty with no slash added and is still
// shown as a message.
void TstYtPage::ctrlClickOnlyChoosesTheDirectory_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("directory");
    QTest::newRow("chosen") << "/tmp/messungen"
                            << "/tmp/messungen/";
    QTest::newRow("cancelled") << ""
                               << "";
}

// With Ctrl held, the click opens exactly one directory dialog and does nothing else: no run, no
// timer, no samples.
void TstYtPage::ctrlClickOnlyChoosesTheDirectory() {
    QFETCH(QString, answer);
    QFETCH(QString, directory);
    host.ctrl = true;
    host.directoryAnswer = answer;
    QTest::mouseClick(page->ButtonYT, Qt::LeftButton);
    QCOMPARE(host.directoryDialogs, 1);
    QCOMPARE(host.saveDirectory(), directory);
    QCOMPARE(host.messages, QStringList{directory});
    QCOMPARE(page->ButtonYT->text(), QStringLiteral("&Start"));
    QVERIFY(!page->YTtimer->isActive());
    QCOMPARE(page->recorder().count(), 0);
}

// Channel 0 draws A in red, 1 draws B in the palette highlight colour, and 2 draws both. "R: 3.00"
// appears only when A is part of the channel.
void TstYtPage::curvesOfTheChannels_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("red");
    QTest::addColumn<bool>("blue");
    QTest::addColumn<QString>("result");
    // A = 3 V, B = 1 V: the red curve of A lies at 3 V, the highlight curve of B at 1 V.
    QTest::newRow("A-Eingang") << 0 << true << false << "R: 3.00";
    QTest::newRow("B-Eingang") << 1 << false << true << "";
    QTest::newRow("A und B-Eingang") << 2 << true << true << "R: 3.00";
}

void TstYtPage::curvesOfTheChannels() {
    QFETCH(int, channel);
    QFETCH(bool, red);
    QFETCH(bool, blue);
    QFETCH(QString, result);
    // 153 counts is 3 V on A, and 51 counts is 1 V on B.
    setInputs(153, 51);
    startManual(0, channel);
    // Ten ticks 50 ms apart cover 0 to 0.5 s, so 0.25 s lies inside the recorded curve.
    for (int k = 0; k < 10; ++k)
        tickAfter(50);
    QCOMPARE(page->LabelYTC->text(), result);
    // After a repaint the stored curve is drawn again from the buffer.
    page->ytDiagram->Invalidate();
    QTRY_VERIFY(!page->ytDiagram->repaintPending());
    const QRgb highlight = QApplication::palette().color(QPalette::Highlight).rgb();
    QCOMPARE(pixelAt(0.25, 3.0) == qRgb(255, 0, 0), red);
    QCOMPARE(pixelAt(0.25, 1.0) == highlight, blue);
}

// The paint count is taken after the start's repaint has finished. Two ticks must then draw their
// segment straight onto the surface, with no paint event in between. The check on grab() comes
// after the count, so the widget's own rendering shows the segment too.
void TstYtPage::newestSegmentAppearsWithoutARepaint() {
    startManual(0, 0);
    QTRY_VERIFY(!page->ytDiagram->repaintPending());
    const int paints = page->ytDiagram->paintCount();
    tickAfter(100);
    tickAfter(100);
    QCOMPARE(pixelAt(0.15, 2.0), qRgb(255, 0, 0));
    QCOMPARE(page->ytDiagram->paintCount(), paints);
    QCOMPARE(page->ytDiagram->grab().toImage().pixel(MapX(page->ytDiagram->Frame(), 0.15),
                                                     MapY(page->ytDiagram->Frame(), 2.0)),
             qRgb(255, 0, 0));
}

void TstYtPage::channelChangeAfterTheRunReplots() {
    setInputs(153, 51);
    startManual(0, 0);
    for (int k = 0; k < 10; ++k)
        tickAfter(50);
    // The run is stopped first; the channel changes below then replot the stored samples with no
    // new ticks.
    QTest::mouseClick(page->ButtonYT, Qt::LeftButton);
    page->ytchannel->setCurrentIndex(3);
    page->ytchannelChange();
    // Item 3 gives a signed axis of -5..5 V. With A = 3 V and B = 1 V, the curve lies at 2 V.
    QCOMPARE(page->ytDiagram->Ymin(), -5.0);
    QCOMPARE(page->ytDiagram->Ymax(), 5.0);
    QCOMPARE(page->ytDiagram->CaptionY(), QStringLiteral("V"));
    QTRY_VERIFY(!page->ytDiagram->repaintPending());
    QCOMPARE(pixelAt(0.25, 2.0), qRgb(255, 0, 0)); // A − B = 2 V
    page->ytchannel->setCurrentIndex(6);
    page->ytchannelChange();
    // Item 6 multiplies: 0..25 V² with the curve at 3 × 1 = 3 V².
    QCOMPARE(page->ytDiagram->Ymin(), 0.0);
    QCOMPARE(page->ytDiagram->Ymax(), 25.0);
    QCOMPARE(page->ytDiagram->CaptionY(), QStringLiteral("V²"));
    QTRY_VERIFY(!page->ytDiagram->repaintPending());
    QCOMPARE(pixelAt(0.25, 3.0), qRgb(255, 0, 0)); // A × B = 3 V²
    // The export follows the channel chosen now: A and B.
    QCOMPARE(page->recorder().exportTable().first(), (QStringList{"0,00", "3,00", "1,00"}));
}

// Duration item 12 gives an 1800 s axis with 200 s divisions and reaches the running recorder as
// well. It also asks for a repaint. Item 15 gives 7200 s with no fixed division step.
void TstYtPage::durationChangeSetsTheTimeAxis() {
    startManual(3, 0);
    page->Timeyt->setCurrentIndex(12);
    page->TimeytChange();
    QCOMPARE(page->ytDiagram->Xmax(), 1800.0);
    QCOMPARE(page->ytDiagram->Xdiv(), 200.0);
    QCOMPARE(page->recorder().duration(), 12);
    QVERIFY(page->ytDiagram->repaintPending());
    page->Timeyt->setCurrentIndex(15);
    page->TimeytChange();
    QCOMPARE(page->ytDiagram->Xmax(), 7200.0);
    QCOMPARE(page->ytDiagram->Xdiv(), 0.0);
}

void TstYtPage::voltageRangeSwitch() {
    // The true setting gives a 3.5 V full scale with 0.5 V divisions; false restores 5 V with no
    // fixed step.
    page->ApplyVoltageRange(true);
    QCOMPARE(page->ytDiagram->Ymax(), 3.5);
    QCOMPARE(page->ytDiagram->Ydiv(), 0.5);
    page->ApplyVoltageRange(false);
    QCOMPARE(page->ytDiagram->Ymax(), 5.0);
    QCOMPARE(page->ytDiagram->Ydiv(), 0.0);
}

// Channel 2 records A and B. The start sample and two 20 ms ticks give three rows at 0,00, 0,02
// and 0,04 s. The inputs change to 255 and 0 counts (5 V and 0 V) before the last tick. The text
// action later puts the same plain text on the clipboard.
void TstYtPage::copyButtonPutsTextAndHtml() {
    startManual(0, 2);
    tickAfter(20);
    setInputs(255, 0);
    tickAfter(20);
    QTest::mouseClick(page->BitBtnYT, Qt::LeftButton);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QCOMPARE(mime->text(),
             QStringLiteral("0,00\t2,00\t1,00\n0,02\t2,00\t1,00\n0,04\t5,00\t0,00\n"));
    // The HTML form titles its columns for a spreadsheet; the plain text has no title row.
    QVERIFY2(mime->html().startsWith(
                 QStringLiteral("<table><thead><tr><th>t (s)</th><th>A (V)</th><th>B (V)</th>"
                                "</tr></thead><tr><td>0,00</td><td>2,00</td>")),
             qPrintable(mime->html()));
    QCOMPARE(host.status, QStringLiteral(" Messdaten in der Zwischenablage"));
    const QString text = mime->text();
    QGuiApplication::clipboard()->clear();
    page->ytAStext->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

// With no samples the button changes neither the clipboard nor the status. Even Right Shift then
// leaves the table hidden.
void TstYtPage::nothingRecordedCopiesNothing() {
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    host.status = QStringLiteral("unverändert");
    host.rightShift = true;
    QTest::mouseClick(page->BitBtnYT, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
    QCOMPARE(host.status, QStringLiteral("unverändert"));
    QVERIFY(page->ytgrid->isHidden());
}

// With Ctrl held, the button puts only the diagram picture on the clipboard and no table text. The
// picture action does the same without Ctrl.
void TstYtPage::ctrlCopiesThePicture() {
    startManual(0, 0);
    tickAfter(50);
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    host.ctrl = true;
    QTest::mouseClick(page->BitBtnYT, Qt::LeftButton);
    const QImage copied = QGuiApplication::clipboard()->image();
    QVERIFY(!copied.isNull());
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), page->ytDiagram->Picture());
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty()); // no table text
    host.ctrl = false;
    QGuiApplication::clipboard()->clear();
    page->ytASbitmap->trigger();
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
             page->ytDiagram->Picture());
}

// The start writes one row. Its B column is empty because channel 0 records A only. A save
// directory that does not exist makes the next save fail with a status message, but the run goes
// on and keeps sampling: count 4 is the start plus three ticks. The earlier file is left as the
// last good tick wrote it.
void TstYtPage::slowRunSavesAndSurvivesAFileError() {
    QTemporaryDir dir;
    host.setSaveDirectory(dir.path() + QLatin1Char('/'));
    startManual(12, 0); // 30 minutes: a tick every 1200 ms
    const QString file = dir.filePath(QStringLiteral("TY.txt"));
    QCOMPARE(readFile(file), QStringLiteral("0,00\t2,00\t\n"));
    tickAfter(1200);
    QCOMPARE(readFile(file), QStringLiteral("0,00\t2,00\t\n1,20\t2,00\t\n"));
    host.setSaveDirectory(dir.filePath(QStringLiteral("weg")) + QLatin1Char('/'));
    tickAfter(1200);
    QCOMPARE(host.status, QStringLiteral(" Datei-Fehler! Datei oder Ordner nicht gefunden"));
    QCOMPARE(page->ButtonYT->text(), QStringLiteral("&Stop"));
    tickAfter(1200);
    QCOMPARE(page->recorder().count(), 4);
    // The file of the last good tick is still whole.
    QCOMPARE(readFile(file), QStringLiteral("0,00\t2,00\t\n1,20\t2,00\t\n"));
}

// With the "Dauer" box checked, the run writes exactly one file named TY followed by fourteen
// digits. The recorder reports that same name.
void TstYtPage::continuousSlowRunWritesAStampedFile() {
    QTemporaryDir dir;
    host.setSaveDirectory(dir.path() + QLatin1Char('/'));
    page->ytdauer->setChecked(true);
    startManual(12, 0);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(
        QRegularExpression(QStringLiteral("^TY\\d{14}\\.txt$")).match(files.first()).hasMatch());
    QCOMPARE(files.first(), page->recorder().fileName());
}

// Ctrl held during a save tick copies the picture instead of writing. The file therefore keeps
// only the start row.
void TstYtPage::ctrlAtASaveTickCopiesThePictureInstead() {
    QTemporaryDir dir;
    host.setSaveDirectory(dir.path() + QLatin1Char('/'));
    startManual(12, 0);
    QGuiApplication::clipboard()->clear();
    host.ctrl = true;
    tickAfter(1200);
    host.ctrl = false;
    QCOMPARE(readFile(dir.filePath(QStringLiteral("TY.txt"))), QStringLiteral("0,00\t2,00\t\n"));
    QVERIFY(!QGuiApplication::clipboard()->image().isNull());
}

// Right Shift swaps the diagram for the table. Two rows come from the start sample and one 20 ms
// tick. The table has three columns, and the B cell stays empty for channel A. A second click
// swaps back.
void TstYtPage::rightShiftTogglesTheTable() {
    startManual(0, 0);
    tickAfter(20);
    host.rightShift = true;
    QTest::mouseClick(page->BitBtnYT, Qt::LeftButton);
    QVERIFY(!page->ytgrid->isHidden());
    QVERIFY(page->ytDiagram->isHidden());
    QCOMPARE(page->ytgrid->rowCount(), 2);
    QCOMPARE(page->ytgrid->columnCount(), 3);
    QCOMPARE(page->ytgrid->item(1, 0)->text(), QStringLiteral("0,02"));
    QCOMPARE(page->ytgrid->item(1, 1)->text(), QStringLiteral("2,00"));
    QCOMPARE(page->ytgrid->item(1, 2)->text(), QString());
    QTest::mouseClick(page->BitBtnYT, Qt::LeftButton);
    QVERIFY(page->ytgrid->isHidden());
    QVERIFY(!page->ytDiagram->isHidden());
}

QTEST_MAIN(TstYtPage)
#include "tst_yt_page.moc"
