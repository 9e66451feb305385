// The diagram widget: defaults, repaint rules of the properties, the rendered surface,
// marker pixels, exclusive-or drawing, OnPainted, and the picture that is copied.
#include "Diagramm.h"

#include <QTest>
#include <functional>
#include <set>

namespace {
using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

PixelSet changedPixels(const QImage& before, const QImage& after) {
    PixelSet out;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) out.insert({x, y});
    return out;
}

// A 41 × 41 diagram whose value (x, y) lies on pixel (x, 41 - y), with an invisible grid,
// so that only what DrawPoint and DrawLine add differs from the background.
void makeIdentityDiagram(TDiagramm& d) {
    d.resize(41, 41);
    d.setBorderLeft(0);
    d.setBorderRight(0);
    d.setBorderTop(0);
    d.setBorderBottom(0);
    d.setXmax(41);
    d.setYmax(41);
    d.setColor(Qt::white);
    d.setColorGrid(Qt::white);
    d.setColorText(Qt::white);
    d.Paint();
}

PixelSet segmentPixels(int x1, int y1, int x2, int y2) {
    PixelSet out;
    const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    for (int k = 0; k <= n; ++k)
        out.insert({x1 + (x2 - x1) * k / std::max(n, 1), y1 + (y2 - y1) * k / std::max(n, 1)});
    return out;
}

PixelSet unite(std::initializer_list<PixelSet> sets) {
    PixelSet out;
    for (const PixelSet& s : sets)
        out.insert(s.begin(), s.end());
    return out;
}
} // namespace

class TstDiagrammWidget : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void defaultRenderingShowsTheGrid();
    void repaintRules_data();
    void repaintRules();
    void storedOnlyValuesApplyToTheNextDrawing();
    void negativeMarkerSizeIsIgnored();
    void markerPixels_data();
    void markerPixels();
    void deltaIsATriangleWithItsTipUp();
    void circleIsFilledWithTheBackground();
    void pointKeepsThePenWidthOfTheLastLine();
    void exclusiveOrDrawnTwiceRestores();
    void invalidRangeDrawsBackgroundOnlyAndStillNotifies();
    void invalidRangeKeepsMappingWithTheOldValues();
    void drawingsOutsideARepaintLastUntilTheNext();
    void sampleCurve();
    void pictureIsWhatIsShown();
    void clipToPlotKeepsCurvesInside();
    void fixedTickDecimalsRepaint();
};

void TstDiagrammWidget::defaults() {
    TDiagramm d;
    QCOMPARE(d.size(), QSize(300, 200));
    QCOMPARE(d.ColorGrid(), QColor(128, 128, 128));
    QCOMPARE(d.ColorText(), QColor(128, 128, 128));
    QCOMPARE(d.ColorPoint(), QColor(0, 128, 0));
    QCOMPARE(d.ColorLine(), QColor(255, 0, 0));
    QCOMPARE(d.CaptionX(), QStringLiteral("X"));
    QCOMPARE(d.CaptionY(), QStringLiteral("Y"));
    QCOMPARE(d.Caption(), QStringLiteral("Titel"));
    QCOMPARE(d.Xmax(), 100.0);
    QCOMPARE(d.Ymax(), 100.0);
    QVERIFY(d.Typ() == XLinYLin);
    QVERIFY(d.Marker() == TMarkerOptions{mtRaute});
    QCOMPARE(d.MarkerGroesse(), 3);
    QCOMPARE(d.font().family(), QStringLiteral("ARIAL"));
    QCOMPARE(d.font().pointSize(), 9);
    d.Paint();
    const DiagramFrame& f = d.Frame();
    QCOMPARE(QRect(f.left, f.top, f.width, f.height), QRect(50, 30, 220, 120));
    QCOMPARE(f.xStep, 10.0);
    QCOMPARE(f.yStep, 10.0);
}

