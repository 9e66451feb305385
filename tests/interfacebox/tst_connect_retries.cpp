// ConnectBox against scripted boxes on a pseudo-terminal: one consistent answer (opened,
// answered, kind, status text) for a box that answers at once, one that answers only after a
// few probes, one that never answers, one that stops answering between the probe and the
// identification, and a port that vanishes during the retries.
#include "device_layer_reset.h"
#include "fake_serial_box.h"
#include "interfacebox.h"

#include <QtTest>

#include <algorithm>
#include <memory>

using namespace interfacebox;
using Bytes = std::vector<std::uint8_t>;

class TstConnectRetries : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void outcomes_data();
    void outcomes();
    void portVanishesDuringRetries();

private:
    std::unique_ptr<fakes::FakeSerialBox> box;
};

namespace {
const std::string kArduino = "Arduino oder PiPico 2040 mit Quintor-Script";

int probesIn(const Bytes& bytes) {
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), BOX_CMD_DIN));
}
} // namespace

void TstConnectRetries::init() {
    fakes::ResetDeviceLayer();
    box = std::make_unique<fakes::FakeSerialBox>();
    QVERIFY(box->isOpen());
    box->setReply(BOX_CMD_DIN, 0x5A);
    box->setReply(BOX_CMD_ID, BOX_ID_FIRMWARE);
}

void TstConnectRetries::cleanup() {
    CloseSerialPort();
    box.reset();
    fakes::ResetDeviceLayer();
}

void TstConnectRetries::outcomes_data() {
    QTest::addColumn<int>("ignored");     // commands the box ignores before it answers
    QTest::addColumn<int>("repliesLeft"); // replies before it falls silent; -1: no end
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("waited"); // the progress was reported
    QTest::addColumn<int>("minProbes");
    QTest::newRow("answers at once") << 0 << -1 << true << false << 2;
    QTest::newRow("answers the second probe") << 1 << -1 << true << true << 3;
    QTest::newRow("answers the fourth probe") << 3 << -1 << true << true << 5;
    // Repeated until 2.5 s after the open.
    QTest::newRow("never answers") << 1000 << -1 << false << true << 6;
    // Answers the probe, then nothing: the identification loses it.
    QTest::newRow("stops before the identification") << 0 << 1 << false << false << 2;
    QTest::newRow("stops after a late answer") << 2 << 1 << false << true << 4;
}

void TstConnectRetries::outcomes() {
    QFETCH(int, ignored);
    QFETCH(int, repliesLeft);
    QFETCH(bool, answered);
    QFETCH(bool, waited);
    QFETCH(int, minProbes);
    box->ignoreNextCommands(ignored);
    box->setRepliesLeft(repliesLeft);
    const std::string port = box->portName();
    QStringList progress;
    bool connectedWhileWaiting = false;
    const ConnectResult r = ConnectBox(port, serialSettings(), [&](const std::string& text) {
        progress << QString::fromStdString(text);
        connectedWhileWaiting |= IsConnected();
    });
    QVERIFY(!connectedWhileWaiting);
    QVERIFY(r.opened);
    QCOMPARE(r.openErrno, 0);
    QCOMPARE(r.answered, answered);
    QCOMPARE(IsConnected(), answered);
    QCOMPARE(SerialHandle() > 0, answered);
    // The kind and the text never contradict the outcome.
    QCOMPARE(r.kind, answered ? kArduino : std::string());
    QCOMPARE(r.status, answered ? " Hardware an " + port + " verhält sich wie ein " + kArduino
                                : " Hardware an " + port + " nicht erkannt, nur Simulationswerte.");
    QCOMPARE(!progress.isEmpty(), waited);
    for (const QString& text : progress)
        QCOMPARE(text, QStringLiteral(" Verbinde mit %1 ...").arg(QString::fromStdString(port)));
    const Bytes received = box->received();
    QVERIFY2(probesIn(received) >= minProbes, qPrintable(QString::number(probesIn(received))));
    if (answered) {
        // The last probe answered, then the identification: DIN again and ID.
        QCOMPARE(Bytes(received.end() - 3, received.end()),
                 Bytes({BOX_CMD_DIN, BOX_CMD_DIN, BOX_CMD_ID}));
        QCOMPARE(LastDigitalInputs(), std::uint8_t(0x5A));
    }
}

void TstConnectRetries::portVanishesDuringRetries() {
    box->setSilent(true);
    // The adapter is pulled while the connect waits for a resetting board: at the second retry.
    int retries = 0;
    QElapsedTimer timer;
    timer.start();
    const ConnectResult r = ConnectBox(box->portName(), serialSettings(), [&](const std::string&) {
        if (++retries == 2) box->vanish();
    });
    const qint64 took = timer.elapsed();
    QCOMPARE(retries, 2);
    QVERIFY(r.opened);
    QVERIFY(!r.answered);
    QVERIFY(r.kind.empty());
    QCOMPARE(r.status, std::string(" Verbindung getrennt, Simulation aktiv."));
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    // Not longer than the retry window, however the line failed.
    QVERIFY2(took < 3500, qPrintable(QString::number(took)));
}

QTEST_GUILESS_MAIN(TstConnectRetries)
#include "tst_connect_retries.moc"
