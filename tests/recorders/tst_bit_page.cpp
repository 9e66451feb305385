// The bit recorder and its page offscreen: start-up state, the status order of a start, the
// vertical axis, lanes and edges (drawn and redrawn), 129 for inputs 1 and 8, continuous
// file names and a lost box ending the run. Runs on the page's own timer are in
// tst_recorder_page_runs.
#include "bit_page.h"
#include "clock.h"
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "fake_recorder_host.h"
#include "fake_serial_box.h"
#include "interfacebox.h"
#include "yt_recorder.h"

#include <QTest>

using namespace interfacebox;

// Holds the page under test inside a plain widget, with a settable clock, a fake I2C bus and a
// fake host, so each slot can choose the inputs and the tick times itself.
class TstBitPage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUpState();
    void startTextComesAfterTheFirstTick();
    void verticalAxisHasALineAtEveryWholeNumber();
    void lanesAndEdges();
    void inputsOneAndEightGive129();
    void continuousSlowRunWritesAStampedFile();
    void lostBoxEndsTheRun();
    void ctrlClickChoosesTheDirectory();

private:
    void tickAt(std::uint32_t ms, int inputs);
    // True when the surface pixel at the plotted point (seconds, level) is exactly pure red, the
    // trace colour; any other shade counts as not drawn.
    bool redAt(double seconds, double level) const;

    // The clock value the page reads through SetMillisecondClock; tests move time by assigning to
    // it instead of waiting.
    std::uint32_t now = 0;
    fakes::FakeRecorderHost host;
    // Points into the fake bus that init moves into the device layer, so it is only used between
    // init and cleanup.
    fakes::Pcf8574Model* din = nullptr;
    std::unique_ptr<QWidget> tab;
    // Created with tab as its first argument and never deleted here; cleanup only resets tab.
    BitPage* page = nullptr;
};

void TstBitPage::init() {
    // Resets the device layer before each test so no bus, clock or port is left over from the last
    // one.
    interfacebox::ResetDeviceLayerState();
    host = fakes::FakeRecorderHost();
    now = 70000;
    // The lambda reads now at every call, so a later change to now is seen by the page at once.
    SetMillisecondClock([this] { return now; });
    auto bus = std::make_unique<fakes::FakeI2cBus>();
    din = &bus->attach<fakes::Pcf8574Model>(0x25);
    // 0x81 sets bits 0 and 7: inputs 1 and 8 high, the 129 that a start samples unless a test
    // changes the inputs first.
    din->inputs = 0x81;
    SetI2cBus(std::move(bus));
    // Opened only after the bus is installed, so reads go to the fake expander.
    I2COpenBus();
    tab = std::make_unique<QWidget>();
    // A fixed size keeps the diagram frame, and so the pixels that MapX and MapY give, the same in
    // every test.
    tab->resize(441, 420);
    page = new BitPage(tab.get(), host);
    page->CreateDiagram();
    tab->show();
    // Waits until the window is exposed and the first drawing is finished, so Surface() holds a
    // complete picture before any test reads pixels.
    QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    QTRY_VERIFY(!page->ddDiagram->repaintPending());
}

void TstBitPage::cleanup() {
    // Destroys the page first, then clears the clock it reads, then resets the device layer.
    tab.reset();
    SetMillisecondClock({});
    interfacebox::ResetDeviceLayerState();
}

// Sets the inputs and runs the tick that samples them `ms` after the run's first sample.
void TstBitPage::tickAt(std::uint32_t ms, int inputs) {
    din->inputs = static_cast<std::uint8_t>(inputs);
    const std::uint32_t start =
        now - static_cast<std::uint32_t>(page->recorder().stopwatchElapsed());
    now = start + ms;
    // Calls the timer slot directly; tests stop DDTimer so that only these calls take samples.
    page->DDTimerTimer();
}

bool TstBitPage::redAt(double seconds, double level) const {
    const DiagramFrame& f = page->ddDiagram->Frame();
    return page->ddDiagram->Surface().pixel(MapX(f, seconds), MapY(f, level)) == qRgb(255, 0, 0);
}