void TstDiagrammWidget::defaultRenderingShowsTheGrid() {
    TDiagramm d;
    d.setColor(Qt::white);
    d.Paint();
    const QImage& s = d.Surface();
    const QRgb grey = qRgb(128, 128, 128);
    for (int x : {50, 72, 160, 270})
        QCOMPARE(s.pixel(x, 100), grey); // vertical grid lines
    for (int y : {30, 90, 150})
        QCOMPARE(s.pixel(100, y), grey); // horizontal grid lines
    QCOMPARE(s.pixel(60, 40), qRgb(255, 255, 255));
    // Some label text below the axis and left of it.
    bool textBelow = false, textLeft = false;
    for (int y = 154; y < 172; ++y)
        for (int x = 40; x < 60; ++x)
            textBelow |= s.pixel(x, y) != qRgb(255, 255, 255);
    for (int y = 140; y < 160; ++y)
        for (int x = 20; x < 48; ++x)
            textLeft |= s.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(textBelow);
    QVERIFY(textLeft);
}

void TstDiagrammWidget::repaintRules_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("repaints");
    const char* names[] = {"Color",      "ColorGrid",    "ColorText", "Sample",     "CaptionX",
                           "CaptionY",   "Caption",      "Xmin",      "Xmax",       "Xdiv",
                           "Ymin",       "Ymax",         "Ydiv",      "BorderLeft", "BorderRight",
                           "BorderTop",  "BorderBottom", "Typ",       "Marker",     "ColorLine",
                           "ColorPoint", "MarkerGroesse"};
    for (int i = 0; i < 22; ++i)
        QTest::newRow(names[i]) << i << (i < 19);
}

void TstDiagrammWidget::repaintRules() {
    QFETCH(int, which);
    QFETCH(bool, repaints);
    const std::function<void(TDiagramm&)> change[] = {
        [](TDiagramm& d) { d.setColor(Qt::yellow); },
        [](TDiagramm& d) { d.setColorGrid(Qt::blue); },
        [](TDiagramm& d) { d.setColorText(Qt::blue); },
        [](TDiagramm& d) { d.setSample(true); },
        [](TDiagramm& d) { d.setCaptionX(QStringLiteral("s")); },
        [](TDiagramm& d) { d.setCaptionY(QStringLiteral("V")); },
        [](TDiagramm& d) { d.setCaption(QStringLiteral("T")); },
        [](TDiagramm& d) { d.setXmin(1); },
        [](TDiagramm& d) { d.setXmax(10); },
        [](TDiagramm& d) { d.setXdiv(2); },
        [](TDiagramm& d) { d.setYmin(1); },
        [](TDiagramm& d) { d.setYmax(5); },
        [](TDiagramm& d) { d.setYdiv(0.5); },
        [](TDiagramm& d) { d.setBorderLeft(40); },
        [](TDiagramm& d) { d.setBorderRight(20); },
        [](TDiagramm& d) { d.setBorderTop(20); },
        [](TDiagramm& d) { d.setBorderBottom(40); },
        [](TDiagramm& d) { d.setTyp(XLogYLog); },
        [](TDiagramm& d) { d.setMarker(TMarkerOptions{mtKreuz}); },
        [](TDiagramm& d) { d.setColorLine(Qt::blue); },
        [](TDiagramm& d) { d.setColorPoint(Qt::blue); },
        [](TDiagramm& d) { d.setMarkerGroesse(5); },
    };
    TDiagramm d;
    int painted = 0;
    d.OnPainted = [&painted](TDiagramm*) { ++painted; };
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTRY_VERIFY(painted > 0);
    QTRY_VERIFY(!d.repaintPending());
    const int before = painted;
    change[which](d);
    QCOMPARE(d.repaintPending(), repaints);
    if (repaints) {
        QTRY_COMPARE(painted, before + 1);
        // Setting the same value again changes nothing.
        change[which](d);
        QVERIFY(!d.repaintPending());
    } else {
        // Whatever the change queued is handled, and a paint forced now finds nothing to redraw.
        QCoreApplication::processEvents();
        d.repaint();
        QCOMPARE(painted, before);
    }
}

