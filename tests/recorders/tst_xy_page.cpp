// The XY recorder page offscreen: start-up state, the timer running only on the page or while
// recording, the exclusive-or cursor (one marker, none after a repaint), recorded segments, the
// ink bar, the axis lists, the range switch, export and automatic saving.
#include "clock.h"
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "fake_recorder_host.h"
#include "interfacebox.h"
#include "xy_page.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace interfacebox;

namespace {
// Counts the pixels that differ between two snapshots of the same diagram, so the tests can
// measure how big the cursor marker is. It walks the size of a, so b must be at least as large;
// the surfaces compared here all come from one diagram.
int changedPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}
} // namespace

// Each slot gets a fresh page, bus and host from init(), and cleanup() tears them down, so no slot
// depends on what another left behind.
class TstXyPage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUpState();
    void pageRule_data();
    void pageRule();
    void cursorIsOneMarkerAndGoneAfterARepaint();
    void constantInputAndTheInkBar();
    void noStrayMarkerWhenARepaintComesDuringATick();
    void recordedSegmentsAndTheirRedraw();
    void valueLabelsAndAxisLists();
    void voltageRangeSwitch();
    void ctrlClickChoosesTheDirectory();
    void recordingStartedFromAnotherPageSamples();
    void keepsRecordingOnOtherPages();
    void exportToClipboardAndFile();

private:
    // The fake converter reply carries B in the first byte and A in the last, with the two middle
    // bytes left at zero. In the recorder test 51 counts read as 1 V, so the init() value of 102
    // is 2 V on A.
    void setInputs(int a, int b) { adc->readBytes = {std::uint8_t(b), 0, 0, std::uint8_t(a)}; }
    // copy() keeps the snapshot unchanged when later ticks draw on the surface.
    QImage surface() const { return page->xyDiagram->Surface().copy(); }
    // Invalidates the whole diagram and waits in the event loop until the repaint has run. The
    // repaint also makes the recorder forget its cursor, which the cursor test checks.
    void repaint() {
        page->xyDiagram->Invalidate();
        QTRY_VERIFY(!page->xyDiagram->repaintPending());
    }

    fakes::FakeRecorderHost host;
    // Points at the converter inside the bus. It is taken before the bus is handed to the device
    // layer.
    fakes::Pcf8591Model* adc = nullptr;
    // The page is created with this widget as its parent, so resetting it in cleanup() also
    // destroys the page.
    std::unique_ptr<QWidget> tab;
    XyPage* page = nullptr;
};

// The device layer and the clock are reset before anything is built, so the bus opened below is
// the only one. The fixed clock of 777 keeps every time stamp the same in every run.
void TstXyPage::init() {
    interfacebox::ResetDeviceLayerState();
    host = fakes::FakeRecorderHost();
    SetMillisecondClock([] { return 777u; });
    auto bus = std::make_unique<fakes::FakeI2cBus>();
    adc = &bus->attach<fakes::Pcf8591Model>(0x48);
    SetI2cBus(std::move(bus));
    I2COpenBus();
    setInputs(102, 51);
    tab = std::make_unique<QWidget>();
    tab->resize(441, 420);
    page = new XyPage(tab.get(), host);
    // The diagram is created before the tab is shown. The test then waits for the first repaint,
    // so every surface snapshot starts from a finished plot.
    page->CreateDiagram();
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    QTRY_VERIFY(!page->xyDiagram->repaintPending());
}

void TstXyPage::cleanup() {
    // The page goes first, while the device layer it reads from still exists.
    tab.reset();
    SetMillisecondClock({});
    interfacebox::ResetDeviceLayerState();
}

