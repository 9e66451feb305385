// Serial port discovery from sysfs: ports with a driver, UARTs only when really there, plus
// rfcomm; the kernel's console and ports with a login are left out before anything opens them
// (a probe would write its bytes into the console or the login prompt).
#include "ports.h"
#include "interfacebox.h"
#include "system_processes.h"
#include "system_roots.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/serial.h>
#include <set>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace interfacebox {
namespace {
namespace fs = std::filesystem;

const std::string& sysRoot() {
    return systemRoots().sysClassTty;
}

std::vector<std::string> listEntries(const std::string& prefix) {
    std::vector<std::string> names;
    // The error-code forms throughout: a directory that changes while it is listed ends the
    // listing instead of throwing.
    std::error_code ec;
    for (fs::directory_iterator it(sysRoot(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != "." && name != ".." && name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string driverOf(const std::string& name) {
    std::error_code ec;
    return fs::read_symlink(sysRoot() + name + "/device/driver", ec).filename().string();
}

// Since Linux 6.5 a UART's tty links to its serial-core port device, whose driver is "port",
// not "serial8250": the same test for a UART that is really there applies.
bool isPcUart(const std::string& driver) {
    return driver == "serial8250" || driver == "port";
}

bool keepPort(const std::string& name) {
    const std::string device = sysRoot() + name + "/device";
    struct stat st {};
    if (::lstat(device.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (!isPcUart(driverOf(name))) return true;
    const int fd =
        ::open((systemRoots().dev + name).c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    const bool absent = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == 0;
    ::close(fd);
    return !absent;
}

// The ttys the kernel writes its console to ("console=ttyS0"), as sysfs lists them.
std::set<std::string> kernelConsoles() {
    std::ifstream in(sysRoot() + "console/active");
    std::set<std::string> names;
    for (std::string name; in >> name && names.size() < 16;)
        names.insert(name);
    return names;
}

// The ports that are some process's controlling terminal: a getty waiting for a login, or a
// login session.
std::set<std::string> loginTerminals(const std::vector<std::string>& names) {
    std::set<std::string> found;
    std::vector<std::pair<std::int64_t, std::string>> numbers;
    for (const std::string& name : names) {
        std::ifstream in(sysRoot() + name + "/dev");
        std::string majorMinor;
        std::getline(in, majorMinor);
        if (const std::int64_t tty = TtyNumber(majorMinor); tty >= 0)
            numbers.emplace_back(tty, name);
    }
    if (numbers.empty()) return found;
    for (const std::int64_t controlling : ControllingTerminals())
        for (const auto& [tty, name] : numbers)
            if (controlling == tty) found.insert(name);
    return found;
}

SerialPortInfo describe(const std::string& name) {
    SerialPortInfo info;
    info.name = name;
    if (name.rfind("rfcomm", 0) == 0) {
        info.label = info.description = "Bluetooth (rfcomm)";
        return info;
    }
    const std::string driver = driverOf(name);
    info.usb = UsbIdentityOfTty(name);
    // ttyUSB and ttyACM are the kernel's names for USB serial adapters and USB CDC boards.
    if (info.usb.usb() || name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) {
        info.label = UsbLabel(info.usb, driver);
        info.description = UsbDescription(info.usb, info.label);
        return info;
    }
    info.label = "eingebaute serielle Schnittstelle";
    info.description = info.label + (driver.empty() ? "" : " (Treiber " + driver + ")");
    return info;
}
} // namespace

SerialPortScan ScanSerialPorts() {
    SerialPortScan scan;
    std::vector<std::string> names = listEntries("");
    for (auto i = names.size(); i-- > 0;)
        if (!isDirectory(sysRoot() + names[i] + "/device/driver"))
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    // Left out before the UART test below, which would open them.
    const std::set<std::string> consoles = kernelConsoles();
    const std::set<std::string> logins = loginTerminals(names);
    for (auto i = names.size(); i-- > 0;) {
        const std::string& name = names[i];
        const char* reason = consoles.count(name) ? "Systemkonsole des Kernels"
                             : logins.count(name) ? "Anmeldung (getty) oder Sitzung läuft dort"
                                                  : nullptr;
        if (!reason) continue;
        scan.skipped.insert(scan.skipped.begin(), {name, reason});
        names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (auto i = names.size(); i-- > 0;)
        if (!keepPort(names[i])) names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    for (const auto& name : listEntries("rfcomm"))
        names.push_back(name);
    for (const auto& name : names)
        scan.ports.push_back(describe(name));
    return scan;
}

std::vector<std::string> ListSerialPorts() {
    std::vector<std::string> names;
    for (SerialPortInfo& port : ScanSerialPorts().ports)
        names.push_back(std::move(port.name));
    return names;
}

} // namespace interfacebox
