// The diagram's scale maths without a widget: value-to-pixel mapping, tick label formats,
// linear and logarithmic grids, invalid ranges and markers.
#include "Diagramm.h"

#include <QTest>
#include <algorithm>

namespace {
// A fixed-pitch stand-in for the font: 7 pixels per character, 14 pixels high.
QSize fixedText(const QString& s) {
    // Each character counts 7 pixels whatever it is, so label widths follow from the text length
    // alone: a three-character label is 21 pixels wide and a four-character one 28.
    return QSize(7 * static_cast<int>(s.size()), 14);
}

// Keeps the items of one kind in the order the grid produced them, so tests can index the labels
// and axis lines by position.
std::vector<GridItem> itemsOf(const DiagramGrid& g, GridItem::Kind kind) {
    std::vector<GridItem> out;
    std::copy_if(g.items.begin(), g.items.end(), std::back_inserter(out),
                 [kind](const GridItem& i) { return i.kind == kind; });
    return out;
}

// Sets only the plot rectangle; ranges, steps and log flags keep the values a default
// `DiagramFrame` has.
DiagramFrame plotFrame(int left, int top, int width, int height) {
    DiagramFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    return f;
}

// The frame is passed by reference because `ComputeDiagramGrid` writes the chosen steps into it
// (the callers then read `xStep` and `yStep`). With default axes, the 220 by 120 pixel plot gets
// ten steps of 10 on each axis, as the next tests check.
DiagramGrid defaultGrid(DiagramFrame& f) {
    f = plotFrame(50, 30, 220, 120);
    return ComputeDiagramGrid(f, DiagramAxes{}, fixedText);
}
} // namespace

// Each slot drives `ComputeDiagramGrid`, the tick helpers, `MapX`/`MapY` or `ComputeMarker`
// directly with `fixedText`, so every expected pixel can be worked out by hand from the frame 50,
// 30, 220 by 120.
class TstDiagrammScale : public QObject {
    Q_OBJECT
private slots:
    void defaultGridLines();
    void defaultGridLabelsAndCaptions();
    void automaticHalfVoltSteps();
    void labelFormat_data();
    void labelFormat();
    void decimals_data();
    void decimals();
    void fixedDecimalsOfAZoomedAxis();
    void toleranceIsRelativeToMax_data();
    void toleranceIsRelativeToMax();
    void mapping_data();
    void mapping();
    void invalidRangesKeepTheFrame_data();
    void invalidRangesKeepTheFrame();
    void stepThatCannotAdvanceEndsTheGrid();
    void logarithmicHorizontalAxis();
    void logarithmicVerticalAxis();
    void markerSegments();
};

void TstDiagrammScale::defaultGridLines() {
    DiagramFrame f;
    const DiagramGrid g = defaultGrid(f);
    QVERIFY(g.rangesValid);
    QVERIFY(!g.failed);
    QCOMPARE(f.xStep, 10.0);
    QCOMPARE(f.yStep, 10.0);
    // 220 pixels over ten steps is 22 per step, from the left edge at 50 to the right edge at 270;
    // 120 over ten is 12 per step, from the bottom at 150 up to the top at 30.
    const std::vector<int> xs{50, 72, 94, 116, 138, 160, 182, 204, 226, 248, 270};
    const std::vector<int> ys{150, 138, 126, 114, 102, 90, 78, 66, 54, 42, 30};
    std::vector<int> seenX, seenY;
    for (const GridItem& i : itemsOf(g, GridItem::GridLine)) {
        // A vertical line has equal x ends and spans the full plot height; anything else is taken
        // as a horizontal line spanning the full width.
        if (i.line.x1() == i.line.x2()) {
            QCOMPARE(i.line.y1(), 150);
            QCOMPARE(i.line.y2(), 30);
            seenX.push_back(i.line.x1());
        } else {
            QCOMPARE(i.line.x1(), 50);
            QCOMPARE(i.line.x2(), 270);
            seenY.push_back(i.line.y1());
        }
    }
    QCOMPARE(seenX, xs);
    QCOMPARE(seenY, ys);
    // The horizontal axis comes first, along the bottom, then the vertical one along the left
    // edge.
    const auto axes = itemsOf(g, GridItem::AxisLine);
    QCOMPARE(axes.size(), size_t(2));
    QCOMPARE(axes[0].line, QLine(50, 150, 270, 150));
    QCOMPARE(axes[1].line, QLine(50, 30, 50, 150));
}