void TstBitPage::startUpState() {
    QCOMPARE(page->ddtime->count(), 23);
    QCOMPARE(page->ddtime->currentText(), QStringLiteral(" 10 Sekunden"));
    QCOMPARE(page->bitdauer->text(), QStringLiteral("&Dauer"));
    QCOMPARE(page->ButtonDD->text(), QStringLiteral("&Start"));
    QVERIFY(!page->DDTimer->isActive());
    TDiagramm* d = page->ddDiagram;
    QCOMPARE(d->CaptionX(), QStringLiteral("s"));
    QCOMPARE(d->CaptionY(), QStringLiteral("Bit"));
    QCOMPARE(d->Xmax(), 10.0);
    QCOMPARE(d->Ymin(), 0.0);
    QCOMPARE(d->Ymax(), 8.0);
    QCOMPARE(d->Ydiv(), 1.0);
    page->ddtime->setCurrentIndex(13);
    page->ddtimeChange();
    // 3000 on the X axis with a division of 500 once index 13 is chosen and ddtimeChange has run.
    QCOMPARE(d->Xmax(), 3000.0);
    QCOMPARE(d->Xdiv(), 500.0);
}

void TstBitPage::startTextComesAfterTheFirstTick() {
    QString atFirstSample;
    connect(
        &page->recorder(), &TimedRecorder::sampleStored, this, [&] { atFirstSample = host.status; },
        Qt::SingleShotConnection);
    page->ButtonDDClick();
    // Still empty: the bit recorder stores its first sample before it writes its start text, the
    // opposite order to the Y-t recorder below.
    QCOMPARE(atFirstSample, QString());
    // Exactly one entry, so the start sets no other status text on the way.
    QCOMPARE(host.statusHistory, QStringList{" Bit-Schreiber gestartet"});
    QCOMPARE(page->ButtonDD->text(), QStringLiteral("&Stop"));
    QVERIFY(page->DDTimer->isActive());
    page->ButtonDDClick();
    QCOMPARE(host.status, QStringLiteral(" Bit-Schreiber beendet"));
    // The Y-t recorder reports its start before the first tick.
    YtRecorder yt(host);
    connect(
        &yt, &TimedRecorder::sampleStored, this, [&] { atFirstSample = host.status; },
        Qt::SingleShotConnection);
    yt.startStop();
    QCOMPARE(atFirstSample, QStringLiteral(" TY-Schreiber gestartet"));
}

void TstBitPage::verticalAxisHasALineAtEveryWholeNumber() {
    const DiagramFrame& f = page->ddDiagram->Frame();
    QCOMPARE(f.yStep, 1.0);
    const QImage& s = page->ddDiagram->Surface();
    const QRgb grey = qRgb(128, 128, 128);
    // Samples a column at 5.5 s: it is grey at each whole level from 0 to 8, and not at 3.5, which
    // lies between two lines.
    for (int k = 0; k <= 8; ++k)
        QCOMPARE(s.pixel(MapX(f, 5.5), MapY(f, k)), grey);
    QVERIFY(s.pixel(MapX(f, 5.5), MapY(f, 3.5)) != grey);
}

void TstBitPage::lanesAndEdges() {
    din->inputs = 0x01;
    // The start takes the first sample at 0 s, with only input 1 high.
    page->ButtonDDClick();
    page->DDTimer->stop();
    // Lets the repaint from the start finish before ticking, so the first pass sees traces added
    // tick by tick.
    QTRY_VERIFY(!page->ddDiagram->repaintPending());
    tickAt(1000, 0x01);
    tickAt(2000, 0x03); // input 2 switches on
    tickAt(3000, 0x01); // and off again
    // Pass 0 checks the traces as they were drawn tick by tick, pass 1 the same pixels after a
    // full repaint; both must match.
    for (int pass = 0; pass < 2; ++pass) {
        // Lane k, for input k + 1, lies at level k when low and at k + 0.5 when high; an edge is a
        // vertical stroke at the time of the sample that sees the change.
        QVERIFY(redAt(0.5, 0.5));   // input 1 high all the time
        QVERIFY(!redAt(0.5, 0.25)); // no edge on lane 1
        QVERIFY(redAt(1.5, 1.0));   // input 2 low ...
        QVERIFY(!redAt(1.0, 1.25)); // ... no edge at the unchanged sample ...
        QVERIFY(redAt(2.0, 1.25));  // ... the rising edge at the later sample
        QVERIFY(redAt(2.5, 1.5));
        QVERIFY(redAt(3.0, 1.25)); // the falling edge
        QVERIFY(!redAt(2.5, 1.0));
        for (int b = 2; b < 8; ++b) {
            // Inputs 3 to 8 stay low: a trace at b and nothing at the high level b + 0.5.
            QVERIFY(redAt(1.5, b));
            QVERIFY(!redAt(1.5, b + 0.5));
        }
        // After a repaint the traces come back from the buffer.
        page->ddDiagram->Invalidate();
        QTRY_VERIFY(!page->ddDiagram->repaintPending());
    }
}

