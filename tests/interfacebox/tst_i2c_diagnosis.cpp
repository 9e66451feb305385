// The I2C bus as a teacher meets it: why a bus does not open (over a fake machine's /dev, /sys,
// /proc and /etc and the real Linux bus), whether that deserves a word, and which configured
// chips answer (against the fake bus), and which the overview's presence labels show.
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "fake_serial_box.h"
#include "fake_system_tree.h"
#include "hd44780_model.h"
#include "i2c_bus.h"
#include "i2c_diagnosis.h"
#include "interfacebox.h"

#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace interfacebox;

namespace {
// The effective user's login name, as the failure texts name it. If the passwd lookup fails, the
// literal "$USER" is used so the expected texts can still be built.
QString userName() {
    const passwd* pw = ::getpwuid(::geteuid());
    return QString::fromLocal8Bit(pw ? pw->pw_name : "$USER");
}

// A group id this process does not have, for a user added to a group since the login.
gid_t groupIdNotHeld() {
    // getgroups(0, nullptr) returns the number of supplementary groups. The second call fills the
    // vector and the resize trims it to the count actually returned. std::max maps an error result
    // of -1 to an empty list.
    std::vector<gid_t> held(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    held.resize(static_cast<std::size_t>(std::max(::getgroups(int(held.size()), held.data()), 0)));
    // The effective group is added because getgroups need not include it.
    held.push_back(::getegid());
    // The search starts at 998 and climbs past every held id. The result is always a group id this
    // process lacks.
    gid_t gid = 998;
    while (std::find(held.begin(), held.end(), gid) != held.end())
        ++gid;
    return gid;
}
} // namespace

// Qt Test fixture for the I2C diagnosis texts and probes. Each test function gets an empty fake
// system tree and a freshly reset device layer.
class TstI2cDiagnosis : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openOfWhatIsNoBus_data();
    void openOfWhatIsNoBus();
    void failureTexts_data();
    void failureTexts();
    void expected_data();
    void expected();
    void settingsNameTheBusWithoutOpeningIt();
    void probeChips_data();
    void probeChips();
    void probeWithoutBus();
    void presence_data();
    void presence();

private:
    // Maps a path relative to the fake machine's root into the temporary tree.
    QString path(const QString& relative) const { return m_tree->path(relative); }
    void writeFile(const QString& relative, const QByteArray& content);
    void makeTree(const QStringList& entries);
    // Created in init and released in cleanup, so no file written by one test function is seen by
    // the next.
    std::unique_ptr<FakeSystemTree> m_tree;
};

void TstI2cDiagnosis::init() {
    interfacebox::ResetDeviceLayerState();
    m_tree = std::make_unique<FakeSystemTree>();
}

void TstI2cDiagnosis::cleanup() {
    interfacebox::ResetDeviceLayerState();
    m_tree.reset();
}