void TstDiagrammWidget::storedOnlyValuesApplyToTheNextDrawing() {
    TDiagramm d;
    makeIdentityDiagram(d);
    d.setColorLine(Qt::blue);
    d.DrawLine(5, 20, 30, 20);
    QCOMPARE(d.Surface().pixel(15, 21), qRgb(0, 0, 255));
    d.setColorPoint(QColor(0, 200, 0));
    d.setMarker(TMarkerOptions{mtPunkt});
    d.DrawPoint(35, 5); // the marker set is a repainting property: it still applies at once
    QCOMPARE(d.Surface().pixel(35, 36), qRgb(0, 200, 0));
}

void TstDiagrammWidget::negativeMarkerSizeIsIgnored() {
    TDiagramm d;
    d.setMarkerGroesse(6);
    d.setMarkerGroesse(-2);
    QCOMPARE(d.MarkerGroesse(), 6);
    d.setMarkerGroesse(0);
    QCOMPARE(d.MarkerGroesse(), 0);
}

void TstDiagrammWidget::markerPixels_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("size");
    QTest::addColumn<PixelSet>("pixels");
    // Marker at pixel (20, 20), pen width 1; every segment includes both of its end points.
    QTest::newRow("mtPunkt") << int(mtPunkt) << 3 << PixelSet{{20, 20}, {21, 21}};
    QTest::newRow("mtPunkt ignores the size") << int(mtPunkt) << 9 << PixelSet{{20, 20}, {21, 21}};
    QTest::newRow("mtPlus") << int(mtPlus) << 3
                            << unite(
                                   {segmentPixels(17, 20, 23, 20), segmentPixels(20, 17, 20, 23)});
    QTest::newRow("mtKreuz") << int(mtKreuz) << 3
                             << unite(
                                    {segmentPixels(17, 17, 23, 23), segmentPixels(23, 17, 17, 23)});
    QTest::newRow("mtKasten") << int(mtKasten) << 2
                              << unite({segmentPixels(18, 18, 22, 18),
                                        segmentPixels(22, 18, 22, 22),
                                        segmentPixels(22, 22, 18, 22),
                                        segmentPixels(18, 22, 18, 18)});
    QTest::newRow("mtRaute") << int(mtRaute) << 3
                             << unite({segmentPixels(20, 17, 23, 20), segmentPixels(23, 20, 20, 23),
                                       segmentPixels(20, 23, 17, 20),
                                       segmentPixels(17, 20, 20, 17)});
    QTest::newRow("mtRaute of size 0 is one pixel") << int(mtRaute) << 0 << PixelSet{{20, 20}};
    QTest::newRow("no shape") << -1 << 3 << PixelSet{};
}

void TstDiagrammWidget::markerPixels() {
    QFETCH(int, shape);
    QFETCH(int, size);
    QFETCH(PixelSet, pixels);
    TDiagramm d;
    d.setMarker(shape < 0 ? TMarkerOptions{} : TMarkerOptions{TMarkerTypes(shape)});
    d.setMarkerGroesse(size);
    makeIdentityDiagram(d);
    const QImage before = d.Surface().copy();
    d.DrawPoint(20, 21);
    const PixelSet got = changedPixels(before, d.Surface());
    QCOMPARE(got, pixels);
    for (const Pixel& p : got)
        QCOMPARE(d.Surface().pixel(p.first, p.second), qRgb(0, 128, 0));
}

void TstDiagrammWidget::deltaIsATriangleWithItsTipUp() {
    TDiagramm d;
    d.setMarker(TMarkerOptions{mtDelta});
    d.setMarkerGroesse(3);
    makeIdentityDiagram(d);
    const QImage before = d.Surface().copy();
    d.DrawPoint(20, 21);
    const PixelSet got = changedPixels(before, d.Surface());
    QVERIFY(got.count({20, 17}));                        // the tip
    for (const Pixel& p : segmentPixels(17, 23, 23, 23)) // the full base
        QVERIFY(got.count(p));
    for (const Pixel& p : got) {
        QVERIFY(p.first >= 17 && p.first <= 23 && p.second >= 17 && p.second <= 23);
        // Rows narrow towards the tip: nothing beside the tip in the top row.
        if (p.second == 17) QCOMPARE(p.first, 20);
    }
}

