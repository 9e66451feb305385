// Cursors, legend, zoom and "Speichern unter ..." on the three recorder pages offscreen, driven
// by real mouse and key events: values read off a known recording, the copied picture without
// cursors, zoom only over a stopped recording with axes that follow, and saves in every format
// including one into a folder that cannot be written.
#include "bit_page.h"
#include "clock.h"
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "fake_recorder_host.h"
#include "interfacebox.h"
#include "xy_page.h"
#include "yt_page.h"

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <unistd.h>

using namespace interfacebox;

namespace {
// Answers the save dialog with a prepared name and filter.
class SavingHost : public fakes::FakeRecorderHost {
public:
    QString chooseSaveFile(const QString& filters, const QString&,
                           QString& selectedFilter) override {
        offeredFilters = filters;
        selectedFilter = filterAnswer;
        return fileAnswer;
    }
    QString fileAnswer;
    QString filterAnswer;
    QString offeredFilters;
};

QPoint pixelOf(TDiagramm* d, double x, double y) {
    return {MapX(d->Frame(), x), MapY(d->Frame(), y)};
}

void click(TDiagramm* d, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(d, Qt::LeftButton, mods, at);
}

void drag(TDiagramm* d, QPoint from, QPoint to) {
    QTest::mousePress(d, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(d, (from + to) / 2);
    QTest::mouseMove(d, to);
    QTest::mouseRelease(d, Qt::LeftButton, Qt::NoModifier, to);
}

// As the window system delivers it: press, release, double-click, release.
void doubleClick(TDiagramm* d, QPoint at) {
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(d, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(d, Qt::LeftButton, Qt::NoModifier, at);
}

bool hasColorIn(const QImage& image, const QRect& area, QRgb color) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == color) return true;
    return false;
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}
} // namespace

class TstRecorderOverlay : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ytCursorReadsTheRecording();
    void shiftClickAddsTheSecondCursor();
    void escAndMenuEntryRemoveTheCursors();
    void cursorsStayOutOfTheCopiedPicture();
    void clicksOutsideTheRecordingDoNothing();
    void cursorDuringARecording();
    void legendNamesTheCurves();
    void zoomIntoAStoppedRecording();
    void zoomOnlyOverAStoppedRecordingWithSamples();
    void channelChangeAndNewRunShowTheFullView();
    void bitCursorsAndTimeOnlyZoom();
    void labelsNeverOverlap_data();
    void labelsNeverOverlap();
    void differenceHiddenWhenBothCursorsLeaveTheView();
    void bitLanesNamedBesideTheDiagram();
    void bitSavesVcdAndSvg();
    void xyClickShowsTheNearestPoint();
    void saveAsEveryFormat_data();
    void saveAsEveryFormat();
    void saveIntoAFolderThatCannotBeWritten();
    void saveAsCancelledOrNothingRecorded();
    void recoveredRunIsAFinishedRun_data();
    void recoveredRunIsAFinishedRun();

private:
    void setInputs(int a, int b) { adc->readBytes = {std::uint8_t(b), 0, 0, std::uint8_t(a)}; }
    // A stopped Y-t run of channel "A und B-Eingang": ten samples 20 ms apart, A rising by
    // 10 counts per sample from 0, B at 51.
    void recordYt(bool stop = true);
    // A stopped bit run: inputs 1 and 8 for five samples 20 ms apart, then inputs 1 and 4.
    BitPage* recordBits();
    // Another recorder page, shown on its own tab sheet above the Y-t page.
    template <typename Page> Page* addPage() {
        auto* sheet = new QWidget(tab.get());
        auto* page = new Page(sheet, host);
        page->CreateDiagram();
        sheet->resize(441, 420);
        sheet->show();
        return page;
    }

    std::uint32_t now = 0;
    SavingHost host;
    fakes::Pcf8591Model* adc = nullptr;
    fakes::Pcf8574Model* din = nullptr;
    std::unique_ptr<QWidget> tab;
    YtPage* yt = nullptr;
    QTemporaryDir dir;
};

void TstRecorderOverlay::init() {
    interfacebox::ResetDeviceLayerState();
    host = SavingHost();
    now = 50000;
    SetMillisecondClock([this] { return now; });
    host.clock = [this] {
        return QDateTime(QDate(2026, 12, 15), QTime(14, 3, 7), Qt::OffsetFromUTC, 3600)
            .addMSecs(now - 50000);
    };
    auto bus = std::make_unique<fakes::FakeI2cBus>();
    adc = &bus->attach<fakes::Pcf8591Model>(0x48);
    din = &bus->attach<fakes::Pcf8574Model>(0x25);
    SetI2cBus(std::move(bus));
    I2COpenBus();
    setInputs(0, 51);
    tab = std::make_unique<QWidget>();
    tab->resize(441, 420);
    yt = new YtPage(tab.get(), host);
    yt->CreateDiagram();
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    QTRY_VERIFY(!yt->ytDiagram->repaintPending());
}