void TstI2cDiagnosis::writeFile(const QString& relative, const QByteArray& content) {
    // Parent directories are created first, so callers can name nested paths such as
    // proc/device-tree/model directly.
    QVERIFY(QDir().mkpath(QFileInfo(path(relative)).path()));
    QFile file(path(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Entries: "pi" (a Raspberry Pi's device tree), "adapter" (sysfs knows i2c-1), "group:LINE"
// (a line of /etc/group), "bus:NAME" (a file dev/NAME beside the configured bus).
void TstI2cDiagnosis::makeTree(const QStringList& entries) {
    QByteArray groups;
    for (const QString& entry : entries) {
        if (entry == "pi")
            writeFile("proc/device-tree/model", QByteArray("Raspberry Pi 4 Model B Rev 1.4\0", 31));
        else if (entry == "adapter")
            QVERIFY(QDir().mkpath(path("sys/class/i2c-adapter/i2c-1")));
        else if (entry.startsWith("group:"))
            groups += entry.mid(6).toUtf8() + '\n';
        else if (entry.startsWith("bus:"))
            writeFile("dev/" + entry.mid(4), {});
        else
            QFAIL(qPrintable("unknown tree entry " + entry));
    }
    if (!groups.isEmpty()) writeFile("etc/group", groups);
}

void TstI2cDiagnosis::openOfWhatIsNoBus_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("text"); // %1: the bus path, %2: the fake /dev
    const QString settingsHint = QStringLiteral("; den richtigen in tessaro.ini unter [Hard] bei "
                                                "i2cBUS eintragen.");
    // Only a missing path gives ENOENT. A file, a directory, a FIFO or a non-adapter device all
    // give ENOTTY. Each text lists the fake /dev's i2c-3 as the bus that exists.
    QTest::newRow("missing") << "missing" << ENOENT
                             << "Den I²C-Bus %1 gibt es nicht. Vorhanden: %2/i2c-3" + settingsHint;
    QTest::newRow("a file") << "file" << ENOTTY
                            << "%1 ist kein I²C-Bus. Vorhanden: %2/i2c-3" + settingsHint;
    QTest::newRow("a directory") << "directory" << ENOTTY
                                 << "%1 ist kein I²C-Bus. Vorhanden: %2/i2c-3" + settingsHint;
    QTest::newRow("a FIFO") << "fifo" << ENOTTY
                            << "%1 ist kein I²C-Bus. Vorhanden: %2/i2c-3" + settingsHint;
    QTest::newRow("a character device that is no adapter")
        << "chardev" << ENOTTY << "%1 ist kein I²C-Bus. Vorhanden: %2/i2c-3" + settingsHint;
}

void TstI2cDiagnosis::openOfWhatIsNoBus() {
    QFETCH(QString, kind);
    QFETCH(int, err);
    QFETCH(QString, text);
    // The fake /dev holds i2c-3, so the texts have another bus to offer.
    makeTree({"bus:i2c-3"});
    QString bus = path("dev/i2c-1");
    if (kind == "file")
        writeFile("dev/i2c-1", "kein Bus");
    else if (kind == "directory")
        QVERIFY(QDir().mkpath(bus));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(bus.toLocal8Bit().constData(), 0600), 0);
    else if (kind == "chardev")
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), bus));
    // The size is captured before the open attempt, so the last check can show that nothing was
    // written to a plain file.
    const QFileInfo before(bus);

    i2cAddresses().busPath = bus.toStdString();
    I2COpenBus();
    QVERIFY(!CurrentI2cBus().isOpen());
    QCOMPARE(CurrentI2cBus().openError(), err);
    QCOMPARE(QString::fromStdString(I2cBusProblemText()), text.arg(bus, path("dev")));
    // Whatever the path was, nothing was written to it.
    if (kind == "file") QCOMPARE(QFileInfo(bus).size(), before.size());
}

void TstI2cDiagnosis::failureTexts_data() {
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("text"); // %1: the bus path, %2: the user

    const QString switchedOff = QStringLiteral(
        "Den I²C-Bus %1 gibt es nicht: I²C ist ausgeschaltet. Abhilfe: sudo raspi-config "
        "nonint do_i2c 0, danach neu starten.");
    QTest::newRow("Pi, I2C switched off") << QStringList{"pi"} << ENOENT << switchedOff;
    // Raspberry Pi OS has the HDMI buses even with I2C off: they are not offered.
    QTest::newRow("Pi, I2C switched off, other buses")
        << QStringList{"pi", "bus:i2c-20", "bus:i2c-21"} << ENOENT << switchedOff;
    // sysfs knows adapter i2c-1 but no device node exists, which is read as the i2c-dev module not
    // being loaded. The Pi and PC rows differ only in the permanent remedy.
    QTest::newRow("Pi, module not loaded")
        << QStringList{"pi", "adapter"} << ENOENT
        << QStringLiteral("Den I²C-Bus i2c-1 gibt es, aber nicht %1: das Kernelmodul i2c-dev "
                          "ist nicht geladen. Abhilfe: sudo modprobe i2c-dev (dauerhaft: sudo "
                          "raspi-config nonint do_i2c 0).");
    QTest::newRow("PC, module not loaded")
        << QStringList{"adapter"} << ENOENT
        << QStringLiteral("Den I²C-Bus i2c-1 gibt es, aber nicht %1: das Kernelmodul i2c-dev "
                          "ist nicht geladen. Abhilfe: sudo modprobe i2c-dev (dauerhaft: i2c-dev "
                          "in /etc/modules eintragen).");
    // Neither a Pi device tree nor any adapter: the text says there is no I2C bus at all.
    QTest::newRow("PC, no bus at all")
        << QStringList{} << ENOENT
        << QStringLiteral("Den I²C-Bus %1 gibt es nicht. Es gibt keinen I²C-Bus (ist der "
                          "I²C-Adapter angesteckt?).");
    const QString notInGroup = QStringLiteral(
        "Keine Berechtigung für %1: der Benutzer %2 ist nicht in der Gruppe i2c. Abhilfe: sudo "
        "usermod -aG i2c %2, danach ab- und wieder anmelden.");
    // An i2c group that does not list the user gives the "not in the group" text. A missing group
    // file gives the same text, and EPERM is treated like EACCES.
    QTest::newRow("no permission, not in the group")
        << QStringList{"pi", "group:i2c:x:998:someone"} << EACCES << notInGroup;
    QTest::newRow("no permission, no group file") << QStringList{"pi"} << EPERM << notInGroup;
    const QString gid = QString::number(groupIdNotHeld());
    // The user is listed in an i2c group whose id this process does not hold. That is read as
    // membership gained since the login, so only logging in again is suggested.
    QTest::newRow("no permission, added since the login")
        << QStringList{"pi", "group:users:x:100:", "group:i2c:x:" + gid + ":someone," + userName()}
        << EACCES
        << QStringLiteral("Keine Berechtigung für %1: der Benutzer %2 ist erst seit der letzten "
                          "Anmeldung in der Gruppe i2c. Abhilfe: ab- und wieder anmelden.");
    QTest::newRow("another failure")
        << QStringList{"pi"} << EIO
        << "%1 lässt sich nicht öffnen: " + QString::fromLocal8Bit(std::strerror(EIO)) + ".";
}

