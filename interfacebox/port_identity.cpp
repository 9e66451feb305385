// Port identities from sysfs: the tty's device link leads to the USB interface, whose parent
// directories hold the USB device's ids.
#include "port_identity.h"
#include "ports.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace interfacebox {
namespace {
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

std::string firstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

bool present(const std::string& name) {
    struct stat st {};
    return ::stat((detail::DevRoot() + name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Fills the USB ids of the kernel's tty `kernelName`, if it sits on a USB device.
void readUsbIds(const std::string& kernelName, PortIdentity& id) {
    std::string dir = resolved(detail::SysClassTtyRoot() + kernelName + "/device");
    // usb-serial: port device, interface, USB device; cdc-acm: interface, USB device.
    for (int level = 0; level < 4 && dir.size() > 1; ++level) {
        std::error_code ec;
        if (std::filesystem::exists(dir + "/idVendor", ec)) {
            id.vendor = firstLine(dir + "/idVendor");
            id.product = firstLine(dir + "/idProduct");
            id.serial = firstLine(dir + "/serial");
            return;
        }
        dir = std::filesystem::path(dir).parent_path().string();
    }
}
} // namespace

PortIdentity IdentifyPort(const std::string& name) {
    PortIdentity id;
    id.name = name;
    const std::string target = resolved(detail::DevRoot() + name);
    if (!target.empty()) readUsbIds(std::filesystem::path(target).filename().string(), id);
    return id;
}

std::string FindPort(const PortIdentity& identity) {
    // A pseudo-terminal that went away never comes back: its number goes to the next one
    // opened, whatever that is. A stable link to one (the virtual box's) is a name like any.
    if (identity.name.rfind("pts/", 0) == 0) return {};
    if (present(identity.name) && IdentifyPort(identity.name).sameDevice(identity))
        return identity.name;
    if (identity.serial.empty()) return {};
    std::error_code ec;
    for (std::filesystem::directory_iterator it(detail::SysClassTtyRoot(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (present(name) && IdentifyPort(name).sameDevice(identity)) return name;
    }
    return {};
}

} // namespace interfacebox
