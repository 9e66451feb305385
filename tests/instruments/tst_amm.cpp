// The analog meter: exact geometry of the 190 × 145 meter, setter rules, and painted pixels.
#include "amm.h"

#include <QTest>

// Qt Test runs every private slot; each slot ending in _data fills a table, and the slot of the
// same name without the suffix runs once per row and reads it with QFETCH.
class TstAmm : public QObject {
    Q_OBJECT
private slots:
    void zeroToFiveScaleGeometry();
    void needle_data();
    void needle();
    void scales_data();
    void scales();
    void setters_data();
    void setters();
    void paintedPixels();
};

// Geometry for the default 190 × 145 meter with scale "0;1;2;3;4;5", one minor tick, value 0 and
// max 255. Mirrored points sit symmetric about the pivot x of 95: the first tick at x 29 and 19 is
// 66 and 76 pixels left of it, and the last at 161 and 171 is the same distance right.
void TstAmm::zeroToFiveScaleGeometry() {
    const AnalGeometry g = ComputeAnalGeometry(190, 145, QStringLiteral("0;1;2;3;4;5"), 1, 0, 255);
    QCOMPARE(g.bandTop, 83);
    QCOMPARE(g.pivot, QPoint(95, 125));
    QCOMPARE(g.majorTicks.size(), size_t(6));
    QCOMPARE(g.majorTicks.front(), QLine(QPoint(29, 59), QPoint(19, 49)));
    QCOMPARE(g.majorTicks.back(), QLine(QPoint(161, 59), QPoint(171, 49)));
    QCOMPARE(g.labels.front().first, QPoint(7, 36));
    QCOMPARE(g.labels.front().second, QStringLiteral("0"));
    QCOMPARE(g.labels.back().first, QPoint(175, 36));
    QCOMPARE(g.labels.back().second, QStringLiteral("5"));
    QCOMPARE(g.unitTextPos, QPoint(85, 67));
    // At value 0 the needle ends exactly at the outer end of the first major tick.
    QCOMPARE(g.needle, QLine(QPoint(95, 125), QPoint(19, 49)));
    // With value 0 the digits are "0".
    QCOMPARE(g.digitsPos, QPoint(92, 93));
    const AnalGeometry g128 =
        ComputeAnalGeometry(190, 145, QStringLiteral("0;1;2;3;4;5"), 1, 128, 255);
    QCOMPARE(g128.digits, QStringLiteral("128"));
    // Three digits instead of one move the digits 6 pixels left, while y stays at 93.
    QCOMPARE(g128.digitsPos, QPoint(86, 93));
}

void TstAmm::needle_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("max");
    QTest::addColumn<QPoint>("tip");
    // From the pivot (95, 125) the tip offset is (-76, -76), so the needle points up-left at 45
    // degrees.
    QTest::newRow("zero at 45 degrees") << 0 << 255 << QPoint(19, 49);
    QTest::newRow("full scale at 135 degrees") << 255 << 255 << QPoint(171, 49);
    // 50 of 100 is half scale: the tip lies 108 pixels straight above the pivot, at the pivot's x.
    QTest::newRow("half scale straight up") << 50 << 100 << QPoint(95, 17);
    // One step below zero turns the tip just past the first tick, one pixel further left.
    QTest::newRow("minus one left of the scale") << -1 << 255 << QPoint(18, 49);
    // 314 of 255 is not clamped: the tip at x 194 lies outside the 190-pixel-wide meter.
    QTest::newRow("beyond full scale not clamped") << 314 << 255 << QPoint(194, 81);
}

void TstAmm::needle() {
    QFETCH(int, value);
    QFETCH(int, max);
    QFETCH(QPoint, tip);
    const AnalGeometry g =
        ComputeAnalGeometry(190, 145, QStringLiteral("0;1;2;3;4;5"), 1, value, max);
    QCOMPARE(g.needle.p1(), QPoint(95, 125));
    QCOMPARE(g.needle.p2(), tip);
    // The digits are the raw value as text, even when it is negative or above max.
    QCOMPARE(g.digits, QString::number(value));
}

void TstAmm::scales_data() {
    QTest::addColumn<QString>("scale");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("majorTicks");
    QTest::addColumn<int>("minorTicks");
    QTest::addColumn<QStringList>("labels");
    // Each semicolon-separated entry gives a major tick and each non-empty entry gives a label.
    // Minor ticks are minor per gap between major ticks, so 6 majors give 5 gaps, and 5 × 10 = 50
    // minors.
    QTest::newRow("5-volt scale") << "0;1;2;3;4;5" << 1 << 6 << 5
                                  << QStringList{"0", "1", "2", "3", "4", "5"};
    QTest::newRow("3.3-volt scale leaves gaps")
        << "0;;;1;;;2;;;3;3.3" << 1 << 11 << 10 << QStringList{"0", "1", "2", "3", "3.3"};
    QTest::newRow("no semicolon: two ticks, same label")
        << "abc" << 1 << 2 << 1 << QStringList{"abc", "abc"};
    QTest::newRow("no minor ticks")
        << "0;1;2;3;4;5" << 0 << 6 << 0 << QStringList{"0", "1", "2", "3", "4", "5"};
    QTest::newRow("ten minor ticks, none after the last")
        << "0;1;2;3;4;5" << 10 << 6 << 50 << QStringList{"0", "1", "2", "3", "4", "5"};
}