// These are the values before any page rule is applied: the timer is set to 1000 ms ("Mittel") but
// not running. The ink bar moves and sits at 8192, and the X axis has no division step (0.0).
void TstXyPage::startUpState() {
    QCOMPARE(page->ComboBoxXYX->count(), 5);
    QCOMPARE(page->ComboBoxXYX->currentText(), QStringLiteral("A-Eingang"));
    QCOMPARE(page->ComboBoxXYY->currentText(), QStringLiteral("B-Eingang"));
    QCOMPARE(page->ComboBoxXYY->itemText(4), QStringLiteral("(A+B)-Eingang"));
    QCOMPARE(page->ComboBoxXYY->maxVisibleItems(), 4);
    QCOMPARE(page->xytime->currentText(), QStringLiteral("Mittel"));
    QCOMPARE(page->xytime->toolTip(), QStringLiteral("Messfolge"));
    QCOMPARE(page->Label50->text(), QStringLiteral("Messfolge:"));
    QCOMPARE(page->Label51->text(), QStringLiteral("Tinte:"));
    QCOMPARE(page->xytimer->interval(), 1000);
    QVERIFY(!page->xytimer->isActive());
    QVERIFY(page->barMoving());
    QCOMPARE(page->recorder().barPosition(), 8192);
    QCOMPARE(page->ButtonXY->text(), QStringLiteral("&Start"));
    QCOMPARE(page->xyDiagram->CaptionX(), QStringLiteral("V"));
    QCOMPARE(page->xyDiagram->CaptionY(), QStringLiteral("V"));
    QCOMPARE(page->xyDiagram->Xmax(), 5.0);
    QCOMPARE(page->xyDiagram->Ymax(), 5.0);
    QCOMPARE(page->xyDiagram->Xdiv(), 0.0);
    QCOMPARE(page->xyDiagram->penWidth(), 1);
}

// The timer stops only when the page is hidden and no recording runs. Each other combination keeps
// it active.
void TstXyPage::pageRule_data() {
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("onPage");
    QTest::addColumn<bool>("active");
    QTest::newRow("idle, page shown") << false << true << true;
    QTest::newRow("idle, page hidden") << false << false << false;
    QTest::newRow("recording, page hidden") << true << false << true;
    QTest::newRow("recording, page shown") << true << true << true;
}

void TstXyPage::pageRule() {
    QFETCH(bool, recording);
    QFETCH(bool, onPage);
    QFETCH(bool, active);
    // Recording starts before the page rule is applied, so the rule sees a running recording.
    if (recording) page->ButtonXYClick();
    page->ApplyPageRule(onPage);
    QCOMPARE(page->xytimer->isActive(), active);
}

// The cursor is drawn by exclusive-or. Drawing it twice on the same spot would cancel out, so an
// unchanged surface after the second tick shows that the old marker is erased before the new one
// is drawn. The changed-pixel count stays equal to one marker after a move. After a repaint the
// surface is clean and the recorder has no cursor, so the next tick draws a marker again.
void TstXyPage::cursorIsOneMarkerAndGoneAfterARepaint() {
    const QImage clean = surface();
    page->xytimerTimer();
    const int marker = changedPixels(clean, surface());
    // More than four pixels, so a single stray pixel does not pass as a marker.
    QVERIFY(marker > 4);
    const QImage withMarker = surface();
    page->xytimerTimer(); // the same point: erased and drawn again
    QCOMPARE(surface(), withMarker);
    setInputs(153, 102);
    page->xytimerTimer(); // moved: still exactly one marker
    QCOMPARE(changedPixels(clean, surface()), marker);
    QVERIFY(surface() != withMarker);
    repaint();
    QCOMPARE(surface(), clean); // no stray marker
    QCOMPARE(page->recorder().cursor().x(), XyRecorder::kNoCursor);
    page->xytimerTimer();
    QCOMPARE(changedPixels(clean, surface()), marker);
}

// The bar counts down the points still allowed. After the first stored point it shows 8192. A
// change of one count on A stores the next point and brings it to 8191. Repeated ticks at an
// unchanged point leave both the count and the bar as they are.
void TstXyPage::constantInputAndTheInkBar() {
    page->xytimerTimer(); // the cursor is on the point before the start
    QTest::mouseClick(page->ButtonXY, Qt::LeftButton);
    QCOMPARE(page->ButtonXY->text(), QStringLiteral("&Stop"));
    QVERIFY(!page->barMoving());
    QCOMPARE(page->xybar->maximum(), 8192);
    QCOMPARE(page->xybar->value(), 0);
    QCOMPARE(page->recorder().count(), 0);
    QTRY_VERIFY(!page->xyDiagram->repaintPending()); // the repaint forgets the cursor
    page->xytimerTimer();
    QCOMPARE(page->recorder().count(), 1);
    QCOMPARE(page->xybar->value(), 8192);
    page->xytimerTimer();
    QCOMPARE(page->recorder().count(), 1);
    setInputs(103, 51);
    page->xytimerTimer();
    QCOMPARE(page->xybar->value(), 8191);
    QTest::mouseClick(page->ButtonXY, Qt::LeftButton);
    QCOMPARE(page->ButtonXY->text(), QStringLiteral("&Start"));
    // Stopping by the button sets this status and lets the bar move again.
    QCOMPARE(host.status, QStringLiteral(" XY-Schreiber beendet"));
    QVERIFY(page->barMoving());
}

