// What port discovery and the diagnoses make of the machines schools have, over fake sysfs
// and /proc trees: USB adapters and boards named from sysfs, the kernel's console and login
// ports left out without being opened, brltty and ModemManager named with their fixes, and
// entries that are missing, odd or vanish while they are read.
#include "fake_system_tree.h"
#include "fake_uart_type.h"
#include "interfacebox.h"
#include "open_watch.h"
#include "port_diagnosis.h"
#include "ports.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <pwd.h>
#include <thread>
#include <unistd.h>

using namespace interfacebox;

namespace {
const SerialPortInfo* find(const SerialPortScan& scan, const std::string& name) {
    for (const SerialPortInfo& p : scan.ports)
        if (p.name == name) return &p;
    return nullptr;
}

// The USB adapters and boards the rows below plug in, each on its own bus port.
struct Board {
    const char* key;
    const char* tty;
    const char* driver;
    const char* vendor;
    const char* product;
    const char* productName;
    const char* manufacturer;
    const char* serial;
};
constexpr Board kBoards[] = {
    {"CH340 Nano", "ttyUSB0", "ch341-uart", "1a86", "7523", "USB Serial", "", ""},
    {"Uno", "ttyACM0", "cdc_acm", "2341", "0043", "", "Arduino (www.arduino.cc)",
     "85736323838351F0E1A1"},
    {"FTDI", "ttyUSB1", "ftdi_sio", "0403", "6001", "FT232R USB UART", "FTDI", "A50285BI"},
    {"CP210x", "ttyUSB2", "cp210x", "10c4", "ea60", "CP2102 USB to UART Bridge Controller",
     "Silicon Labs", "0001"},
    {"Pico", "ttyACM1", "cdc_acm", "2e8a", "000a", "Pico", "Raspberry Pi", "E66038B7134B5A2F"},
    {"unknown CDC board", "ttyACM2", "cdc_acm", "1234", "5678", "Messbox", "Schule", ""},
    {"unknown, no strings", "ttyUSB3", "ftdi_sio", "abcd", "0001", "", "", ""},
};

void plugIn(FakeSystemTree& sys, const Board& b, int busPort) {
    const QString device = QStringLiteral("pci0/usb1/1-%1").arg(busPort);
    sys.addUsbDevice(device, b.vendor, b.product, b.productName, b.manufacturer, b.serial);
    const QString interface = device + QStringLiteral("/1-%1:1.0").arg(busPort);
    // usb-serial adapters hang a port device below the interface, CDC boards do not.
    const bool usbSerial = QString::fromLatin1(b.tty).startsWith("ttyUSB");
    sys.addUsbInterface(interface, usbSerial ? QStringLiteral("usb-serial-bridge") : b.driver);
    sys.addTty(b.tty, usbSerial ? interface + "/" + b.tty : interface, b.driver, {});
}

QString userName() {
    const passwd* pw = getpwuid(geteuid());
    return QString::fromLocal8Bit(pw ? pw->pw_name : "$USER");
}
} // namespace

class TstPortTraps : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void adaptersAreNamed_data();
    void adaptersAreNamed();
    void consoleAndLoginPortsAreLeftOutUnopened();
    void diagnoses_data();
    void diagnoses();
    void oddSysfsEntries();
    void processesVanishingWhileRead();
};

void TstPortTraps::cleanup() {
    fakes::ClearUartTypes();
}

