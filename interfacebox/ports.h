// Test hook for serial port discovery: a fake sysfs tree and /dev directory, which the
// identity of a port (port_identity.h) reads as well.
#pragma once

#include <string>

namespace interfacebox {

// Empty strings restore /sys/class/tty/ and /dev/.
void SetPortDiscoveryRoots(const std::string& sysClassTty, const std::string& dev);

namespace detail {
// The roots in force, each ending with "/".
const std::string& SysClassTtyRoot();
const std::string& DevRoot();
} // namespace detail

} // namespace interfacebox
