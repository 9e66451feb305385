// The serial path against a real pseudo-terminal with a scripted box: connecting, the
// identification outcomes, the bytes of each write, the flush before DIN, a box that vanishes,
// and the line settings as the terminal reports them. A box that falls silent, and an
// identification that waits for a missing reply, are in tst_serial_timeouts.
#include "fake_i2c_bus.h"
#include "hd44780_model.h"
#include "serial_box_fixture.h"

#include <QTest>

#include <memory>
#include <sys/ioctl.h>
#include <termios.h>

using namespace interfacebox;

class TstSerialProtocol : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void missingPort();
    void connectedOnlyAfterDinAnswer();
    void identification_data();
    void identification();
    void identifyWithoutConnection();
    void analogReadsUseCommandCodes();
    void writesSendCommandThenData_data();
    void writesSendCommandThenData();
    void staleByteFlushedBeforeDin();
    void portVanishes();
    void lineSettings_data();
    void lineSettings();
    void openFromSettings();
    void serialBoxAndI2cExpanders();
    void shutdown();

private:
    std::unique_ptr<fakes::FakeSerialBox> box;
};

void TstSerialProtocol::init() {
    box = serialfixture::startBox();
    QVERIFY(box->isOpen());
}

void TstSerialProtocol::cleanup() {
    serialfixture::stopBox(box);
}

void TstSerialProtocol::missingPort() {
    // A second open must close the first port, whatever happens to the second.
    serialfixture::connectBox(*box);
    QCOMPARE(OpenSerialPort("ttyTessaroNoSuchPort", 9600, 8, 1), 0);
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), -1);
    QCOMPARE(SerialLinkHandle(), 0);
    // Nothing talks to a port that did not open: the reads are simulated.
    QCOMPARE(ReadDigitalInputs(), 217);
    QCOMPARE(ReadAnalogInput(2), 214);
    CloseSerialPort();
    QCOMPARE(SerialHandle(), 0);
    QVERIFY(box->received().empty());
}

void TstSerialProtocol::connectedOnlyAfterDinAnswer() {
    const int fd = OpenSerialPort(box->portName(), 9600, 8, 1);
    QVERIFY(fd > 0);
    QCOMPARE(SerialHandle(), fd);
    QCOMPARE(SerialLinkHandle(), fd);
    QVERIFY(!IsConnected());
    // Open but not connected: analog reads are simulated and writes stay off the line, but
    // the values are recorded.
    QCOMPARE(ReadAnalogInput(1), 217);
    WriteDigitalOutputs(0x0F);
    WriteAnalogOutput(99);
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(0x0F));
    QCOMPARE(LastAnalogOutput(), std::uint8_t(99));
    QCOMPARE(ReadDigitalInputs(), 0x81);
    QVERIFY(IsConnected());
    QCOMPARE(LastDigitalInputs(), std::uint8_t(0x81));
    // DIN was the first byte on the line.
    QCOMPARE(box->received(), Bytes({BOX_CMD_DIN}));
}

void TstSerialProtocol::identification_data() {
    using namespace serialfixture;
    identificationColumns();
    QTest::newRow("firmware 3") << 3 << 10 << 60 << 58 << kArduino << 60 << 58 << kOneId << 0;
    QTest::newRow("digispark, second below 10")
        << 2 << 9 << 60 << 58 << kDigiSpark << 60 << 58 << kTwoIds << 0;
    QTest::newRow("sios after 2") << 2 << 10 << 60 << 58 << QStringLiteral("SIOS-Interface") << 48
                                  << 49 << kTwoIds << 0;
    QTest::newRow("c-control keeps codes")
        << 0 << 20 << 48 << 49 << QStringLiteral("C-Control") << 48 << 49 << kTwoIds << 0;
    QTest::newRow("quintor 205 restores codes")
        << 0 << 205 << 48 << 49 << QStringLiteral("Quintor") << 60 << 58 << kTwoIds << 0;
    QTest::newRow("quintor 200") << 0 << 200 << 48 << 49 << QStringLiteral("Quintor") << 60 << 58
                                 << kTwoIds << 0;
    QTest::newRow("quintor 209") << 0 << 209 << 48 << 49 << QStringLiteral("Quintor") << 60 << 58
                                 << kTwoIds << 0;
    QTest::newRow("other 15") << 0 << 15 << 48 << 49 << kArduino << 48 << 49 << kTwoIds << 0;
    QTest::newRow("other 199") << 0 << 199 << 48 << 49 << kArduino << 48 << 49 << kTwoIds << 0;
    QTest::newRow("other 210") << 0 << 210 << 48 << 49 << kArduino << 48 << 49 << kTwoIds << 0;
}

void TstSerialProtocol::identification() {
    serialfixture::checkIdentification(*box);
}

