// Triggered recordings without widgets: the command-line form of a trigger, what is refused,
// the detector over edges and levels, and the Y-t and bit recorders waiting on a test clock
// against converter and port-expander models: pre-trigger samples before t = 0, the end of a
// triggered run, cancelling, continuous runs, and sources the recorder does not sample itself.
#include "bit_recorder.h"
#include "clock.h"
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "fake_recorder_host.h"
#include "i2c_bus.h"
#include "interfacebox.h"
#include "trigger.h"
#include "yt_recorder.h"

#include <QSignalSpy>
#include <QTest>

using namespace interfacebox;
using Source = TriggerSettings::Source;
using Edge = TriggerSettings::Edge;

// Lets TriggerSettings be stored in a QTest data column.
Q_DECLARE_METATYPE(TriggerSettings)

class TstTrigger : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void parseSpec_data();
    void parseSpec();
    void problems_data();
    void problems();
    void detector_data();
    void detector();
    void preTriggerSamplesComeBeforeTimeZero_data();
    void preTriggerSamplesComeBeforeTimeZero();
    void stopWhileWaitingCancels();
    void continuousRunsWaitAgain();
    void sourcesTheRecorderDoesNotSample_data();
    void sourcesTheRecorderDoesNotSample();
    void levelOutsideTheRangeRefusesTheStart();

private:
    // Each step advances the clock by 20 ms, the sample interval in these tests, before ticking.
    void tick(TimedRecorder& recorder, int n = 1);

    std::uint32_t now = 0;
    fakes::FakeRecorderHost host;
    // Both models are owned by the bus handed to SetI2cBus in init, so these pointers stay valid
    // only while that bus is installed.
    fakes::Pcf8591Model* adc = nullptr;
    fakes::Pcf8574Model* inputs = nullptr;
};

void TstTrigger::init() {
    interfacebox::ResetDeviceLayerState();
    host = fakes::FakeRecorderHost();
    now = 100000;
    SetMillisecondClock([this] { return now; });
    auto bus = std::make_unique<fakes::FakeI2cBus>();
    // attach returns a reference to the model inside the bus, kept here before the bus is moved
    // away.
    adc = &bus->attach<fakes::Pcf8591Model>(0x48);
    inputs = &bus->attach<fakes::Pcf8574Model>(i2cAddresses().din);
    SetI2cBus(std::move(bus));
    // Opened after the fake bus is installed, so the recorders read the models.
    I2COpenBus();
}

void TstTrigger::cleanup() {
    SetMillisecondClock({});
    interfacebox::ResetDeviceLayerState();
}

void TstTrigger::tick(TimedRecorder& recorder, int n) {
    for (int i = 0; i < n; ++i) {
        now += 20;
        recorder.tick();
    }
}

