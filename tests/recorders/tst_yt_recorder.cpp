// The Y-t recorder model on a test clock: sample counts and end of run, the uncounted last
// sample, changing the duration mid-run, continuous mode with its output ramp, failed
// readings (a lost box ends the run; continuous mode waits for it), automatic saving and the
// export of what was recorded.
#include "clock.h"
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "fake_recorder_host.h"
#include "fake_serial_box.h"
#include "interfacebox.h"
#include "recorder_tables.h"
#include "simulation.h"
#include "yt_recorder.h"

#include <QSignalSpy>
#include <QTest>

using namespace interfacebox;

class TstYtRecorder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tenSecondRunCountsFiveHundredSamples();
    void timeLimitWinsWhenTicksAreSlow();
    void newDurationDuringARunDecidesItsEnd();
    void continuousRunsRampTheOutputs();
    void onlyChannelAInContinuousModeWrites_data();
    void onlyChannelAInContinuousModeWrites();
    void lostBoxEndsTheRun_data();
    void lostBoxEndsTheRun();
    void slowRunsSaveAtEveryTick_data();
    void slowRunsSaveAtEveryTick();
    void exportOfBothInputsAtHalfASecond();
    void startingAgainForgetsTheOldRun();

private:
    // Ticks every `stepMs` on the test clock until the run stops; returns the ticks taken.
    int runToEnd(YtRecorder& recorder, std::uint32_t stepMs);
    void attachConverter(int a, int b);

    std::uint32_t now = 0;
    fakes::FakeRecorderHost host;
};

void TstYtRecorder::init() {
    interfacebox::ResetDeviceLayerState();
    host = fakes::FakeRecorderHost();
    now = 100000;
    SetMillisecondClock([this] { return now; });
}

void TstYtRecorder::cleanup() {
    SetMillisecondClock({});
    interfacebox::ResetDeviceLayerState();
}

int TstYtRecorder::runToEnd(YtRecorder& recorder, std::uint32_t stepMs) {
    int ticks = 0;
    while (recorder.running() && ticks < 100000) {
        now += stepMs;
        recorder.tick();
        ++ticks;
    }
    return ticks;
}

void TstYtRecorder::attachConverter(int a, int b) {
    auto bus = std::make_unique<fakes::FakeI2cBus>();
    auto& adc = bus->attach<fakes::Pcf8591Model>(0x48);
    // The converter's read delivers input B first and input A last.
    adc.readBytes = {std::uint8_t(b), 0, 0, std::uint8_t(a)};
    SetI2cBus(std::move(bus));
    I2COpenBus();
}

void TstYtRecorder::tenSecondRunCountsFiveHundredSamples() {
    YtRecorder recorder(host);
    QSignalSpy finished(&recorder, &TimedRecorder::runFinished);
    QCOMPARE(recorder.duration(), 3);
    const std::uint32_t start = now;
    recorder.startStop();
    QVERIFY(recorder.running());
    QCOMPARE(recorder.timer()->interval(), 20);
    QCOMPARE(recorder.count(), 1); // the first sample is taken at once
    QCOMPARE(recorder.fileName(), QStringLiteral("TY.txt"));
    runToEnd(recorder, 20);
    QCOMPARE(recorder.count(), 500);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!recorder.timer()->isActive());
    QCOMPARE(host.statusHistory, (QStringList{" TY-Schreiber gestartet", " TY-Schreiber beendet"}));
    const auto& s = recorder.samples();
    for (std::uint32_t j = 0; j < 500; ++j) {
        QCOMPARE(s[j].t, 20 * static_cast<int>(j));
        QCOMPARE(s[j].A, SimulatedValue(1, start + 20u * j));
        QCOMPARE(s[j].B, SimulatedValue(2, start + 20u * j));
    }
    // The ending tick stored one more sample, which does not count.
    QCOMPARE(s[500].t, 10000);
    QCOMPARE(recorder.exportTable().size(), 500);
}

void TstYtRecorder::timeLimitWinsWhenTicksAreSlow() {
    YtRecorder recorder(host);
    recorder.startStop();
    runToEnd(recorder, 40);
    QCOMPARE(recorder.count(), 250);
    QCOMPARE(recorder.samples()[249].t, 9960);
}