void TstSerialProtocol::identifyWithoutConnection() {
    QCOMPARE(IdentifyDevice(), std::string("Simulation"));
    QVERIFY(OpenSerialPort(box->portName(), 9600, 8, 1) > 0);
    QCOMPARE(IdentifyDevice(), std::string("Simulation"));
    QVERIFY(box->received().empty());
}

void TstSerialProtocol::analogReadsUseCommandCodes() {
    serialfixture::connectBox(*box);
    QCOMPARE(ReadAnalogInput(1), 11);
    QCOMPARE(ReadAnalogInput(2), 22);
    commandCodes().ain1 = 48;
    commandCodes().ain2 = 49;
    QCOMPARE(ReadAnalogInput(1), 33);
    QCOMPARE(ReadAnalogInput(2), 44);
    QCOMPARE(box->received(),
             Bytes({BOX_CMD_AIN_A, BOX_CMD_AIN_B, BOX_CMD_AIN_A_SIOS, BOX_CMD_AIN_B_SIOS}));
    QVERIFY(IsConnected());
}

void TstSerialProtocol::writesSendCommandThenData_data() {
    QTest::addColumn<int>("dout");
    QTest::addColumn<int>("aout");
    QTest::newRow("default codes") << 81 << 64;
    QTest::newRow("codes from the settings") << 90 << 91;
}

void TstSerialProtocol::writesSendCommandThenData() {
    QFETCH(int, dout);
    QFETCH(int, aout);
    commandCodes().dout = static_cast<std::uint8_t>(dout);
    commandCodes().aout = static_cast<std::uint8_t>(aout);
    box->setDataCommands({std::uint8_t(dout), std::uint8_t(aout)});
    serialfixture::connectBox(*box);
    WriteDigitalOutputs(0xA5);
    WriteAnalogOutput(0x3C);
    WriteDigitalOutputs(13); // a data byte that looks like a command
    const Bytes expected{std::uint8_t(dout), 0xA5, std::uint8_t(aout), 0x3C,
                         std::uint8_t(dout), 13};
    QTRY_COMPARE(box->received(), expected);
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(13));
    QCOMPARE(LastAnalogOutput(), std::uint8_t(0x3C));
    QVERIFY(IsConnected());
}

// Bytes waiting in the terminal's input queue (the slave side is one terminal for all its
// descriptors).
static int pendingInput(int fd) {
    int pending = -1;
    ::ioctl(fd, FIONREAD, &pending);
    return pending;
}

void TstSerialProtocol::staleByteFlushedBeforeDin() {
    serialfixture::connectBox(*box);
    // A stray byte waiting in the program's input queue must not be taken as the answer.
    box->inject(0x77);
    QTRY_COMPARE(pendingInput(box->slaveFd()), 1);
    QCOMPARE(ReadDigitalInputs(), 0x81);
    QCOMPARE(LastDigitalInputs(), std::uint8_t(0x81));
    // The analog reads do not discard the queue: a stray byte is their answer.
    box->inject(0x66);
    QTRY_COMPARE(pendingInput(box->slaveFd()), 1);
    QCOMPARE(ReadAnalogInput(1), 0x66);
}

void TstSerialProtocol::portVanishes() {
    serialfixture::connectBox(*box);
    box->vanish();
    QCOMPARE(ReadAnalogInput(1), -1);
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QCOMPARE(ReadAnalogInput(1), 217);
    QCOMPARE(ReadDigitalInputs(), 217);
    WriteDigitalOutputs(3);
    WriteAnalogOutput(4);
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(3));
    QCOMPARE(IdentifyDevice(), std::string("Simulation"));
}

void TstSerialProtocol::lineSettings_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("twoStopBits");
    QTest::newRow("9600 8N1") << 9600 << 1 << int(B9600) << false;
    QTest::newRow("14400 falls back") << 14400 << 1 << int(B9600) << false;
    QTest::newRow("zero falls back") << 0 << 1 << int(B9600) << false;
    QTest::newRow("negative falls back") << -19200 << 1 << int(B9600) << false;
    QTest::newRow("19200 two stop bits") << 19200 << 2 << int(B19200) << true;
    QTest::newRow("three stop bits are one") << 19200 << 3 << int(B19200) << false;
    QTest::newRow("50") << 50 << 1 << int(B50) << false;
    QTest::newRow("1800") << 1800 << 1 << int(B1800) << false;
    QTest::newRow("115200") << 115200 << 1 << int(B115200) << false;
    QTest::newRow("460800") << 460800 << 2 << int(B460800) << true;
}

static termios slaveAttributes(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) qFatal("tcgetattr failed");
    return tio;
}

