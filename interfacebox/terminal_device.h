// Opening a port name as a serial terminal and nothing else. The name comes from the command
// line, the window's port list or a settings-free guess of the user, so it must never make the
// program write into a file, a FIFO or a device that is no terminal.
#pragma once

#include <optional>
#include <string>

namespace interfacebox {

// Opens "/dev/" + portName for reading and writing, without making it the controlling terminal
// and without waiting for a carrier, when it is a serial terminal: a name under /dev that does
// not climb out of it, naming a character device of the terminal class (a UART, a USB adapter,
// a Bluetooth link, a pseudo-terminal) that answers tcgetattr. Anything else is never opened
// for writing, or is closed again before a byte was written. Returns the descriptor, or -1
// with errno set: EINVAL for a name that is not under /dev, ENOTTY for something that is not
// a terminal, or the open's own errno.
int OpenTerminalDevice(const std::string& portName);

// The German line for a port that OpenTerminalDevice refused for what it is (EINVAL, ENOTTY):
// which name, what it is instead and what usually helps. Nothing for other errors.
std::optional<std::string> TerminalRefusalText(const std::string& portName, int err);

} // namespace interfacebox
