// Calibrated quantities without widgets: the linear map from two points or factor and offset,
// what is refused, how values are written, the calibrated axes of the recorders, and the
// calibrated columns, cursor texts and legends they hand out.
#include "calibration.h"
#include "export_formats.h"
#include "recorder_readout.h"
#include "value_axes.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>

// Lets Calibration be a column type in factorAndOffsetChecks_data.
Q_DECLARE_METATYPE(Calibration)

class TstCalibration : public QObject {
    Q_OBJECT
private slots:
    void twoPoints_data();
    void twoPoints();
    void factorAndOffsetChecks_data();
    void factorAndOffsetChecks();
    void valuesAreWrittenToTheInputsStep_data();
    void valuesAreWrittenToTheInputsStep();
    void hugeAndNonFiniteValuesAreDashes();
    void niceAxes_data();
    void niceAxes();
    void ytAxisIsCalibratedOnlyForCalibratedInputsInOneUnit_data();
    void ytAxisIsCalibratedOnlyForCalibratedInputsInOneUnit();
    void xyAxesFollowTheirQuantity();
    void triggeredTimeAxis_data();
    void triggeredTimeAxis();
    void csvAddsTheQuantityAfterItsVolts();
    void cursorTextsAndLegendsNameTheQuantity();
    void modelSignalsOnlyRealChanges();

private:
    // An enabled line y = factor · V + offset named Temperatur in °C; the defaults map 1 V to 10
    // °C, 3 V to 50 °C and 5 V to 90 °C.
    static Calibration celsius(double factor = 20, double offset = -10) {
        Calibration c;
        c.enabled = true;
        c.name = QStringLiteral("Temperatur");
        c.unit = QStringLiteral("°C");
        c.factor = factor;
        c.offset = offset;
        return c;
    }
};

void TstCalibration::twoPoints_data() {
    QTest::addColumn<double>("v1");
    QTest::addColumn<double>("y1");
    QTest::addColumn<double>("v2");
    QTest::addColumn<double>("y2");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("offset");
    // The expected factor is (y2 − y1) / (v2 − v1) and the offset y1 − factor · v1: here 40 / 2 =
    // 20 and 10 − 20 = −10.
    QTest::newRow("rising") << 1.0 << 10.0 << 3.0 << 50.0 << true << 20.0 << -10.0;
    QTest::newRow("points in either order") << 3.0 << 50.0 << 1.0 << 10.0 << true << 20.0 << -10.0;
    // −80 / 4 = −20 per volt, and 80 − (−20 · 0.5) = 90.
    QTest::newRow("negative slope (NTC)") << 0.5 << 80.0 << 4.5 << 0.0 << true << -20.0 << 90.0;
    QTest::newRow("through zero") << 0.0 << 0.0 << 5.0 << 100.0 << true << 20.0 << 0.0;
    QTest::newRow("the same voltage twice") << 2.0 << 10.0 << 2.0 << 30.0 << false << 0.0 << 0.0;
    QTest::newRow("equal points") << 2.0 << 10.0 << 2.0 << 10.0 << false << 0.0 << 0.0;
    // Two points with the same value give slope 0, which is refused as well.
    QTest::newRow("the same value twice: slope 0")
        << 1.0 << 7.0 << 3.0 << 7.0 << false << 0.0 << 0.0;
    QTest::newRow("not a number") << 1.0 << std::nan("") << 3.0 << 7.0 << false << 0.0 << 0.0;
    QTest::newRow("infinite") << 1.0 << 1.0 << 3.0 << double(INFINITY) << false << 0.0 << 0.0;
    // 1 over 1e-12 V is a slope of 1e12 per volt, too steep to be accepted.
    QTest::newRow("slope beyond any sensor") << 0.0 << 0.0 << 1e-12 << 1.0 << false << 0.0 << 0.0;
}