void TstTrigger::parseSpec_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("edge");
    QTest::addColumn<double>("level");
    // The bit is zero-based: E3 gives bit 2 and e8 gives bit 7.
    const int a = int(Source::A), b = int(Source::B), d = int(Source::Digital);
    const int up = int(Edge::Rising), down = int(Edge::Falling), both = int(Edge::Either);
    // Comma or point as decimal sign, either case for the source, and "fällt" or "faellt" both
    // parse.
    QTest::newRow("decimal comma") << "A:steigt:2,5" << true << a << 0 << up << 2.5;
    QTest::newRow("decimal point, lower case") << "b:fällt:1.2" << true << b << 0 << down << 1.2;
    QTest::newRow("without umlaut") << "B:faellt:0" << true << b << 0 << down << 0.0;
    QTest::newRow("either way") << "A:beide:3" << true << a << 0 << both << 3.0;
    QTest::newRow("digital rising") << "E3:steigt" << true << d << 2 << up << 0.0;
    QTest::newRow("digital falling") << "e8:fällt" << true << d << 7 << down << 0.0;
    QTest::newRow("digital any edge") << "E1:beide" << true << d << 0 << both << 0.0;
    // The refusals: analog sources need a level, digital ones take none, only E1 to E8 and A or B
    // exist, and exponents or two decimal signs fail.
    QTest::newRow("level missing") << "A:steigt" << false << 0 << 0 << 0 << 0.0;
    QTest::newRow("level on a digital input") << "E1:steigt:1" << false << 0 << 0 << 0 << 0.0;
    QTest::newRow("no E9") << "E9:steigt" << false << 0 << 0 << 0 << 0.0;
    QTest::newRow("no input C") << "C:steigt:1" << false << 0 << 0 << 0 << 0.0;
    QTest::newRow("unknown edge") << "A:hoch:1" << false << 0 << 0 << 0 << 0.0;
    QTest::newRow("two decimal signs") << "A:steigt:2,5.1" << false << 0 << 0 << 0 << 0.0;
    QTest::newRow("exponent") << "A:steigt:1e0" << false << 0 << 0 << 0 << 0.0;
    QTest::newRow("not a number") << "A:steigt:nan" << false << 0 << 0 << 0 << 0.0;
    QTest::newRow("empty") << "" << false << 0 << 0 << 0 << 0.0;
}

void TstTrigger::parseSpec() {
    QFETCH(QString, written);
    QFETCH(bool, valid);
    QString error;
    const auto t = ParseTriggerText(written, &error);
    QCOMPARE(t.has_value(), valid);
    if (!valid) {
        // Every refusal's message names the expected form.
        QVERIFY(error.contains(QStringLiteral("QUELLE:FLANKE")));
        return;
    }
    QTEST(int(t->source), "source");
    QTEST(t->bit, "bit");
    QTEST(int(t->edge), "edge");
    // A level is compared only for analog sources.
    if (t->analog()) QTEST(t->levelVolts, "level");
    // Parsing always sets the default pre-trigger share.
    QCOMPARE(t->preTriggerPercent, kDefaultPreTrigger);
    // The written form reads back as the same trigger.
    QCOMPARE(ParseTriggerText(TriggerText(*t)), t);
}

void TstTrigger::problems_data() {
    QTest::addColumn<TriggerSettings>("trigger");
    // Counts per volt: 51.0 is 255 / 5 for the 5-volt range, and 255 / 3.3 is about 77.3 for the
    // 3.3-volt range.
    QTest::addColumn<double>("countsPerVolt");
    QTest::addColumn<bool>("refused");
    TriggerSettings t;
    t.source = Source::A;
    t.levelVolts = 5.0;
    // 5.0 V × 51 = 255 counts, exactly the top, is accepted.
    QTest::newRow("top of the 5-volt range") << t << 51.0 << false;
    t.levelVolts = 5.1;
    // 5.1 V × 51 = 260.1 counts lies above 255.
    QTest::newRow("above the 5-volt range") << t << 51.0 << true;
    t.levelVolts = 3.4;
    // 3.4 V × 77.3 ≈ 262.7 counts lies above 255.
    QTest::newRow("above the 3.3-volt range") << t << 255 / 3.3 << true;
    t.levelVolts = -0.1;
    QTest::newRow("below 0") << t << 51.0 << true;
    t.levelVolts = 1;
    t.preTriggerPercent = 95;
    QTest::newRow("pre-trigger above 90 %") << t << 51.0 << true;
    t.preTriggerPercent = 90;
    // 90 % is the highest pre-trigger share still accepted.
    QTest::newRow("pre-trigger 90 %") << t << 51.0 << false;
    t.source = Source::Digital;
    // Any level is ignored for a digital source.
    t.levelVolts = 99; // no level for a digital input
    QTest::newRow("digital, level ignored") << t << 51.0 << false;
}

