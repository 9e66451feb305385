// The identity of a serial port, so that a box that was lost is known again when it comes
// back: a USB adapter by its vendor, product and serial number in sysfs, any other port (a
// built-in UART, a pseudo-terminal, a stable link to one) by its name under /dev.
#pragma once

#include <string>

namespace interfacebox {

struct PortIdentity {
    std::string name;   // the port as it was named: a name under /dev
    std::string vendor; // the USB device's idVendor and idProduct; empty for other ports
    std::string product;
    std::string serial; // its serial number; empty when it has none (many CH340 adapters)

    bool sameDevice(const PortIdentity& other) const {
        return vendor == other.vendor && product == other.product && serial == other.serial;
    }
};

// Reads what sysfs tells about the device behind "/dev/" + name (a link such as a
// serial/by-id name is followed).
PortIdentity IdentifyPort(const std::string& name);

// The name under which a port of this identity can be opened now, or an empty text while there
// is none. The same name is taken when the device behind it is the same; an adapter with a
// serial number is also found under another name (ttyACM1 after ttyACM0). An adapter without
// a serial number is only taken back under its own name: another one of the same make on
// another port is another box. A pseudo-terminal (pts/N) is never found again: its number
// passes to whichever terminal is opened next.
std::string FindPort(const PortIdentity& identity);

} // namespace interfacebox
