// The settings file "tessaro.ini" in the working directory: every key, defaults for what is
// missing or unusable, 8-bit truncation, the bus path, the greeting, that it is never written,
// and that a bus path which is no I2C adapter is never written to.
#include "clock.h"
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "fake_serial_box.h"
#include "hd44780_model.h"
#include "interfacebox.h"
#include "open_watch.h"

#include <QTest>

#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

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
    void busPathThatIsNoAdapter_data();
    void busPathThatIsNoAdapter();
    void noSettingsFile_data();
    void noSettingsFile();

private:
    void writeIni(const QByteArray& content);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_startDir;
};

void TstSettings::init() {
    interfacebox::ResetDeviceLayerState();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TstSettings::cleanup() {
    QDir::setCurrent(m_startDir);
    m_dir.reset();
    interfacebox::ResetDeviceLayerState();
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
    const LineSettings& s = serialSettings();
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
    // The display powers up in 8-bit mode with one line, off: the greeting initialises it.
    QCOMPARE(display.rowText(0), std::string("Willkommen bei"));
    QCOMPARE(display.rowText(1), std::string("TessaroNexilo"));
    QVERIFY(!display.eightBitInterface());
    QVERIFY(display.twoLines());
    QVERIFY(!display.cursorOn());
    QVERIFY(!display.blinkOn());
    QCOMPARE(display.ignoredWhileBusy, 0);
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
    // Dated an hour back, so that any rewrite would show in the modification time.
    QFile ini(QStringLiteral("tessaro.ini"));
    QVERIFY(ini.open(QIODevice::ReadWrite));
    QVERIFY(ini.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                            QFileDevice::FileModificationTime));
    ini.close();
    const QDateTime modified = QFileInfo(QStringLiteral("tessaro.ini")).lastModified();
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

void TstSettings::busPathThatIsNoAdapter_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("regular file") << "file";
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("/dev/zero") << "zero";
    QTest::newRow("directory") << "dir";
    QTest::newRow("missing path") << "missing";
    QTest::newRow("pseudo-terminal") << "pty";
}

// Bytes waiting to be read on a descriptor, without blocking.
static QByteArray drain(int fd) {
    QByteArray bytes;
    char buffer[256];
    for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, n);
    }
    return bytes;
}

void TstSettings::busPathThatIsNoAdapter() {
    QFETCH(QString, kind);
    // A settings file in the folder the program starts from can point the bus anywhere: the
    // path is never written to, the inputs come from the simulation, and nothing blocks.
    const QByteArray victimContent("export PATH=$HOME/bin:$PATH\nalias ll='ls -l'\n");
    QString path = QDir::current().filePath(QStringLiteral("victim"));
    int watch = -1, slave = -1; // the other end of a FIFO or a pseudo-terminal
    if (kind == "file") {
        QFile victim(path);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        QCOMPARE(victim.write(victimContent), victimContent.size());
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        watch = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(watch >= 0);
    } else if (kind == "zero") {
        path = QStringLiteral("/dev/zero");
    } else if (kind == "dir") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "pty") {
        char name[128] = {};
        QCOMPARE(::openpty(&watch, &slave, name, nullptr, nullptr), 0);
        path = QString::fromLocal8Bit(name);
    }
    writeIni("[Hard]\ni2cBUS=" + path.toLocal8Bit() + "\n");
    SetMillisecondClock([] { return 0u; }); // simulated input A: 254
    // Its type is looked at before any open: none of these is opened at all.
    std::unique_ptr<OpenWatch> opens;
    if (kind != "missing") {
        opens = std::make_unique<OpenWatch>(path);
        QVERIFY(opens->valid());
    }
    LoadHardwareSettings();
    if (opens) QVERIFY2(!opens->opened(), "the bus path was opened");
    const bool busOpen = CurrentI2cBus().isOpen();
    const RawValue a = ReadAnalogInput(1);
    const bool analogPresent = I2CAnalogPresent();
    const RawValue inputs = ReadDigitalInputs();
    WriteDigitalOutputs(0x55);
    WriteAnalogOutput(0x99);
    LcdWriteAt(0, 1, "Hallo");
    ShutdownHardware();
    const QByteArray written = watch >= 0 ? drain(watch) : QByteArray();
    if (watch >= 0) ::close(watch);
    if (slave >= 0) ::close(slave);
    if (kind == "file") {
        QFile victim(path);
        QVERIFY(victim.open(QIODevice::ReadOnly));
        QCOMPARE(victim.readAll(), victimContent);
    }
    QCOMPARE(written, QByteArray());
    QCOMPARE(a, 254);
    QVERIFY(!analogPresent);
    QCOMPARE(inputs, 254);
    QVERIFY(!busOpen);
}

void TstSettings::noSettingsFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    const QString defaults = QStringLiteral("; es gelten die Vorgaben.");
    QTest::newRow("FIFO") << "fifo"
                          << "tessaro.ini ist keine Einstellungsdatei, sondern eine benannte "
                             "Pipe (FIFO)" +
                                 defaults;
    QTest::newRow("folder") << "dir"
                            << "tessaro.ini ist keine Einstellungsdatei, sondern ein Ordner" +
                                   defaults;
    QTest::newRow("device") << "device"
                            << "tessaro.ini ist keine Einstellungsdatei, sondern ein Gerät" +
                                   defaults;
    QTest::newRow("too large") << "large"
                               << "tessaro.ini ist mit 1048577 Bytes zu groß für eine "
                                  "Einstellungsdatei (höchstens 1 MB)" +
                                      defaults;
}

// Something named tessaro.ini that is no settings file counts as none, with one line saying
// why; it is never opened, so a FIFO cannot block the start and a device cannot act.
void TstSettings::noSettingsFile() {
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    const QByteArray name("tessaro.ini");
    QString watched = QString::fromLatin1(name);
    int writer = -1;
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        // A writer that has "[Hard]\nadc1=10\n" ready: read, it would change the codes.
        writer = ::open(name.constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(writer >= 0);
        QCOMPARE(::write(writer, "[Hard]\nadc1=10\n", 15), 15);
    } else if (kind == "dir") {
        QVERIFY(QDir().mkdir(QString::fromLatin1(name)));
    } else if (kind == "device") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QString::fromLatin1(name)));
        watched = QStringLiteral("/dev/zero");
    } else if (kind == "large") {
        writeIni("[Hard]\nadc1=10\n");
        QVERIFY(QFile::resize(QString::fromLatin1(name), (1 << 20) + 1));
    }
    OpenWatch watch(watched);
    QVERIFY(watch.valid());
    LoadHardwareSettings();
    QCOMPARE(QString::fromStdString(SettingsFileProblem()), problem);
    QCOMPARE(commandCodes().ain1, std::uint8_t(60));
    QCOMPARE(serialSettings().baudRate, 9600);
    QCOMPARE(i2cAddresses().busPath, std::string("/dev/i2c-1"));
    if (kind != "large") QVERIFY2(!watch.opened(), "opened");
    if (writer >= 0) ::close(writer);
    // A readable file afterwards clears the line.
    QVERIFY(QFile::remove(QString::fromLatin1(name)) || QDir().rmdir(QString::fromLatin1(name)));
    writeIni("[Hard]\nadc1=10\n");
    LoadHardwareSettings();
    QCOMPARE(SettingsFileProblem(), std::string());
    QCOMPARE(commandCodes().ain1, std::uint8_t(10));
}

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