void TstRecorderOverlay::cleanup() {
    tab.reset();
    SetMillisecondClock({});
    interfacebox::ResetDeviceLayerState();
}

void TstRecorderOverlay::recordYt(bool stop) {
    yt->ytchannel->setCurrentIndex(2);
    yt->ytchannelChange();
    yt->Timeyt->setCurrentIndex(0);
    yt->TimeytChange();
    setInputs(0, 51);
    yt->ButtonYTClick();
    yt->YTtimer->stop();
    for (int j = 1; j < 10; ++j) {
        setInputs(10 * j, 51);
        now += 20;
        yt->YTtimerTimer();
    }
    if (stop) yt->ButtonYTClick();
    QTRY_VERIFY(!yt->ytDiagram->repaintPending());
}

void TstRecorderOverlay::ytCursorReadsTheRecording() {
    recordYt();
    TDiagramm* d = yt->ytDiagram;
    // A click a little after the sample at 60 ms snaps to it.
    click(d, pixelOf(d, 0.063, 4.0));
    RecorderOverlay* o = yt->ytOverlay;
    QVERIFY(o->firstCursor());
    QCOMPARE(o->firstCursor()->index, 3);
    QCOMPARE(o->cursorText(o->firstCursor()),
             (QStringList{"t = 0.060 s", "A = 0.59 V", "B = 1.00 V"}));
    QVERIFY(o->deltaText().isEmpty());
    // A later plain click moves the first cursor.
    click(d, pixelOf(d, 0.1, 4.0));
    QCOMPARE(o->firstCursor()->index, 5);
    QVERIFY(!o->secondCursor());
}

void TstRecorderOverlay::shiftClickAddsTheSecondCursor() {
    recordYt();
    TDiagramm* d = yt->ytDiagram;
    click(d, pixelOf(d, 0.02, 1.0));
    click(d, pixelOf(d, 0.16, 1.0), Qt::ShiftModifier);
    RecorderOverlay* o = yt->ytOverlay;
    QCOMPARE(o->firstCursor()->index, 1);
    QCOMPARE(o->secondCursor()->index, 8);
    QCOMPARE(o->cursorText(o->secondCursor()).at(1), QStringLiteral("A = 1.57 V"));
    QCOMPARE(o->deltaText(),
             (QStringList{"Δt = 0.140 s", "1/Δt = 7.143 Hz", "ΔA = 1.37 V", "ΔB = 0.00 V"}));
}

void TstRecorderOverlay::escAndMenuEntryRemoveTheCursors() {
    recordYt();
    TDiagramm* d = yt->ytDiagram;
    click(d, pixelOf(d, 0.04, 1.0));
    click(d, pixelOf(d, 0.08, 1.0), Qt::ShiftModifier);
    QVERIFY(yt->ytOverlay->secondCursor());
    QTRY_VERIFY(d->hasFocus());
    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(!yt->ytOverlay->hasCursors());
    QVERIFY(!yt->ytOverlay->secondCursor());

    click(d, pixelOf(d, 0.04, 1.0));
    emit yt->ytmenu->aboutToShow();
    QVERIFY(yt->ytView.removeCursors->isEnabled());
    QCOMPARE(yt->ytView.removeCursors->text(), QStringLiteral("Cursor entfernen"));
    yt->ytView.removeCursors->trigger();
    QVERIFY(!yt->ytOverlay->hasCursors());
    emit yt->ytmenu->aboutToShow();
    QVERIFY(!yt->ytView.removeCursors->isEnabled());
    // The copy entries stay first, as they were.
    QCOMPARE(yt->ytmenu->actions().at(0), yt->ytAStext);
    QCOMPARE(yt->ytmenu->actions().at(1), yt->ytASbitmap);
}

void TstRecorderOverlay::cursorsStayOutOfTheCopiedPicture() {
    recordYt();
    TDiagramm* d = yt->ytDiagram;
    const QImage before = d->Picture();
    click(d, pixelOf(d, 0.1, 1.0));
    click(d, pixelOf(d, 0.14, 1.0), Qt::ShiftModifier);
    // The screen shows the cursor line; the surface and the copied picture do not.
    const int x = MapX(d->Frame(), 0.1);
    const QRect line(x - 1, d->Frame().top + 150, 3, 30);
    QVERIFY(hasColorIn(d->grab().toImage(), line, qRgb(0, 0, 160)));
    QCOMPARE(d->Picture(), before);
    yt->ytASbitmapClick();
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(before.format()), before);
}

