// Serial port discovery over a fake sysfs tree and /dev directory. UART presence comes from
// the interposed TIOCGSERIAL (fake_uart_type); a pseudo-terminal shows a device that refuses
// the request (the kernel answers ENOTTY for ptys), which keeps the port.
#include "fake_uart_type.h"
#include "interfacebox.h"
#include "ports.h"

#include <QTest>

#include <memory>
#include <pty.h>
#include <unistd.h>

using namespace interfacebox;

class TstPortDiscovery : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typicalMachine();
    void uart8250_data();
    void uart8250();
    void deviceThatIsNoLink();
    void nothingToList();
    void realSystem();

private:
    // A tty as sysfs shows it: /sys/class/tty/<name> links to its directory under devices,
    // whose "device" link leads to the hardware and that one's "driver" link to the driver.
    void addTty(const QString& name, const QString& device = {}, const QString& driver = {});
    void addDeviceNode(const QString& name, int uartType);
    QString sys() const { return m_root->filePath("sys/class/tty"); }
    QString dev() const { return m_root->filePath("dev"); }
    QStringList listed() const;
    std::unique_ptr<QTemporaryDir> m_root;
};

void TstPortDiscovery::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(sys()));
    QVERIFY(QDir().mkpath(dev()));
    SetPortDiscoveryRoots(sys().toStdString(), dev().toStdString());
}

void TstPortDiscovery::cleanup() {
    SetPortDiscoveryRoots({}, {});
    fakes::ClearUartTypes();
    m_root.reset();
}

void TstPortDiscovery::addTty(const QString& name, const QString& device, const QString& driver) {
    const QString root = m_root->path();
    const QString ttyDir =
        root + "/sys/devices/" + (device.isEmpty() ? "virtual" : device) + "/tty/" + name;
    QVERIFY(QDir().mkpath(ttyDir));
    QVERIFY(QFile::link(ttyDir, sys() + "/" + name));
    if (device.isEmpty()) return;
    const QString deviceDir = root + "/sys/devices/" + device;
    QVERIFY(QFile::link(deviceDir, ttyDir + "/device"));
    if (driver.isEmpty() || QFileInfo::exists(deviceDir + "/driver")) return;
    const QString driverDir = root + "/sys/bus/drivers/" + driver;
    QVERIFY(QDir().mkpath(driverDir));
    QVERIFY(QFile::link(driverDir, deviceDir + "/driver"));
}

// A stand-in /dev entry: a plain file that answers TIOCGSERIAL with the given port type.
void TstPortDiscovery::addDeviceNode(const QString& name, int uartType) {
    QFile node(dev() + "/" + name);
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    fakes::SetUartType(QFileInfo(node).canonicalFilePath().toStdString(), uartType);
}

QStringList TstPortDiscovery::listed() const {
    QStringList names;
    for (const std::string& name : ListSerialPorts())
        names << QString::fromStdString(name);
    return names;
}

void TstPortDiscovery::typicalMachine() {
    addTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
    addTty("ttyACM0", "pci0/usb1/1-2/1-2:1.0", "cdc_acm");
    // Four standard UART ports on one platform device; only ttyS0 has hardware behind it.
    for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3"})
        addTty(name, "platform/serial8250", "serial8250");
    addDeviceNode("ttyS0", 4);
    addDeviceNode("ttyS1", 0);
    addDeviceNode("ttyS2", 0);
    addDeviceNode("ttyS3", 0);
    // The same as Linux 6.5 and later show it: each tty links to its serial-core port device,
    // whose driver is "port". Only ttyS4 has hardware.
    for (const char* name : {"ttyS4", "ttyS5", "ttyS6", "ttyS7"})
        addTty(name,
               QStringLiteral("platform/serial8250:0/serial8250:0.%1/%2:0").arg(name[4]).arg(name),
               "port");
    addDeviceNode("ttyS4", 4);
    addDeviceNode("ttyS5", 0);
    addDeviceNode("ttyS6", 0);
    addDeviceNode("ttyS7", 0);
    addTty("rfcomm0");
    for (const char* name : {"tty", "tty0", "tty1", "console", "ptmx"})
        addTty(name);
    // A device whose driver went away: its driver link dangles.
    addTty("ttyUSB9", "pci0/usb1/1-3/1-3:1.0/ttyUSB9");
    QVERIFY(QFile::link(m_root->path() + "/sys/bus/drivers/gone",
                        m_root->path() + "/sys/devices/pci0/usb1/1-3/1-3:1.0/ttyUSB9/driver"));

    const QStringList found = listed();
    for (const QString& name : found)
        QVERIFY2(!name.isEmpty() && !name.contains('/') && !name.contains(' '), qPrintable(name));
    QStringList names = found;
    names.sort();
    QCOMPARE(names, QStringList({"rfcomm0", "ttyACM0", "ttyS0", "ttyS4", "ttyUSB0"}));
    // The Bluetooth links come after the ports found with a driver.
    QCOMPARE(found.last(), QStringLiteral("rfcomm0"));
}

