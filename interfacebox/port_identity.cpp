// Port identities from sysfs: the device node's tty, and the USB device above it.
#include "port_identity.h"
#include "port_labels.h"
#include "system_roots.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace interfacebox {
namespace {
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool present(const std::string& name) {
    struct stat st {};
    return ::stat((systemRoots().dev + name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
} // namespace

PortIdentity IdentifyPort(const std::string& name) {
    PortIdentity id;
    id.name = name;
    const std::string target = resolved(systemRoots().dev + name);
    if (target.empty()) return id;
    const UsbIdentity usb = UsbIdentityOfTty(std::filesystem::path(target).filename().string());
    id.vendor = usb.vendor;
    id.product = usb.product;
    id.serial = usb.serial;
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
    for (std::filesystem::directory_iterator it(systemRoots().sysClassTty, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string(); // returned: not const, so it moves
        if (present(name) && IdentifyPort(name).sameDevice(identity)) return name;
    }
    return {};
}

} // namespace interfacebox