void TstDiagrammScale::defaultGridLabelsAndCaptions() {
    DiagramFrame f;
    const DiagramGrid g = defaultGrid(f);
    const auto labels = itemsOf(g, GridItem::Label);
    // Eleven horizontal-axis labels come first, then eleven vertical-axis labels; the horizontal
    // ones are padded to three characters and the vertical ones to four.
    QCOMPARE(labels.size(), size_t(22));
    for (int k = 0; k <= 10; ++k) {
        const GridItem& x = labels.at(static_cast<std::size_t>(k));
        const GridItem& y = labels.at(static_cast<std::size_t>(11 + k));
        QCOMPARE(x.text, QString::number(10 * k).rightJustified(3));
        QCOMPARE(y.text, QString::number(10 * k).rightJustified(4));
        // Horizontal labels centred under their line, 4 pixels below the axis.
        QCOMPARE(x.pos, QPoint(50 + (k * 22) - 21 / 2 - 3, 154));
        // Vertical labels right-aligned half a "W" left of the axis, centred on the line.
        QCOMPARE(y.pos, QPoint(50 - 28 - 3, 150 - 12 * k - 7));
    }
    const auto captions = itemsOf(g, GridItem::Caption);
    QCOMPARE(captions.size(), size_t(2));
    QCOMPARE(captions[0].text, QStringLiteral("X"));
    // The "X" caption ends 4 pixels left of the plot's right edge (270 - 7 + 4 = 267) and sits one
    // text height plus 4 below the axis (150 + 14 + 4 = 168).
    QCOMPARE(captions[0].pos, QPoint(270 - 7 + 4, 150 + 14 + 4));
    QCOMPARE(captions[1].text, QStringLiteral("Y"));
    QCOMPARE(captions[1].pos, QPoint(50 - 7 - 3 + 4, 4));
}

// With a maximum of 5 the grid chooses a step of 0.5, giving 11 lines and labels with one decimal.
void TstDiagrammScale::automaticHalfVoltSteps() {
    DiagramFrame f = plotFrame(50, 30, 220, 120);
    DiagramAxes a;
    a.yMax = 5;
    const DiagramGrid g = ComputeDiagramGrid(f, a, fixedText);
    QStringList yLabels;
    int horizontal = 0;
    for (const GridItem& i : g.items) {
        // Vertical-axis labels sit above y 150 (the lowest at 150 - 7 = 143) and horizontal-axis
        // labels below it (at 154), so the y position tells the two axes apart.
        if (i.kind == GridItem::Label && i.pos.y() < 150) yLabels << i.text;
        if (i.kind == GridItem::GridLine && i.line.y1() == i.line.y2()) ++horizontal;
    }
    QCOMPARE(horizontal, 11);
    QCOMPARE(yLabels, (QStringList{" 0.0", " 0.5", " 1.0", " 1.5", " 2.0", " 2.5", " 3.0", " 3.5",
                                   " 4.0", " 4.5", " 5.0"}));
}

void TstDiagrammScale::labelFormat_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::newRow("padded to three") << 0.0 << 0 << 3 << "  0";
    QTest::newRow("exactly three") << 100.0 << 0 << 3 << "100";
    QTest::newRow("wider than the field") << 86400.0 << 0 << 3 << "86400";
    QTest::newRow("one decimal in four") << 2.5 << 1 << 4 << " 2.5";
    QTest::newRow("negative") << -5.0 << 0 << 3 << " -5";
    QTest::newRow("rounded") << 0.24 << 1 << 4 << " 0.2";
    // A value that should be zero but came out slightly negative from summing steps prints as "
    // 0.0", not "-0.0".
    QTest::newRow("a tiny negative sum is 0") << -1.1e-16 << 1 << 4 << " 0.0";
    QTest::newRow("small negatives keep their sign") << -0.06 << 1 << 4 << "-0.1";
    // A negative decimal count selects exponent notation; the width does not shorten it.
    QTest::newRow("exponent for negative decimals") << 0.01 << -1 << 3 << "1.0E-02";
}

