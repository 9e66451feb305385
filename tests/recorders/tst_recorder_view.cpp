// The maths behind cursors and zoom, with data tables: pixel and value, the zoomed axes of a
// drag, the sample under a time cursor, the XY point nearest to a click, clipping, and the
// texts next to cursors and in the legend.
#include "recorder_readout.h"
#include "recorder_view.h"

#include <QTest>

namespace {
// The Y-t diagram as the page shows it at 441 × 300: 0..10 s over 361 pixels, 0..5 V over 220.
DiagramFrame ytFrame() {
    // These numbers give the scale stated above: 361 pixels over 10 s is 36.1 pixels per second
    // from x = 50, and 220 pixels over 5 V is 44 pixels per volt, with 5 V at the top edge y = 30
    // and 0 V at y = 250.
    DiagramFrame f;
    f.left = 50;
    f.top = 30;
    f.width = 361;
    f.height = 220;
    f.xMin = 0;
    f.xMax = 10;
    f.xStep = 1;
    f.yMin = 0;
    f.yMax = 5;
    f.yStep = 0.5;
    return f;
}

std::vector<YtSample> ramp() {
    // 0, 20, 40, ... 180 ms; A rises by 10 counts per sample, B stays at 51.
    std::vector<YtSample> s;
    // Each sample is filled as {A, B, milliseconds}; at the 51 counts per volt the tests pass, B
    // is 1 V throughout.
    for (int j = 0; j < 10; ++j)
        s.push_back({10 * j, 51, 20 * j});
    return s;
}
} // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills a table, and its partner
// then runs once per row, fetching the columns by name.
class TstRecorderView : public QObject {
    Q_OBJECT
private slots:
    void pixelAndValueAreInverse();
    void niceSteps_data();
    void niceSteps();
    void zoomForDrag_data();
    void zoomForDrag();
    void zoomedAxesKeepTheDraggedPart();
    void nearestAndHeldSample_data();
    void nearestAndHeldSample();
    void nearestXyPointCountsPixels();
    void clipping_data();
    void clipping();
    void ytTexts_data();
    void ytTexts();
    void bitTexts();
    void xyTexts();
    void legendNames_data();
    void legendNames();
};

void TstRecorderView::pixelAndValueAreInverse() {
    const DiagramFrame f = ytFrame();
    for (double t : {0.0, 0.02, 3.3, 10.0}) {
        const int px = MapX(f, t);
        // MapX rounds to a whole pixel, so mapping back can miss by up to half a pixel, 10/361/2 ≈
        // 0.0139 s; ValueToPixelF keeps the fraction, so 3.3 s lands exactly on 50 + 119.13.
        QVERIFY(std::fabs(PixelToValueX(f, px) - t) <= 10.0 / 361 / 2 + 1e-12);
        QCOMPARE(ValueToPixelF(f, {t, 0}).x(), 50 + 361 * t / 10);
    }
    for (double v : {0.0, 1.0, 2.35, 5.0}) {
        const int py = MapY(f, v);
        QVERIFY(std::fabs(PixelToValueY(f, py) - v) <= 5.0 / 220 / 2 + 1e-12);
    }
    // The frame's corners map exactly: the left edge is xMin, and because pixel rows grow
    // downward, the top edge is yMax.
    QCOMPARE(PixelToValueX(f, 50), 0.0);
    QCOMPARE(PixelToValueY(f, 30), 5.0);
}

void TstRecorderView::niceSteps_data() {
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    // Every expected step is 1, 2 or 5 times a power of ten, and the decimals are just enough to
    // print it, so 0.05 needs two; the tiny span and the zero span both get 0.001.
    QTest::newRow("10 s") << 10.0 << 1.0 << 0;
    QTest::newRow("3.7 s") << 3.7 << 0.5 << 1;
    QTest::newRow("1.2 V") << 1.2 << 0.2 << 1;
    QTest::newRow("exactly a tenth") << 1.0 << 0.1 << 1;
    QTest::newRow("0.35 V") << 0.35 << 0.05 << 2;
    QTest::newRow("86400 s") << 86400.0 << 10000.0 << 0;
    QTest::newRow("below the finest") << 0.0001 << 0.001 << 3;
    QTest::newRow("nothing") << 0.0 << 0.001 << 3;
}