void TstI2cDiagnosis::failureTexts() {
    QFETCH(QStringList, tree);
    QFETCH(int, err);
    QFETCH(QString, text);
    makeTree(tree);
    const QString bus = path("dev/i2c-1");
    // replace is used rather than arg because several rows have no %2.
    QCOMPARE(QString::fromStdString(I2cBusFailureText(bus.toStdString(), err)),
             QString(text).replace("%1", bus).replace("%2", userName()));
    // An error of 0 produces no text at all.
    QCOMPARE(I2cBusFailureText(bus.toStdString(), 0), std::string());
}

void TstI2cDiagnosis::expected_data() {
    QTest::addColumn<QString>("model"); // empty: no device tree
    QTest::addColumn<bool>("fromSettings");
    QTest::addColumn<bool>("expected");
    QTest::newRow("PC") << QString() << false << false;
    QTest::newRow("PC, bus named in the settings") << QString() << true << true;
    QTest::newRow("Raspberry Pi") << "Raspberry Pi 3 Model B Plus Rev 1.3" << false << true;
    QTest::newRow("another board") << "Pine64 RockPro64 v2.1" << false << false;
}

void TstI2cDiagnosis::expected() {
    QFETCH(QString, model);
    QFETCH(bool, fromSettings);
    QFETCH(bool, expected);
    // A non-empty model is written NUL-terminated, like a real device tree file.
    if (!model.isEmpty()) writeFile("proc/device-tree/model", model.toUtf8() + '\0');
    i2cAddresses().busPathFromSettings = fromSettings;
    // A bus is expected on a Raspberry Pi, or on any machine whose settings name the bus.
    QCOMPARE(I2cBusExpected(), expected);
}

void TstI2cDiagnosis::settingsNameTheBusWithoutOpeningIt() {
    auto owned = std::make_unique<fakes::FakeI2cBus>("/dev/i2c-0");
    fakes::FakeI2cBus* bus = owned.get();
    SetI2cBus(std::move(owned));
    const QString startDir = QDir::currentPath();
    // ReadHardwareSettings reads tessaro.ini from the current directory, so the test changes into
    // the fake tree to run it.
    QVERIFY(QDir::setCurrent(m_tree->path()));
    writeFile("tessaro.ini", "[Hard]\ni2cBUS=/dev/i2c-0\n");
    ReadHardwareSettings();
    // The directory is restored before any check, so a failing comparison cannot leave it changed.
    QDir::setCurrent(startDir);
    QCOMPARE(i2cAddresses().busPath, std::string("/dev/i2c-0"));
    QVERIFY(i2cAddresses().busPathFromSettings);
    QVERIFY(I2cBusExpected());
    // Reading the settings neither opened nor touched the bus.
    QVERIFY(bus->log().empty());
}