void TstCalibration::twoPoints() {
    QFETCH(double, v1);
    QFETCH(double, y1);
    QFETCH(double, v2);
    QFETCH(double, y2);
    QFETCH(bool, accepted);
    QString error;
    const auto c = CalibrationFromPoints(v1, y1, v2, y2, &error);
    QCOMPARE(c.has_value(), accepted);
    if (!accepted) {
        // A refused pair must always come with an error text.
        QVERIFY(!error.isEmpty());
        return;
    }
    QFETCH(double, factor);
    QFETCH(double, offset);
    QVERIFY(c->enabled);
    QCOMPARE(c->factor, factor);
    // Adding 1 on both sides makes the fuzzy double compare work when the expected value is 0,
    // which QCOMPARE on doubles cannot match against a tiny rounding error.
    QCOMPARE(c->offset + 1, offset + 1);
    // Both taught points lie on the line.
    QCOMPARE(c->apply(v1) + 1, y1 + 1);
    QCOMPARE(c->apply(v2) + 1, y2 + 1);
    // invert maps a value back to volts, so it undoes apply.
    QCOMPARE(c->invert(y2) + 1, v2 + 1);
}

void TstCalibration::factorAndOffsetChecks_data() {
    QTest::addColumn<Calibration>("calibration");
    QTest::addColumn<bool>("usable");
    // Each later row changes one field of the default calibration; CalibrationProblem returns a
    // message only when the result cannot be used.
    Calibration c = celsius();
    QTest::newRow("typical") << c << true;
    c.unit = QStringLiteral("µS/cm \"Ω\", <&>");
    // Quotes, angle brackets and non-ASCII signs in a unit are accepted as they are.
    QTest::newRow("odd characters in the unit stay") << c << true;
    c = celsius(0);
    QTest::newRow("factor 0") << c << false;
    c = celsius(std::nan(""));
    QTest::newRow("factor not a number") << c << false;
    c = celsius(1, INFINITY);
    QTest::newRow("offset infinite") << c << false;
    c = celsius();
    // One character over kCalibrationTextLimit is refused.
    c.name = QString(kCalibrationTextLimit + 1, QLatin1Char('x'));
    QTest::newRow("name too long") << c << false;
    c = celsius();
    c.unit = QStringLiteral("°\nC");
    QTest::newRow("line break in the unit") << c << false;
}

void TstCalibration::factorAndOffsetChecks() {
    QFETCH(Calibration, calibration);
    QFETCH(bool, usable);
    const auto problem = CalibrationProblem(calibration);
    QCOMPARE(!problem.has_value(), usable);
}

void TstCalibration::valuesAreWrittenToTheInputsStep_data() {
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("volts");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // One raw count at 51 counts per volt is factor / 51 of the unit.
    QTest::newRow("20 °C per volt: step 0.39") << 20.0 << 2.0 << 1 << "30.0";
    QTest::newRow("1 per volt: like the volts") << 1.0 << 2.0 << 2 << "-8.00";
    QTest::newRow("1000 per volt: whole numbers") << 1000.0 << 2.0 << 0 << "1990";
    QTest::newRow("0.01 per volt: four decimals") << 0.01 << 2.0 << 4 << "-9.9800";
    QTest::newRow("negative slope") << -20.0 << 0.5 << 1 << "-20.0";
    // 5 · 1.9995 − 10 = −0.0025, which rounds to zero and is written without a minus sign.
    QTest::newRow("rounds to zero: no minus") << 5.0 << 1.9995 << 2 << "0.00";
}

void TstCalibration::valuesAreWrittenToTheInputsStep() {
    QFETCH(double, factor);
    QFETCH(double, volts);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    const Calibration c = celsius(factor, -10);
    QCOMPARE(CalibratedDecimals(c, 51.0), decimals);
    QCOMPARE(FormatCalibrated(c.apply(volts), decimals), text);
}

void TstCalibration::hugeAndNonFiniteValuesAreDashes() {
    // 1e9 · 5 + 1e9 = 6e9 lies beyond kCalibratedLimit, so apply gives NaN, while
    // −kCalibratedLimit itself is still written in full as −1000000000.
    const Calibration huge = celsius(1e9, 1e9);
    QVERIFY(!CalibrationProblem(huge)); // each number is allowed ...
    QVERIFY(std::isnan(huge.apply(5))); // ... their result is not shown
    QCOMPARE(FormatCalibrated(huge.apply(5), 2), QStringLiteral("---"));
    QCOMPARE(FormatCalibrated(INFINITY, 1), QStringLiteral("---"));
    QCOMPARE(FormatCalibrated(-kCalibratedLimit, 0), QStringLiteral("-1000000000"));
    // Such a quantity keeps the curves in volts rather than plotting nothing.
    InputCalibrations cals;
    cals.inputs[0] = huge;
    // Neither an axis nor a curve calibration is returned for input A.
    QVERIFY(!YtCalibratedAxis(0, 51.0, cals));
    QVERIFY(!YtCurveCalibration(0, false, 51.0, cals));
}