void TstRecorderView::niceSteps() {
    QFETCH(double, span);
    QFETCH(double, step);
    QFETCH(int, decimals);
    QCOMPARE(NiceGridStep(span), step);
    QCOMPARE(DecimalsForStep(NiceGridStep(span)), decimals);
}

void TstRecorderView::zoomForDrag_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("zoomY");
    QTest::addColumn<bool>("zooms");
    QTest::addColumn<QList<double>>("axes"); // xMin xMax xDiv yMin yMax yDiv
    // 2..4 s is pixels 122.2..194.4, 1..3 V is pixels 206..118.
    QTest::newRow("2..4 s, 1..3 V") << QPoint(123, 206) << QPoint(194, 118) << true << true
                                    << QList<double>{2.0, 4.0, 0.2, 1.0, 3.0, 0.2};
    // Swapping the corners gives the same axes, so the order of press and release does not matter;
    // 2.02..3.99 s still widens to 2..4 s.
    QTest::newRow("dragged backwards") << QPoint(194, 118) << QPoint(123, 206) << true << true
                                       << QList<double>{2.0, 4.0, 0.2, 1.0, 3.0, 0.2};
    // Corners outside the plot are cut to its edges: x 50..122 pixels is 0..1.99 s, which widens
    // to 0..2 s, and the full height keeps 0..5 V.
    QTest::newRow("beyond the plot: only its part counts")
        << QPoint(0, 0) << QPoint(122, 400) << true << true
        << QList<double>{0.0, 2.0, 0.2, 0.0, 5.0, 0.5};
    // With zoomY false, a drag only one pixel tall still zooms, and the Y axis stays at 0..5 V in
    // steps of 0.5.
    QTest::newRow("bit lanes keep their axis")
        << QPoint(123, 200) << QPoint(194, 201) << false << true
        << QList<double>{2.0, 4.0, 0.2, 0.0, 5.0, 0.5};
    // A drag two pixels wide, or one pixel tall with zoomY, gives no zoom at all; neither does one
    // that misses the plot, whose left edge is x = 50.
    QTest::newRow("two pixels wide")
        << QPoint(100, 100) << QPoint(102, 200) << true << false << QList<double>{};
    QTest::newRow("flat for both axes")
        << QPoint(100, 100) << QPoint(200, 101) << true << false << QList<double>{};
    QTest::newRow("entirely left of the plot")
        << QPoint(0, 100) << QPoint(40, 200) << true << false << QList<double>{};
}

void TstRecorderView::zoomForDrag() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, zoomY);
    QFETCH(bool, zooms);
    QFETCH(QList<double>, axes);
    const std::optional<ZoomAxes> z = ZoomForDrag(ytFrame(), from, to, zoomY);
    QCOMPARE(z.has_value(), zooms);
    if (!z) return;
    // The values are gathered in the column's order, so the failure message's index i names the
    // axis that differs.
    const QList<double> got{z->xMin, z->xMax, z->xDiv, z->yMin, z->yMax, z->yDiv};
    for (int i = 0; i < 6; ++i)
        QVERIFY2(
            std::fabs(got[i] - axes[i]) < 1e-9,
            qPrintable(QStringLiteral("%1: %2 instead of %3").arg(i).arg(got[i]).arg(axes[i])));
}