void TstRecorderOverlay::clicksOutsideTheRecordingDoNothing() {
    TDiagramm* d = yt->ytDiagram;
    click(d, pixelOf(d, 1.0, 1.0)); // nothing recorded yet
    QVERIFY(!yt->ytOverlay->hasCursors());
    recordYt();
    click(d, pixelOf(d, 0.5, 1.0));  // after the last sample at 0.18 s
    click(d, QPoint(10, 10));        // on the axis labels
    click(d, pixelOf(d, 0.1, -1.0)); // below the plot
    QVERIFY(!yt->ytOverlay->hasCursors());
    click(d, pixelOf(d, 0.5, 1.0), Qt::ShiftModifier);
    QVERIFY(!yt->ytOverlay->hasCursors());
}

void TstRecorderOverlay::cursorDuringARecording() {
    recordYt(false);
    TDiagramm* d = yt->ytDiagram;
    QVERIFY(yt->recorder().running());
    click(d, pixelOf(d, 0.18, 1.0));
    QCOMPARE(yt->ytOverlay->firstCursor()->index, 9);
    setInputs(255, 0);
    now += 20;
    yt->YTtimerTimer();
    // The run goes on; the cursor keeps its sample, and the new one can be read too.
    QCOMPARE(yt->ytOverlay->cursorText(yt->ytOverlay->firstCursor()).at(1),
             QStringLiteral("A = 1.76 V"));
    click(d, pixelOf(d, 0.2, 1.0), Qt::ShiftModifier);
    QCOMPARE(yt->ytOverlay->deltaText().at(2), QStringLiteral("ΔA = 3.24 V"));
    // A new run starts without cursors.
    yt->ButtonYTClick();
    yt->ButtonYTClick();
    QVERIFY(!yt->ytOverlay->hasCursors());
}

void TstRecorderOverlay::legendNamesTheCurves() {
    QCOMPARE(yt->ytOverlay->legend().size(), std::size_t(1));
    QCOMPARE(yt->ytOverlay->legend().front().text, QStringLiteral("A in V"));
    yt->ytchannel->setCurrentIndex(2);
    yt->ytchannelChange();
    const std::vector<LegendEntry> legend = yt->ytOverlay->legend();
    QCOMPARE(legend.size(), std::size_t(2));
    QCOMPARE(legend[0].text, QStringLiteral("B in V"));
    QCOMPARE(legend[0].color, QApplication::palette().color(QPalette::Highlight));
    QCOMPARE(legend[1].color, QColor(255, 0, 0));
    // Drawn in the top right corner of the plot, on screen only.
    QTRY_VERIFY(!yt->ytDiagram->repaintPending());
    const DiagramFrame& f = yt->ytDiagram->Frame();
    const QRect corner(f.left + f.width - 120, f.top, 120, 50);
    QVERIFY(hasColorIn(yt->ytDiagram->grab().toImage(), corner, qRgb(255, 0, 0)));
    QVERIFY(!hasColorIn(yt->ytDiagram->Picture(), corner, qRgb(255, 0, 0)));
}

void TstRecorderOverlay::zoomIntoAStoppedRecording() {
    recordYt();
    TDiagramm* d = yt->ytDiagram;
    QCOMPARE(d->Xmax(), 1.0);
    drag(d, pixelOf(d, 0.05, 0.9), pixelOf(d, 0.15, 0.1));
    QVERIFY(yt->ytOverlay->zoomed());
    QVERIFY(!yt->ytOverlay->hasCursors()); // a drag sets no cursor
    QVERIFY(d->Xmin() <= 0.05 && d->Xmin() > 0.03);
    QVERIFY(d->Xmax() >= 0.15 && d->Xmax() < 0.17);
    QVERIFY(d->Ymin() <= 0.1 && d->Ymax() >= 0.9 && d->Ymax() < 1.1);
    QVERIFY(d->Xdiv() > 0);
    QCOMPARE(d->TickDecimalsX(), 2);
    QTRY_VERIFY(!d->repaintPending());
    // The curve follows the new axes: A = 0.59 V at 60 ms, now in the middle of the plot.
    const QImage image = d->Picture();
    QCOMPARE(image.pixel(MapX(d->Frame(), 0.06), MapY(d->Frame(), 30 / 51.0)), qRgb(255, 0, 0));
    // Nothing of the curve is drawn over the axis labels left of the plot.
    QVERIFY(!hasColorIn(image, QRect(0, 0, d->Frame().left - 2, d->height()), qRgb(255, 0, 0)));
    // A zoom inside the zoom goes deeper; a double-click restores the full view.
    drag(d, pixelOf(d, 0.06, 0.9), pixelOf(d, 0.08, 0.1));
    QVERIFY(d->Xmax() < 0.1);
    doubleClick(d, pixelOf(d, 0.07, 0.5));
    QVERIFY(!yt->ytOverlay->zoomed());
    QVERIFY(!yt->ytOverlay->hasCursors()); // the double-click's first click sets none
    QCOMPARE(d->Xmin(), 0.0);
    QCOMPARE(d->Xmax(), 1.0);
    QCOMPARE(d->Xdiv(), 0.0);
    QCOMPARE(d->Ymin(), 0.0);
    QCOMPARE(d->Ymax(), 5.0);
    QCOMPARE(d->Ydiv(), 0.0);
    QCOMPARE(d->TickDecimalsX(), std::nullopt);
    QVERIFY(!d->ClipToPlot());
    // The menu entry does the same.
    drag(d, pixelOf(d, 0.05, 0.9), pixelOf(d, 0.15, 0.1));
    emit yt->ytmenu->aboutToShow();
    QVERIFY(yt->ytView.fullView->isEnabled());
    QCOMPARE(yt->ytView.fullView->text(), QStringLiteral("Gesamtansicht"));
    yt->ytView.fullView->trigger();
    QCOMPARE(d->Xmax(), 1.0);
}

