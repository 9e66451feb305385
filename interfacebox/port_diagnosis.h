// Why a serial port did not open, or why an adapter that is plugged in has no port: one German
// line with the cause and the usual fix, for the window's message and the command line's
// standard error. Everything comes from the open's errno, sysfs and /proc; nothing is guessed
// from the distribution.
#pragma once

#include <string>

namespace interfacebox {

// The line for a failed open of "/dev/" + port, from the errno of that open: no permission
// (the dialout group and the command that grants it), busy (naming the program that holds
// the device when /proc tells; ModemManager and brltty with their own fixes), no such port
// (with the ports that exist, and an adapter brltty took), or the system's own reason.
std::string PortOpenFailureText(const std::string& port, int err);

// A USB serial adapter that is plugged in but has no port because a program claimed it
// through usbfs (brltty, the braille display service, does this to CH340 and other adapters):
// the line that says so and what helps; empty when there is none.
std::string MissingAdapterText();

// Why a port that opened may have given no answer, when sysfs and /proc tell: another program
// holds it open too and takes the box's replies (ModemManager, brltty or any other), or the
// adapter the user means has no port because a program claimed it (MissingAdapterText). Empty
// when nothing is found.
std::string NoAnswerText(const std::string& port);

// Test hook: the directory searched for processes; empty restores /proc/.
void SetPortDiagnosisProcRoot(const std::string& proc);

} // namespace interfacebox
