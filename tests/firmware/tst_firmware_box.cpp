// The device layer against the real interface firmware on the simulated Uno: open, connect,
// identify, analog inputs, digital inputs, digital outputs in the documented pin order, the
// PWM output and the silence after an unknown byte.
#include "interfacebox.h"
#include "virtual_box.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

using namespace interfacebox;

// Tests the interfacebox device layer against one simulated box shared by every test, which Qt
// Test runs in declaration order. The port is opened first, the connection comes with the first
// read, and the port is closed last. Each test checks both the device layer's return values and
// the lines the box prints, such as 'terminal open', 'out', 'pwm' and 'pins'. Box commands set the
// inputs, and digitalInputs sets 'open' again after each row.
class TestFirmwareBox : public QObject {
    Q_OBJECT

private:
    VirtualBox* m_box = nullptr;

    // The box's "pins" line as name -> level.
    QMap<QString, int> pinLevels() {
        // The command returns on its 'ok'; then the last 'pins ' line in the history is parsed.
        // Its 'name=level' tokens after the five-character prefix are read, and any token without
        // exactly one '=' is skipped. For example, 'pins D10=1 A2=0' gives D10 as 1 and A2 as 0.
        m_box->discardLines();
        m_box->command(QStringLiteral("pins"));
        const QString line =
            m_box->history().filter(QRegularExpression(QStringLiteral("^pins "))).last();
        QMap<QString, int> levels;
        for (const QString& item : line.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const auto parts = item.split(QLatin1Char('='));
            if (parts.size() == 2) levels[parts[0]] = parts[1].toInt();
        }
        return levels;
    }

private slots:
    void initTestCase() {
        // One box serves the whole run; cleanupTestCase deletes it, which stops the child.
        m_box = new VirtualBox();
        QString error;
        QVERIFY2(m_box->start(&error), qPrintable(error));
        QVERIFY2(QRegularExpression(QStringLiteral("^pts/\\d+$")).match(m_box->port()).hasMatch(),
                 qPrintable(m_box->port()));
    }

    void cleanupTestCase() {
        CloseSerialPort();
        delete m_box;
        m_box = nullptr;
    }

    void opensThePortFromTheSettings() {
        QCOMPARE(serialSettings().baudRate, 9600);
        const int handle = OpenSerialPortFromSettings(m_box->port().toStdString());
        // Opening alone does not connect: IsConnected stays false until the first exchange, while
        // the box already reports the terminal open.
        QVERIFY(handle > 0);
        QCOMPARE(SerialHandle(), handle);
        QVERIFY(!IsConnected());
        QVERIFY(
            !m_box->waitForLine(QRegularExpression(QStringLiteral("^terminal open$"))).isEmpty());
    }

    // Runs right after the open, so this read is the exchange that makes the connection.
    void readDigitalInputsConnects() {
        const RawValue r = ReadDigitalInputs();
        QCOMPARE(r, 255); // every input open: the pull-ups read 1
        QVERIFY(IsConnected());
    }

    void identifiesTheArduino() {
        QCOMPARE(QString::fromStdString(IdentifyDevice()),
                 QStringLiteral("Arduino oder PiPico 2040 mit Quintor-Script"));
        QVERIFY(IsConnected());
        // Identifying the device also sets the command codes used to read the two analog inputs.
        QCOMPARE(commandCodes().ain1, std::uint8_t(60));
        QCOMPARE(commandCodes().ain2, std::uint8_t(58));
    }

    void analogInputs() {
        // With 1024 steps for 5 V shifted right by 2, 2.5 V gives 512 >> 2 = 128 and 5 V gives
        // 255. The check allows one step lower for rounding.
        QVERIFY(m_box->command(QStringLiteral("a 2.5")));
        QVERIFY(m_box->command(QStringLiteral("b 5")));
        const RawValue a = ReadAnalogInput(1);
        QVERIFY2(a == 127 || a == 128, qPrintable(QString::number(a)));
        QCOMPARE(ReadAnalogInput(2), 255);
        QVERIFY(m_box->command(QStringLiteral("a 0")));
        QVERIFY(m_box->command(QStringLiteral("b 1")));
        QCOMPARE(ReadAnalogInput(1), 0);
        const RawValue b = ReadAnalogInput(2); // 1 V = 204.8 of 1024, shifted right by 2
        QVERIFY2(b == 50 || b == 51, qPrintable(QString::number(b)));
        QVERIFY(IsConnected());
    }

