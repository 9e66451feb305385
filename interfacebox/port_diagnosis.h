// Why a serial port did not open: one German line with the cause and the usual fix, for the
// standard error stream of the command line and of the window.
#pragma once

#include <string>

namespace interfacebox {

// The line for a failed open of "/dev/" + port, from the errno of that open: no permission
// (the dialout group and the command that grants it), busy (naming the program that holds
// the device when /proc tells), no such port (with the ports that exist), or the system's
// own reason.
std::string PortOpenFailureText(const std::string& port, int err);

// Test hook: the directory searched for the holder of a busy port; empty restores /proc/.
void SetPortDiagnosisProcRoot(const std::string& proc);

} // namespace interfacebox