void TstRecorderView::zoomedAxesKeepTheDraggedPart() {
    // Whatever is dragged lies inside the new axes, which never take more than twice its width
    // plus a step on each side, and every step gets labels of its own.
    const DiagramFrame f = ytFrame();
    // Starts step 37 pixels across the plot and widths step 29 from 3, keeping each drag inside
    // the right edge at 50 + 361 = 411 and inside the plot's height, so no clamping enters the
    // check.
    for (int a = 50; a < 400; a += 37) {
        for (int w = 3; a + w <= 411; w += 29) {
            const auto z = ZoomForDrag(f, {a, 40}, {a + w, 240}, true);
            QVERIFY(z);
            const double lo = PixelToValueX(f, a);
            const double hi = PixelToValueX(f, a + w);
            QVERIFY(z->xMin <= lo + 1e-9 && z->xMax >= hi - 1e-9);
            QVERIFY(z->xMax - z->xMin <= 2 * (hi - lo) + 2 * z->xDiv + 1e-9);
            // labelUnit is the smallest value that prints with xDecimals; an xDiv of 0.05 with two
            // decimals is 5 units, a whole number, so each grid step prints exactly.
            const double labelUnit = std::pow(10.0, -z->xDecimals);
            const double inUnits = z->xDiv / labelUnit;
            QVERIFY2(std::fabs(inUnits - std::round(inUnits)) < 1e-6,
                     qPrintable(QString::number(z->xDiv)));
        }
    }
}

void TstRecorderView::nearestAndHeldSample_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("nearest"); // -1: none
    QTest::addColumn<int>("held");
    // Samples lie every 20 ms from 0 to 180 ms with a 5 ms tolerance: at 49 ms the 40 ms sample is
    // 9 ms away and is also the last one reached, index 2; at 51 ms the 60 ms sample is nearer,
    // index 3, while the held one stays 2.
    QTest::newRow("on the first sample") << 0.0 << 0 << 0;
    QTest::newRow("just after a sample") << 0.049 << 2 << 2;
    QTest::newRow("just before a sample") << 0.051 << 3 << 2;
    QTest::newRow("on the last sample") << 0.18 << 9 << 9;
    // Within 5 ms past the last sample or before the first, both answers snap to that end; at 200
    // ms, 20 ms past the end, there is none.
    QTest::newRow("inside the tolerance after the end") << 0.184 << 9 << 9;
    QTest::newRow("inside the tolerance before the start") << -0.004 << 0 << 0;
    QTest::newRow("after the recording") << 0.2 << -1 << -1;
    QTest::newRow("before the recording") << -1.0 << -1 << -1;
}

void TstRecorderView::nearestAndHeldSample() {
    QFETCH(double, seconds);
    QFETCH(int, nearest);
    QFETCH(int, held);
    const std::vector<YtSample> s = ramp();
    // The second argument is how many samples count, here all ten.
    QCOMPARE(NearestSample(s, 10, seconds, 0.005).value_or(-1), nearest);
    QCOMPARE(HeldSample(s, 10, seconds, 0.005).value_or(-1), held);
    // Only counted samples take part: with five, the sixth is outside the recording.
    if (seconds > 0.1) QCOMPARE(NearestSample(s, 5, seconds, 0.005).value_or(-1), -1);
    QCOMPARE(NearestSample(s, 0, seconds, 0.005).value_or(-1), -1);
}

