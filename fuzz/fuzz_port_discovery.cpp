// Port discovery over generated /sys, /dev and /proc trees: whatever the kernel's tree holds,
// the list names only entries of /sys/class/tty (no path, no comma), never one without a
// driver unless it is a Bluetooth link, never changes the tree, and the diagnosis of a busy
// port names exactly the processes that hold it.
#include "fuzz_check.h"
#include "interfacebox.h"
#include "port_diagnosis.h"
#include "ports.h"
#include "sandbox.h"
#include "system_roots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <fuzzer/FuzzedDataProvider.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const kNames[] = {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0", "ttyS1",    "ttyS2",
                              "ttyAMA0", "tty1",    "console", "ptmx",  "rfcomm0",  "rfcomm1",
                              "ttyGS0",  "ttyXR0",  "serial",  "tty",   "ttyprintk"};
const char* const kDrivers[] = {"serial8250", "port",   "ftdi_sio", "cdc_acm", "pl011",
                                "ch341",      "cp210x", "",         "rfcomm"};

QStringList tree(const QString& root) {
    QStringList all;
    QDir dir(root);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        all << info.absoluteFilePath() + (info.isSymLink() ? "->" + info.symLinkTarget() : "");
        if (info.isDir() && !info.isSymLink()) all << tree(info.absoluteFilePath());
    }
    return all;
}

// A name as the kernel gives a tty: a known one, or any other of printable ASCII without "/"
// and the characters the comma-separated list would have to quote (blank, comma, double
// quote), which no driver puts into a device name.
std::string pick(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.PickValueInArray(kNames);
    std::string name = in.ConsumeRandomLengthString(10);
    std::erase_if(name, [](char c) {
        // Printable ASCII; no parentheses, which the diagnosis uses around process ids.
        return c < 0x21 || c > 0x7E || c == '/' || c == ',' || c == '"' || c == '(' || c == ')';
    });
    return name;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTemporaryDir& sandbox = fuzzing::Sandbox();
    FUZZ_CHECK(sandbox.isValid());
    const QString root = sandbox.path();
    for (const char* part : {"sys", "dev", "proc", "drivers", "usb"})
        QDir(root + "/" + part).removeRecursively();
    const QString sys = root + "/sys/";
    const QString dev = root + "/dev/";
    const QString proc = root + "/proc/";
    for (const QString& d : {sys, dev, proc, root + "/usb/"})
        FUZZ_CHECK(QDir().mkpath(d));

    FuzzedDataProvider in(data, size);
    std::set<std::string> entries;
    std::set<std::string> withDriver; // entries whose device/driver is a directory
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i) {
        const std::string name = pick(in);
        if (name.empty() || name == "." || name == ".." || entries.count(name)) continue;
        const QString entry = sys + QString::fromStdString(name);
        const int shape = in.ConsumeIntegralInRange(0, 5);
        if (shape == 0) { // a plain file
            QFile file(entry);
            FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        } else {
            FUZZ_CHECK(QDir().mkpath(entry));
        }
        entries.insert(name);
        if (shape >= 2) { // a device: a real folder, or a link as sysfs has it
            const QString device = entry + "/device";
            const QString target = root + "/drivers/dev" + QString::number(i);
            FUZZ_CHECK(QDir().mkpath(target));
            FUZZ_CHECK(shape == 2 ? QDir().mkpath(device) : QFile::link(target, device));
            if (shape >= 3) { // with a driver
                const QString driverName = QString::fromLatin1(in.PickValueInArray(kDrivers));
                const QString driverDir = root + "/drivers/" + driverName + "_d";
                FUZZ_CHECK(QDir().mkpath(driverDir + "/" + driverName));
                if (shape == 3) {
                    FUZZ_CHECK(QDir().mkpath(device + "/driver"));
                } else {
                    FUZZ_CHECK(QFile::link(driverDir + "/" + driverName, device + "/driver"));
                }
                withDriver.insert(name);
            }
        }
        // Its node under /dev: missing, a file, a folder.
        const int node = in.ConsumeIntegralInRange(0, 2);
        const QString path = dev + QString::fromStdString(name);
        if (node == 1) {
            QFile file(path);
            FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        } else if (node == 2) {
            FUZZ_CHECK(QDir().mkpath(path));
        }
    }
    // Processes, some holding a port.
    const std::string port = pick(in);
    std::set<std::string> holders;
    const int processes = in.ConsumeIntegralInRange(0, 5);
    for (int i = 0; i < processes; ++i) {
        const QString pid = QString::number(in.ConsumeIntegralInRange(2, 99999));
        // The diagnosis leaves out its own process.
        if (QFileInfo::exists(proc + pid) || pid.toInt() == ::getpid()) continue;
        FUZZ_CHECK(QDir().mkpath(proc + pid + "/fd"));
        const bool holds = in.ConsumeBool();
        const QString target = holds ? "/dev/" + QString::fromStdString(port)
                                     : "/dev/" + QString::fromStdString(pick(in));
        FUZZ_CHECK(QFile::link(target, proc + pid + "/fd/3"));
        QFile comm(proc + pid + "/comm");
        FUZZ_CHECK(comm.open(QIODevice::WriteOnly));
        comm.write("prog" + pid.toLatin1() + "\n");
        if (target == "/dev/" + QString::fromStdString(port)) holders.insert(pid.toStdString());
    }
    const QStringList before = tree(root);

    interfacebox::SetSystemRoots(
        {sys.toStdString(), (root + "/usb/").toStdString(), dev.toStdString(), proc.toStdString()});
    const std::vector<std::string> names = interfacebox::ListSerialPorts();
    std::set<std::string> seen;
    for (const std::string& name : names) {
        FUZZ_CHECK(!name.empty() && name.find('/') == std::string::npos);
        FUZZ_CHECK(entries.count(name) == 1);
        FUZZ_CHECK(withDriver.count(name) == 1 || name.rfind("rfcomm", 0) == 0);
        FUZZ_CHECK(seen.insert(name).second || name.rfind("rfcomm", 0) == 0);
    }

    // A busy port names its holders, each once, and nobody else.
    const std::string busy = interfacebox::PortOpenFailureText(port, EBUSY);
    for (const std::string& pid : holders)
        FUZZ_CHECK(busy.find("(PID " + pid + ")") != std::string::npos);
    for (std::size_t at = busy.find("(PID "); at != std::string::npos;
         at = busy.find("(PID ", at + 1)) {
        const std::size_t end = busy.find(')', at);
        FUZZ_CHECK(end != std::string::npos);
        if (holders.count(busy.substr(at + 5, end - at - 5)) != 1)
            std::fprintf(stderr, "port \"%s\": %s\n", port.c_str(), busy.c_str());
        FUZZ_CHECK(holders.count(busy.substr(at + 5, end - at - 5)) == 1);
    }
    FUZZ_CHECK(!interfacebox::PortOpenFailureText(port, ENOENT).empty());

    // Looked at, never changed.
    FUZZ_CHECK(tree(root) == before);
    interfacebox::SetSystemRoots({});
    return 0;
}