void TstRecorderOverlay::zoomOnlyOverAStoppedRecordingWithSamples() {
    TDiagramm* d = yt->ytDiagram;
    drag(d, pixelOf(d, 1.0, 4.0), pixelOf(d, 5.0, 1.0)); // empty recording
    QVERIFY(!yt->ytOverlay->zoomed());
    QCOMPARE(d->Xmax(), 10.0);
    recordYt(false); // running
    drag(d, pixelOf(d, 0.05, 0.9), pixelOf(d, 0.15, 0.1));
    QVERIFY(!yt->ytOverlay->zoomed());
    QCOMPARE(d->Xmax(), 1.0);
    yt->ButtonYTClick();
    drag(d, pixelOf(d, 0.05, 0.9), pixelOf(d, 0.051, 0.1)); // too narrow a part
    QVERIFY(!yt->ytOverlay->zoomed());
}

void TstRecorderOverlay::channelChangeAndNewRunShowTheFullView() {
    recordYt();
    TDiagramm* d = yt->ytDiagram;
    drag(d, pixelOf(d, 0.05, 0.9), pixelOf(d, 0.15, 0.1));
    QVERIFY(yt->ytOverlay->zoomed());
    yt->ytchannel->setCurrentIndex(3);
    yt->ytchannelChange();
    QVERIFY(!yt->ytOverlay->zoomed());
    QCOMPARE(d->Xmax(), 1.0);
    QCOMPARE(d->Ymin(), -5.0);
    drag(d, pixelOf(d, 0.05, 0.9), pixelOf(d, 0.15, 0.1));
    QVERIFY(yt->ytOverlay->zoomed());
    yt->ButtonYTClick(); // a new run
    QVERIFY(!yt->ytOverlay->zoomed());
    QCOMPARE(d->Xmin(), 0.0);
    QCOMPARE(d->Xmax(), 1.0);
}

BitPage* TstRecorderOverlay::recordBits() {
    auto* page = addPage<BitPage>();
    page->ddtime->setCurrentIndex(0);
    page->ddtimeChange();
    din->inputs = 0x81;
    page->ButtonDDClick();
    page->DDTimer->stop();
    for (int j = 1; j < 10; ++j) {
        din->inputs = j < 5 ? 0x81 : 0x09;
        now += 20;
        page->DDTimerTimer();
    }
    page->ButtonDDClick();
    return page;
}

void TstRecorderOverlay::bitCursorsAndTimeOnlyZoom() {
    BitPage* page = recordBits();
    TDiagramm* d = page->ddDiagram;
    QTRY_VERIFY(!d->repaintPending());
    // Between the samples at 80 and 100 ms the pattern of 80 ms still holds.
    click(d, pixelOf(d, 0.095, 4));
    RecorderOverlay* o = page->ddOverlay;
    QVERIFY(o->firstCursor());
    const QStringList first = o->cursorText(o->firstCursor());
    QCOMPARE(first.at(1), QStringLiteral("E8…E1 = 1000 0001"));
    QCOMPARE(first.at(2), QStringLiteral("Wert = 129"));
    click(d, pixelOf(d, 0.12, 4), Qt::ShiftModifier);
    QCOMPARE(o->deltaText().mid(2), (QStringList{"ΔWert = -120", "geändert: E4 E8"}));
    click(d, pixelOf(d, 0.5, 4)); // after the recording
    QVERIFY(o->cursorText(o->firstCursor()).at(0).startsWith(QStringLiteral("t = 0.09")));
    // The lanes keep their vertical axis in a zoom.
    drag(d, pixelOf(d, 0.04, 7), pixelOf(d, 0.12, 6.9));
    QVERIFY(o->zoomed());
    QVERIFY(d->Xmax() < 0.2);
    QCOMPARE(d->Ymin(), 0.0);
    QCOMPARE(d->Ymax(), 8.0);
    QCOMPARE(d->Ydiv(), 1.0);
    QCOMPARE(d->TickDecimalsY(), std::nullopt);
    QVERIFY(o->legend().empty());
}

