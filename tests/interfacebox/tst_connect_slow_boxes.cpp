// Boxes that answer late, one request at a time as a single-threaded box does: whether the
// connect probes again early (for a resetting Uno) must not cost them their identification.
// A reply that arrives after the next probe has gone out still counts, and late replies to
// the extra probes are never read as the answer to an identification request.
#include "device_state.h"
#include "fake_serial_box.h"
#include "interfacebox.h"

#include <QTest>

#include <memory>

using namespace interfacebox;

class TstConnectSlowBoxes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void identifiedAsBefore_data();
    void identifiedAsBefore();
};

void TstConnectSlowBoxes::init() {
    interfacebox::ResetDeviceLayerState();
}

void TstConnectSlowBoxes::cleanup() {
    interfacebox::ResetDeviceLayerState();
}

void TstConnectSlowBoxes::identifiedAsBefore_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("idReply");     // -1: none
    QTest::addColumn<int>("secondReply"); // -1: none
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("ain1"); // the code of input A afterwards
    const struct {
        const char* name;
        int idReply;
        int secondReply;
        const char* kind;
        int ain1;
    } boxes[] = {
        {"firmware", BOX_ID_FIRMWARE, -1, "Arduino oder PiPico 2040 mit Quintor-Script", 60},
        {"DigiSpark", BOX_ID_DIGISPARK, -1, "DigiSpark mit Quintor-Script", 60},
        {"SIOS", -1, BOX_ID2_SIOS, "SIOS-Interface", BOX_CMD_AIN_A_SIOS},
        {"C-Control", -1, BOX_ID2_CCONTROL, "C-Control", 60},
        {"Quintor", -1, 205, "Quintor", 60},
    };
    for (int delay : {5, 100, 300, 480})
        for (const auto& b : boxes)
            QTest::addRow("%s, %d ms", b.name, delay)
                << delay << b.idReply << b.secondReply << QString::fromUtf8(b.kind) << b.ain1;
}

void TstConnectSlowBoxes::identifiedAsBefore() {
    QFETCH(int, delayMs);
    QFETCH(int, idReply);
    QFETCH(int, secondReply);
    QFETCH(QString, kind);
    QFETCH(int, ain1);
    fakes::FakeSerialBox box;
    QVERIFY(box.isOpen());
    box.setReplyDelay(delayMs);
    box.setReply(BOX_CMD_DIN, 0x03); // an input pattern that reads like the firmware's ID reply
    if (idReply >= 0) box.setReply(BOX_CMD_ID, static_cast<std::uint8_t>(idReply));
    if (secondReply >= 0) box.setReply(BOX_CMD_ID2, static_cast<std::uint8_t>(secondReply));
    const ConnectResult r = ConnectBox(box.portName(), serialSettings());
    QVERIFY2(r.answered, r.status.c_str());
    QCOMPARE(QString::fromStdString(r.kind), kind);
    QCOMPARE(QString::fromStdString(r.status), QStringLiteral(" Hardware an ") +
                                                   QString::fromStdString(box.portName()) +
                                                   QStringLiteral(" verhält sich wie ein ") + kind);
    QVERIFY(IsConnected());
    QCOMPARE(int(commandCodes().ain1), ain1);
    // Nothing late is left on the line: the first reading is the box's answer to it.
    box.setReply(BOX_CMD_AIN_A_SIOS, 77);
    box.setReply(BOX_CMD_AIN_A, 77);
    QTest::qWait(delayMs + 50);
    QCOMPARE(ReadAnalogInput(1), 77);
}

QTEST_GUILESS_MAIN(TstConnectSlowBoxes)
#include "tst_connect_slow_boxes.moc"