void TstRecorderView::nearestXyPointCountsPixels() {
    // X over 10 V on 100 pixels, Y over 1 V on 100 pixels: in volts the first point is nearer
    // to (0.5, 0.5), in pixels the second one is.
    DiagramFrame f;
    f.width = 100;
    f.height = 100;
    f.xMax = 10;
    f.yMax = 1;
    // 51 / 2 is 25 in integer division, so at 51 counts per volt the points are (0, 0), (2, 0.49)
    // and (10, 1) V.
    const std::vector<XyPoint> points{{0, 0}, {51 * 2, 51 / 2}, {51 * 10, 51}};
    const QPointF click = ValueToPixelF(f, {0.5, 0.5});
    // Against the click at (0.5, 0.5) V, point 0 is 0.71 V away and point 1 is 1.5 V away; but at
    // 10 pixels per X volt and 100 per Y volt, point 0 is about 50 pixels away and point 1 about
    // 15, so point 1 wins.
    QCOMPARE(NearestXyPoint(points, 3, 51.0, f, click).value_or(-1), 1);
    // With a count of one only point 0 is searched, and with zero no point is.
    QCOMPARE(NearestXyPoint(points, 1, 51.0, f, click).value_or(-1), 0);
    QCOMPARE(NearestXyPoint(points, 0, 51.0, f, click).value_or(-1), -1);
    QCOMPARE(NearestXyPoint(points, 3, 51.0, f, ValueToPixelF(f, {9, 1})).value_or(-1), 2);
}

using Runs = std::vector<std::vector<QPointF>>;

void TstRecorderView::clipping_data() {
    QTest::addColumn<std::vector<QPointF>>("points");
    QTest::addColumn<Runs>("runs");
    // The clip rectangle is (0, 0)..(10, 10).
    QTest::newRow("inside") << std::vector<QPointF>{{1, 1}, {5, 5}, {9, 1}}
                            << Runs{{{1, 1}, {5, 5}, {9, 1}}};
    // The segment to (15, 5) leaves at (10, 5) and the one from (15, 8) re-enters at (10, 8), so
    // the part outside splits the line into two runs.
    QTest::newRow("leaves and comes back") << std::vector<QPointF>{{5, 5}, {15, 5}, {15, 8}, {5, 8}}
                                           << Runs{{{5, 5}, {10, 5}}, {{10, 8}, {5, 8}}};
    QTest::newRow("crosses without a point inside")
        << std::vector<QPointF>{{-5, 5}, {15, 5}} << Runs{{{0, 5}, {10, 5}}};
    QTest::newRow("outside") << std::vector<QPointF>{{-5, -5}, {-1, 20}} << Runs{};
    // A single point has no segment, so even inside the rectangle it yields no run.
    QTest::newRow("one point") << std::vector<QPointF>{{5, 5}} << Runs{};
}

void TstRecorderView::clipping() {
    QFETCH(std::vector<QPointF>, points);
    QFETCH(Runs, runs);
    const Runs got = ClipPolyline(points, QRectF(0, 0, 10, 10));
    // Sizes are compared first so the loops below never index past either list.
    QCOMPARE(got.size(), runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        QCOMPARE(got[r].size(), runs[r].size());
        for (std::size_t i = 0; i < runs[r].size(); ++i)
            QCOMPARE(got[r][i], runs[r][i]);
    }
}

void TstRecorderView::ytTexts_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("cursor");
    QTest::addColumn<QStringList>("delta");
    // First cursor: a = 102, b = 51 at 0.5 s; second: a = 153, b = 0 at 1.7 s.
    const QStringList common{"t = 0.500 s", "A = 2.00 V", "B = 1.00 V"};
    // At 51 counts per volt, 102 is 2.00 V; Δt = 1.7 − 0.5 = 1.2 s gives 1/1.2 = 0.8333 Hz, with
    // ΔA = 3 − 2 V and ΔB = 0 − 1 V.
    const QStringList commonDelta{"Δt = 1.200 s", "1/Δt = 0.8333 Hz", "ΔA = 1.00 V",
                                  "ΔB = -1.00 V"};
    // Channels 0 and 2 give the same three lines; only the combined channels append more.
    QTest::newRow("A") << 0 << common << commonDelta;
    QTest::newRow("A und B") << 2 << common << commonDelta;
    // Each combined channel adds one line: A−B goes from 1 V to 3 V, a change of 2 V, and A·B goes
    // from 2 V² to 0, a change of −2 V².
    QTest::newRow("A-B") << 3 << common + QStringList{"A−B = 1.00 V"}
                         << commonDelta + QStringList{"Δ(A−B) = 2.00 V"};
    QTest::newRow("A*B") << 6 << common + QStringList{"A·B = 2.00 V²"}
                         << commonDelta + QStringList{"Δ(A·B) = -2.00 V²"};
}