void TstPortTraps::adaptersAreNamed_data() {
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("description");
    QTest::newRow("CH340 Nano") << "CH340 Nano"
                                << "CH340 (Arduino-Nachbau)"
                                << "CH340 (Arduino-Nachbau), USB 1a86:7523, \"USB Serial\"";
    QTest::newRow("Uno") << "Uno"
                         << "Arduino Uno"
                         << "Arduino Uno, USB 2341:0043, Arduino (www.arduino.cc), "
                            "Seriennummer 85736323838351F0E1A1";
    QTest::newRow("FTDI") << "FTDI"
                          << "FTDI"
                          << "FTDI, USB 0403:6001, FTDI \"FT232R USB UART\", Seriennummer "
                             "A50285BI";
    QTest::newRow("CP210x") << "CP210x"
                            << "CP210x"
                            << "CP210x, USB 10c4:ea60, Silicon Labs \"CP2102 USB to UART Bridge "
                               "Controller\", Seriennummer 0001";
    QTest::newRow("Pico") << "Pico"
                          << "Raspberry Pi Pico"
                          << "Raspberry Pi Pico, USB 2e8a:000a, Raspberry Pi \"Pico\", "
                             "Seriennummer E66038B7134B5A2F";
    QTest::newRow("unknown CDC board") << "unknown CDC board"
                                       << "Messbox"
                                       << "Messbox, USB 1234:5678, Schule";
    QTest::newRow("unknown, no strings") << "unknown, no strings"
                                         << "FTDI"
                                         << "FTDI, USB abcd:0001"; // named by its driver
}

void TstPortTraps::adaptersAreNamed() {
    QFETCH(QString, board);
    QFETCH(QString, label);
    QFETCH(QString, description);
    FakeSystemTree sys;
    // All boards plugged in at once; each is found with its own identity.
    for (int i = 0; i < int(std::size(kBoards)); ++i)
        plugIn(sys, kBoards[i], i + 1);
    const Board* b = nullptr;
    for (const Board& candidate : kBoards)
        if (board == QLatin1String(candidate.key)) b = &candidate;
    QVERIFY(b);
    const SerialPortScan scan = ScanSerialPorts();
    QCOMPARE(scan.ports.size(), std::size(kBoards));
    const SerialPortInfo* port = find(scan, b->tty);
    QVERIFY(port);
    QCOMPARE(QString::fromStdString(port->label), label);
    QCOMPARE(QString::fromStdString(port->description), description);
    QCOMPARE(QString::fromStdString(port->usb.vendor), QString::fromLatin1(b->vendor));
    QCOMPARE(QString::fromStdString(port->usb.serial), QString::fromLatin1(b->serial));
    // The list of names keeps the bare names.
    const std::vector<std::string> names = ListSerialPorts();
    QVERIFY(std::find(names.begin(), names.end(), b->tty) != names.end());
}

void TstPortTraps::consoleAndLoginPortsAreLeftOutUnopened() {
    FakeSystemTree sys;
    // A PC whose kernel writes its console to ttyS0 (console=ttyS0), with a login prompt on
    // ttyS1 (a getty whose controlling terminal it is) and a free UART ttyS2.
    sys.addTty("ttyS0", "platform/serial8250/ttyS0:0", "serial8250", "4:64");
    sys.addTty("ttyS1", "platform/serial8250/ttyS1:0", "serial8250", "4:65");
    sys.addTty("ttyS2", "platform/serial8250/ttyS2:0", "serial8250", "4:66");
    sys.setConsoles("tty0 ttyS0");
    sys.addProcess(812, "agetty", {"/dev/ttyS1"}, (4 << 8) | 65);
    sys.addProcess(900, "bash", {"/dev/pts/1"}, (136 << 8) | 1);
    plugIn(sys, kBoards[0], 1);
    const OpenWatch watches[3] = {OpenWatch(sys.addDeviceNode("ttyS0")),
                                  OpenWatch(sys.addDeviceNode("ttyS1")),
                                  OpenWatch(sys.addDeviceNode("ttyS2"))};
    for (const char* name : {"ttyS0", "ttyS1", "ttyS2"})
        fakes::SetUartType(QFileInfo(sys.path("dev/") + name).canonicalFilePath().toStdString(), 4);
    for (const OpenWatch& w : watches)
        QVERIFY(w.valid());

    const SerialPortScan scan = ScanSerialPorts();
    QCOMPARE(ListSerialPorts(), (std::vector<std::string>{"ttyS2", "ttyUSB0"}));
    QCOMPARE(scan.skipped.size(), std::size_t(2));
    QCOMPARE(scan.skipped[0].name, std::string("ttyS0"));
    QCOMPARE(scan.skipped[0].reason, std::string("Systemkonsole des Kernels"));
    QCOMPARE(scan.skipped[1].name, std::string("ttyS1"));
    QCOMPARE(scan.skipped[1].reason, std::string("Anmeldung (getty) oder Sitzung läuft dort"));
    QCOMPARE(find(scan, "ttyS2")->label, std::string("eingebaute serielle Schnittstelle"));
    // Neither port left out was opened, not even to ask for its UART; the free one was.
    QVERIFY(!watches[0].opened());
    QVERIFY(!watches[1].opened());
    QVERIFY(watches[2].opened());
}