void TstDiagrammScale::labelFormat() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(int, width);
    QFETCH(QString, text);
    // The default locale is swapped for one with a decimal comma and restored before comparing, so
    // a failed comparison cannot leave the change for later tests; the expected texts show the
    // label still uses a decimal point.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString got = FormatTickLabel(value, decimals, width);
    QLocale::setDefault(saved);
    QCOMPARE(got, text);
}

void TstDiagrammScale::decimals_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    QTest::newRow("0..100 step 10") << 0.0 << 10.0 << 0;
    QTest::newRow("0..5 step 0.5") << 0.0 << 0.5 << 1;
    // A whole-number step yields no decimals even though the minimum is negative.
    QTest::newRow("-5..5 whole step overrules") << -5.0 << 1.0 << 0;
    QTest::newRow("-5 with half step") << -5.0 << 0.5 << 2;
    QTest::newRow("20 with quarter step") << 20.0 << 0.25 << 2;
    // For this minimum and step the decimal count is -1, which `FormatTickLabel` writes in
    // exponent notation.
    QTest::newRow("tiny minimum gives exponent") << 0.01 << 0.005 << -1;
}

void TstDiagrammScale::decimals() {
    QFETCH(double, min);
    QFETCH(double, step);
    QFETCH(int, decimals);
    QCOMPARE(LinearTickDecimals(min, step), decimals);
}

void TstDiagrammScale::fixedDecimalsOfAZoomedAxis() {
    // 0.20 .. 0.40 V in steps of 0.05: the derived decimals (0 for this minimum) write every
    // label as "0"; a zoomed view fixes them at two.
    DiagramFrame f = plotFrame(50, 30, 220, 120);
    DiagramAxes a;
    a.yMin = 0.2;
    a.yMax = 0.4;
    a.yDiv = 0.05;
    // The lambda captures `a` by reference, so setting `a.yDecimals` below changes what its next
    // call computes.
    auto yLabels = [&] {
        QStringList out;
        for (const GridItem& i : ComputeDiagramGrid(f, a, fixedText).items)
            if (i.kind == GridItem::Label && i.pos.y() < 150) out << i.text;
        return out;
    };
    QCOMPARE(yLabels(), (QStringList{"   0", "   0", "   0", "   0", "   0"}));
    a.yDecimals = 2;
    QCOMPARE(yLabels(), (QStringList{"0.20", "0.25", "0.30", "0.35", "0.40"}));
    // The other axis keeps its derived labels.
    QStringList xLabels;
    for (const GridItem& i : ComputeDiagramGrid(f, a, fixedText).items)
        if (i.kind == GridItem::Label && i.pos.y() > 150) xLabels << i.text;
    // Horizontal-axis labels lie below y 150; their first one is still derived as "  0" while the
    // vertical axis uses the fixed two decimals.
    QCOMPARE(xLabels.first(), QStringLiteral("  0"));
}

void TstDiagrammScale::toleranceIsRelativeToMax_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("lines");
    QTest::newRow("0..100 includes the top") << 0.0 << 100.0 << 11;
    // The horizontal grid lines are counted; with a maximum of 0, the last line summed from -5
    // lands exactly on the top and is drawn.
    QTest::newRow("-5..0: tolerance 0, exact sum reaches 0") << -5.0 << 0.0 << 11;
    // Here the maximum is -5: the line at the top is left out, leaving 10 of the 11.
    QTest::newRow("-10..-5: negative tolerance drops the last line") << -10.0 << -5.0 << 10;
}

void TstDiagrammScale::toleranceIsRelativeToMax() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, lines);
    DiagramFrame f = plotFrame(50, 30, 220, 120);
    DiagramAxes a;
    a.yMin = min;
    a.yMax = max;
    const DiagramGrid g = ComputeDiagramGrid(f, a, fixedText);
    const auto n = std::count_if(g.items.begin(), g.items.end(), [](const GridItem& i) {
        return i.kind == GridItem::GridLine && i.line.y1() == i.line.y2();
    });
    QCOMPARE(int(n), lines);
}

