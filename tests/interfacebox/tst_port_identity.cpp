// Port identities over a fake sysfs tree and /dev directory: which port a lost box is looked
// for under when it comes back, and which ports are never taken for it.
#include "port_identity.h"
#include "ports.h"

#include <QTest>

#include <memory>

using namespace interfacebox;

// Each row plugs a set of ports, takes the identity of one, unplugs everything and plugs another
// set; FindPort must then name the port taken for that box, or nothing.
class TstPortIdentity : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void comesBackAs_data();
    void comesBackAs();
    void readsTheUsbIds();

private:
    // Ports given as "NAME" (no sysfs device: a pseudo-terminal, a link) or
    // "NAME=VENDOR:PRODUCT:SERIAL" (a USB adapter; an empty serial for none).
    void plug(const QStringList& ports);
    void unplugAll();
    QString sys() const { return m_root->filePath("sys/class/tty"); }
    QString dev() const { return m_root->filePath("dev"); }
    std::unique_ptr<QTemporaryDir> m_root;
    // Counts the USB devices created so far, so each plugged adapter gets its own directory 1-1,
    // 1-2 and so on; init does not reset it, so the numbers keep rising across rows.
    int m_devices = 0;
};

// dev/serial/by-id is created up front so that stable links can be added into it.
void TstPortIdentity::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(sys()));
    QVERIFY(QDir().mkpath(dev() + "/serial/by-id"));
    SetPortDiscoveryRoots(sys().toStdString(), dev().toStdString());
}

void TstPortIdentity::cleanup() {
    SetPortDiscoveryRoots({}, {});
    m_root.reset();
}

void TstPortIdentity::plug(const QStringList& ports) {
    for (const QString& port : ports) {
        // The part before '=' is the node's name under dev, which may contain a subdirectory as in
        // pts/5 or shm/box, so the parent is made first.
        const QString name = port.section('=', 0, 0);
        QVERIFY(QDir().mkpath(QFileInfo(dev() + "/" + name).path()));
        QFile node(dev() + "/" + name);
        // Every port gets a plain file as its node; a name without '=' stops here with no sysfs
        // entry.
        QVERIFY(node.open(QIODevice::WriteOnly));
        if (!port.contains('=')) continue;
        // "ttyACM0=2341:0043:85736323" gives 2341, 0043 and 85736323; "ttyUSB0=1a86:7523:" gives
        // an empty third field, which split keeps, so ids[2] always exists.
        const QStringList ids = port.section('=', 1).split(':');
        // A USB device, its interface, and the tty below it, as usb-serial drivers show it.
        const QString usb =
            m_root->filePath(QStringLiteral("sys/devices/usb1/1-%1").arg(++m_devices));
        // For the first device this is ".../usb1/1-1/1-1:1.0".
        const QString interface = usb + "/" + QFileInfo(usb).fileName() + ":1.0";
        QVERIFY(QDir().mkpath(interface + "/" + name));
        // idVendor and idProduct sit on the USB device, two levels above the tty, each ending in a
        // newline.
        for (const auto& [file, text] : {std::pair{"idVendor", ids[0]}, {"idProduct", ids[1]}}) {
            QFile f(usb + "/" + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toLatin1() + "\n");
        }
        if (!ids[2].isEmpty()) {
            QFile f(usb + "/serial");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ids[2].toLatin1() + "\n");
        }
        // The class entry is a plain directory here, whose device link leads to the tty directory
        // below the interface.
        QVERIFY(QDir().mkpath(sys() + "/" + name));
        QVERIFY(QFile::link(interface + "/" + name, sys() + "/" + name + "/device"));
        // udev's stable name, which carries the serial number when there is one.
        if (!ids[2].isEmpty())
            QVERIFY(QFile::link("../../" + name, dev() + "/serial/by-id/usb-" + ids[2]));
    }
}

// Rebuilds the empty layout that init made, so FindPort sees no port at all.
void TstPortIdentity::unplugAll() {
    QVERIFY(QDir(m_root->filePath("sys")).removeRecursively());
    QVERIFY(QDir(dev()).removeRecursively());
    QVERIFY(QDir().mkpath(sys()));
    QVERIFY(QDir().mkpath(dev() + "/serial/by-id"));
}