void TstPortTraps::diagnoses_data() {
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("err"); // of the failed open; 0: the port opened, nothing answered
    QTest::addColumn<QString>("expected");
    const QString brlttyFix =
        "Abhilfe: sudo apt remove brltty, wenn keine Braillezeile benutzt wird, oder in "
        "/usr/lib/udev/rules.d/85-brltty.rules die Zeile mit 1a86/7523 auskommentieren; danach "
        "den Adapter neu einstecken.";
    const QString modemManager =
        ": der Modem-Dienst prüft neu angesteckte Geräte einige Sekunden lang und gibt sie dann "
        "frei. Abhilfe: kurz warten und noch einmal verbinden; damit er das Board künftig in "
        "Ruhe lässt, in /etc/udev/rules.d/ eine Regel mit ATTRS{idVendor}==\"2341\", "
        "ATTRS{idProduct}==\"0043\", ENV{ID_MM_DEVICE_IGNORE}=\"1\" anlegen oder ModemManager "
        "entfernen (sudo apt remove modemmanager).";
    QTest::newRow("brltty took the CH340")
        << "brltty usbfs"
        << "ttyUSB0" << ENOENT
        << "Die Schnittstelle /dev/ttyUSB0 gibt es nicht. Vorhanden: ttyACM0. Der "
           "USB-Seriell-Adapter CH340 (Arduino-Nachbau) (USB 1a86:7523) ist vom "
           "Braillezeilen-Dienst brltty (PID 812) belegt, deshalb hat er keine Schnittstelle. " +
               brlttyFix;
    QTest::newRow("CH340 claimed through usbfs, no brltty")
        << "usbfs"
        << "ttyUSB0" << ENOENT
        << "Die Schnittstelle /dev/ttyUSB0 gibt es nicht. Vorhanden: ttyACM0. Der "
           "USB-Seriell-Adapter CH340 (Arduino-Nachbau) (USB 1a86:7523) ist von einem Programm "
           "direkt über USB belegt, deshalb hat er keine Schnittstelle. Abhilfe: dieses "
           "Programm beenden und den Adapter neu einstecken.";
    QTest::newRow("CH340 with its driver, nothing held")
        << "CH340 bound"
        << "ttyUSB5" << ENOENT
        << "Die Schnittstelle /dev/ttyUSB5 gibt es nicht. Vorhanden: ttyACM0, ttyUSB0.";
    QTest::newRow("brltty holds the tty itself")
        << "brltty tty"
        << "ttyUSB0" << EBUSY
        << "/dev/ttyUSB0 ist belegt vom Braillezeilen-Dienst brltty (PID 812). " + brlttyFix;
    QTest::newRow("ModemManager probes the Uno")
        << "ModemManager"
        << "ttyACM0" << EBUSY
        << "/dev/ttyACM0 ist belegt von ModemManager (PID 612)" + modemManager;
    QTest::newRow("ModemManager runs as root, descriptors hidden")
        << "ModemManager hidden"
        << "ttyACM0" << EBUSY
        << "/dev/ttyACM0 ist belegt, vermutlich von ModemManager (PID 612)" + modemManager;
    QTest::newRow("ModemManager runs, the port is no USB port")
        << "ModemManager hidden"
        << "ttyS4" << EBUSY
        << "/dev/ttyS4 ist von einem anderen Programm belegt. Abhilfe: das Programm beenden, das "
           "die Schnittstelle offen hält (Terminal, Arduino-IDE).";
    // A port that opened but gave no answer (err 0): what else has it open, or which adapter
    // has no port.
    QTest::newRow("no answer: ModemManager has it open too")
        << "ModemManager"
        << "ttyACM0" << 0
        << "/dev/ttyACM0 ist zugleich von ModemManager (PID 612) geöffnet" + modemManager;
    QTest::newRow("no answer: a terminal program has it open too")
        << "minicom"
        << "ttyACM0" << 0
        << "/dev/ttyACM0 ist zugleich von minicom (PID 1234) geöffnet, das die Antworten der Box "
           "abfangen kann. Abhilfe: dieses Programm beenden oder dort die Verbindung trennen.";
    QTest::newRow("no answer: brltty took the CH340")
        << "brltty usbfs"
        << "ttyACM0" << 0
        << "Der USB-Seriell-Adapter CH340 (Arduino-Nachbau) (USB 1a86:7523) ist vom "
           "Braillezeilen-Dienst brltty (PID 812) belegt, deshalb hat er keine Schnittstelle. " +
               brlttyFix;
    QTest::newRow("no answer: nothing known") << "CH340 bound"
                                              << "ttyACM0" << 0 << QString();
    QTest::newRow("no permission")
        << "CH340 bound"
        << "ttyUSB0" << EACCES
        << "Keine Berechtigung für /dev/ttyUSB0: der Benutzer " + userName() +
               " ist nicht in der Gruppe dialout. Abhilfe: sudo usermod -aG dialout " + userName() +
               ", danach ab- und wieder anmelden.";
}