void TstRecorderOverlay::labelsNeverOverlap_data() {
    QTest::addColumn<bool>("bits"); // the bit recorder, else Y-t with its legend
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::newRow("bit, two samples apart") << true << 0.08 << 0.1;
    QTest::newRow("bit, the same sample") << true << 0.1 << 0.1;
    QTest::newRow("bit, second left of the first") << true << 0.1 << 0.08;
    QTest::newRow("Y-t, close, with the legend") << false << 0.06 << 0.08;
    QTest::newRow("Y-t, at the end, under the legend") << false << 0.18 << 0.16;
}

void TstRecorderOverlay::labelsNeverOverlap() {
    QFETCH(bool, bits);
    QFETCH(double, first);
    QFETCH(double, second);
    if (!bits) recordYt();
    TDiagramm* d = bits ? recordBits()->ddDiagram : yt->ytDiagram;
    QTRY_VERIFY(!d->repaintPending());
    auto* o = d->findChild<RecorderOverlay*>();
    QVERIFY(o);
    click(d, pixelOf(d, first, 4));
    click(d, pixelOf(d, second, 4), Qt::ShiftModifier);
    const RecorderOverlay::LabelLayout labels = o->labelLayout();
    QVERIFY(labels.first && labels.second && labels.delta);
    const DiagramFrame& f = d->Frame();
    const QRect plot(f.left, f.top, f.width, f.height);
    std::vector<QRect> boxes{*labels.first, *labels.second, *labels.delta};
    if (!o->legend().empty())
        boxes.push_back(LegendRect(QFontMetrics(d->font()), plot, o->legend()));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        QVERIFY2(plot.contains(boxes[i]), qPrintable(QString::number(i)));
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            QVERIFY2(!boxes[i].intersects(boxes[j]),
                     qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
    }
    // Each cursor's text stays beside its own line.
    for (const auto& [box, t] : {std::pair{*labels.first, first}, {*labels.second, second}}) {
        const int line = MapX(f, t);
        QVERIFY(box.left() == line + 4 || box.right() == line - 4);
    }
}

void TstRecorderOverlay::differenceHiddenWhenBothCursorsLeaveTheView() {
    BitPage* page = recordBits();
    TDiagramm* d = page->ddDiagram;
    QTRY_VERIFY(!d->repaintPending());
    RecorderOverlay* o = page->ddOverlay;
    click(d, pixelOf(d, 0.02, 4));
    click(d, pixelOf(d, 0.04, 4), Qt::ShiftModifier);
    QVERIFY(o->labelLayout().delta);
    // Zoomed to a later part: neither cursor is in the view, nor is their difference.
    drag(d, pixelOf(d, 0.1, 7), pixelOf(d, 0.18, 6.9));
    QVERIFY(o->zoomed());
    QTRY_VERIFY(!d->repaintPending());
    QVERIFY(d->Xmin() > 0.04);
    RecorderOverlay::LabelLayout labels = o->labelLayout();
    QVERIFY(!labels.first && !labels.second && !labels.delta);
    QVERIFY(!o->deltaText().isEmpty()); // the cursors themselves stay
    // One cursor back in the view brings the difference back.
    click(d, pixelOf(d, 0.14, 4));
    labels = o->labelLayout();
    QVERIFY(labels.first && !labels.second && labels.delta);
}