void TstDiagrammScale::mapping_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("pixel");
    QTest::newRow("x min is the left edge") << 220 << 100.0 << false << 0.0 << 50;
    QTest::newRow("x max is the right edge") << 220 << 100.0 << false << 100.0 << 270;
    // Linear mapping is 50 + (value - min) / (max - min) * width: 300 gives 50 + 3 * 220 = 710,
    // and -50 gives 50 - 110 = -60, so values outside the range are not clamped.
    QTest::newRow("twice the range away, not clipped") << 220 << 100.0 << false << 300.0 << 710;
    QTest::newRow("below the range") << 220 << 100.0 << false << -50.0 << -60;
    // Width 5 over 0..10 is half a pixel per unit; the offsets 0.5, 1.5 and 2.5 round to 0, 2 and
    // 2, so ties go to the even pixel.
    QTest::newRow("0.5 ties to 0") << 5 << 10.0 << false << 1.0 << 50;
    QTest::newRow("1.5 ties to 2") << 5 << 10.0 << false << 3.0 << 52;
    QTest::newRow("2.5 ties to 2") << 5 << 10.0 << false << 5.0 << 52;
    // From 1 to 100 is two decades on 200 pixels, so 10 lands one decade in, at 50 + 100 = 150.
    QTest::newRow("log decade in the middle") << 200 << 100.0 << true << 10.0 << 150;
}

void TstDiagrammScale::mapping() {
    QFETCH(int, width);
    QFETCH(double, xMax);
    QFETCH(bool, logarithmic);
    QFETCH(double, value);
    QFETCH(int, pixel);
    DiagramFrame f = plotFrame(50, 30, width, 120);
    f.xMin = logarithmic ? 1 : 0;
    f.xMax = xMax;
    f.xLog = logarithmic;
    QCOMPARE(MapX(f, value), pixel);
    // The vertical axis runs upwards from the bottom of the plot.
    f.yMin = f.xMin;
    f.yMax = f.xMax;
    f.yLog = logarithmic;
    // Making the height equal to the width gives the vertical axis the same scale, so its pixel is
    // the plot bottom (30 + width) minus the offset found for x; for -50 that is 250 + 110 = 360.
    f.height = width;
    QCOMPARE(MapY(f, value), 30 + width - (pixel - 50));
}

void TstDiagrammScale::invalidRangesKeepTheFrame_data() {
    QTest::addColumn<int>("typ");
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<double>("yMin");
    QTest::newRow("x max equal to x min") << int(XLinYLin) << 3.0 << 3.0 << 0.0;
    QTest::newRow("x max below x min") << int(XLinYLin) << 3.0 << 1.0 << 0.0;
    QTest::newRow("log x from zero") << int(XLogYLin) << 0.0 << 10.0 << 0.0;
    QTest::newRow("log y from a negative") << int(XLinYLog) << 0.0 << 10.0 << -1.0;
}

void TstDiagrammScale::invalidRangesKeepTheFrame() {
    QFETCH(int, typ);
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(double, yMin);
    DiagramFrame f = plotFrame(50, 30, 220, 120);
    // Values no valid grid would choose, so the checks below show that an invalid range leaves the
    // frame's range untouched.
    f.xMin = 7;
    f.xMax = 9;
    DiagramAxes a;
    a.typ = TDiaType(typ);
    a.xMin = xMin;
    a.xMax = xMax;
    a.yMin = yMin;
    const DiagramGrid g = ComputeDiagramGrid(f, a, fixedText);
    QVERIFY(!g.rangesValid);
    QVERIFY(g.items.empty());
    QCOMPARE(f.xMin, 7.0);
    QCOMPARE(f.xMax, 9.0);
}

void TstDiagrammScale::stepThatCannotAdvanceEndsTheGrid() {
    // 1e17 + 1 == 1e17 in double precision: the tick sum never moves.
    DiagramFrame f = plotFrame(50, 30, 220, 120);
    DiagramAxes a;
    a.xMin = 1e17;
    a.xMax = 1e17 + 1024;
    a.xDiv = 1;
    const DiagramGrid g = ComputeDiagramGrid(f, a, fixedText);
    QVERIFY(g.rangesValid);
    // The ranges pass the check but the step never advances the sum, so the grid reports failure
    // and produces no axis lines at all.
    QVERIFY(g.failed);
    QVERIFY(itemsOf(g, GridItem::AxisLine).empty());
}

