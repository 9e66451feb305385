// The link to a box on the event loop, against scripted boxes behind a stable link name under
// /dev/shm (as a USB adapter keeps its /dev/serial/by-id name): a connect cancelled or
// started again, a lost port noticed without a reading, and the comebacks: the same box is
// reconnected by itself, another box on another path, another kind of box on the same path
// or nothing are never taken, and a port that comes and goes ten times a second.
#include "box_link.h"
#include "device_state.h"
#include "fake_serial_box.h"
#include "interfacebox.h"
#include "time_budget.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace interfacebox;
using fakes::FakeSerialBox;

namespace {
const std::string kArduino = "Arduino oder PiPico 2040 mit Quintor-Script";

std::unique_ptr<FakeSerialBox> makeBox(std::uint8_t idReply = BOX_ID_FIRMWARE) {
    auto box = std::make_unique<FakeSerialBox>();
    box->setReply(BOX_CMD_DIN, 0x5A);
    box->setReply(BOX_CMD_ID, idReply);
    return box;
}

// A name under /dev that the test points at one box after another.
class StableName {
public:
    explicit StableName(const char* tag)
        : m_path(QStringLiteral("/dev/shm/tessaro-test-%1-%2").arg(::getpid()).arg(tag)) {}
    ~StableName() { remove(); }
    std::string port() const { return m_path.mid(5).toStdString(); }
    bool pointAt(const FakeSerialBox& box) {
        remove();
        return QFile::link(QStringLiteral("/dev/") + QString::fromStdString(box.portName()),
                           m_path);
    }
    void remove() { QFile::remove(m_path); }

private:
    QString m_path;
};
} // namespace

class TstBoxLink : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectReportsItsEnd();
    void secondConnectCancelsTheFirst();
    void forgetDuringAConnectLeavesNothingOpen();
    void lostPortIsNoticedWithoutAReading();
    void comebacks_data();
    void comebacks();
    void portThatComesAndGoes();

private:
    std::unique_ptr<BoxLink> link;
};

void TstBoxLink::init() {
    interfacebox::ResetDeviceLayerState();
    link = std::make_unique<BoxLink>();
}

void TstBoxLink::cleanup() {
    link.reset();
    interfacebox::ResetDeviceLayerState();
}

void TstBoxLink::connectReportsItsEnd() {
    auto box = makeBox();
    box->ignoreNextCommands(1); // a board that resets when its port opens
    QSignalSpy waiting(link.get(), &BoxLink::waiting);
    QSignalSpy finished(link.get(), &BoxLink::connectFinished);
    link->connectTo(box->portName(), serialSettings());
    QVERIFY(link->connecting());
    QVERIFY(!IsConnected()); // the port is the connect's own until the box is identified
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!link->connecting());
    const auto result = finished.first().first().value<ConnectResult>();
    QVERIFY(result.answered);
    QCOMPARE(result.kind, kArduino);
    QCOMPARE(waiting.count(), 1);
    QCOMPARE(waiting.first().first().toString(),
             QStringLiteral(" Verbinde mit %1 ...").arg(QString::fromStdString(box->portName())));
    QVERIFY(IsConnected());
    QCOMPARE(link->port(), box->portName());
}

void TstBoxLink::secondConnectCancelsTheFirst() {
    auto silent = makeBox();
    silent->setSilent(true);
    auto box = makeBox();
    QSignalSpy finished(link.get(), &BoxLink::connectFinished);
    link->connectTo(silent->portName(), serialSettings());
    QTRY_VERIFY(!silent->received().empty());
    link->connectTo(box->portName(), serialSettings());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(finished.first().first().value<ConnectResult>().answered);
    QVERIFY(IsConnected());
    // The first port is closed: its terminal reports the hang-up to the box side.
    silent->clearReceived();
    QTest::qWait(300);
    QVERIFY(silent->received().empty());
    QCOMPARE(finished.count(), 1);
}

void TstBoxLink::forgetDuringAConnectLeavesNothingOpen() {
    auto silent = makeBox();
    silent->setSilent(true);
    QSignalSpy finished(link.get(), &BoxLink::connectFinished);
    link->connectTo(silent->portName(), serialSettings());
    QTRY_VERIFY(!silent->received().empty());
    link->forget();
    QVERIFY(!link->connecting());
    QCOMPARE(SerialHandle(), 0);
    silent->clearReceived();
    QTest::qWait(300);
    QVERIFY(silent->received().empty()); // no probe after the cancel
    QCOMPARE(finished.count(), 0);
}