void TstRecorderOverlay::bitLanesNamedBesideTheDiagram() {
    BitPage* page = recordBits();
    TDiagramm* d = page->ddDiagram;
    QTRY_VERIFY(!d->repaintPending());
    const std::vector<RecorderOverlay::SideLabel> lanes = page->ddOverlay->sideLabelLayout();
    QCOMPARE(int(lanes.size()), 8);
    const DiagramFrame& f = d->Frame();
    const QImage shown = page->ddOverlay->grab().toImage();
    for (int n = 1; n <= 8; ++n) {
        const RecorderOverlay::SideLabel& lane = lanes[std::size_t(n - 1)];
        QCOMPARE(lane.text, QStringLiteral("E%1").arg(n));
        // Right of the plot, inside the diagram, level with the trace of input n.
        QVERIFY(lane.rect.left() > f.left + f.width);
        QVERIFY(d->rect().contains(lane.rect));
        const int centre = lane.rect.center().y();
        QVERIFY2(centre > MapY(f, n - 0.5) && centre < MapY(f, n - 1.0),
                 qPrintable(QString::number(n)));
        // Something is written there.
        QVERIFY(hasColorIn(shown, lane.rect, d->ColorText().rgb()));
    }
    // The axis keeps its labels 0 to 8.
    QCOMPARE(d->Ymin(), 0.0);
    QCOMPARE(d->Ymax(), 8.0);
    QCOMPARE(d->Ydiv(), 1.0);
}

void TstRecorderOverlay::bitSavesVcdAndSvg() {
    BitPage* page = recordBits();
    host.filterAnswer = QStringLiteral("Value Change Dump (*.vcd)");
    host.fileAnswer = dir.filePath(QStringLiteral("ampel"));
    page->ddView.saveAs->trigger();
    QVERIFY(host.offeredFilters.contains(QStringLiteral("(*.vcd)")));
    const QString vcd = readAll(dir.filePath(QStringLiteral("ampel.vcd")));
    QVERIFY(vcd.contains(QStringLiteral("$timescale 1 ms $end")));
    // Inputs 1 and 8 on at the start; at 100 ms input 8 goes off and input 4 on.
    QVERIFY2(vcd.endsWith(QStringLiteral("$end\n#100\n1$\n0(\n#181\n")), qPrintable(vcd));
    host.filterAnswer = QStringLiteral("SVG-Grafik (*.svg)");
    page->ddView.saveAs->trigger();
    QCOMPARE(readAll(dir.filePath(QStringLiteral("ampel.svg"))).count(QStringLiteral("<path")), 8);
}

void TstRecorderOverlay::xyClickShowsTheNearestPoint() {
    auto* page = addPage<XyPage>();
    TDiagramm* d = page->xyDiagram;
    // The start tick stores the first point; the repaint it asks for comes before the next.
    setInputs(51, 204);
    page->ButtonXYClick();
    page->xytimer->stop();
    for (int a : {102, 153}) {
        QTRY_VERIFY(!d->repaintPending());
        setInputs(a, 255 - a);
        page->xytimerTimer();
    }
    page->ButtonXYClick();
    QCOMPARE(page->recorder().count(), 3);
    QTRY_VERIFY(!d->repaintPending());
    click(d, pixelOf(d, 2.2, 2.9));
    RecorderOverlay* o = page->xyOverlay;
    QCOMPARE(o->firstCursor()->index, 1);
    QCOMPARE(o->cursorText(o->firstCursor()), (QStringList{"Punkt 2", "X = 2.00 V", "Y = 3.00 V"}));
    click(d, pixelOf(d, 3.1, 2.1), Qt::ShiftModifier);
    QCOMPARE(o->deltaText(), (QStringList{"ΔX = 1.00 V", "ΔY = -1.00 V"}));
    QCOMPARE(o->legend().front().text, QStringLiteral("B über A in V"));
    drag(d, pixelOf(d, 1.5, 3.5), pixelOf(d, 2.5, 2.5));
    QVERIFY(o->zoomed());
    QVERIFY(d->Xmin() <= 1.5 && d->Xmax() >= 2.5 && d->Ymin() <= 2.5 && d->Ymax() >= 3.5);
    page->ButtonXYClick(); // a new recording starts in the full view
    QVERIFY(!o->zoomed());
    QVERIFY(!o->hasCursors());
}

void TstRecorderOverlay::saveAsEveryFormat_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("table") << "Tabelle (*.txt)"
                           << "lauf"
                           << "lauf.txt";
    QTest::newRow("csv") << "Tabelle (*.txt)"
                         << "lauf.csv"
                         << "lauf.csv";
    QTest::newRow("png") << "PNG-Bild (*.png)"
                         << "lauf"
                         << "lauf.png";
    QTest::newRow("svg") << "SVG-Grafik (*.svg)"
                         << "lauf"
                         << "lauf.svg";
}