void TstYtRecorder::newDurationDuringARunDecidesItsEnd() {
    YtRecorder recorder(host);
    recorder.startStop();
    for (int k = 0; k < 10; ++k) {
        now += 20;
        recorder.tick();
    }
    recorder.setDuration(0); // 1 second, 50 samples
    runToEnd(recorder, 20);
    QCOMPARE(recorder.count(), 50);
    QCOMPARE(recorder.timer()->interval(), 20);
}

void TstYtRecorder::continuousRunsRampTheOutputs() {
    YtRecorder recorder(host);
    QSignalSpy finished(&recorder, &TimedRecorder::runFinished);
    recorder.setDuration(0);
    recorder.setContinuous(true);
    recorder.startStop();
    QVERIFY(QRegularExpression(QStringLiteral("^TY\\d{14}\\.txt$"))
                .match(recorder.fileName())
                .hasMatch());
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(0)); // the first sample writes nothing
    now += 20;
    recorder.tick();
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(5)); // 20 × 255 / 1000 = 5.1
    while (recorder.count() < 26) {
        now += 20;
        recorder.tick();
    }
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(128)); // 127.5 rounds to even
    while (recorder.count() < 50) {
        now += 20;
        recorder.tick();
    }
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(250));
    // The ending tick comes late: 1008 ms give 257, which wraps to 1.
    now += 28;
    recorder.tick();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(1));
    // The next run started at once and took its first sample.
    QVERIFY(recorder.running());
    QVERIFY(recorder.timer()->isActive());
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.samples()[0].t, 0);
    QCOMPARE(host.statusHistory.last(), QStringLiteral(" TY-Schreiber gestartet"));
    QVERIFY(!host.statusHistory.contains(QStringLiteral(" TY-Schreiber beendet")));
    recorder.startStop();
    QVERIFY(!recorder.running());
}

void TstYtRecorder::onlyChannelAInContinuousModeWrites_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("continuous");
    QTest::newRow("A, not continuous") << 0 << false;
    QTest::newRow("B, continuous") << 1 << true;
    QTest::newRow("A und B, continuous") << 2 << true;
    QTest::newRow("(A*B), continuous") << 6 << true;
}

void TstYtRecorder::onlyChannelAInContinuousModeWrites() {
    QFETCH(int, channel);
    QFETCH(bool, continuous);
    YtRecorder recorder(host);
    recorder.setDuration(0);
    recorder.setChannel(channel);
    recorder.setContinuous(continuous);
    recorder.startStop();
    for (int k = 0; k < 30; ++k) {
        now += 20;
        recorder.tick();
    }
    QCOMPARE(recorder.count(), 31);
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(0));
}

namespace {
// A box that answers the inputs with 100 (A) and 50 (B), connected as the overview does it.
std::unique_ptr<fakes::FakeSerialBox> connectedBox() {
    auto box = std::make_unique<fakes::FakeSerialBox>();
    box->setReply(211, 0);
    box->setReply(60, 100);
    box->setReply(58, 50);
    if (OpenSerialPort(box->portName(), 9600, 8, 1) <= 0) return nullptr;
    ReadDigitalInputs();
    return box;
}
} // namespace

void TstYtRecorder::lostBoxEndsTheRun_data() {
    QTest::addColumn<int>("loss"); // 0: the box falls silent, 1: its port hangs up, 2: dropped
    QTest::addColumn<bool>("continuous");
    QTest::newRow("silent box") << 0 << false;
    QTest::newRow("port hangs up") << 1 << false;
    QTest::newRow("dropped by another reader") << 2 << false;
    QTest::newRow("port hangs up, continuous") << 1 << true;
    QTest::newRow("dropped by another reader, continuous") << 2 << true;
}