// NiceAxis widens [lo, hi] outward to whole divisions: −3..47 with step 5 becomes −5..50, a single
// value 4 becomes 3..5 in steps of 0.2, and lo and hi may come in either order.
void TstCalibration::niceAxes_data() {
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("div");
    QTest::addColumn<int>("decimals");
    QTest::newRow("-10 to 90") << -10.0 << 90.0 << -10.0 << 90.0 << 10.0 << 0;
    QTest::newRow("widened to whole steps") << -3.0 << 47.0 << -5.0 << 50.0 << 5.0 << 0;
    QTest::newRow("given the wrong way round") << 90.0 << -10.0 << -10.0 << 90.0 << 10.0 << 0;
    QTest::newRow("small") << 0.0 << 0.37 << 0.0 << 0.4 << 0.05 << 2;
    QTest::newRow("one value") << 4.0 << 4.0 << 3.0 << 5.0 << 0.2 << 1;
}

void TstCalibration::niceAxes() {
    QFETCH(double, lo);
    QFETCH(double, hi);
    const ScaledAxis a = NiceAxis(lo, hi);
    QTEST(a.min, "min");
    QTEST(a.max, "max");
    QTEST(a.div, "div");
    QTEST(a.decimals, "decimals");
}

// The channel numbers in these rows: 0 A, 1 B, 2 A and B, 3 A−B, 6 A·B.
void TstCalibration::ytAxisIsCalibratedOnlyForCalibratedInputsInOneUnit_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("aOn");
    QTest::addColumn<QString>("bUnit"); // empty: B off
    QTest::addColumn<bool>("calibrated");
    QTest::newRow("A, calibrated") << 0 << true << "" << true;
    QTest::newRow("A, off") << 0 << false << "°C" << false;
    QTest::newRow("B, calibrated") << 1 << false << "°C" << true;
    QTest::newRow("A und B, same unit") << 2 << true << "°C" << true;
    QTest::newRow("A und B, different units") << 2 << true << "N" << false;
    QTest::newRow("A und B, only A") << 2 << true << "" << false;
    QTest::newRow("A-B stays in volts") << 3 << true << "°C" << false;
    QTest::newRow("A*B stays in volts squared") << 6 << true << "°C" << false;
}

void TstCalibration::ytAxisIsCalibratedOnlyForCalibratedInputsInOneUnit() {
    QFETCH(int, channel);
    QFETCH(bool, aOn);
    QFETCH(QString, bUnit);
    QFETCH(bool, calibrated);
    InputCalibrations cals;
    cals.inputs[0] = celsius(20, -10);
    cals.inputs[0].enabled = aOn;
    // B gets a falling line of −10 °C per volt from 50 °C at 0 V, and only when a unit is given.
    if (!bUnit.isEmpty()) {
        cals.inputs[1] = celsius(-10, 50);
        cals.inputs[1].unit = bUnit;
    }
    const auto axis = YtCalibratedAxis(channel, 51.0, cals);
    QCOMPARE(axis.has_value(), calibrated);
    if (!calibrated) return;
    // The caption is the shared unit alone.
    QCOMPARE(axis->caption, QStringLiteral("°C"));
    // The whole input range of every drawn curve fits: A gives -10..90, B (falling) 0..50.
    QVERIFY(axis->axis.min <= (channel == 1 ? 0 : -10));
    QVERIFY(axis->axis.max >= (channel == 1 ? 50 : 90));
    QVERIFY(axis->axis.div > 0);
}

void TstCalibration::xyAxesFollowTheirQuantity() {
    InputCalibrations cals;
    cals.inputs[1] = celsius(-10, 50); // B only, falling: 0 V is 50 °C, 5 V is 0 °C
    // Input A has no calibration here, so channel 0 has no calibrated axis.
    QVERIFY(!XyCalibratedAxis(0, 51.0, cals));
    const auto y = XyCalibratedAxis(1, 51.0, cals);
    QVERIFY(y);
    QCOMPARE(y->axis.min, 0.0);
    QCOMPARE(y->axis.max, 50.0);
    QVERIFY(!XyCalibratedAxis(2, 51.0, cals)); // A-B stays in volts
    // In the 3.3-volt range the full scale is 3.3 V: 17 °C at the top.
    QCOMPARE(XyCalibratedAxis(1, 255 / 3.3, cals)->axis.min, 15.0);
}

