// What a serial port is, told from sysfs alone: the USB ids, product, maker and serial number
// of the adapter or board behind it, and a short German name for it ("CH340
// (Arduino-Nachbau)", "Arduino Uno", "FTDI", "CP210x").
#pragma once

#include <string>

namespace interfacebox {

struct UsbIdentity {
    std::string vendor;       // "1a86", four lower-case hex digits; empty when not USB
    std::string product;      // "7523"
    std::string productName;  // the device's own product string, cleaned; may be empty
    std::string manufacturer; // likewise
    std::string serial;       // likewise
    std::string devicePath;   // the USB device's sysfs directory
    bool usb() const { return !vendor.empty(); }
};

// The USB device at or above a sysfs directory (an interface, a usb-serial port, a tty), or
// none.
UsbIdentity UsbIdentityAbove(const std::string& sysfsPath);

// The USB identity of a tty (by name) from the tty tree of sysfs.
UsbIdentity UsbIdentityOfTty(const std::string& ttyName);

// A USB serial adapter chip (CH340, FTDI, CP210x, PL2303), as opposed to a board that is its
// own USB device.
bool IsUsbSerialAdapter(const UsbIdentity& id);

// The short name of a USB serial device, from its ids or, failing that, its driver.
std::string UsbLabel(const UsbIdentity& id, const std::string& driver);

// One line: the short name, then "USB vvvv:pppp", the maker and product strings and the
// serial number where known.
std::string UsbDescription(const UsbIdentity& id, const std::string& label);

// A sysfs string as one line of at most 64 characters: control characters and broken UTF-8
// become blanks or '?'.
std::string CleanSysfsText(const std::string& raw);

} // namespace interfacebox