void TstRecorderView::ytTexts() {
    QFETCH(int, channel);
    QFETCH(QStringList, cursor);
    QFETCH(QStringList, delta);
    const YtSample first{102, 51, 500};
    const YtSample second{153, 0, 1700};
    QCOMPARE(YtCursorText(first, channel, 51.0), cursor);
    QCOMPARE(YtDeltaText(first, second, channel, 51.0), delta);
    // Both cursors on the same sample: no frequency.
    QCOMPARE(YtDeltaText(first, first, channel, 51.0).at(1), QStringLiteral("1/Δt = –"));
}

void TstRecorderView::bitTexts() {
    // 129 is 1000 0001 in binary, printed from E8 down to E1 in two groups of four.
    QCOMPARE(BitCursorText(2.34, 129),
             (QStringList{"t = 2.340 s", "E8…E1 = 1000 0001", "Wert = 129"}));
    // 129 XOR 9 is 1000 1000, so inputs E4 and E8 changed, listed from low to high; ΔWert is 9 −
    // 129 = −120, and 1/0.5 s gives 2 Hz.
    QCOMPARE(BitDeltaText(1.0, 129, 1.5, 9),
             (QStringList{"Δt = 0.500 s", "1/Δt = 2 Hz", "ΔWert = -120", "geändert: E4 E8"}));
    QCOMPARE(BitDeltaText(1.0, 5, 3.0, 5).last(), QStringLiteral("geändert: keine"));
}

void TstRecorderView::xyTexts() {
    // Points are numbered from 1 in the text, and 120 counts is 2.35 V; the delta is second minus
    // first: (0 − 120)/51 = −2.35 V and (51 + 51)/51 = 2.00 V.
    QCOMPARE(XyPointText(0, {120, -51}, 51.0),
             (QStringList{"Punkt 1", "X = 2.35 V", "Y = -1.00 V"}));
    QCOMPARE(XyDeltaText({120, -51}, {0, 51}, 51.0), (QStringList{"ΔX = -2.35 V", "ΔY = 2.00 V"}));
}

void TstRecorderView::legendNames_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<bool>>("highlight");
    QTest::newRow("A") << 0 << QStringList{"A in V"} << QList<bool>{false};
    QTest::newRow("B") << 1 << QStringList{"B in V"} << QList<bool>{true};
    // For channel 2 the names come in drawing order, B before A, and B keeps the highlight flag it
    // has when shown alone.
    QTest::newRow("A und B: B drawn first")
        << 2 << QStringList{"B in V", "A in V"} << QList<bool>{true, false};
    QTest::newRow("A-B") << 3 << QStringList{"A−B in V"} << QList<bool>{false};
    QTest::newRow("B-A") << 4 << QStringList{"B−A in V"} << QList<bool>{false};
    QTest::newRow("A+B") << 5 << QStringList{"A+B in V"} << QList<bool>{false};
    QTest::newRow("A*B") << 6 << QStringList{"A·B in V²"} << QList<bool>{false};
}

void TstRecorderView::legendNames() {
    QFETCH(int, channel);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, highlight);
    QStringList gotTexts;
    QList<bool> gotHighlight;
    for (const CurveName& c : YtCurveNames(channel)) {
        gotTexts << LegendText(c);
        gotHighlight << c.highlight;
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotHighlight, highlight);
    // The XY name sets one channel's name over another's and gives a single unit.
    QCOMPARE(LegendText(XyCurveName(2, 1)), QStringLiteral("B über A−B in V"));
}

// Runs the tests without creating a QApplication, so every function checked here works without any
// widget or window.
QTEST_APPLESS_MAIN(TstRecorderView)
#include "tst_recorder_view.moc"
