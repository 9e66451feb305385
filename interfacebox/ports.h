// Serial port discovery with what each port is: the ports that can carry a box, each with a
// German name for the adapter or board behind it, and the ports left out and why. The names
// alone (ListSerialPorts, interfacebox.h) come from the same scan.
#pragma once

#include "port_labels.h"

#include <string>
#include <vector>

namespace interfacebox {

struct SerialPortInfo {
    std::string name;        // "ttyUSB0": the name the status texts and OpenSerialPort use
    std::string label;       // short: "CH340 (Arduino-Nachbau)", "Arduino Uno", "FTDI"
    std::string description; // one line: the label, USB ids, maker, product, serial number
    UsbIdentity usb;         // empty for ports that are not USB
};

// A port that exists but is not offered: the kernel's console, or one with a login on it.
// Such a port is never opened by the scan; it can still be named explicitly.
struct SkippedPort {
    std::string name;
    std::string reason; // German, e.g. "Systemkonsole des Kernels"
};

struct SerialPortScan {
    std::vector<SerialPortInfo> ports; // in the order ListSerialPorts gives the names
    std::vector<SkippedPort> skipped;
};

// Reads sysfs (and /proc for logins); opens only on-board UARTs that are not left out, to ask
// whether hardware is behind them. Keeps no state between calls.
SerialPortScan ScanSerialPorts();

// Test hook: empty strings restore /sys/class/tty/ and /dev/ (SetSystemRoots sets all roots).
void SetPortDiscoveryRoots(const std::string& sysClassTty, const std::string& dev);

} // namespace interfacebox