void TstRecorderOverlay::saveAsEveryFormat() {
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(QString, written);
    recordYt();
    click(yt->ytDiagram, pixelOf(yt->ytDiagram, 0.1, 1.0)); // never saved
    host.filterAnswer = filter;
    host.fileAnswer = dir.filePath(name);
    QCOMPARE(yt->ytView.saveAs->text(), QStringLiteral("Speichern unter ..."));
    yt->ytView.saveAs->trigger();
    QVERIFY(!host.offeredFilters.contains(QStringLiteral("vcd")));
    const QString path = dir.filePath(written);
    QCOMPARE(host.status, QStringLiteral(" Gespeichert: ") + path);
    if (written.endsWith(QStringLiteral(".txt"))) {
        QCOMPARE(readAll(path), FileText(yt->recorder().exportTable()));
    } else if (written.endsWith(QStringLiteral(".csv"))) {
        const QStringList lines = readAll(path).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.at(0), QStringLiteral("t_s,datetime,A_V,B_V"));
        QCOMPARE(lines.at(4), QStringLiteral("0.060,2026-12-15T14:03:07.060+01:00,0.588,1.000"));
        QCOMPARE(lines.size(), 12); // header, ten rows, nothing after the last CRLF
    } else if (written.endsWith(QStringLiteral(".png"))) {
        QImage png(path);
        QCOMPARE(png.size(), yt->ytDiagram->size());
        // The picture as shown, with the legend but without the cursor.
        const QImage shown = yt->ytDiagram->Picture();
        const int x = MapX(yt->ytDiagram->Frame(), 0.1);
        const QRect line(x - 1, yt->ytDiagram->Frame().top + 150, 3, 30);
        QVERIFY(!hasColorIn(png.convertToFormat(shown.format()), line, qRgb(0, 0, 160)));
        QCOMPARE(png.convertToFormat(shown.format()).pixel(50, 250), shown.pixel(50, 250));
    } else {
        QXmlStreamReader xml(readAll(path));
        int paths = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("path"))
                ++paths;
        QVERIFY(!xml.hasError());
        QCOMPARE(paths, 2); // B and A
    }
}

void TstRecorderOverlay::saveIntoAFolderThatCannotBeWritten() {
    recordYt();
    // A folder in the way that is a file: no user, not even root, can write below it.
    const QString notAFolder = dir.filePath(QStringLiteral("keinordner"));
    QVERIFY(QFile(notAFolder).open(QIODevice::WriteOnly));
    for (const QString& filter :
         {QStringLiteral("CSV-Tabelle (*.csv)"), QStringLiteral("SVG-Grafik (*.svg)")}) {
        host.status.clear();
        host.filterAnswer = filter;
        host.fileAnswer = notAFolder + QStringLiteral("/lauf");
        yt->ytSaveAsClick();
        QCOMPARE(host.status, QStringLiteral(" Datei-Fehler! Ein Teil des Pfades ist kein Ordner"));
    }
    // An existing file that cannot be replaced keeps its content, and nothing half-written
    // lies next to it.
    const QString sub = dir.filePath(QStringLiteral("fest"));
    QVERIFY(QDir().mkpath(sub));
    QFile old(sub + QStringLiteral("/lauf.csv"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("alt");
    old.close();
    QVERIFY(QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner));
    const bool rootWrites = ::geteuid() == 0; // root writes into read-only folders
    host.filterAnswer = QStringLiteral("CSV-Tabelle (*.csv)");
    host.fileAnswer = sub + QStringLiteral("/lauf.csv");
    yt->ytSaveAsClick();
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!rootWrites) {
        QCOMPARE(host.status, QStringLiteral(" Datei-Fehler! Keine Berechtigung"));
        QCOMPARE(readAll(sub + QStringLiteral("/lauf.csv")), QStringLiteral("alt"));
    }
    QCOMPARE(QDir(sub).entryList(QDir::Files | QDir::Hidden), QStringList{"lauf.csv"});
}

void TstRecorderOverlay::saveAsCancelledOrNothingRecorded() {
    host.status = QStringLiteral("unverändert");
    host.filterAnswer = QStringLiteral("CSV-Tabelle (*.csv)");
    host.fileAnswer = dir.filePath(QStringLiteral("leer.csv"));
    yt->ytSaveAsClick(); // nothing recorded: no data file, no message
    QVERIFY(!QFile::exists(host.fileAnswer));
    QCOMPARE(host.status, QStringLiteral("unverändert"));
    host.filterAnswer = QStringLiteral("PNG-Bild (*.png)");
    host.fileAnswer = dir.filePath(QStringLiteral("leer.png"));
    yt->ytSaveAsClick(); // the empty diagram is still a picture
    QVERIFY(!QImage(host.fileAnswer).isNull());
    host.fileAnswer.clear(); // cancelled
    host.status = QStringLiteral("unverändert");
    yt->ytSaveAsClick();
    QCOMPARE(host.status, QStringLiteral("unverändert"));
}

void TstRecorderOverlay::recoveredRunIsAFinishedRun_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("Y-t") << int(JournalRecorder::Yt);
    QTest::newRow("XY") << int(JournalRecorder::Xy);
    QTest::newRow("bit") << int(JournalRecorder::Bit);
}