void TstPortTraps::diagnoses() {
    QFETCH(QString, machine);
    QFETCH(QString, port);
    QFETCH(int, err);
    QFETCH(QString, expected);
    FakeSystemTree sys;
    plugIn(sys, kBoards[1], 2); // an Uno on ttyACM0
    sys.addProcess(77, "bash", {"/dev/pts/1"});
    if (machine == "brltty usbfs" || machine == "usbfs") {
        // brltty's udev rule started it; it claimed the interface through usbfs, which
        // unbound ch341 and took the tty away.
        sys.addUsbDevice("pci0/usb1/1-4", "1a86", "7523", "USB Serial");
        sys.addUsbInterface("pci0/usb1/1-4/1-4:1.0", "usbfs");
        if (machine == "brltty usbfs") sys.addProcess(812, "brltty", {"/dev/bus/usb/001/004"});
    } else if (machine == "CH340 bound" || machine == "brltty tty") {
        plugIn(sys, kBoards[0], 4);
        if (machine == "brltty tty") sys.addProcess(812, "brltty", {"/dev/ttyUSB0"});
    } else if (machine == "ModemManager") {
        sys.addProcess(612, "ModemManager", {"/dev/ttyACM0"});
    } else if (machine == "ModemManager hidden") {
        sys.addProcess(612, "ModemManager");
    } else if (machine == "minicom") {
        sys.addProcess(1234, "minicom", {"/dev/ttyACM0"});
    }
    const QString text = QString::fromStdString(
        err == 0 ? NoAnswerText(port.toStdString()) : PortOpenFailureText(port.toStdString(), err));
    QCOMPARE(text, expected);
    QVERIFY(!text.contains('\n'));
    // The missing adapter is told on its own too (for the port list's explanation).
    QCOMPARE(MissingAdapterText().empty(), !machine.contains("usbfs"));
}