void TstBoxLink::lostPortIsNoticedWithoutAReading() {
    auto box = makeBox();
    const ConnectResult r = ConnectBox(box->portName(), serialSettings());
    QVERIFY(r.answered);
    link->watch(box->portName(), serialSettings(), r.kind);
    QSignalSpy lost(link.get(), &BoxLink::lost);
    QElapsedTimer clock;
    clock.start();
    box->vanish();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY2(clock.elapsed() < timeBudgetMs(1000), qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QVERIFY(link->waitingForBox());
}

void TstBoxLink::comebacks_data() {
    QTest::addColumn<QString>("comeback");
    QTest::addColumn<bool>("reconnect"); // the check box
    QTest::addColumn<bool>("taken");
    QTest::newRow("same box, same path") << "same" << true << true;
    QTest::newRow("same box, reconnect switched off") << "same" << false << false;
    QTest::newRow("another box on another path") << "other path" << true << false;
    QTest::newRow("another kind of box on the same path") << "other kind" << true << false;
    QTest::newRow("nothing") << "nothing" << true << false;
}

void TstBoxLink::comebacks() {
    QFETCH(QString, comeback);
    QFETCH(bool, reconnect);
    QFETCH(bool, taken);
    StableName name("comeback");
    StableName otherName("other");
    auto box = makeBox();
    QVERIFY(name.pointAt(*box));
    link->setReconnect(reconnect);
    QSignalSpy finished(link.get(), &BoxLink::connectFinished);
    link->connectTo(name.port(), serialSettings());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(IsConnected());
    QSignalSpy lost(link.get(), &BoxLink::lost);
    QSignalSpy back(link.get(), &BoxLink::reconnected);

    // Unplugged: the link name goes first, then the terminal.
    name.remove();
    box->vanish();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!IsConnected());

    QElapsedTimer sinceItCame;
    auto next = makeBox(comeback == "other kind" ? BOX_ID_DIGISPARK : BOX_ID_FIRMWARE);
    if (comeback == "same" || comeback == "other kind") QVERIFY(name.pointAt(*next));
    if (comeback == "other path") QVERIFY(otherName.pointAt(*next));
    sinceItCame.start();
    if (taken) {
        QTRY_COMPARE(back.count(), 1);
        QVERIFY2(sinceItCame.elapsed() < timeBudgetMs(1000),
                 qPrintable(QString::number(sinceItCame.elapsed())));
        const auto result = back.first().first().value<ConnectResult>();
        QCOMPARE(result.status, " Wieder verbunden: Hardware an " + name.port() +
                                    " verhält sich wie ein " + kArduino);
        QVERIFY(IsConnected());
        QVERIFY(!link->waitingForBox());
        return;
    }
    QTest::qWait(2500);
    QCOMPARE(back.count(), 0);
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    // A box of another kind was asked, and let go again.
    if (comeback == "other kind") QVERIFY(!next->received().empty());
    if (comeback != "other kind") QVERIFY(next->received().empty());
}

void TstBoxLink::portThatComesAndGoes() {
    StableName name("flapping");
    auto box = makeBox();
    QVERIFY(name.pointAt(*box));
    QSignalSpy finished(link.get(), &BoxLink::connectFinished);
    link->connectTo(name.port(), serialSettings());
    QTRY_COMPARE(finished.count(), 1);
    QSignalSpy lost(link.get(), &BoxLink::lost);
    QSignalSpy back(link.get(), &BoxLink::reconnected);
    name.remove();
    box->vanish();
    QTRY_COMPARE(lost.count(), 1);
    // For two seconds a new terminal appears and vanishes again every 100 ms.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        box = makeBox();
        QVERIFY(name.pointAt(*box));
        QTest::qWait(50);
        name.remove();
        box->vanish();
        QTest::qWait(50);
    }
    QVERIFY(!IsConnected() || back.count() > 0);
    // Then it stays: the box is connected again.
    box = makeBox();
    QVERIFY(name.pointAt(*box));
    QTRY_VERIFY(IsConnected());
    QVERIFY(back.count() >= 1);
    QVERIFY(link->port() == name.port());
}

QTEST_GUILESS_MAIN(TstBoxLink)
#include "tst_box_link.moc"