void TstAmm::scales() {
    QFETCH(QString, scale);
    QFETCH(int, minor);
    QFETCH(int, majorTicks);
    QFETCH(int, minorTicks);
    QFETCH(QStringList, labels);
    const AnalGeometry g = ComputeAnalGeometry(190, 145, scale, minor, 0, 255);
    QCOMPARE(int(g.majorTicks.size()), majorTicks);
    QCOMPARE(int(g.minorTicks.size()), minorTicks);
    QStringList got;
    for (const auto& l : g.labels)
        got << l.second;
    QCOMPARE(got, labels);
    // The 3.3-volt scale has 11 entries, so its ticks are placed like those of an 11-label scale.
    // Only the non-empty entries, at indices 0, 3, 6, 9 and 10, carry labels.
    if (scale == QLatin1String("0;;;1;;;2;;;3;3.3")) {
        // Labels stand at ticks 0, 3, 6, 9 and 10 only: compare with a fully labelled scale.
        const AnalGeometry full =
            ComputeAnalGeometry(190, 145, QStringLiteral("a;b;c;d;e;f;g;h;i;j;k"), 1, 0, 255);
        const std::size_t at[] = {0, 3, 6, 9, 10};
        for (std::size_t i = 0; i < 5; ++i)
            QCOMPARE(g.labels[i].first, full.labels[at[i]].first);
    }
}

void TstAmm::setters_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    // Max must be at least 2, Minor must lie in 0..10, and Scale needs three or more characters.
    // Setting a property to its current value is also treated as rejected: the rows imply the
    // defaults Max 255, Value 0 and Caption "Volt".
    QTest::newRow("Max 1 ignored") << "Max" << QVariant(1) << false;
    QTest::newRow("Max 0 ignored") << "Max" << QVariant(0) << false;
    QTest::newRow("Max -5 ignored") << "Max" << QVariant(-5) << false;
    QTest::newRow("Max 2 accepted") << "Max" << QVariant(2) << true;
    QTest::newRow("Max unchanged") << "Max" << QVariant(255) << false;
    QTest::newRow("Minor 11 ignored") << "Minor" << QVariant(11) << false;
    QTest::newRow("Minor -1 ignored") << "Minor" << QVariant(-1) << false;
    QTest::newRow("Minor 0 accepted") << "Minor" << QVariant(0) << true;
    QTest::newRow("Minor 10 accepted") << "Minor" << QVariant(10) << true;
    QTest::newRow("Scale of two characters ignored") << "Scale" << QVariant("ab") << false;
    QTest::newRow("empty Scale ignored") << "Scale" << QVariant("") << false;
    QTest::newRow("Scale of three accepted") << "Scale" << QVariant("abc") << true;
    QTest::newRow("Value negative accepted") << "Value" << QVariant(-1) << true;
    QTest::newRow("Value unchanged") << "Value" << QVariant(0) << false;
    QTest::newRow("Caption empty accepted") << "Caption" << QVariant("") << true;
    QTest::newRow("Caption unchanged") << "Caption" << QVariant("Volt") << false;
    QTest::newRow("NeedleColor red") << "NeedleColor" << QVariant(QColor(Qt::red)) << true;
}

void TstAmm::setters() {
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    TAnal meter;
    // The meter is shown and exposed and pending events are flushed first, so paints from showing
    // it do not count against the setter.
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QCoreApplication::processEvents();
    const int paintsBefore = meter.paintCount();
    // A fresh meter supplies the default values that a rejected setter must leave in place.
    const TAnal defaults;
    if (property == "Max")
        meter.setMax(value.toInt());
    else if (property == "Minor")
        meter.setMinor(value.toInt());
    else if (property == "Scale")
        meter.setScale(value.toString());
    else if (property == "Value")
        meter.setValue(value.toInt());
    else if (property == "Caption")
        meter.setCaption(value.toString());
    else if (property == "NeedleColor")
        meter.setNeedleColor(value.value<QColor>());
    // An accepted change repaints at once (synchronously); anything else leaves all alone.
    QCOMPARE(meter.paintCount(), paintsBefore + (accepted ? 1 : 0));
    // A rejected value leaves the property at its default.
    if (property == "Max") QCOMPARE(meter.Max(), accepted ? value.toInt() : defaults.Max());
    if (property == "Minor") QCOMPARE(meter.Minor(), accepted ? value.toInt() : defaults.Minor());
    if (property == "Scale")
        QCOMPARE(meter.Scale(), accepted ? value.toString() : defaults.Scale());
}

// render() paints into an image, so the meter need not be shown. Max 100 with value 50 makes the
// needle upright at x 95, as in the needle rows.
void TstAmm::paintedPixels() {
    TAnal meter;
    meter.setNeedleColor(QColor(255, 0, 0));
    meter.setBKColor(QColor(255, 255, 255));
    meter.setBBColor(QColor(0, 0, 255));
    meter.setMax(100);
    meter.setValue(50);
    const QImage img = meter.render();
    QCOMPARE(img.size(), QSize(190, 145));
    // The upright needle is visible above the band and hidden by it below.
    QCOMPARE(QColor(img.pixel(95, 60)), QColor(255, 0, 0));
    QCOMPARE(QColor(img.pixel(95, 84)), QColor(0, 0, 255));
    QCOMPARE(QColor(img.pixel(95, 120)), QColor(0, 0, 255));
    // Background of the scale area and of the band.
    QCOMPARE(QColor(img.pixel(180, 5)), QColor(255, 255, 255));
    QCOMPARE(QColor(img.pixel(10, 140)), QColor(0, 0, 255));
    // The 45-degree major tick is drawn in the text colour, not the background.
    QVERIFY(QColor(img.pixel(24, 54)) != QColor(255, 255, 255));
}

// QTEST_MAIN creates the application object and runs the slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstAmm)
#include "tst_amm.moc"
