// The settings file "tessaro.ini" in the working directory: every key, defaults for what is
// missing or unusable, 8-bit truncation, the bus path, the greeting, and that it is never written.
#include "device_layer_reset.h"
#include "fake_i2c_bus.h"
#include "fake_serial_box.h"
#include "hd44780_model.h"
#include "interfacebox.h"

#include <QtTest>

#include <memory>
#include <termios.h>

using namespace interfacebox;

class TstSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_startDir = QDir::currentPath(); }
    void init();
    void cleanup();
    void withoutFile();
    void everyKey();
    void values_data();
    void values();
    void garbageLines();
    void settingsOpenThePort_data();
    void settingsOpenThePort();
    void neverWritten();
    void busThatDoesNotOpen();
    void fileIsADirectory();

private:
    void writeIni(const QByteArray& content);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_startDir;
};

void TstSettings::init() {
    fakes::ResetDeviceLayer();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TstSettings::cleanup() {
    QDir::setCurrent(m_startDir);
    m_dir.reset();
    fakes::ResetDeviceLayer();
}

void TstSettings::writeIni(const QByteArray& content) {
    QFile file(QStringLiteral("tessaro.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

static fakes::Hd44780BackpackModel& installBus(const std::string& path, std::uint8_t display) {
    auto owned = std::make_unique<fakes::FakeI2cBus>(path);
    auto& model = owned->attach<fakes::Hd44780BackpackModel>(display);
    SetI2cBus(std::move(owned));
    return model;
}

static fakes::FakeI2cBus& currentFake() {
    return static_cast<fakes::FakeI2cBus&>(CurrentI2cBus());
}

// Every integer setting, in the order of the keys in the file.
static std::vector<int> allSettings() {
    const SerialSettings& s = serialSettings();
    const CommandCodes& c = commandCodes();
    const I2cAddresses& a = i2cAddresses();
    return {s.baudRate, s.dataBits, s.stopBits, c.ain1, c.ain2, c.din, c.dout,  c.aout,
            a.ads1115,  a.adc,      a.dac,      a.dout, a.din,  a.lcd, a.bh1750};
}

void TstSettings::withoutFile() {
    auto& display = installBus("/dev/i2c-1", 0x27);
    LoadHardwareSettings();
    QCOMPARE(allSettings(), (std::vector<int>{9600, 8, 1, 60, 58, 211, 81, 64, 0x49, 0x48, 0x48,
                                              0x26, 0x25, 0x27, 0x23}));
    QCOMPARE(i2cAddresses().busPath, std::string("/dev/i2c-1"));
    QCOMPARE(currentFake().openedPaths(), std::vector<std::string>{"/dev/i2c-1"});
    QCOMPARE(display.rowText(0), std::string("Willkommen bei"));
    QCOMPARE(display.rowText(1), std::string("TessaroNexilo"));
    QVERIFY(display.backlight());
    QCOMPARE(currentFake().selectedAddress(), std::uint8_t(0x27));
    QVERIFY(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TstSettings::everyKey() {
    writeIni("[Hard]\nbaudrate=19200\ndatabits=7\nstopbits=2\nadc1=1\nadc2=2\ndin=3\ndout=4\n"
             "aout=5\ni2cADS1115=6\ni2cadc=7\ni2cdac=8\ni2cdout=9\ni2cdin=10\ni2clcd=62\n"
             "i2cBH1750=12\ni2cBUS=/dev/i2c-0\n");
    // Only /dev/i2c-0 opens, and the display sits at the configured address.
    auto& display = installBus("/dev/i2c-0", 62);
    LoadHardwareSettings();
    QCOMPARE(allSettings(), (std::vector<int>{19200, 7, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 62, 12}));
    QCOMPARE(i2cAddresses().busPath, std::string("/dev/i2c-0"));
    QCOMPARE(currentFake().openedPaths(), std::vector<std::string>{"/dev/i2c-0"});
    QCOMPARE(display.rowText(0), std::string("Willkommen bei"));
    QCOMPARE(display.rowText(1), std::string("TessaroNexilo"));
}

// The value of one setting by its key.
static int settingValue(const QString& key) {
    const CommandCodes& c = commandCodes();
    const I2cAddresses& a = i2cAddresses();
    const std::map<QString, int> values{{"baudrate", serialSettings().baudRate},
                                        {"databits", serialSettings().dataBits},
                                        {"stopbits", serialSettings().stopBits},
                                        {"adc1", c.ain1},
                                        {"adc2", c.ain2},
                                        {"din", c.din},
                                        {"dout", c.dout},
                                        {"aout", c.aout},
                                        {"i2cADS1115", a.ads1115},
                                        {"i2cadc", a.adc},
                                        {"i2cdac", a.dac},
                                        {"i2cdout", a.dout},
                                        {"i2cdin", a.din},
                                        {"i2clcd", a.lcd},
                                        {"i2cBH1750", a.bh1750}};
    return values.at(key);
}

void TstSettings::values_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::newRow("316 keeps the low 8 bits") << QByteArray("[Hard]\nadc1=316\n") << "adc1" << 60;
    QTest::newRow("300 keeps the low 8 bits") << QByteArray("[Hard]\ndout=300\n") << "dout" << 44;
    QTest::newRow("256 is 0") << QByteArray("[Hard]\ni2cdin=256\n") << "i2cdin" << 0;
    QTest::newRow("-1 is 255") << QByteArray("[Hard]\nadc2=-1\n") << "adc2" << 255;
    QTest::newRow("blanks around") << QByteArray("[Hard]\n  aout =  70  \n") << "aout" << 70;
    QTest::newRow("baud not checked here")
        << QByteArray("[Hard]\nbaudrate=14400\n") << "baudrate" << 14400;
    QTest::newRow("three stop bits") << QByteArray("[Hard]\nstopbits=3\n") << "stopbits" << 3;
    QTest::newRow("word") << QByteArray("[Hard]\nbaudrate=fast\n") << "baudrate" << 9600;
    QTest::newRow("trailing letters") << QByteArray("[Hard]\nadc1=12abc\n") << "adc1" << 60;
    QTest::newRow("fraction") << QByteArray("[Hard]\ndatabits=7.5\n") << "databits" << 8;
    QTest::newRow("empty value") << QByteArray("[Hard]\ndin=\n") << "din" << 211;
    QTest::newRow("hexadecimal") << QByteArray("[Hard]\ni2cadc=0x4A\n") << "i2cadc" << 0x48;
    QTest::newRow("list") << QByteArray("[Hard]\nstopbits=2,3\n") << "stopbits" << 1;
    QTest::newRow("huge") << QByteArray("[Hard]\nbaudrate=99999999999999999999\n") << "baudrate"
                          << 9600;
    QTest::newRow("beyond 32 bits") << QByteArray("[Hard]\nadc1=4294967356\n") << "adc1" << 60;
    QTest::newRow("serialised junk")
        << QByteArray("[Hard]\ndin=@Variant(\\0\\0\\0\\x7f\\0)\n") << "din" << 211;
    QTest::newRow("other section")
        << QByteArray("[Soft]\nadc1=10\n[Hard]\nadc2=11\n") << "adc1" << 60;
    QTest::newRow("before any section") << QByteArray("i2clcd=10\n[Hard]\n") << "i2clcd" << 0x27;
    QTest::newRow("key after other section")
        << QByteArray("[Hard]\nadc2=11\n[Soft]\nadc1=10\n") << "adc1" << 60;
    QTest::newRow("section read") << QByteArray("[Soft]\nadc1=10\n[Hard]\nadc2=11\n") << "adc2"
                                  << 11;
}

void TstSettings::values() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, key);
    QFETCH(int, value);
    writeIni(ini);
    LoadHardwareSettings();
    QCOMPARE(settingValue(key), value);
}

void TstSettings::garbageLines() {
    static const char junk[] = "garbage before anything\n[Hard]\nthis is not a key\n=no key\n"
                               "adc2=71\n\x01\x02\xff\xfe\x00 binary\n;comment=5\n"
                               "baudrate=4800\n[Hard\ndin=7\n";
    writeIni(QByteArray(junk, sizeof junk - 1));
    LoadHardwareSettings();
    QCOMPARE(commandCodes().ain2, std::uint8_t(71));
    QCOMPARE(serialSettings().baudRate, 4800);
    QCOMPARE(commandCodes().ain1, std::uint8_t(60));
    QCOMPARE(serialSettings().stopBits, 1);
    QCOMPARE(i2cAddresses().busPath, std::string("/dev/i2c-1"));
}

void TstSettings::settingsOpenThePort_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("twoStopBits");
    QTest::newRow("no file") << QByteArray() << int(B9600) << false;
    QTest::newRow("14400 opens at 9600")
        << QByteArray("[Hard]\nbaudrate=14400\n") << int(B9600) << false;
    QTest::newRow("2 stop bits") << QByteArray("[Hard]\nbaudrate=38400\nstopbits=2\n")
                                 << int(B38400) << true;
    QTest::newRow("3 stop bits are one")
        << QByteArray("[Hard]\nstopbits=3\n") << int(B9600) << false;
}

void TstSettings::settingsOpenThePort() {
    QFETCH(QByteArray, ini);
    QFETCH(int, speed);
    QFETCH(bool, twoStopBits);
    if (!ini.isEmpty()) writeIni(ini);
    LoadHardwareSettings();
    fakes::FakeSerialBox box;
    QVERIFY(box.isOpen());
    QVERIFY(OpenSerialPortFromSettings(box.portName()) > 0);
    termios tio{};
    QCOMPARE(::tcgetattr(box.slaveFd(), &tio), 0);
    QCOMPARE(int(cfgetospeed(&tio)), speed);
    QCOMPARE(bool(tio.c_cflag & CSTOPB), twoStopBits);
    CloseSerialPort();
}

void TstSettings::neverWritten() {
    const QByteArray content("; hand-written\n[Hard]\nadc1=70\n\n[Other]\nx=y\n");
    writeIni(content);
    const QDateTime modified = QFileInfo(QStringLiteral("tessaro.ini")).lastModified();
    QTest::qWait(20);
    LoadHardwareSettings();
    QCOMPARE(commandCodes().ain1, std::uint8_t(70));
    QFile file(QStringLiteral("tessaro.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    QCOMPARE(QFileInfo(QStringLiteral("tessaro.ini")).lastModified(), modified);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"tessaro.ini"});
}

void TstSettings::busThatDoesNotOpen() {
    writeIni("[Hard]\ni2cBUS=/nonexistent/i2c-9\n");
    LoadHardwareSettings(); // the real Linux bus: the open fails, nothing else happens
    QCOMPARE(i2cAddresses().busPath, std::string("/nonexistent/i2c-9"));
    QVERIFY(!CurrentI2cBus().isOpen());
    SetMillisecondClock([] { return 20000u; });
    QCOMPARE(ReadAnalogInput(1), 0);
    QVERIFY(!I2CAnalogPresent());
    // The fake sees the path asked for; a display at the default address gets nothing.
    auto& display = installBus("/dev/i2c-1", 0x27);
    LoadHardwareSettings();
    QCOMPARE(currentFake().openedPaths(), std::vector<std::string>{"/nonexistent/i2c-9"});
    QVERIFY(display.transfers.empty());
}

void TstSettings::fileIsADirectory() {
    QVERIFY(QDir().mkdir(QStringLiteral("tessaro.ini")));
    LoadHardwareSettings();
    QCOMPARE(serialSettings().baudRate, 9600);
    QCOMPARE(commandCodes().din, std::uint8_t(211));
    QCOMPARE(i2cAddresses().busPath, std::string("/dev/i2c-1"));
}

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
