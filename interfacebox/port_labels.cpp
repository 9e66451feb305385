// USB identities from sysfs and the names schools know their boards and adapters by.
#include "port_labels.h"
#include "system_roots.h"

#include <filesystem>
#include <fstream>

namespace interfacebox {
namespace {
namespace fs = std::filesystem;

// At most a short line: sysfs attribute files are small, a broken one must not be read whole.
std::string readAttribute(const fs::path& file) {
    // Reads at most 256 bytes. A missing or unreadable file leaves gcount at 0 and gives an empty
    // string. Only the text before the first newline is kept.
    std::ifstream in(file, std::ios::binary);
    char buffer[256];
    in.read(buffer, sizeof buffer);
    std::string text(buffer, static_cast<std::size_t>(in.gcount()));
    const auto newline = text.find('\n');
    if (newline != std::string::npos) text.resize(newline);
    return text;
}

// Accepts exactly four hex digits and lowers A to F, so "1A86\n" gives "1a86"; "1a8", or any other
// character, gives empty.
std::string hexId(const fs::path& file) {
    std::string text = readAttribute(file);
    if (text.size() != 4) return {};
    for (char& c : text) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    }
    return text;
}

struct KnownDevice {
    const char* vendor;
    const char* product; // nullptr: every product of the vendor
    const char* label;
};
// First match wins, so exact products come before their vendor's catch-all.
constexpr KnownDevice kKnownDevices[] = {
    {"2341", "0043", "Arduino Uno"},
    {"2341", "0001", "Arduino Uno"},
    {"2341", "0243", "Arduino Uno"},
    {"2a03", "0043", "Arduino Uno"},
    {"2341", "0010", "Arduino Mega 2560"},
    {"2341", "0042", "Arduino Mega 2560"},
    {"2a03", "0042", "Arduino Mega 2560"},
    {"2341", "0036", "Arduino Leonardo"},
    {"2341", "8036", "Arduino Leonardo"},
    {"2341", nullptr, "Arduino"},
    {"2a03", nullptr, "Arduino"},
    {"1a86", "7523", "CH340 (Arduino-Nachbau)"},
    {"1a86", "5523", "CH341 (Arduino-Nachbau)"},
    {"1a86", "55d4", "CH9102 (Arduino-Nachbau)"},
    {"1a86", nullptr, "WCH-Adapter (Arduino-Nachbau)"},
    {"0403", nullptr, "FTDI"},
    {"10c4", nullptr, "CP210x"},
    {"067b", nullptr, "PL2303"},
    {"2e8a", nullptr, "Raspberry Pi Pico"},
};

// Consulted only when no device entry matched, for example when a port has no USB ids but has a
// known driver.
struct KnownDriver {
    const char* driver;
    const char* label;
};
constexpr KnownDriver kKnownDrivers[] = {
    {"ch341-uart", "CH340 (Arduino-Nachbau)"},
    {"ch341", "CH340 (Arduino-Nachbau)"},
    {"ftdi_sio", "FTDI"},
    {"cp210x", "CP210x"},
    {"pl2303", "PL2303"},
};

// Length of the UTF-8 sequence starting at s[i], 0 if it is broken.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    // The lead byte decides the length: 0x41 gives 1, 0xC3 gives 2 (0xC3 >> 5 is 6), 0xE2 gives 3.
    // A stray continuation byte such as 0x80 gives 0, as does a sequence cut short by the end of
    // the string or a follower byte that is not 10xxxxxx.
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}
} // namespace

// Counts characters, not bytes, so a multi-byte character counts once toward the limit of 64.
// Broken bytes become '?' one at a time, and control bytes become blanks.
std::string CleanSysfsText(const std::string& raw) {
    std::string out;
    int characters = 0;
    for (std::size_t i = 0; i < raw.size() && characters < 64; ++characters) {
        const std::size_t n = utf8Length(raw, i);
        if (n == 0) {
            out += '?';
            ++i;
        } else if (n == 1) {
            const auto c = static_cast<unsigned char>(raw[i]);
            out += c < 0x20 || c == 0x7F ? ' ' : raw[i];
            ++i;
        } else {
            out.append(raw, i, n);
            i += n;
        }
    }
    // Trims blanks at both ends; a string of only blanks or control bytes becomes empty.
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Resolves links first, then climbs at most six levels, without passing the root, to the first
// directory that has idVendor.
UsbIdentity UsbIdentityAbove(const std::string& sysfsPath) {
    UsbIdentity id;
    std::error_code ec;
    fs::path dir = fs::canonical(sysfsPath, ec);
    if (ec) return id;
    for (int level = 0; level < 6 && dir.has_relative_path(); ++level, dir = dir.parent_path()) {
        // An error from exists counts as absent, so the walk goes on upward.
        if (!fs::exists(dir / "idVendor", ec)) continue;
        id.vendor = hexId(dir / "idVendor");
        id.product = hexId(dir / "idProduct");
        // Malformed ids give an empty identity rather than a partial one, and the walk stops
        // there.
        if (id.vendor.empty() || id.product.empty()) return {};
        id.productName = CleanSysfsText(readAttribute(dir / "product"));
        id.manufacturer = CleanSysfsText(readAttribute(dir / "manufacturer"));
        id.serial = CleanSysfsText(readAttribute(dir / "serial"));
        id.devicePath = dir.string();
        return id;
    }
    return id;
}

UsbIdentity UsbIdentityOfTty(const std::string& ttyName) {
    return UsbIdentityAbove(systemRoots().sysClassTty + ttyName + "/device");
}

// Only these four chip makers count as adapters; board vendors such as 2341 do not.
bool IsUsbSerialAdapter(const UsbIdentity& id) {
    for (const char* vendor : {"1a86", "0403", "10c4", "067b"})
        if (id.vendor == vendor) return true;
    return false;
}

// Tries the device table only with USB ids, then the driver table, then the product and maker
// strings, then a generic name. For example, 2341:0043 gives "Arduino Uno", 2341:9999 gives
// "Arduino" through the catch-all, and no ids with the driver "ch341" give the CH340 label.
std::string UsbLabel(const UsbIdentity& id, const std::string& driver) {
    if (id.usb())
        for (const KnownDevice& k : kKnownDevices)
            if (id.vendor == k.vendor && (!k.product || id.product == k.product)) return k.label;
    for (const KnownDriver& k : kKnownDrivers)
        if (driver == k.driver) return k.label;
    if (!id.productName.empty()) return id.productName;
    if (!id.manufacturer.empty()) return id.manufacturer;
    return driver == "cdc_acm" ? "USB-Gerät (CDC-ACM)" : "USB-Seriell-Adapter";
}

// A port without USB ids gets the label alone. Label "Arduino Uno", ids 2341:0043 and maker
// "Arduino" give "Arduino Uno, USB 2341:0043, Arduino".
std::string UsbDescription(const UsbIdentity& id, const std::string& label) {
    std::string text = label;
    if (!id.usb()) return text;
    text += ", USB " + id.vendor + ":" + id.product;
    std::string strings = id.manufacturer;
    // The product string is quoted, and left out when it equals the label, so the name is not
    // shown twice.
    if (!id.productName.empty() && id.productName != label)
        strings += (strings.empty() ? "" : " ") + ("\"" + id.productName + "\"");
    if (!strings.empty()) text += ", " + strings;
    if (!id.serial.empty()) text += ", Seriennummer " + id.serial;
    return text;
}

} // namespace interfacebox