void TstTrigger::problems() {
    QFETCH(TriggerSettings, trigger);
    QFETCH(double, countsPerVolt);
    QFETCH(bool, refused);
    const auto problem = TriggerProblem(trigger, countsPerVolt);
    QCOMPARE(problem.has_value(), refused);
    // A level of 1 V marks the pre-trigger row, whose message is not the range text.
    if (refused && trigger.levelVolts != 1)
        QVERIFY2(problem->contains(QStringLiteral("außerhalb des Messbereichs")),
                 qPrintable(*problem));
}

void TstTrigger::detector_data() {
    QTest::addColumn<QString>("written");
    // Analog rows feed raw counts; E rows feed the whole port byte.
    QTest::addColumn<QList<int>>("readings");
    QTest::addColumn<int>("fires"); // the reading that fires; -1: none
    // A level of 2.5 V is 127.5 counts.
    QTest::newRow("rising through the level")
        << "A:steigt:2,5" << QList<int>{100, 120, 130, 200} << 2;
    QTest::newRow("already above at the start")
        << "A:steigt:2,5" << QList<int>{200, 200, 100, 200} << 3;
    // 2 V is 102 counts: going from 101 to exactly 102 fires.
    QTest::newRow("reaching the level exactly") << "A:steigt:2" << QList<int>{101, 102} << 1;
    // 127 stays below 127.5, so it never crosses.
    QTest::newRow("rising, never") << "A:steigt:2,5" << QList<int>{100, 127, 100, 0} << -1;
    // Fires where 128 drops to 127, below 127.5.
    QTest::newRow("falling") << "A:fällt:2,5" << QList<int>{200, 128, 127} << 2;
    QTest::newRow("falling, never: only rises") << "A:fällt:2,5" << QList<int>{0, 255} << -1;
    QTest::newRow("either, down") << "B:beide:2,5" << QList<int>{200, 100} << 1;
    QTest::newRow("either, up") << "B:beide:2,5" << QList<int>{100, 200} << 1;
    // E3 is mask 4: 0 to 4 is a rising edge at index 1.
    QTest::newRow("E3 rising") << "E3:steigt" << QList<int>{0, 4} << 1;
    // Starting high does not fire; 4, 0, 4 fires at index 2.
    QTest::newRow("E3 rising after being high") << "E3:steigt" << QList<int>{4, 0, 4} << 2;
    // 0xFF to 0xFB clears bit 2: a falling edge.
    QTest::newRow("E3 falling") << "E3:fällt" << QList<int>{0xFF, 0xFB} << 1;
    QTest::newRow("E3 any edge") << "E3:beide" << QList<int>{0xFF, 0xFB} << 1;
    // Bit 2 is clear in all five bytes; only other bits change.
    QTest::newRow("other inputs do not count") << "E3:beide" << QList<int>{0, 1, 3, 0xFB, 0} << -1;
}

void TstTrigger::detector() {
    QFETCH(QString, written);
    QFETCH(QList<int>, readings);
    QFETCH(int, fires);
    TriggerDetector detector(*ParseTriggerText(written), 51.0);
    int fired = -1;
    for (qsizetype i = 0; i < readings.size(); ++i)
        if (detector.feed(readings[i]) && fired < 0) fired = int(i);
    QCOMPARE(fired, fires);
}

void TstTrigger::preTriggerSamplesComeBeforeTimeZero_data() {
    QTest::addColumn<double>("pre");
    QTest::addColumn<int>("waitTicks"); // ticks with A low after the start's own sample
    QTest::addColumn<int>("kept");      // samples before t = 0
    QTest::addColumn<int>("counted");
    // "1 Sekunde": 50 samples, 20 ms apart. The run after the trigger lasts (100 − pre) %.
    QTest::newRow("10 %") << 10.0 << 40 << 5 << 50;
    QTest::newRow("none before") << 0.0 << 40 << 0 << 50;
    QTest::newRow("50 %") << 50.0 << 40 << 25 << 50;
    // 50 % wants 25, but only 10 were taken (the start's own and 9 ticks); 10 + 25 = 35 counted.
    QTest::newRow("50 %, the trigger came early") << 50.0 << 9 << 10 << 35;
    QTest::newRow("90 %") << 90.0 << 100 << 45 << 50;
}