void TstPortIdentity::comesBackAs_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("port"); // the port the box was connected on
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("found"); // empty: none is taken for the box

    const QString uno = QStringLiteral("ttyACM0=2341:0043:85736323");
    const QString ch340 = QStringLiteral("ttyUSB0=1a86:7523:");
    // An adapter with a serial number is followed to a new name by vendor, product and serial; the
    // same vendor and product with a different serial is never taken.
    QTest::newRow("Uno back on its port")
        << QStringList{uno} << "ttyACM0" << QStringList{uno} << "ttyACM0";
    QTest::newRow("Uno back under another name")
        << QStringList{uno} << "ttyACM0" << QStringList{"ttyACM1=2341:0043:85736323"} << "ttyACM1";
    QTest::newRow("another Uno on its port")
        << QStringList{uno} << "ttyACM0" << QStringList{"ttyACM0=2341:0043:11111111"} << "";
    QTest::newRow("another Uno on another port, ours gone")
        << QStringList{uno} << "ttyACM0" << QStringList{"ttyACM1=2341:0043:11111111"} << "";
    QTest::newRow("Uno by its stable name")
        << QStringList{uno} << "serial/by-id/usb-85736323"
        << QStringList{"ttyACM2=2341:0043:85736323"} << "serial/by-id/usb-85736323";
    // Without a serial number only the same port name with the same vendor and product counts, so
    // another name or another make is refused.
    QTest::newRow("adapter without a serial number, back on its port")
        << QStringList{ch340} << "ttyUSB0" << QStringList{ch340} << "ttyUSB0";
    QTest::newRow("adapter without a serial number, on another port")
        << QStringList{ch340} << "ttyUSB0" << QStringList{"ttyUSB1=1a86:7523:"} << "";
    QTest::newRow("another make on the same port")
        << QStringList{ch340} << "ttyUSB0" << QStringList{"ttyUSB0=0403:6001:A50285BI"} << "";
    // A terminal's number goes to the next one opened: never the same box.
    QTest::newRow("pseudo-terminal's number again")
        << QStringList{"pts/3"} << "pts/3" << QStringList{"pts/3"} << "";
    // A name with no sysfs device is found again only while that same name exists.
    QTest::newRow("a stable link by its name")
        << QStringList{"shm/box"} << "shm/box" << QStringList{"shm/box"} << "shm/box";
    QTest::newRow("a stable link gone")
        << QStringList{"shm/box"} << "shm/box" << QStringList{"shm/other"} << "";
    QTest::newRow("nothing comes back") << QStringList{uno} << "ttyACM0" << QStringList{} << "";
}

void TstPortIdentity::comesBackAs() {
    QFETCH(QStringList, before);
    QFETCH(QString, port);
    QFETCH(QStringList, after);
    QFETCH(QString, found);
    plug(before);
    const PortIdentity identity = IdentifyPort(port.toStdString());
    // For pts/ names the lookup before unplugging is not checked; the rows expect such a name
    // never to be found again.
    if (!port.startsWith(QStringLiteral("pts/")))
        QCOMPARE(QString::fromStdString(FindPort(identity)), port);
    unplugAll();
    // With nothing plugged no identity may match.
    QCOMPARE(QString::fromStdString(FindPort(identity)), QString());
    plug(after);
    QCOMPARE(QString::fromStdString(FindPort(identity)), found);
}

void TstPortIdentity::readsTheUsbIds() {
    plug({"ttyACM0=2341:0043:85736323", "ttyUSB0=1a86:7523:", "pts/5"});
    // The given name is kept, while the ids are read from the device behind it, here ttyACM0
    // reached through the by-id link.
    const PortIdentity uno = IdentifyPort("serial/by-id/usb-85736323");
    QCOMPARE(uno.name, std::string("serial/by-id/usb-85736323"));
    QCOMPARE(uno.vendor, std::string("2341"));
    QCOMPARE(uno.product, std::string("0043"));
    QCOMPARE(uno.serial, std::string("85736323"));
    const PortIdentity ch340 = IdentifyPort("ttyUSB0");
    QCOMPARE(ch340.vendor, std::string("1a86"));
    QVERIFY(ch340.serial.empty());
    // A pseudo-terminal has no sysfs device, so its ids stay empty.
    const PortIdentity pty = IdentifyPort("pts/5");
    QVERIFY(pty.vendor.empty() && pty.serial.empty());
}

QTEST_GUILESS_MAIN(TstPortIdentity)
#include "tst_port_identity.moc"
