// Where the device layer reads the kernel's view of the machine: the tty, USB and I2C adapter
// trees of sysfs, the device nodes, the process table (with the device tree that names a
// Raspberry Pi) and the group file. Tests point them at fake trees.
#pragma once

#include <string>

namespace interfacebox {

struct SystemRoots {
    std::string sysClassTty = "/sys/class/tty/";
    std::string sysBusUsb = "/sys/bus/usb/devices/";
    std::string dev = "/dev/";
    std::string proc = "/proc/";
    std::string sysClassI2cAdapter = "/sys/class/i2c-adapter/";
    std::string etc = "/etc/";
};

const SystemRoots& systemRoots();

// Test hook: empty members restore the real paths; each path gets its closing slash.
void SetSystemRoots(const SystemRoots& roots);

} // namespace interfacebox