void TstI2cDiagnosis::probeChips_data() {
    // Each byte of `attached` is a chip address. 0x48 gets a PCF8591 model, 0x60 an MCP4725 model,
    // and any other address a PCF8574 model.
    QTest::addColumn<QByteArray>("attached");
    QTest::addColumn<QString>("ini"); // lines of section Hard
    QTest::addColumn<QString>("table");
    const QString head = QStringLiteral("I²C-Bus /dev/i2c-1\nAdresse  Antwort  Baustein\n");
    // With the defaults, seven addresses are listed in ascending order, each with its chip and
    // role, followed by the count that answered.
    QTest::newRow("defaults, three chips")
        << QByteArray("\x48\x25\x27", 3) << QString()
        << head + "0x23     nein     BH1750: Lichtsensor an A und B\n"
                  "0x25     ja       PCF8574: Digitaleingänge\n"
                  "0x26     nein     PCF8574: Digitalausgänge\n"
                  "0x27     ja       PCF8574: LCD-Display\n"
                  "0x48     ja       PCF8591: Analogeingänge A und B, Analogausgang\n"
                  "0x49     nein     ADS1115: Analogeingänge A und B\n"
                  "0x60     nein     MCP4725: Analogausgang (12 Bit)\n"
                  "3 von 7 Adressen antworten.\n";
    // i2cadc=80 moves the analog inputs to 0x50, so 0x48 keeps only the analog output. i2cdin=38
    // moves the digital inputs to 0x26, which merges them into the outputs' row.
    QTest::newRow("nothing attached")
        << QByteArray() << "i2cadc=80\ni2cdin=38"
        << head + "0x23     nein     BH1750: Lichtsensor an A und B\n"
                  "0x26     nein     PCF8574: Digitaleingänge, Digitalausgänge\n"
                  "0x27     nein     PCF8574: LCD-Display\n"
                  "0x48     nein     PCF8591: Analogausgang\n"
                  "0x49     nein     ADS1115: Analogeingänge A und B\n"
                  "0x50     nein     PCF8591: Analogeingänge A und B\n"
                  "0x60     nein     MCP4725: Analogausgang (12 Bit)\n"
                  "0 von 7 Adressen antworten.\n";
    // i2cBH1750=96 moves the light sensor onto the MCP4725's 0x60. Both share one row joined by "
    // / ", leaving six addresses.
    QTest::newRow("two kinds at one address")
        << QByteArray("\x60", 1) << "i2cBH1750=96"
        << head + "0x25     nein     PCF8574: Digitaleingänge\n"
                  "0x26     nein     PCF8574: Digitalausgänge\n"
                  "0x27     nein     PCF8574: LCD-Display\n"
                  "0x48     nein     PCF8591: Analogeingänge A und B, Analogausgang\n"
                  "0x49     nein     ADS1115: Analogeingänge A und B\n"
                  "0x60     ja       MCP4725: Analogausgang (12 Bit) / BH1750: Lichtsensor an "
                  "A und B\n"
                  "1 von 6 Adressen antworten.\n";
}

void TstI2cDiagnosis::probeChips() {
    QFETCH(QByteArray, attached);
    QFETCH(QString, ini);
    QFETCH(QString, table);
    auto owned = std::make_unique<fakes::FakeI2cBus>();
    fakes::FakeI2cBus* bus = owned.get();
    SetI2cBus(std::move(owned));
    for (char address : attached) {
        if (address == 0x48)
            bus->attach<fakes::Pcf8591Model>(0x48);
        else if (address == 0x60)
            bus->attach<fakes::Mcp4725Model>(0x60);
        else
            bus->attach<fakes::Pcf8574Model>(static_cast<std::uint8_t>(address));
    }
    const QString startDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_tree->path()));
    writeFile("tessaro.ini", "[Hard]\n" + ini.toUtf8() + '\n');
    // Settings come first, then the bus is opened and the log cleared, so only the probe's own
    // transfers are checked.
    ReadHardwareSettings();
    QDir::setCurrent(startDir);
    I2COpenBus();
    bus->clearLog();

    const std::vector<I2cChipAnswer> answers = ProbeI2cChips();
    QCOMPARE(QString::fromStdString(I2cChipTable(i2cAddresses().busPath, answers)), table);
    // Only looked at: one read per address, nothing written, the display selected again.
    for (const fakes::I2cTransfer& t : bus->log())
        QVERIFY(t.kind != fakes::I2cTransfer::Kind::Write);
    // Each row of the table comes from exactly one touched address.
    QCOMPARE(bus->touchedAddresses().size(), answers.size());
    QCOMPARE(bus->selectedAddress(), I2CAddressLcd());
}