void TstPortDiscovery::uart8250_data() {
    QTest::addColumn<QString>("driver"); // "serial8250"; "port" since Linux 6.5
    QTest::addColumn<QString>("node");   // "type N", "pty", "file", "none"
    QTest::addColumn<bool>("listed");
    const struct {
        const char* name;
        const char* node;
        bool listed;
    } cases[] = {{"16550A", "type 4", true},
                 {"no UART", "type 0", false},
                 {"node missing", "none", false},
                 {"request refused by a pty", "pty", true},
                 {"request refused by a file", "file", true}};
    for (const char* driver : {"serial8250", "port"})
        for (const auto& c : cases)
            QTest::addRow("%s: %s", driver, c.name)
                << QString::fromLatin1(driver) << QString::fromLatin1(c.node) << c.listed;
}

void TstPortDiscovery::uart8250() {
    QFETCH(QString, driver);
    QFETCH(QString, node);
    QFETCH(bool, listed);
    addTty("ttyS5", "platform/serial8250/ttyS5:0", driver);
    int master = -1, slave = -1;
    char name[128] = {};
    if (node.startsWith("type ")) {
        addDeviceNode("ttyS5", node.mid(5).toInt());
    } else if (node == "pty") {
        QCOMPARE(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        QVERIFY(QFile::link(QString::fromLocal8Bit(name), dev() + "/ttyS5"));
    } else if (node == "file") {
        QFile file(dev() + "/ttyS5");
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(this->listed(), listed ? QStringList{"ttyS5"} : QStringList{});
    if (master >= 0) {
        ::close(master);
        ::close(slave);
    }
}

void TstPortDiscovery::deviceThatIsNoLink() {
    // A "device" that is a plain directory is kept without asking the driver or the port.
    const QString ttyDir = m_root->path() + "/sys/devices/soc/uart0/tty/ttyAMA0";
    QVERIFY(QDir().mkpath(ttyDir + "/device/driver"));
    QVERIFY(QFile::link(ttyDir, sys() + "/ttyAMA0"));
    QCOMPARE(listed(), QStringList{"ttyAMA0"});
    // The same with a serial8250 driver link and no device node.
    QVERIFY(QDir(ttyDir + "/device").rmdir("driver"));
    QVERIFY(QDir().mkpath(m_root->path() + "/sys/bus/drivers/serial8250"));
    QVERIFY(QFile::link(m_root->path() + "/sys/bus/drivers/serial8250", ttyDir + "/device/driver"));
    QCOMPARE(listed(), QStringList{"ttyAMA0"});
}

void TstPortDiscovery::nothingToList() {
    QCOMPARE(listed(), QStringList());
    for (const char* name : {"tty", "tty1", "tty63", "console", "ptmx", "ttyprintk"})
        addTty(name);
    QCOMPARE(listed(), QStringList());
    SetPortDiscoveryRoots(m_root->filePath("no/such/dir").toStdString(), dev().toStdString());
    QCOMPARE(listed(), QStringList());
}

void TstPortDiscovery::realSystem() {
    SetPortDiscoveryRoots({}, {});
    fakes::ClearUartTypes();
    for (const QString& name : listed()) {
        QVERIFY2(QFileInfo::exists("/sys/class/tty/" + name), qPrintable(name));
        const bool virtualTerminal = QRegularExpression("^tty[0-9]*$").match(name).hasMatch();
        QVERIFY2(!virtualTerminal && name != "console" && name != "ptmx", qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TstPortDiscovery)
#include "tst_port_discovery.moc"