void TstTrigger::preTriggerSamplesComeBeforeTimeZero() {
    QFETCH(double, pre);
    QFETCH(int, waitTicks);
    QFETCH(int, kept);
    QFETCH(int, counted);
    YtRecorder recorder(host);
    QSignalSpy triggered(&recorder, &TimedRecorder::triggered);
    QSignalSpy finished(&recorder, &TimedRecorder::runFinished);
    recorder.setDuration(0);
    TriggerSettings t = *ParseTriggerText(QStringLiteral("A:steigt:2,5"));
    t.preTriggerPercent = pre;
    recorder.setTrigger(t);
    adc->readBytes = {51, 0, 0, 51}; // B 1 V, A 1 V
    recorder.startStop();
    QVERIFY(recorder.running());
    QVERIFY(recorder.waiting());
    // While waiting, the status names the source, the edge and the level in volts.
    QCOMPARE(host.status, QStringLiteral(" Warte auf Auslöser: A steigt über 2.50 V"));
    tick(recorder, waitTicks);
    QVERIFY(recorder.waiting());
    QCOMPARE(recorder.count(), 0);    // nothing counts before the trigger
    adc->readBytes = {51, 0, 0, 204}; // A steps to 4 V between two ticks
    tick(recorder);
    QVERIFY(!recorder.waiting());
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(host.status, QStringLiteral(" TY-Schreiber gestartet"));
    // The trigger index is the number of samples kept from before the trigger.
    QCOMPARE(recorder.triggerIndex(), kept);
    // Ticks until the run ends by itself.
    while (recorder.running())
        tick(recorder);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(recorder.count(), counted);
    const auto& samples = recorder.samples();
    const auto s = [&](int j) -> const YtSample& {
        return samples.at(static_cast<std::size_t>(j));
    };
    // The step is at t = 0; the samples before it are the last ones taken while waiting.
    QCOMPARE(s(kept).t, 0);
    QCOMPARE(s(kept).A, 204);
    for (int j = 0; j < kept; ++j) {
        // Samples before the trigger lie 20 ms apart below zero: with kept = 5, sample 0 is at
        // −100 ms.
        QCOMPARE(s(j).t, -20 * (kept - j));
        QCOMPARE(s(j).A, 51);
    }
    // After the trigger the samples follow 20 ms apart.
    for (int j = kept + 1; j < counted; ++j)
        QCOMPARE(s(j).t, 20 * (j - kept));
    // The export starts at the negative times.
    const ExportTable table = recorder.exportTable();
    QCOMPARE(table.size(), counted);
    // The first export cell is minus the pre-trigger span in seconds, or "0,00" when none was
    // kept.
    QCOMPARE(table[0][0], kept ? QStringLiteral("-%1").arg(FormatMeasurement(kept * 0.02))
                               : QStringLiteral("0,00"));
}

void TstTrigger::stopWhileWaitingCancels() {
    YtRecorder recorder(host);
    QSignalSpy waiting(&recorder, &TimedRecorder::waitingChanged);
    recorder.setTrigger(*ParseTriggerText(QStringLiteral("A:steigt:4")));
    // A level of 4 V against an input at 1 V, so the trigger never fires.
    adc->readBytes = {0, 0, 0, 51};
    recorder.startStop();
    tick(recorder, 10);
    // Stopping while waiting cancels the run instead of recording anything.
    recorder.startStop();
    QVERIFY(!recorder.running());
    QVERIFY(!recorder.waiting());
    QVERIFY(!recorder.timer()->isActive());
    QCOMPARE(recorder.count(), 0);
    // waitingChanged fires twice: once when waiting starts and once when it is cancelled.
    QCOMPARE(waiting.count(), 2);
    QCOMPARE(host.status, QStringLiteral(" Warten auf Auslöser abgebrochen"));
    // The next start waits afresh.
    recorder.startStop();
    QVERIFY(recorder.waiting());
}