void TstYtRecorder::lostBoxEndsTheRun() {
    QFETCH(int, loss);
    QFETCH(bool, continuous);
    auto box = connectedBox();
    QVERIFY(box && IsConnected());
    YtRecorder recorder(host);
    recorder.setContinuous(continuous);
    QSignalSpy lost(&recorder, &TimedRecorder::runLost);
    recorder.startStop();
    now += 20;
    recorder.tick();
    QCOMPARE(recorder.count(), 2);
    if (loss == 0) {
        box->setSilent(true);
        SetLongestReplyWaitMs(50); // nothing comes any more: a shorter wait ends the same way
    }
    if (loss == 1) box->vanish();
    if (loss == 2) CloseSerialPort(); // the overview's poll met the loss first
    now += 20;
    recorder.tick();
    QCOMPARE(host.readingFailures, loss == 2 ? 0 : 1);
    QCOMPARE(lost.count(), 1);
    // The samples read from the box are kept; no simulated one follows them.
    QCOMPARE(recorder.count(), 2);
    QVERIFY(!recorder.timer()->isActive());
    QCOMPARE(recorder.running(), continuous);
    QCOMPARE(recorder.waitingForBox(), continuous);
    QCOMPARE(host.status, continuous ? QStringLiteral(" TY-Schreiber unterbrochen: Verbindung zur "
                                                      "Box verloren, wartet auf die Box.")
                                     : QStringLiteral(" TY-Schreiber beendet: Verbindung zur Box "
                                                      "verloren."));
    now += 20;
    recorder.tick();
    recorder.boxCheck();
    QCOMPARE(recorder.count(), 2);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(recorder.samples()[1].A, 100);
    if (!continuous) {
        recorder.boxReturned(); // a run that ended stays ended
        QVERIFY(!recorder.running());
        return;
    }
    // The box is back: the next run of the series starts with its first sample.
    box = connectedBox();
    QVERIFY(box && IsConnected());
    recorder.boxReturned();
    QVERIFY(recorder.running() && !recorder.waitingForBox());
    QVERIFY(recorder.timer()->isActive());
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.samples()[0].A, 100);
    QCOMPARE(host.status, QStringLiteral(" TY-Schreiber gestartet"));
    // Stopping while waiting is a plain stop.
    box->vanish();
    now += 20;
    recorder.tick();
    QVERIFY(recorder.waitingForBox());
    recorder.startStop();
    QVERIFY(!recorder.running() && !recorder.waitingForBox());
    QCOMPARE(host.status, QStringLiteral(" TY-Schreiber beendet"));
}

void TstYtRecorder::slowRunsSaveAtEveryTick_data() {
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("saves");
    QTest::newRow("20 minutes: 800 ms, no saving") << 11 << 0;
    QTest::newRow("30 minutes: 1200 ms, every tick") << 12 << 3;
    QTest::newRow("24 hours: 57600 ms, every tick") << 22 << 3;
}

void TstYtRecorder::slowRunsSaveAtEveryTick() {
    QFETCH(int, duration);
    QFETCH(int, saves);
    YtRecorder recorder(host);
    QSignalSpy due(&recorder, &TimedRecorder::saveDue);
    recorder.setDuration(duration);
    recorder.startStop();
    for (int k = 0; k < 2; ++k) {
        now += static_cast<std::uint32_t>(recorder.timer()->interval());
        recorder.tick();
    }
    QCOMPARE(due.count(), saves);
}

void TstYtRecorder::exportOfBothInputsAtHalfASecond() {
    attachConverter(255, 0);
    YtRecorder recorder(host);
    recorder.setChannel(ChAB);
    recorder.startStop();
    while (recorder.count() <= 25) {
        now += 20;
        recorder.tick();
    }
    const ExportTable table = recorder.exportTable();
    QCOMPARE(table.size(), recorder.count());
    QCOMPARE(table[25], (QStringList{"0,50", "5,00", "0,00"}));
    QCOMPARE(FileText({table[25]}), QStringLiteral("0,50\t5,00\t0,00\n"));
}

void TstYtRecorder::startingAgainForgetsTheOldRun() {
    YtRecorder recorder(host);
    recorder.setContinuous(true);
    recorder.startStop();
    now += 20;
    recorder.tick();
    recorder.startStop();
    QCOMPARE(recorder.count(), 2);
    recorder.setContinuous(false);
    now += 5000;
    recorder.startStop();
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.samples()[0].t, 0);
    QCOMPARE(recorder.fileName(), QStringLiteral("TY.txt"));
}

QTEST_GUILESS_MAIN(TstYtRecorder)
#include "tst_yt_recorder.moc"