void TstRecorderOverlay::recoveredRunIsAFinishedRun() {
    QFETCH(int, kind);
    // A run as its journal gives it back: twenty samples 800 ms apart, taken at the calendar
    // time of the test clock, the last one half a second after the clock was set back.
    RecoveredRun run;
    run.head.recorder = static_cast<JournalRecorder>(kind);
    run.head.start = WallTimeOf(host.clock());
    run.head.duration = 11; // 20 minutes, 800 ms apart
    run.head.channel = run.head.recorder == JournalRecorder::Xy ? 1 : 4;
    run.head.yQuantity = 0;
    for (int j = 0; j < 20; ++j) {
        WallTime wall{run.head.start.msSinceEpoch + 800 * j, 3600};
        if (j == 19) wall.msSinceEpoch -= 3600 * 1000;
        run.yt.push_back({5 * j, 255 - 5 * j, 800 * j, wall});
        run.xy.push_back({5 * j, 255 - 5 * j, 800 * j, wall});
        run.bit.push_back({j & 0x0F, 800 * j, wall});
    }
    if (run.head.recorder != JournalRecorder::Yt) run.yt.clear();
    if (run.head.recorder != JournalRecorder::Xy) run.xy.clear();
    if (run.head.recorder != JournalRecorder::Bit) run.bit.clear();

    TDiagramm* d = nullptr;
    RecorderOverlay* overlay = nullptr;
    QAction* saveAs = nullptr;
    QToolButton* copy = nullptr;
    int count = 0;
    QPointF cursorValue; // a recorded sample's place in the diagram
    switch (run.head.recorder) {
    case JournalRecorder::Yt:
        QVERIFY(yt->RestoreRun(run));
        QCOMPARE(yt->Timeyt->currentIndex(), 11);
        QCOMPARE(yt->ytchannel->currentIndex(), 4);
        QCOMPARE(yt->ytDiagram->Xmax(), 1200.0);
        QCOMPARE(yt->recorder().fileName(), QStringLiteral("TY.txt"));
        d = yt->ytDiagram;
        overlay = yt->ytOverlay;
        saveAs = yt->ytView.saveAs;
        copy = yt->BitBtnYT;
        count = yt->recorder().count();
        cursorValue = {4.0, 0};
        break;
    case JournalRecorder::Xy: {
        auto* page = addPage<XyPage>();
        QVERIFY(page->RestoreRun(run));
        QCOMPARE(page->ComboBoxXYX->currentIndex(), 1);
        d = page->xyDiagram;
        overlay = page->xyOverlay;
        saveAs = page->xyView.saveAs;
        copy = page->BitBtnXY;
        count = page->recorder().count();
        cursorValue = {230 / 51.0, 25 / 51.0};
        break;
    }
    case JournalRecorder::Bit: {
        auto* page = addPage<BitPage>();
        QVERIFY(page->RestoreRun(run));
        QCOMPARE(page->ddtime->currentIndex(), 11);
        d = page->ddDiagram;
        overlay = page->ddOverlay;
        saveAs = page->ddView.saveAs;
        copy = page->BitBtnDD;
        count = page->recorder().count();
        cursorValue = {4.0, 2};
        break;
    }
    }
    QCOMPARE(count, 20);
    // The new axes hold once the diagram has painted them.
    QTRY_VERIFY(!d->repaintPending());
    const QPoint cursorAt = pixelOf(d, cursorValue.x(), cursorValue.y());
    // Cursors, zoom, copy and "Speichern unter ..." as after any finished run.
    click(d, cursorAt);
    QVERIFY(overlay->hasCursors());
    QVERIFY(!overlay->cursorText(overlay->firstCursor()).isEmpty());
    QVERIFY(overlay->zoomTo(pixelOf(d, 0, 0) + QPoint(1, -1), cursorAt + QPoint(40, -40)));
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 20);
    host.filterAnswer = QStringLiteral("CSV-Tabelle (*.csv)");
    host.fileAnswer = dir.filePath(QStringLiteral("gerettet.csv"));
    saveAs->trigger();
    const QStringList lines = readAll(host.fileAnswer).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 22);
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("0.000,2026-12-15T14:03:07.000+01:00,")),
             qPrintable(lines.at(1)));
    // The calendar column shows the clock change, the seconds go on.
    QVERIFY2(lines.at(20).startsWith(QStringLiteral("15.200,2026-12-15T13:03:22.200+01:00,")),
             qPrintable(lines.at(20)));
}

QTEST_MAIN(TstRecorderOverlay)
#include "tst_recorder_overlay.moc"