// A tick arrives while the start's repaint is still due. The repaint may or may not have forgotten
// the cursor by then, so the test records which case happened. It then rebuilds the expected
// picture: a full repaint, plus one marker drawn by a tick at the same inputs when the cursor is
// still remembered.
void TstXyPage::noStrayMarkerWhenARepaintComesDuringATick() {
    page->xytimerTimer();  // the cursor marker on the point
    page->ButtonXYClick(); // same point: nothing stored, the start's repaint is still due
    QVERIFY(page->xyDiagram->repaintPending());
    setInputs(204, 153);
    page->xytimerTimer(); // the first point: the ink bar jumps to 8192 and repaints at once
    const QImage afterTick = surface();
    const bool forgotten = page->recorder().cursor().x() == XyRecorder::kNoCursor;
    // Rebuild what the surface must show: the plot, plus one marker where the recorder
    // remembers its cursor.
    page->ButtonXYClick(); // stop, so that the check tick below stores nothing
    repaint();
    // Recording has stopped, so this tick only draws the marker and stores no point.
    if (!forgotten) page->xytimerTimer();
    QCOMPARE(surface(), afterTick);
}

void TstXyPage::recordedSegmentsAndTheirRedraw() {
    // Both inputs at 51 counts, 1 V each.
    setInputs(51, 51); // (1 V, 1 V)
    page->ButtonXYClick();
    QTRY_VERIFY(!page->xyDiagram->repaintPending());
    page->xytimerTimer();
    setInputs(204, 51); // (4 V, 1 V)
    page->xytimerTimer();
    // The start tick and, after the repaint forgot the cursor, the same point once more.
    QCOMPARE(page->recorder().count(), 3);
    const DiagramFrame& f = page->xyDiagram->Frame();
    // The middle of the stored segment from (1 V, 1 V) to (4 V, 1 V) lies at 2.5 V. It stays red
    // after a full repaint because the plot is redrawn from the stored points.
    const QPoint middle(MapX(f, 2.5), MapY(f, 1.0));
    QCOMPARE(page->xyDiagram->Surface().pixel(middle), qRgb(255, 0, 0));
    repaint();
    QCOMPARE(page->xyDiagram->Surface().pixel(middle), qRgb(255, 0, 0));
    // Stop and start again: the plot is cleared.
    page->ButtonXYClick();
    page->ButtonXYClick();
    // Starting again clears the stored points and keeps only the point read at the start.
    QCOMPARE(page->recorder().count(), 1);
    QTRY_VERIFY(!page->xyDiagram->repaintPending());
    QVERIFY(page->xyDiagram->Surface().pixel(middle) != qRgb(255, 0, 0));
}

// X item 2 is (A-B) on -5..5 V, and Y item 4 is (A+B) on 0..10 V. With A at 0 and B at 51 counts
// (1 V), the labels read -1.00 and 1.00, with a dot and two decimals. Rate item 0 sets a 10 ms
// interval.
void TstXyPage::valueLabelsAndAxisLists() {
    setInputs(0, 51);
    page->ComboBoxXYX->setCurrentIndex(2);
    page->ComboBoxXYXChange();
    QCOMPARE(page->xyDiagram->Xmin(), -5.0);
    QCOMPARE(page->xyDiagram->Xmax(), 5.0);
    page->ComboBoxXYY->setCurrentIndex(4);
    page->ComboBoxXYYChange();
    QCOMPARE(page->xyDiagram->Ymin(), 0.0);
    QCOMPARE(page->xyDiagram->Ymax(), 10.0);
    QCOMPARE(page->xyDiagram->CaptionX(), QStringLiteral("V"));
    page->xytimerTimer();
    QCOMPARE(page->LabelX->text(), QStringLiteral("-1.00"));
    QCOMPARE(page->LabelY->text(), QStringLiteral("1.00"));
    page->xytime->setCurrentIndex(0);
    page->xytimeChange();
    QCOMPARE(page->xytimer->interval(), 10);
}