void TstCalibration::triggeredTimeAxis_data() {
    QTest::addColumn<int>("duration");
    QTest::addColumn<double>("pre");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("div");
    QTest::addColumn<int>("decimals");
    // Index 3 is 10 s: 10 % of it, 1 s, comes before 0, so the axis runs from −1 to 9.
    QTest::newRow("10 s, 10 %") << 3 << 10.0 << -1.0 << 9.0 << 1.0 << 0;
    QTest::newRow("1 s, 10 %") << 0 << 10.0 << -0.1 << 0.9 << 0.1 << 1;
    QTest::newRow("10 s, none before") << 3 << 0.0 << 0.0 << 10.0 << 1.0 << 0;
    // 1.5 s before: the axis starts at the grid line below, so that 0 is on a line.
    QTest::newRow("10 s, 15 %") << 3 << 15.0 << -2.0 << 8.5 << 1.0 << 0;
    // 50 % of 30 s is 15 s before 0; the grid line below −15 at step 2 is −16, and the end stays
    // at 30 − 15 = 15.
    QTest::newRow("30 s, table step 2") << 5 << 50.0 << -16.0 << 15.0 << 2.0 << 0;
}

void TstCalibration::triggeredTimeAxis() {
    QFETCH(int, duration);
    QFETCH(double, pre);
    const ScaledAxis a = TriggeredTimeAxis(DurationAt(duration), pre);
    QFETCH(double, min);
    // +100 keeps the fuzzy compare meaningful when min is 0.
    QCOMPARE(a.min + 100, min + 100);
    QTEST(a.max, "max");
    QTEST(a.div, "div");
    QTEST(a.decimals, "decimals");
    // signbit is also set for −0.0, so this rejects a negative zero min, which would be printed as
    // "-0".
    QVERIFY(!std::signbit(a.min) || a.min < 0); // no "-0" label
}

