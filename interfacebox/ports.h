// Test hook for serial port discovery: a fake sysfs tree and /dev directory.
#pragma once

#include <string>

namespace interfacebox {

// Empty strings restore /sys/class/tty/ and /dev/.
void SetPortDiscoveryRoots(const std::string& sysClassTty, const std::string& dev);

} // namespace interfacebox