void TstBitPage::inputsOneAndEightGive129() {
    page->ButtonDDClick();
    page->DDTimer->stop();
    tickAt(20, 0x00);
    // The start sample reads the 0x81 from init (129) and the tick at 20 ms reads 0; seconds are
    // written with a decimal comma and a tab before the value.
    QCOMPARE(FileText(page->recorder().exportTable()), QStringLiteral("0,00\t129\n0,02\t0\n"));
}

void TstBitPage::continuousSlowRunWritesAStampedFile() {
    QTemporaryDir dir;
    host.setSaveDirectory(dir.path() + QLatin1Char('/'));
    // Checking bitdauer makes the run continuous, so it writes to a file while it runs.
    page->bitdauer->setChecked(true);
    page->ddtime->setCurrentIndex(12);
    page->ddtimeChange();
    page->ButtonDDClick();
    page->DDTimer->stop();
    // A tick interval of 1200 ms for the duration at index 12.
    QCOMPARE(page->DDTimer->interval(), 1200);
    // The file exists right after the start, before any tick: exactly one file, named DD, then 14
    // digits, then .txt.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(
        QRegularExpression(QStringLiteral("^DD\\d{14}\\.txt$")).match(files.first()).hasMatch());
    tickAt(1200, 0x80);
    QFile f(dir.filePath(files.first()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The 1200 ms tick is already in the file, so each sample is written as it is taken; 0x80 is
    // input 8 alone, 128.
    QCOMPARE(f.readAll(), QByteArray("0,00\t129\n1,20\t128\n"));
}

void TstBitPage::lostBoxEndsTheRun() {
    fakes::FakeSerialBox box;
    box.setReply(211, 0x42);
    QVERIFY(OpenSerialPort(box.portName(), 9600, 8, 1) > 0);
    // With the serial port open, the inputs come from the box (0x42), not from the expander's
    // 0x81.
    QCOMPARE(ReadDigitalInputs(), 0x42);
    page->ButtonDDClick();
    page->DDTimer->stop();
    QCOMPARE(page->recorder().samples()[0].v, 0x42);
    box.vanish();
    // After vanish the read fails: the run ends, one reading failure is counted and no sample is
    // added.
    tickAt(20, 0x81);
    QCOMPARE(host.readingFailures, 1);
    QCOMPARE(page->recorder().count(), 1);
    QCOMPARE(page->ButtonDD->text(), QStringLiteral("&Start"));
    QCOMPARE(host.status, QStringLiteral(" Bit-Schreiber beendet: Verbindung zur Box verloren."));
    // The expander would answer now; the run that measured the box takes nothing from it.
    tickAt(40, 0x81);
    QCOMPARE(page->recorder().count(), 1);
}

void TstBitPage::ctrlClickChoosesTheDirectory() {
    // With ctrl held, the start button opens the directory choice instead of starting a run; the
    // fake host cancels it.
    host.ctrl = true;
    page->ButtonDDClick(); // cancelled
    QCOMPARE(host.messages, QStringList{""});
    QVERIFY(!page->recorder().running());
}

QTEST_MAIN(TstBitPage)
#include "tst_bit_page.moc"
