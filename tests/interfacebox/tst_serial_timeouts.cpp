// The serial path where the program waits for the box's reply time-out: a silent box never
// connects, an identification with missing replies, and a box that falls silent mid-run,
// after which the readings come from the simulation at once.
#include "serial_box_fixture.h"
#include "time_budget.h"

#include <QTest>

#include <memory>

using namespace interfacebox;

class TstSerialTimeouts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void silentBoxNeverConnects();
    void identification_data();
    void identification();
    void boxStopsAnswering_data();
    void boxStopsAnswering();

private:
    std::unique_ptr<fakes::FakeSerialBox> box;
};

void TstSerialTimeouts::init() {
    box = serialfixture::startBox();
    QVERIFY(box->isOpen());
}

void TstSerialTimeouts::cleanup() {
    serialfixture::stopBox(box);
}

void TstSerialTimeouts::silentBoxNeverConnects() {
    box->setSilent(true);
    QVERIFY(OpenSerialPort(box->portName(), 9600, 8, 1) > 0);
    QCOMPARE(ReadDigitalInputs(), -1);
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QCOMPARE(SerialLinkHandle(), 0);
    QCOMPARE(LastDigitalInputs(), std::uint8_t(0));
}

void TstSerialTimeouts::identification_data() {
    using namespace serialfixture;
    identificationColumns();
    QTest::newRow("digispark, second unanswered")
        << 2 << -1 << 60 << 58 << kDigiSpark << 60 << 58 << kTwoIds << 1;
    QTest::newRow("nothing answers")
        << -1 << -1 << 60 << 58 << kArduino << 60 << 58 << kTwoIds << 2;
    QTest::newRow("sios") << -1 << 10 << 60 << 58 << QStringLiteral("SIOS-Interface") << 48 << 49
                          << kTwoIds << 1;
}

void TstSerialTimeouts::identification() {
    serialfixture::checkIdentification(*box);
}

void TstSerialTimeouts::boxStopsAnswering_data() {
    QTest::addColumn<int>("reader"); // 1, 2: analog input; 0: digital inputs
    QTest::addColumn<int>("simulated");
    QTest::newRow("input A") << 1 << 217;
    QTest::newRow("input B") << 2 << 214;
    QTest::newRow("digital inputs") << 0 << 217;
}

static RawValue readWith(int reader) {
    return reader == 0 ? ReadDigitalInputs() : ReadAnalogInput(reader);
}

void TstSerialTimeouts::boxStopsAnswering() {
    QFETCH(int, reader);
    QFETCH(int, simulated);
    serialfixture::connectBox(*box);
    box->setSilent(true);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(readWith(reader), -1);
    const qint64 waited = timer.elapsed();
    QVERIFY2(waited >= 500 && waited < timeBudgetMs(2000), qPrintable(QString::number(waited)));
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QCOMPARE(SerialLinkHandle(), 0);
    QCOMPARE(LastDigitalInputs(), std::uint8_t(0x81));
    // The next reading comes from the simulation, without waiting for the box.
    timer.restart();
    QCOMPARE(readWith(reader), simulated);
    QVERIFY2(timer.elapsed() < timeBudgetMs(400), qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TstSerialTimeouts)
#include "tst_serial_timeouts.moc"
