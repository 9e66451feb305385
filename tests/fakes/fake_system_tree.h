// A fake machine for port discovery and the port and I2C diagnoses: sysfs's tty, USB and I2C
// adapter trees, /dev, /proc and /etc in a temporary directory, laid out as the kernel lays
// them out (class entries are links into sys/devices, "device" and "driver" are links). The
// device layer reads it while the object lives.
#pragma once

#include "system_roots.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class FakeSystemTree {
public:
    FakeSystemTree() {
        for (const char* dir : {"sys/class/tty", "sys/bus/usb/devices", "dev", "proc",
                                "sys/class/i2c-adapter", "etc"})
            QDir().mkpath(path(dir));
        interfacebox::SetSystemRoots(
            {path("sys/class/tty").toStdString(), path("sys/bus/usb/devices").toStdString(),
             path("dev").toStdString(), path("proc").toStdString(),
             path("sys/class/i2c-adapter").toStdString(), path("etc").toStdString()});
    }
    ~FakeSystemTree() { interfacebox::SetSystemRoots({}); }
    FakeSystemTree(const FakeSystemTree&) = delete;
    FakeSystemTree& operator=(const FakeSystemTree&) = delete;

    QString path(const QString& relative = {}) const {
        return relative.isEmpty() ? m_root.path() : m_root.filePath(relative);
    }

    // A tty: /sys/class/tty/<name> links to its directory under sys/devices/<device>/tty (or
    // devices/virtual/tty), whose "device" link leads to the hardware, whose "driver" link
    // leads to the driver. majorMinor goes into the tty's "dev" file ("4:64").
    void addTty(const QString& name, const QString& device = {}, const QString& driver = {},
                const QString& majorMinor = {}) {
        const QString ttyDir =
            path("sys/devices/" + (device.isEmpty() ? "virtual" : device) + "/tty/" + name);
        QVERIFY(QDir().mkpath(ttyDir));
        QVERIFY(QFile::link(ttyDir, path("sys/class/tty/" + name)));
        if (!majorMinor.isEmpty()) write(ttyDir + "/dev", majorMinor + "\n");
        if (device.isEmpty()) return;
        const QString deviceDir = path("sys/devices/" + device);
        QVERIFY(QFile::link(deviceDir, ttyDir + "/device"));
        if (!driver.isEmpty() && !QFileInfo::exists(deviceDir + "/driver")) link(deviceDir, driver);
    }

    // A USB device directory (e.g. "pci0/usb1/1-2") with its ids and strings; an empty string
    // leaves its file out.
    void addUsbDevice(const QString& device, const QString& vendor, const QString& product,
                      const QString& productName = {}, const QString& manufacturer = {},
                      const QString& serial = {}) {
        const QString dir = path("sys/devices/" + device);
        QVERIFY(QDir().mkpath(dir));
        const std::pair<const char*, QString> files[] = {{"idVendor", vendor},
                                                         {"idProduct", product},
                                                         {"product", productName},
                                                         {"manufacturer", manufacturer},
                                                         {"serial", serial}};
        for (const auto& [file, text] : files)
            if (!text.isEmpty()) write(dir + "/" + file, text + "\n");
    }

    // A USB interface (e.g. "pci0/usb1/1-2/1-2:1.0") as /sys/bus/usb/devices lists it, bound
    // to a driver ("usbfs" when a program claimed it) or to none.
    void addUsbInterface(const QString& interface, const QString& driver = {}) {
        const QString dir = path("sys/devices/" + interface);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(QFile::link(dir, path("sys/bus/usb/devices/" + interface.section('/', -1))));
        if (!driver.isEmpty()) link(dir, driver);
    }

    // The kernel's console ttys as /sys/class/tty/console/active lists them ("tty0 ttyS0").
    void setConsoles(const QString& active) {
        if (!QFileInfo::exists(path("sys/class/tty/console"))) addTty("console");
        write(path("sys/class/tty/console/active"), active + "\n");
    }

    // A process: its comm, a stat line with the given controlling tty (tty_nr, 0 = none) and
    // one descriptor per target.
    void addProcess(int pid, const QString& name, const QStringList& fdTargets = {},
                    long ttyNr = 0) {
        const QString dir = path("proc/" + QString::number(pid));
        QVERIFY(QDir().mkpath(dir + "/fd"));
        write(dir + "/comm", name + "\n");
        write(dir + QStringLiteral("/stat"),
              QStringLiteral("%1 (%2) S 1 %1 %1 %3 -1 4194560 0 0 0 0\n")
                  .arg(pid)
                  .arg(name)
                  .arg(ttyNr));
        for (int i = 0; i < fdTargets.size(); ++i)
            QVERIFY(QFile::link(fdTargets[i], dir + "/fd/" + QString::number(i + 3)));
    }

    // A stand-in device node (a plain file) in the fake /dev; returns its path.
    QString addDeviceNode(const QString& name) {
        write(path("dev/" + name), {});
        return path("dev/" + name);
    }

    static void write(const QString& file, const QString& text) {
        QFile f(file);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(file));
        f.write(text.toUtf8());
    }

private:
    void link(const QString& deviceDir, const QString& driver) {
        const QString driverDir = path("sys/bus/drivers/" + driver);
        QVERIFY(QDir().mkpath(driverDir));
        QVERIFY(QFile::link(driverDir, deviceDir + "/driver"));
    }

    QTemporaryDir m_root;
};