void TstDiagrammWidget::circleIsFilledWithTheBackground() {
    TDiagramm d;
    d.setMarker(TMarkerOptions{mtKreis});
    d.setMarkerGroesse(4);
    makeIdentityDiagram(d);
    d.setColorLine(Qt::blue);
    d.DrawLine(10, 20, 30, 20); // a line through the circle's centre
    d.DrawPoint(20, 20);
    const QImage& s = d.Surface();
    QCOMPARE(s.pixel(20, 21), qRgb(255, 255, 255)); // the fill covers the line
    QCOMPARE(s.pixel(12, 21), qRgb(0, 0, 255));     // the line outside the circle stays
    QCOMPARE(s.pixel(16, 21), qRgb(0, 128, 0));     // the outline crosses it
    QCOMPARE(s.pixel(24, 21), qRgb(0, 128, 0));
}

void TstDiagrammWidget::pointKeepsThePenWidthOfTheLastLine() {
    TDiagramm d;
    d.setMarker(TMarkerOptions{mtPunkt});
    makeIdentityDiagram(d);
    QCOMPARE(d.penWidth(), TDiagramm::GridWidth);
    d.DrawLine(1, 1, 2, 1);
    QCOMPARE(d.penWidth(), TDiagramm::LineWidth);
    const QImage before = d.Surface().copy();
    d.DrawPoint(20, 20);
    QCOMPARE(d.penWidth(), 2);
    QVERIFY(changedPixels(before, d.Surface()).size() > 2);
}

void TstDiagrammWidget::exclusiveOrDrawnTwiceRestores() {
    TDiagramm d;
    d.setMarker(TMarkerOptions{mtRaute, mtKreuz});
    makeIdentityDiagram(d);
    d.DrawLine(0, 20, 40, 20);
    const QImage before = d.Surface().copy();
    d.setPenMode(TDiagramm::PenMode::Xor);
    d.DrawPoint(20, 20);
    QVERIFY(!changedPixels(before, d.Surface()).empty());
    d.DrawPoint(20, 20);
    QVERIFY(changedPixels(before, d.Surface()).empty());
}

void TstDiagrammWidget::invalidRangeDrawsBackgroundOnlyAndStillNotifies() {
    TDiagramm d;
    d.setColor(QColor(10, 20, 30));
    d.setXmin(5);
    d.setXmax(5);
    int painted = 0;
    TDiagramm* sender = nullptr;
    d.OnPainted = [&](TDiagramm* s) {
        sender = s;
        ++painted;
    };
    d.Paint();
    QCOMPARE(painted, 1);
    QCOMPARE(sender, &d);
    const QImage& s = d.Surface();
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.pixel(x, y) != qRgb(10, 20, 30))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 drawn").arg(x).arg(y)));
}

void TstDiagrammWidget::invalidRangeKeepsMappingWithTheOldValues() {
    TDiagramm d;
    d.setXmax(10);
    d.Paint();
    QCOMPARE(d.Frame().xMax, 10.0);
    d.setXmax(-1);
    d.setBorderLeft(20);
    d.Paint();
    QCOMPARE(d.Frame().xMax, 10.0);
    QCOMPARE(d.Frame().left, 20);
    QCOMPARE(MapX(d.Frame(), 10), 20 + 300 - 20 - 30);
}