    // Input n is bit n-1. Pulling input 3 low clears bit 2, so 0xFF & ~0x04 = 0xFB; input 7 clears
    // bit 6, giving 0xBF.
    void digitalInputs_data() {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("expected");
        QTest::newRow("all open") << QStringList{QStringLiteral("open")} << 255;
        QTest::newRow("all low") << QStringList{QStringLiteral("in 0")} << 0;
        QTest::newRow("all high") << QStringList{QStringLiteral("in 255")} << 255;
        QTest::newRow("0x5A") << QStringList{QStringLiteral("in 0x5A")} << 0x5A;
        QTest::newRow("0xA5") << QStringList{QStringLiteral("in 0xA5")} << 0xA5;
        QTest::newRow("input 1 only") << QStringList{QStringLiteral("in 1")} << 1;
        QTest::newRow("input 8 only") << QStringList{QStringLiteral("in 128")} << 128;
        QTest::newRow("input 3 low, rest open")
            << QStringList{QStringLiteral("open"), QStringLiteral("pin 3 0")} << 0xFB;
        QTest::newRow("input 7 low, rest open")
            << QStringList{QStringLiteral("open"), QStringLiteral("pin 7 0")} << 0xBF;
    }

    void digitalInputs() {
        QFETCH(QStringList, commands);
        QFETCH(int, expected);
        for (const QString& c : commands)
            QVERIFY2(m_box->command(c), qPrintable(c));
        QCOMPARE(ReadDigitalInputs(), expected);
        // The cached value must match the value just read.
        QCOMPARE(int(LastDigitalInputs()), expected);
        // Resetting every input to open keeps the rows independent of their order.
        QVERIFY(m_box->command(QStringLiteral("open")));
    }

    void digitalOutputsInPinOrder() {
        m_box->discardLines();
        // 0xA5 is 165, which the box echoes in decimal and then in binary with output 8 first.
        WriteDigitalOutputs(0xA5);
        QVERIFY2(
            !m_box->waitForLine(QRegularExpression(QStringLiteral("^out 165 10100101$"))).isEmpty(),
            qPrintable(m_box->history().join(QLatin1Char('\n'))));
        // Outputs 1..8 are D10, D11, D12, D13, A2, A3, A4, A5.
        const QMap<QString, int> levels = pinLevels();
        const QStringList order = {QStringLiteral("D10"), QStringLiteral("D11"),
                                   QStringLiteral("D12"), QStringLiteral("D13"),
                                   QStringLiteral("A2"),  QStringLiteral("A3"),
                                   QStringLiteral("A4"),  QStringLiteral("A5")};
        // Output i+1 is bit i, so 0xA5 sets D10, D12, A3 and A5 and clears the rest. A pin missing
        // from the line reads -1 and fails.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(levels.value(order[i], -1), (0xA5 >> i) & 1);
        QCOMPARE(int(LastDigitalOutputs()), 0xA5);

        m_box->discardLines();
        // 0x5A is 0xA5 with every bit inverted, so each output must change level.
        WriteDigitalOutputs(0x5A);
        QVERIFY(
            !m_box->waitForLine(QRegularExpression(QStringLiteral("^out 90 01011010$"))).isEmpty());
    }

    void analogOutputSetsThePwmDuty() {
        m_box->discardLines();
        WriteAnalogOutput(128);
        QVERIFY2(!m_box->waitForLine(QRegularExpression(QStringLiteral("^pwm 128$"))).isEmpty(),
                 qPrintable(m_box->history().join(QLatin1Char('\n'))));
        QCOMPARE(int(LastAnalogOutput()), 128);
        WriteAnalogOutput(37);
        QVERIFY(!m_box->waitForLine(QRegularExpression(QStringLiteral("^pwm 37$"))).isEmpty());
        // Output 1 shares D10: writing the digital outputs ends the pulse-width output.
        WriteDigitalOutputs(0x00);
        QVERIFY(!m_box->waitForLine(QRegularExpression(QStringLiteral("^pwm 0$"))).isEmpty());
    }

    void unknownByteGetsNoReply() {
        // Stale input is flushed first so that no earlier byte can pass for a reply to 99, which
        // is no command.
        FlushSerialInput();
        SendByte(99);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ReceiveByte(), -1);
        // ReceiveByte gives -1 only after waiting at least 500 ms.
        QVERIFY(timer.elapsed() >= 500);
        // The box still answers afterwards.
        QCOMPARE(ReadDigitalInputs(), 255);
        QVERIFY(IsConnected());
    }

    void writeCommandWithoutDataByteIsDropped() {
        // A DOUT whose data byte never comes must not swallow the next command.
        SendByte(commandCodes().dout);
        // The firmware gives up on the data byte after about 100 ms of its own time.
        QVERIFY(m_box->command(QStringLiteral("wait 300")));
        // Had the firmware taken this read command as DOUT's data byte, 255 would not come back.
        QCOMPARE(ReadDigitalInputs(), 255);
        QVERIFY(IsConnected());
    }

    void closingDropsTheConnection() {
        // Once the device layer lets go of the port, the box must report the terminal closed.
        CloseSerialPort();
        QVERIFY(!IsConnected());
        QVERIFY(
            !m_box->waitForLine(QRegularExpression(QStringLiteral("^terminal closed$"))).isEmpty());
    }
};

// Runs the private slots in declaration order without a GUI event loop.
QTEST_GUILESS_MAIN(TestFirmwareBox)
#include "tst_firmware_box.moc"