void TstDiagrammScale::logarithmicHorizontalAxis() {
    // 300 pixels for the three decades from 1 to 1000 make 100 pixels per decade.
    DiagramFrame f = plotFrame(50, 30, 300, 120);
    DiagramAxes a;
    a.typ = XLogYLin;
    a.xMin = 1;
    a.xMax = 1000;
    const DiagramGrid g = ComputeDiagramGrid(f, a, fixedText);
    QVERIFY(!g.failed);
    std::vector<int> vertical;
    QStringList xLabels;
    for (const GridItem& i : g.items) {
        if (i.kind == GridItem::GridLine && i.line.x1() == i.line.x2())
            vertical.push_back(i.line.x1());
        if (i.kind == GridItem::Label && i.pos.y() > 150) xLabels << i.text;
    }
    // 2..10, 20..100, 200..1000; the decade starting lines 1, 10, 100 are not drawn.
    QCOMPARE(vertical.size(), size_t(27));
    QCOMPARE(vertical.front(), 50 + 30); // log10(2) of 100 pixels per decade
    QCOMPARE(vertical.back(), 350);
    // ln(1000) / ln(10) is just below 3, so the decade of 1000 gets no label of its own;
    // the label of x max stands there instead.
    QCOMPARE(xLabels, (QStringList{"  1", " 10", "100", "1000"}));
    const auto captions = itemsOf(g, GridItem::Caption);
    // On a log axis the "X" caption is centred under the plot (50 + 150) and lies two text heights
    // below the axis (150 + 28).
    QCOMPARE(captions.front().pos, QPoint(50 + 150, 150 + 28));
}

void TstDiagrammScale::logarithmicVerticalAxis() {
    DiagramFrame f = plotFrame(50, 30, 220, 120);
    DiagramAxes a;
    a.typ = XLinYLog;
    a.yMin = 0.1;
    a.yMax = 10;
    const DiagramGrid g = ComputeDiagramGrid(f, a, fixedText);
    QVERIFY(!g.failed);
    QStringList yLabels;
    for (const GridItem& i : g.items)
        if (i.kind == GridItem::Label && i.pos.x() == 46) yLabels << i.text;
    // Decades start at y min itself (not rounded); one decimal because -log10(0.1) = 1.
    QCOMPARE(yLabels, (QStringList{" 0.1", " 1.0", "10.0"}));
    std::vector<int> horizontal;
    for (const GridItem& i : g.items)
        if (i.kind == GridItem::GridLine && i.line.y1() == i.line.y2())
            horizontal.push_back(i.line.y1());
    // Nine lines per decade over the two decades from 0.1 to 10.
    QCOMPARE(horizontal.size(), size_t(18));                   // 0.2 .. 1.0 and 2 .. 10
    QCOMPARE(horizontal.back(), 30);                           // 10 at the top of the plot
    QCOMPARE(itemsOf(g, GridItem::Caption).size(), size_t(1)); // no CaptionY on a log axis
}

void TstDiagrammScale::markerSegments() {
    // Empty options draw nothing: no lines and no circle.
    const MarkerShape none = ComputeMarker(TMarkerOptions{}, 10, 10, 3);
    QVERIFY(none.lines.empty());
    QVERIFY(!none.hasCircle);
    // The dot is one line from the point to one pixel down and right, whatever the size given.
    const MarkerShape dot = ComputeMarker(TMarkerOptions{mtPunkt}, 10, 10, 8);
    QCOMPARE(dot.lines.size(), size_t(1));
    QCOMPARE(dot.lines.front(), QLine(10, 10, 11, 11));
    const MarkerShape all = ComputeMarker(
        TMarkerOptions{mtKreuz, mtRaute, mtKasten, mtDelta, mtPunkt, mtPlus, mtKreis}, 10, 10, 3);
    // Two lines for the cross, four for the diamond, four for the box, three for the delta, one
    // for the dot and two for the plus; the circle is no line and comes as a rectangle.
    QCOMPARE(all.lines.size(), size_t(2 + 4 + 4 + 3 + 1 + 2));
    QVERIFY(all.hasCircle);
    // The circle's rectangle spans the size of 3 on each side of the point, from 7, 7 to 13, 13.
    QCOMPARE(all.circle, QRect(QPoint(7, 7), QPoint(13, 13)));
}

QTEST_GUILESS_MAIN(TstDiagrammScale)
#include "tst_diagramm_scale.moc"
