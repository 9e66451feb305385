// ConnectBox against a scripted box on a pseudo-terminal that answers at once: one probe and
// the identification, the line settings, a port full of noise, and a port that does not open.
// The connects that wait for a box are in tst_connect_retries and tst_connect_slow_boxes.
#include "device_state.h"
#include "fake_serial_box.h"
#include "interfacebox.h"

#include <QTest>

#include <cerrno>
#include <memory>
#include <termios.h>

using namespace interfacebox;
using Bytes = std::vector<std::uint8_t>;

class TstConnect : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answeringBoxSeesOneProbe();
    void lineSettingsAreUsed();
    void portFullOfNoise();
    void portThatDoesNotOpen();

private:
    std::unique_ptr<fakes::FakeSerialBox> box;
};

void TstConnect::init() {
    interfacebox::ResetDeviceLayerState();
    box = std::make_unique<fakes::FakeSerialBox>();
    QVERIFY(box->isOpen());
    box->setReply(BOX_CMD_DIN, 0x5A);
    box->setReply(BOX_CMD_ID, BOX_ID_FIRMWARE);
}

void TstConnect::cleanup() {
    CloseSerialPort();
    box.reset();
    interfacebox::ResetDeviceLayerState();
}

void TstConnect::answeringBoxSeesOneProbe() {
    // Exactly today's exchange for a box that answers: one probe, then the identification.
    int waits = 0;
    const ConnectResult r =
        ConnectBox(box->portName(), serialSettings(), [&](const std::string&) { ++waits; });
    QVERIFY2(r.answered, r.status.c_str());
    QCOMPARE(waits, 0);
    QCOMPARE(box->received(), Bytes({BOX_CMD_DIN, BOX_CMD_DIN, BOX_CMD_ID}));
}

void TstConnect::lineSettingsAreUsed() {
    const ConnectResult r = ConnectBox(box->portName(), kQuintorLine);
    QVERIFY(r.answered);
    termios tio{};
    QCOMPARE(::tcgetattr(box->slaveFd(), &tio), 0);
    QCOMPARE(cfgetospeed(&tio), speed_t(B19200));
    QVERIFY(tio.c_cflag & CSTOPB);
}

void TstConnect::portFullOfNoise() {
    // More bytes than requests: no box talks unasked, whatever the noise happens to say.
    box->setFlood(true);
    const ConnectResult r = ConnectBox(box->portName(), serialSettings());
    QVERIFY(r.opened);
    QVERIFY(!r.answered);
    QVERIFY(r.kind.empty());
    QCOMPARE(r.status, " Hardware an " + box->portName() + " nicht erkannt, nur Simulationswerte.");
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
}

void TstConnect::portThatDoesNotOpen() {
    int waits = 0;
    const ConnectResult r =
        ConnectBox("ttyTessaroNoSuchPort", serialSettings(), [&](const std::string&) { ++waits; });
    QCOMPARE(waits, 0);
    QVERIFY(!r.opened);
    QVERIFY(!r.answered);
    QVERIFY(r.kind.empty());
    QCOMPARE(r.status, std::string(" Keine Verbindung."));
    QCOMPARE(r.openErrno, ENOENT);
    QCOMPARE(SerialHandle(), 0);
}

QTEST_GUILESS_MAIN(TstConnect)
#include "tst_connect.moc"
