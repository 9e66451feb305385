// ConnectBox against scripted boxes on a pseudo-terminal: one consistent answer (opened,
// answered, kind, status text) for a box that answers at once, one that answers only after a
// few probes, one that never answers, one that stops answering between the probe and the
// identification, one that answers every second request, and a port that vanishes during
// the retries or during the identification.
#include "connect_attempt.h"
#include "device_state.h"
#include "fake_serial_box.h"
#include "interfacebox.h"
#include "time_budget.h"

#include <QTest>
#include <QTimer>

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
    void portVanishesDuringTheIdentification();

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
    interfacebox::ResetDeviceLayerState();
    box = std::make_unique<fakes::FakeSerialBox>();
    QVERIFY(box->isOpen());
    box->setReply(BOX_CMD_DIN, 0x5A);
    box->setReply(BOX_CMD_ID, BOX_ID_FIRMWARE);
}

void TstConnectRetries::cleanup() {
    CloseSerialPort();
    box.reset();
    interfacebox::ResetDeviceLayerState();
}

void TstConnectRetries::outcomes_data() {
    QTest::addColumn<int>("ignored");     // commands the box ignores before it answers
    QTest::addColumn<int>("repliesLeft"); // replies before it falls silent; -1: no end
    QTest::addColumn<int>("every");       // it answers every n-th command only
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("waited"); // the progress was reported
    QTest::addColumn<int>("minProbes");
    QTest::addColumn<Bytes>("tail"); // the last bytes the box received
    const Bytes probeThenIds{BOX_CMD_DIN, BOX_CMD_DIN, BOX_CMD_ID};
    // A reply to a repeated probe is followed by the identification request at once.
    const Bytes probesThenId{BOX_CMD_DIN, BOX_CMD_ID};
    QTest::newRow("answers at once") << 0 << -1 << 1 << true << false << 2 << probeThenIds;
    QTest::newRow("answers the second probe") << 1 << -1 << 1 << true << true << 2 << probesThenId;
    QTest::newRow("answers the fourth probe") << 3 << -1 << 1 << true << true << 4 << probesThenId;
    // Repeated until 2.5 s after the open: quickly at first (a resetting Uno), then every
    // 200 ms.
    QTest::newRow("never answers") << 1000 << -1 << 1 << false << true << 14 << Bytes{};
    // Answers the probe, then nothing: the identification loses it.
    QTest::newRow("stops before the identification")
        << 0 << 1 << 1 << false << false << 2 << Bytes{BOX_CMD_DIN, BOX_CMD_DIN};
    QTest::newRow("stops after a late answer")
        << 2 << 1 << 1 << false << true << 4 << Bytes{BOX_CMD_ID, BOX_CMD_DIN};
    // The second probe is answered, the quick identification request is not; the full one
    // after the line has been quiet gets the reply to DIN, none to ID, and the box is taken
    // as the firmware kind that answers neither identification request.
    QTest::newRow("answers every second request")
        << 0 << -1 << 2 << true << true << 3 << Bytes{BOX_CMD_DIN, BOX_CMD_ID, BOX_CMD_ID2};
}

void TstConnectRetries::outcomes() {
    QFETCH(int, ignored);
    QFETCH(int, repliesLeft);
    QFETCH(int, every);
    QFETCH(bool, answered);
    QFETCH(bool, waited);
    QFETCH(int, minProbes);
    QFETCH(Bytes, tail);
    box->ignoreNextCommands(ignored);
    box->setRepliesLeft(repliesLeft);
    box->setAnswerEvery(every);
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
    QVERIFY(received.size() >= tail.size());
    QCOMPARE(Bytes(received.end() - static_cast<std::ptrdiff_t>(tail.size()), received.end()),
             tail);
    if (answered) QCOMPARE(LastDigitalInputs(), std::uint8_t(0x5A));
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
    QVERIFY2(took < timeBudgetMs(3500), qPrintable(QString::number(took)));
}

void TstConnectRetries::portVanishesDuringTheIdentification() {
    // A slow box: the adapter is pulled once the identification request has gone out.
    box->setReplyDelay(150);
    QTimer pull;
    QObject::connect(&pull, &QTimer::timeout, [&] {
        const Bytes received = box->received();
        if (std::find(received.begin(), received.end(), BOX_CMD_ID) != received.end()) {
            box->vanish();
            pull.stop();
        }
    });
    pull.start(5);
    ConnectAttempt attempt(box->portName(), serialSettings());
    QElapsedTimer clock;
    clock.start();
    for (int wait = attempt.step(); wait >= 0; wait = attempt.step())
        QTest::qWait(std::min(wait, 5));
    QVERIFY(!pull.isActive());
    const ConnectResult& r = attempt.result();
    QVERIFY(r.opened);
    QVERIFY(!r.answered);
    QCOMPARE(r.status, std::string(" Verbindung getrennt, Simulation aktiv."));
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QCOMPARE(attempt.descriptor(), -1);
    QVERIFY2(clock.elapsed() < timeBudgetMs(3000), qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TstConnectRetries)
#include "tst_connect_retries.moc"