void TstCalibration::csvAddsTheQuantityAfterItsVolts() {
    const std::vector<YtSample> samples{{102, 51, 0}, {153, 0, 20}};
    InputCalibrations cals;
    cals.inputs[0] = celsius();
    cals.inputs[1] = celsius(2, 0);
    cals.inputs[1].unit = QStringLiteral("N, \"netto\"");
    // The fields after the two times (seconds and calendar time) of every line.
    const auto fields = [](const QString& csv) {
        QStringList out;
        for (const QString& line : csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            out << line.section(QLatin1Char(','), 2);
        return out;
    };
    // YtCsv takes the sample count and then the channel; here 2 samples of A: 102 and 153 counts
    // at 51 per volt are 2 V and 3 V, which is 30 and 50 °C.
    QCOMPARE(fields(YtCsv(samples, 2, 0, 51.0, cals)),
             (QStringList{"A_V,A_°C", "2.000,30.00", "3.000,50.00"}));
    // Both inputs; a unit that holds a comma and quotes is quoted as RFC 4180 wants.
    QCOMPARE(fields(YtCsv(samples, 1, 2, 51.0, cals)),
             (QStringList{"A_V,A_°C,B_V,\"B_N, \"\"netto\"\"\"", "2.000,30.00,1.000,2.000"}));
    // Off: exactly the volts columns of before.
    QCOMPARE(fields(YtCsv(samples, 1, 2, 51.0, {})), (QStringList{"A_V,B_V", "2.000,1.000"}));
    // XY: the quantity on each axis; a value that cannot be shown is an empty field.
    cals.inputs[0] = celsius(1e9, 0);
    cals.inputs[1] = celsius(20, -10);
    // The sample's first value (102, 2 V) belongs to B, 20 · 2 − 10 = 30 °C; A at 1e9 per volt
    // gets no quantity column at all, only its volts.
    QCOMPARE(fields(XyCsv({{102, 51}}, 1, 51.0, 1, 0, cals)),
             (QStringList{"B_V,B_°C,A_V", "2.000,30.00,1.000"}));
    cals.inputs[0] = celsius();
    cals.inputs[1] = celsius(1e9, 1e9); // 1 V gives more than can be shown
    // 1e9 · 1 + 1e9 = 2e9 cannot be shown: the header keeps B_°C and the field is left empty.
    QCOMPARE(fields(YtCsv(samples, 1, 2, 51.0, cals)),
             (QStringList{"A_V,A_°C,B_V,B_°C", "2.000,30.00,1.000,"}));
    cals.inputs[1].unit = QStringLiteral("V");
    // A calibrated unit equal to V is named kal_V, apart from the B_V volts column.
    QCOMPARE(CalibratedColumn(QStringLiteral("B"), cals.inputs[1]), QStringLiteral("B_kal_V"));
    cals.inputs[1].unit.clear();
    // With no unit, the column takes the quantity's name.
    QCOMPARE(CalibratedColumn(QStringLiteral("B"), cals.inputs[1]), QStringLiteral("B_Temperatur"));
    // The minus sign U+2212 in a channel name becomes an ASCII hyphen in the column.
    QCOMPARE(CalibratedColumn(QStringLiteral("A\u2212B"), cals.inputs[0]),
             QStringLiteral("A-B_°C"));
}

void TstCalibration::cursorTextsAndLegendsNameTheQuantity() {
    InputCalibrations cals;
    cals.inputs[0] = celsius();
    const YtSample first{102, 51, 1000};
    const YtSample second{153, 51, 1500};
    // 102 and 51 counts are 2 V and 1 V, their difference 1 V, and 20 · 2 − 10 = 30 °C; 1000 ms is
    // written as seconds.
    QCOMPARE(YtCursorText(first, 3, 51.0, cals),
             (QStringList{"t = 1.000 s", "A = 2.00 V", "B = 1.00 V", "A\u2212B = 1.00 V",
                          "Temperatur (A) = 30.0 °C"}));
    // A goes from 2 V to 3 V, so the quantity goes from 30 to 50 °C, a difference of 20.0.
    QCOMPARE(YtDeltaText(first, second, 0, 51.0, cals).last(),
             QStringLiteral("\u0394Temperatur (A) = 20.0 °C"));
    // The legend names the quantity where the axis shows it, the volts elsewhere.
    const std::vector<CurveName> a = YtCurveNames(0, 51.0, cals);
    QCOMPARE(a.size(), std::size_t(1));
    QCOMPARE(LegendText(a[0]), QStringLiteral("Temperatur (A) in °C"));
    QCOMPARE(LegendText(YtCurveNames(3, 51.0, cals)[0]), QStringLiteral("A\u2212B in V"));
    // B at 10 °C per volt with no name is named by its letter alone.
    cals.inputs[1] = celsius(10, 0);
    cals.inputs[1].name.clear();
    const std::vector<CurveName> both = YtCurveNames(2, 51.0, cals);
    QCOMPARE(LegendText(both[0]), QStringLiteral("B in °C"));
    QVERIFY(both[0].highlight);
    QCOMPARE(LegendText(XyCurveName(0, 1, 51.0, cals)),
             QStringLiteral("B über Temperatur (A) in °C"));
    const XyAxesInfo axes{0, 1, cals};
    // Point index 0 is shown as Punkt 1; X is A at 2 V (30 °C), Y is B at 1 V, which gives 10 · 1
    // = 10 °C.
    QCOMPARE(XyPointText(0, {102, 51}, 51.0, axes),
             (QStringList{"Punkt 1", "X = 2.00 V", "Y = 1.00 V", "X: Temperatur (A) = 30.0 °C",
                          "Y: B = 10.0 °C"}));
    // Y goes from 51 to 0 counts, 1 V to 0 V, so B changes by 10 · (0 − 1) = −10 °C.
    QCOMPARE(XyDeltaText({102, 51}, {153, 0}, 51.0, axes).last(),
             QStringLiteral("Y: \u0394B = -10.0 °C"));
}

void TstCalibration::modelSignalsOnlyRealChanges() {
    CalibrationModel model;
    // Counts every changed signal, so each step below can check whether one more arrived.
    QSignalSpy changed(&model, &CalibrationModel::changed);
    model.setInput(1, celsius());
    QCOMPARE(changed.count(), 1);
    model.setInput(1, celsius());
    QCOMPARE(changed.count(), 1);
    model.setInput(3, celsius()); // no such input
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.of(1).unit, QStringLiteral("°C"));
    // Input 2 was never set, so it is not active.
    QVERIFY(!model.calibrations().active(2));
}

QTEST_GUILESS_MAIN(TstCalibration)
#include "tst_calibration.moc"