void TstTrigger::continuousRunsWaitAgain() {
    BitRecorder recorder(host);
    QSignalSpy finished(&recorder, &TimedRecorder::runFinished);
    recorder.setDuration(0);
    recorder.setContinuous(true);
    recorder.setTrigger(*ParseTriggerText(QStringLiteral("E1:steigt")));
    // 0xFE holds E1, bit 0, low.
    inputs->inputs = 0xFE;
    recorder.startStop();
    tick(recorder, 3);
    inputs->inputs = 0xFF;
    tick(recorder);
    QVERIFY(!recorder.waiting());
    // 10 % of 50 is 5, but only 4 were taken: the start's own and three ticks.
    QCOMPARE(recorder.triggerIndex(), 4);
    // Ticks until the first run of the series finishes.
    while (finished.isEmpty())
        tick(recorder);
    // The next run of the series waits for its own trigger.
    QVERIFY(recorder.running());
    QVERIFY(recorder.waiting());
    QCOMPARE(recorder.count(), 0);
    tick(recorder, 2);
    QVERIFY(recorder.waiting()); // E1 stays high: no new rising edge
    // Low and then high again gives a new rising edge.
    inputs->inputs = 0xFE;
    tick(recorder);
    inputs->inputs = 0xFF;
    tick(recorder);
    QVERIFY(!recorder.waiting());
}

void TstTrigger::sourcesTheRecorderDoesNotSample_data() {
    QTest::addColumn<bool>("bitRecorder");
    QTest::addColumn<QString>("written");
    QTest::newRow("Y-t waits for E2") << false << "E2:fällt";
    QTest::newRow("bit waits for B") << true << "B:steigt:2,5";
}

void TstTrigger::sourcesTheRecorderDoesNotSample() {
    QFETCH(bool, bitRecorder);
    QFETCH(QString, written);
    std::unique_ptr<TimedRecorder> recorder;
    if (bitRecorder)
        recorder = std::make_unique<BitRecorder>(host);
    else
        recorder = std::make_unique<YtRecorder>(host);
    recorder->setDuration(0); // 50 samples: 10 % keeps 5
    recorder->setTrigger(*ParseTriggerText(written));
    // 1 V on both analog inputs and all port bits high: neither source fires yet.
    adc->readBytes = {51, 0, 0, 51};
    inputs->inputs = 0xFF;
    recorder->startStop();
    tick(*recorder, 5);
    QVERIFY(recorder->waiting());
    adc->readBytes = {204, 0, 0, 51}; // B to 4 V
    // Both sources change on the same tick, so each row's recorder fires on the source it was
    // given.
    inputs->inputs = 0xFD;            // E2 low
    tick(*recorder);
    QVERIFY(!recorder->waiting());
    // The start plus five ticks give six waited samples, of which the 10 % cap keeps 5.
    QCOMPARE(recorder->triggerIndex(), 5);
}

void TstTrigger::levelOutsideTheRangeRefusesTheStart() {
    // 4 V lies beyond the 3.3 V top of this range.
    host.k = 255 / 3.3; // the 3.3-volt range
    YtRecorder recorder(host);
    recorder.setTrigger(*ParseTriggerText(QStringLiteral("A:steigt:4")));
    recorder.startStop();
    // The start is refused: no run, no timer, and one message naming the level and the top of the
    // range.
    QVERIFY(!recorder.running());
    QVERIFY(!recorder.timer()->isActive());
    QCOMPARE(host.messages.size(), 1);
    QVERIFY(host.messages[0].contains(QStringLiteral("4.00 V")));
    QVERIFY(host.messages[0].contains(QStringLiteral("3.30 V")));
}

QTEST_GUILESS_MAIN(TstTrigger)
#include "tst_trigger.moc"
