// The scripted box the serial-protocol tests start from, and the identification check whose
// rows they share out between the quick test and the one that waits for reply time-outs.
#pragma once

#include "clock.h"
#include "device_state.h"
#include "fake_serial_box.h"
#include "interfacebox.h"

#include <QTest>

#include <memory>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
Q_DECLARE_METATYPE(Bytes)

namespace serialfixture {

inline constexpr std::uint32_t kTick = 5000; // simulated A = 217, B = 214
inline const QString kArduino = QStringLiteral("Arduino oder PiPico 2040 mit Quintor-Script");
inline const QString kDigiSpark = QStringLiteral("DigiSpark mit Quintor-Script");
inline const Bytes kOneId{BOX_CMD_DIN, BOX_CMD_ID};
inline const Bytes kTwoIds{BOX_CMD_DIN, BOX_CMD_ID, BOX_CMD_ID2};

// A fresh device layer on a fixed clock, and a box that answers the input reads.
inline std::unique_ptr<fakes::FakeSerialBox> startBox() {
    using namespace interfacebox;
    interfacebox::ResetDeviceLayerState();
    SetMillisecondClock([] { return kTick; });
    auto box = std::make_unique<fakes::FakeSerialBox>();
    box->setReply(BOX_CMD_DIN, 0x81);
    box->setReply(BOX_CMD_AIN_A, 11);
    box->setReply(BOX_CMD_AIN_B, 22);
    box->setReply(BOX_CMD_AIN_A_SIOS, 33);
    box->setReply(BOX_CMD_AIN_B_SIOS, 44);
    return box;
}

inline void stopBox(std::unique_ptr<fakes::FakeSerialBox>& box) {
    interfacebox::CloseSerialPort();
    box.reset();
    interfacebox::ResetDeviceLayerState();
}

// Opens the box's port and connects by its answer to DIN; the box forgets what it received.
inline void connectBox(fakes::FakeSerialBox& box) {
    using namespace interfacebox;
    QVERIFY(OpenSerialPort(box.portName(), 9600, 8, 1) > 0);
    QCOMPARE(ReadDigitalInputs(), 0x81);
    QVERIFY(IsConnected());
    box.clearReceived();
}

inline void identificationColumns() {
    QTest::addColumn<int>("idReply");     // -1: no reply
    QTest::addColumn<int>("secondReply"); // -1: no reply
    QTest::addColumn<int>("presetAin1");
    QTest::addColumn<int>("presetAin2");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("ain1");
    QTest::addColumn<int>("ain2");
    QTest::addColumn<Bytes>("sent");
    QTest::addColumn<int>("timeouts");
}

// Identifies the box of the current row and checks the kind, the bytes sent, the time-outs
// waited and the analog command codes in force afterwards.
inline void checkIdentification(fakes::FakeSerialBox& box) {
    using namespace interfacebox;
    QFETCH(int, idReply);
    QFETCH(int, secondReply);
    QFETCH(int, presetAin1);
    QFETCH(int, presetAin2);
    QFETCH(QString, kind);
    QFETCH(int, ain1);
    QFETCH(int, ain2);
    QFETCH(Bytes, sent);
    QFETCH(int, timeouts);
    if (idReply >= 0) box.setReply(BOX_CMD_ID, static_cast<std::uint8_t>(idReply));
    if (secondReply >= 0) box.setReply(BOX_CMD_ID2, static_cast<std::uint8_t>(secondReply));
    commandCodes().ain1 = static_cast<std::uint8_t>(presetAin1);
    commandCodes().ain2 = static_cast<std::uint8_t>(presetAin2);
    connectBox(box);
    if (QTest::currentTestFailed()) return;

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(QString::fromStdString(IdentifyDevice()), kind);
    QVERIFY(timer.elapsed() >= 500 * timeouts);
    QCOMPARE(box.received(), sent);
    // A missing reply during identification keeps the connection.
    QVERIFY(IsConnected());
    QCOMPARE(int(commandCodes().ain1), ain1);
    QCOMPARE(int(commandCodes().ain2), ain2);

    // Later analog reads use the codes now in force.
    box.clearReceived();
    ReadAnalogInput(1);
    ReadAnalogInput(2);
    QCOMPARE(box.received(), Bytes({std::uint8_t(ain1), std::uint8_t(ain2)}));
}

} // namespace serialfixture