void TstI2cDiagnosis::probeWithoutBus() {
    // The path inside the fake tree does not exist, so the open fails.
    i2cAddresses().busPath = path("dev/i2c-1").toStdString();
    I2COpenBus();
    const std::vector<I2cChipAnswer> answers = ProbeI2cChips();
    // Without a bus, each of the seven default addresses is still reported, none of them
    // answering.
    QCOMPARE(answers.size(), std::size_t(7));
    for (const I2cChipAnswer& a : answers)
        QVERIFY(!a.answered);
}

void TstI2cDiagnosis::presence_data() {
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<bool>("boxConnected");
    QTest::addColumn<QStringList>("present");
    const QStringList none;
    const QStringList expanders{"din", "dout", "lcd"};
    QTest::newRow("no chips") << none << false << none;
    QTest::newRow("all expanders")
        << expanders << false << QStringList{"outputs", "inputs", "display"};
    QTest::newRow("outputs only") << QStringList{"dout"} << false << QStringList{"outputs"};
    QTest::newRow("inputs only") << QStringList{"din"} << false << QStringList{"inputs"};
    QTest::newRow("display only") << QStringList{"lcd"} << false << QStringList{"display"};
    // With a serial box connected, the input expander is not reported even though it is attached.
    QTest::newRow("box connected") << expanders << true << QStringList{"outputs", "display"};
    // The analog chip is shown only because a reading found it earlier. The probe itself never
    // reads 0x48.
    QTest::newRow("analog chip read before")
        << QStringList{"pcf"} << false << QStringList{"analog"};
}

void TstI2cDiagnosis::presence() {
    QFETCH(QStringList, chips);
    QFETCH(bool, boxConnected);
    QFETCH(QStringList, present);
    auto owned = std::make_unique<fakes::FakeI2cBus>();
    fakes::FakeI2cBus* bus = owned.get();
    SetI2cBus(std::move(owned));
    I2COpenBus();
    // Addresses of their own, so that a hard-wired default would show.
    I2cAddresses& a = i2cAddresses();
    a.din = 0x20;
    a.dout = 0x21;
    a.lcd = 0x3F;
    if (chips.contains("din")) bus->attach<fakes::Pcf8574Model>(0x20);
    if (chips.contains("dout")) bus->attach<fakes::Pcf8574Model>(0x21);
    if (chips.contains("lcd")) bus->attach<fakes::Hd44780BackpackModel>(0x3F);
    if (chips.contains("pcf")) {
        bus->attach<fakes::Pcf8591Model>(0x48);
        // Reading input A first makes the PCF8591's presence known before the probe runs.
        ReadAnalogInput(1);
    }
    fakes::FakeSerialBox box;
    if (boxConnected) {
        box.setReply(BOX_CMD_DIN, 0x81);
        QVERIFY(OpenSerialPort(box.portName(), 9600, 8, 1) > 0);
        // The digital inputs come from the box, not from an expander.
        QCOMPARE(ReadDigitalInputs(), 0x81);
        QVERIFY(IsConnected());
    }
    bus->clearLog();

    const I2cPresence found = ProbeI2cPresence();
    // The serial port is closed only after the probe, so the probe sees the box as connected.
    CloseSerialPort();
    QStringList shown;
    if (found.analog) shown << "analog";
    if (found.outputs) shown << "outputs";
    if (found.inputs) shown << "inputs";
    if (found.display) shown << "display";
    QCOMPARE(shown, present);
    // Only looked at, and with a box connected the input expander is not even read.
    for (const fakes::I2cTransfer& t : bus->log())
        QVERIFY(t.kind != fakes::I2cTransfer::Kind::Write);
    // The probe reads the outputs, the inputs (unless a box is connected) and then the display, in
    // that order.
    const std::vector<std::uint8_t> read = boxConnected
                                               ? std::vector<std::uint8_t>{0x21, 0x3F}
                                               : std::vector<std::uint8_t>{0x21, 0x20, 0x3F};
    QCOMPARE(bus->touchedAddresses(), read);
    QCOMPARE(bus->selectedAddress(), std::uint8_t(0x3F));
}

QTEST_GUILESS_MAIN(TstI2cDiagnosis)
#include "tst_i2c_diagnosis.moc"
