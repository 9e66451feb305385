// Serial port discovery from sysfs: ports with a driver, UARTs only when really there, plus
// rfcomm.
#include "ports.h"
#include "interfacebox.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace interfacebox {
namespace {
std::string sysRoot = "/sys/class/tty/";
std::string devRoot = "/dev/";

std::vector<std::string> listEntries(const std::string& prefix) {
    std::vector<std::string> names;
    // The error-code forms throughout: a directory that changes while it is listed ends the
    // listing instead of throwing.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(sysRoot, ec), end; !ec && it != end;
         it.increment(ec)) {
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

bool keepPort(const std::string& name) {
    const std::string device = sysRoot + name + "/device";
    struct stat st {};
    if (::lstat(device.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::error_code ec;
    const auto driver = std::filesystem::read_symlink(device + "/driver", ec).filename().string();
    // Since Linux 6.5 a UART's tty links to its serial-core port device, whose driver is
    // "port", not "serial8250": the same test for a UART that is really there applies.
    if (driver != "serial8250" && driver != "port") return true;
    const int fd = ::open((devRoot + name).c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    const bool absent = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == 0;
    ::close(fd);
    return !absent;
}
} // namespace

void SetPortDiscoveryRoots(const std::string& sysClassTty, const std::string& dev) {
    sysRoot = sysClassTty.empty() ? "/sys/class/tty/" : sysClassTty;
    devRoot = dev.empty() ? "/dev/" : dev;
    if (sysRoot.back() != '/') sysRoot += '/';
    if (devRoot.back() != '/') devRoot += '/';
}

namespace detail {
const std::string& SysClassTtyRoot() {
    return sysRoot;
}
const std::string& DevRoot() {
    return devRoot;
}
} // namespace detail

std::string ListSerialPorts() {
    std::vector<std::string> names = listEntries("");
    for (auto i = names.size(); i-- > 0;)
        if (!isDirectory(sysRoot + names[i] + "/device/driver"))
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    for (auto i = names.size(); i-- > 0;)
        if (!keepPort(names[i])) names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    for (const auto& name : listEntries("rfcomm"))
        names.push_back(name);
    std::string result;
    for (const auto& name : names) {
        if (!result.empty()) result += ',';
        result += name;
    }
    return result;
}

} // namespace interfacebox