void TstDiagrammWidget::drawingsOutsideARepaintLastUntilTheNext() {
    TDiagramm d;
    makeIdentityDiagram(d);
    int painted = 0;
    d.OnPainted = [&](TDiagramm* sender) {
        ++painted;
        sender->DrawLine(0, 10, 40, 10); // the owner's curve, redrawn at every repaint
    };
    d.Paint();
    d.DrawLine(0, 30, 40, 30); // a segment added between repaints
    QCOMPARE(d.Surface().pixel(20, 11), qRgb(255, 0, 0));
    QCOMPARE(d.Surface().pixel(20, 31), qRgb(255, 0, 0));
    d.Paint();
    QCOMPARE(painted, 2);
    QCOMPARE(d.Surface().pixel(20, 11), qRgb(255, 255, 255));
    QCOMPARE(d.Surface().pixel(20, 31), qRgb(255, 0, 0));
}

void TstDiagrammWidget::sampleCurve() {
    TDiagramm d;
    makeIdentityDiagram(d);
    d.setSample(true);
    d.Paint();
    const QImage& s = d.Surface();
    QCOMPARE(s.pixel(20, 21), qRgb(255, 0, 0)); // diagonal from (x min, y min) to (x max, y max)
    QCOMPARE(s.pixel(2, 10), qRgb(255, 255, 255));
}

void TstDiagrammWidget::pictureIsWhatIsShown() {
    TDiagramm d;
    d.setCaptionY(QStringLiteral("V"));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTRY_VERIFY(!d.repaintPending());
    d.setPenMode(TDiagramm::PenMode::Xor);
    d.DrawPoint(50, 50);
    d.setPenMode(TDiagramm::PenMode::Copy);
    d.DrawLine(0, 0, 100, 100);
    const QImage shown = d.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage picture = d.Picture();
    QCOMPARE(picture.size(), QSize(300, 200));
    QVERIFY(shown == picture);
}

void TstDiagrammWidget::clipToPlotKeepsCurvesInside() {
    // Plot area (10, 10)..(50, 50) for values 0..40 on both axes.
    TDiagramm d;
    d.resize(60, 60);
    for (auto set : {&TDiagramm::setBorderLeft, &TDiagramm::setBorderRight,
                     &TDiagramm::setBorderTop, &TDiagramm::setBorderBottom})
        (d.*set)(10);
    d.setXmax(40);
    d.setYmax(40);
    d.setColor(Qt::white);
    d.setColorGrid(Qt::white);
    d.setColorText(Qt::white);
    auto curve = [&] {
        d.Paint();
        d.DrawLine(-8, 20, 48, 20);
        d.DrawPoint(40, 0);
        PixelSet red;
        for (int y = 0; y < d.height(); ++y)
            for (int x = 0; x < d.width(); ++x)
                if (d.Surface().pixel(x, y) != qRgb(255, 255, 255)) red.insert({x, y});
        return red;
    };
    QVERIFY(!d.ClipToPlot());
    const PixelSet unclipped = curve();
    QVERIFY(unclipped.count({2, 30}) &&
            unclipped.count({57, 30})); // lines outside the plot are drawn as they come
    d.setClipToPlot(true);
    const PixelSet clipped = curve();
    QVERIFY(!clipped.empty());
    for (const Pixel& p : clipped)
        QVERIFY2(p.first >= 10 && p.first <= 50 && p.second >= 10 && p.second <= 50,
                 qPrintable(QStringLiteral("%1,%2").arg(p.first).arg(p.second)));
    QVERIFY(clipped.count({10, 30}) && clipped.count({50, 30}));
    // The marker at the corner keeps its part inside the plot.
    QVERIFY(clipped.count({49, 49}) || clipped.count({50, 48}) || clipped.count({48, 50}));
}

void TstDiagrammWidget::fixedTickDecimalsRepaint() {
    TDiagramm d;
    d.Paint();
    QCOMPARE(d.TickDecimalsX(), std::nullopt);
    d.setTickDecimals(2, std::nullopt);
    QVERIFY(d.repaintPending());
    QCOMPARE(d.TickDecimalsX(), 2);
    d.Paint();
    d.setTickDecimals(2, std::nullopt);
    QVERIFY(!d.repaintPending()); // unchanged: no repaint
}

QTEST_MAIN(TstDiagrammWidget)
#include "tst_diagramm_widget.moc"
