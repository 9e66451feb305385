// The simulated inputs through the clock seam, the digital inputs in simulation, the stopwatch.
#include "clock.h"
#include "device_state.h"
#include "interfacebox.h"

#include <QTest>

using namespace interfacebox;

class TstSimulation : public QObject {
    Q_OBJECT
private slots:
    void init() { interfacebox::ResetDeviceLayerState(); }
    void cleanup() { interfacebox::ResetDeviceLayerState(); }
    void formula_data();
    void formula();
    void inputBRunsFourPercentFaster_data();
    void inputBRunsFourPercentFaster();
    void staysWithinRange();
    void digitalInputsFollowInputA();
    void stopwatch_data();
    void stopwatch();
};

static void setTick(std::uint32_t tick) {
    SetMillisecondClock([tick] { return tick; });
}

void TstSimulation::formula_data() {
    QTest::addColumn<double>("factor");
    QTest::addColumn<uint>("tick");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    // Values of 127·cos(2π·f·t) + 127, f = 0.025 Hz × factor for A and 1.04 times that for B.
    QTest::newRow("x1 start") << 1.0 << 0u << 254 << 254;
    QTest::newRow("x1 eighth") << 1.0 << 5000u << 217 << 214;
    QTest::newRow("x1 quarter") << 1.0 << 10000u << 127 << 119;
    QTest::newRow("x1 half") << 1.0 << 20000u << 0 << 1;
    QTest::newRow("x1 B half") << 1.0 << 19230u << 1 << 0;
    QTest::newRow("x1 three quarters") << 1.0 << 30000u << 127 << 151;
    QTest::newRow("x1 period") << 1.0 << 40000u << 254 << 250;
    QTest::newRow("x1 B period") << 1.0 << 38462u << 250 << 254;
    QTest::newRow("x1 later") << 1.0 << 123456u << 236 << 159;
    QTest::newRow("x1 last tick") << 1.0 << 4294967295u << 179 << 202;
    QTest::newRow("x10 eighth") << 10.0 << 500u << 217 << 214;
    QTest::newRow("x10 quarter") << 10.0 << 1000u << 127 << 119;
    QTest::newRow("x10 B half") << 10.0 << 1923u << 1 << 0;
    QTest::newRow("x10 half") << 10.0 << 2000u << 0 << 1;
    QTest::newRow("x10 B period") << 10.0 << 3846u << 250 << 254;
    QTest::newRow("x10 period") << 10.0 << 4000u << 254 << 250;
    QTest::newRow("x10 later") << 10.0 << 123456u << 210 << 230;
    QTest::newRow("x10 last tick") << 10.0 << 4294967295u << 184 << 0;
}

void TstSimulation::formula() {
    QFETCH(double, factor);
    QFETCH(uint, tick);
    QFETCH(int, a);
    QFETCH(int, b);
    SetSimulationFactor(factor);
    setTick(tick);
    QCOMPARE(ReadAnalogInput(1), a);
    QCOMPARE(ReadAnalogInput(2), b);
    QVERIFY(!I2CAnalogPresent());
}

void TstSimulation::inputBRunsFourPercentFaster_data() {
    QTest::addColumn<double>("factor");
    QTest::newRow("x1") << 1.0;
    QTest::newRow("x10") << 10.0;
}

void TstSimulation::inputBRunsFourPercentFaster() {
    QFETCH(double, factor);
    SetSimulationFactor(factor);
    // B at t equals A at 1.04·t; ticks that are multiples of 25 ms keep 1.04·t whole.
    for (std::uint32_t t = 0; t < 90000; t += 1025) {
        setTick(t);
        const RawValue b = ReadAnalogInput(2);
        setTick(t / 25 * 26);
        const RawValue a = ReadAnalogInput(1);
        QVERIFY2(std::abs(a - b) <= 1,
                 qPrintable(QStringLiteral("t=%1 A=%2 B=%3").arg(t).arg(a).arg(b)));
    }
}

void TstSimulation::staysWithinRange() {
    for (double factor : {1.0, 10.0}) {
        SetSimulationFactor(factor);
        RawValue low = 1000, high = -1000;
        for (std::uint32_t t = 0; t < 80000; t += 7)
            for (int channel : {1, 2}) {
                setTick(t);
                const RawValue v = ReadAnalogInput(channel);
                low = std::min(low, v);
                high = std::max(high, v);
            }
        QCOMPARE(low, 0);
        QCOMPARE(high, 254);
    }
}

void TstSimulation::digitalInputsFollowInputA() {
    for (std::uint32_t t : {0u, 5000u, 10000u, 20000u, 33333u}) {
        setTick(t);
        const RawValue a = ReadAnalogInput(1);
        QCOMPARE(ReadDigitalInputs(), a);
        QCOMPARE(int(LastDigitalInputs()), a);
    }
}

void TstSimulation::stopwatch_data() {
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("now");
    QTest::addColumn<int>("elapsed");
    QTest::newRow("plain") << 100u << 350u << 250;
    QTest::newRow("same tick") << 777u << 777u << 0;
    QTest::newRow("across the wrap") << 0xFFFFFF00u << 0x100u << 512;
    QTest::newRow("from the last tick") << 0xFFFFFFFFu << 0u << 1;
    QTest::newRow("long run") << 0u << 0x7FFFFFFFu << 0x7FFFFFFF;
}

void TstSimulation::stopwatch() {
    QFETCH(uint, start);
    QFETCH(uint, now);
    QFETCH(int, elapsed);
    setTick(start);
    StopwatchReset();
    setTick(now);
    QCOMPARE(StopwatchElapsed(), elapsed);
}

QTEST_APPLESS_MAIN(TstSimulation)
#include "tst_simulation.moc"