void TstXyPage::voltageRangeSwitch() {
    // The true setting gives a 3.5 V full scale with 0.5 V divisions on both axes.
    page->ApplyVoltageRange(true);
    QCOMPARE(page->xyDiagram->Xmax(), 3.5);
    QCOMPARE(page->xyDiagram->Ymax(), 3.5);
    QCOMPARE(page->xyDiagram->Ydiv(), 0.5);
    QCOMPARE(page->xyDiagram->Xdiv(), 0.5);
    page->ApplyVoltageRange(false);
    QCOMPARE(page->xyDiagram->Xmax(), 5.0);
    QCOMPARE(page->xyDiagram->Ymax(), 5.0);
    QCOMPARE(page->xyDiagram->Ydiv(), 0.0);
    QCOMPARE(page->xyDiagram->Xdiv(), 0.5);
}

// With Ctrl held, the click only asks for a directory. The answer is stored with a trailing slash
// and shown as a message, and no recording starts.
void TstXyPage::ctrlClickChoosesTheDirectory() {
    host.ctrl = true;
    host.directoryAnswer = QStringLiteral("/tmp/xy");
    page->ButtonXYClick();
    QCOMPARE(host.saveDirectory(), QStringLiteral("/tmp/xy/"));
    QCOMPARE(host.messages, QStringList{"/tmp/xy/"});
    QVERIFY(!page->recorder().recording());
}

// Starting a recording turns the timer on even while the page is hidden. Stopping leaves it
// running until the page rule is applied again.
void TstXyPage::recordingStartedFromAnotherPageSamples() {
    page->ApplyPageRule(false);
    QVERIFY(!page->xytimer->isActive());
    page->ButtonXYClick(); // as a program line does, while the program page is shown
    QVERIFY(page->xytimer->isActive());
    page->ButtonXYClick();
    QVERIFY(page->xytimer->isActive()); // until the next page change
    page->ApplyPageRule(false);
    QVERIFY(!page->xytimer->isActive());
}

// At 10 ms on a hidden page the real timer drives the ticks. Each changed input is awaited until
// it is the newest stored point; the points hold raw converter counts, so X equals v.
void TstXyPage::keepsRecordingOnOtherPages() {
    page->xytime->setCurrentIndex(0); // 10 ms
    page->xytimeChange();
    page->ButtonXYClick();
    page->ApplyPageRule(false);
    tab->hide();
    for (int v = 0; v < 5; ++v) {
        setInputs(v, v);
        QTRY_COMPARE(
            page->recorder().points()[static_cast<std::size_t>(page->recorder().count() - 1)].X, v);
    }
    QVERIFY(page->recorder().count() >= 5);
    QVERIFY(page->xytimer->isActive());
}

// A = 0 and B = 120 counts, so X = A-B = -2,35 and Y = B = 2,35. The export uses a comma decimal,
// a tab between columns and a newline per row. The start alone has already written the file at
// this rate.
void TstXyPage::exportToClipboardAndFile() {
    QTemporaryDir dir;
    host.setSaveDirectory(dir.path() + QLatin1Char('/'));
    setInputs(0, 120);
    page->ComboBoxXYX->setCurrentIndex(2);
    page->ComboBoxXYXChange();
    page->ButtonXYClick(); // "Mittel": saved at every tick of the recording
    QFile file(dir.filePath(QStringLiteral("XY.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("-2,35\t2,35\n"));
    page->Label51Click(page->BitBtnXY);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("-2,35\t2,35\n"));
    QCOMPARE(host.status, QStringLiteral(" Messdaten in der Zwischenablage"));
    // With Ctrl held, the handler puts the picture on the clipboard, even though the text action
    // is the sender.
    host.ctrl = true;
    page->Label51Click(page->xyAStext);
    // The picture holds the cursor marker as shown.
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
             page->xyDiagram->Picture());
}

QTEST_MAIN(TstXyPage)
#include "tst_xy_page.moc"
