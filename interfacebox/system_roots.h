// Where the device layer reads the kernel's view of the machine: the tty and USB device trees
// of sysfs, the device nodes and the process table. Tests point them at fake trees.
#pragma once

#include <string>

namespace interfacebox {

struct SystemRoots {
    std::string sysClassTty = "/sys/class/tty/";
    std::string sysBusUsb = "/sys/bus/usb/devices/";
    std::string dev = "/dev/";
    std::string proc = "/proc/";
};

const SystemRoots& systemRoots();

// Test hook: empty members restore the real paths; each path gets its closing slash.
void SetSystemRoots(const SystemRoots& roots);

} // namespace interfacebox