void TstPortTraps::oddSysfsEntries() {
    FakeSystemTree sys;
    // Ids that are no ids, strings with control characters, a tab (the column separator of
    // --list-ports), broken UTF-8 and far too much text; files missing.
    sys.addUsbDevice("pci0/usb1/1-1", "zz12", "7523", "x");
    sys.addTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0", "ch341-uart");
    sys.addUsbDevice("pci0/usb1/1-2", "2341", "0043");
    FakeSystemTree::write(sys.path("sys/devices/pci0/usb1/1-2/manufacturer"),
                          QStringLiteral("Ard\tuino\x01\n") + QString(300, 'x'));
    {
        QFile product(sys.path("sys/devices/pci0/usb1/1-2/product"));
        QVERIFY(product.open(QIODevice::WriteOnly));
        product.write("Uno \xff\xfe M\xc3\xbcller \xe2\x82");
    }
    sys.addTty("ttyACM0", "pci0/usb1/1-2/1-2:1.0", "cdc_acm");
    sys.addUsbDevice("pci0/usb1/1-3", "1a86", ""); // no idProduct
    sys.addTty("ttyUSB1", "pci0/usb1/1-3/1-3:1.0/ttyUSB1", "ch341-uart", "188:1:7");
    // A tty whose device link dangles, one whose dev file is nonsense, a console list that is
    // one long word.
    sys.addTty("ttyUSB2");
    QVERIFY(QFile::link(sys.path("sys/devices/gone"),
                        sys.path("sys/devices/virtual/tty/ttyUSB2/device")));
    sys.addTty("ttyS3", "platform/serial8250/ttyS3:0", "serial8250", "x:y");
    sys.setConsoles(QString(5000, 'a'));
    // An interface claimed through usbfs whose device has no ids.
    sys.addUsbInterface("pci0/usb1/1-5/1-5:1.0", "usbfs");

    const SerialPortScan scan = ScanSerialPorts();
    QStringList names;
    for (const SerialPortInfo& p : scan.ports)
        names << QString::fromStdString(p.name);
    QCOMPARE(names, QStringList({"ttyACM0", "ttyUSB0", "ttyUSB1"})); // ttyS3: no node to open
    QCOMPARE(find(scan, "ttyUSB0")->description, std::string("CH340 (Arduino-Nachbau)"));
    QCOMPARE(find(scan, "ttyUSB1")->description, std::string("CH340 (Arduino-Nachbau)"));
    const QString uno = QString::fromStdString(find(scan, "ttyACM0")->description);
    QVERIFY2(uno.startsWith("Arduino Uno, USB 2341:0043, Ard uino"), qPrintable(uno));
    QVERIFY2(uno.contains("\"Uno ?? Müller ??\""), qPrintable(uno));
    for (const QChar c : uno)
        QVERIFY2(c >= QLatin1Char(' '), qPrintable(uno));
    QVERIFY(uno.size() < 200);
    QCOMPARE(MissingAdapterText(), std::string());
}

void TstPortTraps::processesVanishingWhileRead() {
    FakeSystemTree sys;
    plugIn(sys, kBoards[1], 2);
    sys.addTty("ttyS1", "platform/serial8250/ttyS1:0", "serial8250", "4:65");
    sys.addUsbDevice("pci0/usb1/1-4", "1a86", "7523");
    sys.addUsbInterface("pci0/usb1/1-4/1-4:1.0", "usbfs");
    // Processes start and end while the scans and diagnoses read /proc: directories without
    // their files, files that go away, a stat line with parentheses in the name.
    std::atomic<bool> stop{false};
    const QString proc = sys.path("proc");
    std::thread churn([&] {
        for (int round = 0; !stop; ++round) {
            const QString dir = proc + "/" + QString::number(1000 + round % 50);
            QDir().mkpath(dir + "/fd");
            QFile::link("/dev/ttyACM0", dir + "/fd/3");
            QFile stat(dir + "/stat");
            if (stat.open(QIODevice::WriteOnly))
                stat.write(QByteArray::number(1000 + round % 50) + " (a) (b)) S 1 2 3 1089 5\n");
            stat.close();
            QFile comm(dir + "/comm");
            if (comm.open(QIODevice::WriteOnly)) comm.write(round % 3 ? "brltty\n" : "a) b\n");
            comm.close();
            if (round % 2) QDir(dir).removeRecursively();
        }
    });
    int listed = 0;
    for (int i = 0; i < 300; ++i) {
        listed += int(ScanSerialPorts().ports.size());
        PortOpenFailureText("ttyACM0", EBUSY);
        MissingAdapterText();
    }
    stop = true;
    churn.join();
    QVERIFY(listed > 0); // the Uno stays listed; ttyS1 may be someone's terminal meanwhile
    // The real /proc changes under our feet all the time.
    SetSystemRoots({});
    for (int i = 0; i < 20; ++i)
        QVERIFY(!PortOpenFailureText("ttyTessaroGibtEsNicht", EBUSY).empty());
}

QTEST_GUILESS_MAIN(TstPortTraps)
#include "tst_port_traps.moc"