void TstSerialProtocol::lineSettings() {
    QFETCH(int, baud);
    QFETCH(int, stopBits);
    QFETCH(int, speed);
    QFETCH(bool, twoStopBits);
    QVERIFY(OpenSerialPort(box->portName(), baud, 8, stopBits) > 0);
    const termios tio = slaveAttributes(box->slaveFd());
    QCOMPARE(int(cfgetospeed(&tio)), speed);
    QCOMPARE(int(cfgetispeed(&tio)), speed);
    QCOMPARE(bool(tio.c_cflag & CSTOPB), twoStopBits);
    // Raw: no input, output or local processing, no flow control, reads that never wait.
    // (A pseudo-terminal always reports CS8 without parity, so the size is not visible here.)
    QCOMPARE(tio.c_iflag, tcflag_t(0));
    QCOMPARE(tio.c_oflag, tcflag_t(0));
    QCOMPARE(tio.c_lflag, tcflag_t(0));
    QVERIFY(tio.c_cflag & CLOCAL);
    QVERIFY(!(tio.c_cflag & CRTSCTS));
    QCOMPARE(int(tio.c_cc[VMIN]), 0);
    QCOMPARE(int(tio.c_cc[VTIME]), 0);
}

void TstSerialProtocol::openFromSettings() {
    serialSettings() = {14400, 7, 2};
    QVERIFY(OpenSerialPortFromSettings(box->portName()) > 0);
    termios tio = slaveAttributes(box->slaveFd());
    QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
    QVERIFY(tio.c_cflag & CSTOPB);
    serialSettings() = {57600, 8, 3};
    QVERIFY(OpenSerialPortFromSettings(box->portName()) > 0);
    tio = slaveAttributes(box->slaveFd());
    QCOMPARE(cfgetospeed(&tio), speed_t(B57600));
    QVERIFY(!(tio.c_cflag & CSTOPB));
}

void TstSerialProtocol::serialBoxAndI2cExpanders() {
    auto owned = std::make_unique<fakes::FakeI2cBus>();
    fakes::FakeI2cBus& bus = *owned;
    SetI2cBus(std::move(owned));
    I2COpenBus();
    auto& pcf = bus.attach<fakes::Pcf8591Model>(0x48);
    pcf.readBytes = {1, 2, 3, 4};
    auto& din = bus.attach<fakes::Pcf8574Model>(0x25);
    din.inputs = 0x0F;
    auto& dout = bus.attach<fakes::Pcf8574Model>(0x26);

    QCOMPARE(ReadAnalogInput(1), 4);
    QVERIFY(I2CAnalogPresent());
    QVERIFY(OpenSerialPort(box->portName(), 9600, 8, 1) > 0);
    // Once a port is open the digital inputs come from it, not from the expander.
    QCOMPARE(ReadDigitalInputs(), 0x81);
    box->clearReceived();

    // Connected: analog reads leave the bus alone and the presence flag as it was.
    bus.clearLog();
    QCOMPARE(ReadAnalogInput(1), 11);
    QVERIFY(bus.log().empty());
    QVERIFY(I2CAnalogPresent());

    // Writes go to both the box and the chips.
    WriteDigitalOutputs(0x42);
    WriteAnalogOutput(0x99);
    QTRY_COMPARE(box->received(), Bytes({BOX_CMD_AIN_A, BOX_CMD_DOUT, 0x42, BOX_CMD_AOUT, 0x99}));
    QCOMPARE(dout.outputs, std::uint8_t(0x42));
    QCOMPARE(pcf.analogOutput, std::uint8_t(0x99));
    QCOMPARE(bus.selectedAddress(), I2CAddressLcd());
}

void TstSerialProtocol::shutdown() {
    auto owned = std::make_unique<fakes::FakeI2cBus>();
    fakes::FakeI2cBus& bus = *owned;
    auto& display = bus.attach<fakes::Hd44780BackpackModel>(0x27);
    SetI2cBus(std::move(owned));
    I2COpenBus();
    I2CSelectDevice(I2CAddressLcd());
    LcdInitialize();
    LcdBacklight(true);
    LcdWriteText("Tschau");
    QCOMPARE(display.rowText(0), std::string("Tschau"));
    serialfixture::connectBox(*box);
    bus.clearLog();
    ShutdownHardware();
    // Display off first, while the bus is still open; then the bus closes; then the port.
    QCOMPARE(display.rowText(0), std::string());
    QVERIFY(!display.backlight());
    QVERIFY(!bus.isOpen());
    QCOMPARE(bus.log().back().kind, fakes::I2cTransfer::Kind::Close);
    QVERIFY(bus.log().size() > 1);
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QCOMPARE(SerialLinkHandle(), 0);
}

QTEST_GUILESS_MAIN(TstSerialProtocol)
#include "tst_serial_protocol.moc"
