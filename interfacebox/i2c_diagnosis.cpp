// The I2C bus told the way a teacher can act on it: which configured chips answer, and why a
// bus does not open (on a Raspberry Pi usually I2C switched off or the i2c group missing).
#include "i2c_diagnosis.h"
#include "i2c_bus.h"
#include "i2c_stage.h"
#include "interfacebox.h"
#include "system_roots.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace interfacebox {
namespace {
bool onRaspberryPi() {
    // The device tree names the board; the kernel of a PC has none.
    std::ifstream file(systemRoots().proc + "device-tree/model");
    std::string text;
    // The device-tree string ends in a NUL, so reading up to '\0' takes the whole model; rfind at
    // position 0 is a prefix test. A missing file fails the getline and yields false.
    return std::getline(file, text, '\0') && text.rfind("Raspberry Pi", 0) == 0;
}

std::string userName() {
    if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
    // Without a passwd entry the advice carries the literal $USER, which a shell expands when the
    // suggested command is typed.
    return "$USER";
}

struct GroupEntry {
    std::string name;
    gid_t gid = 0;
    std::vector<std::string> members;
};

// Each /etc/group line is name:password:gid:members. Splitting on ':' drops a trailing empty
// field, so "i2c:x:998:" gives three fields and no members. Lines with fewer than three fields are
// skipped; a non-numeric gid parses as 0.
std::vector<GroupEntry> readGroups() {
    std::vector<GroupEntry> groups;
    std::ifstream file(systemRoots().etc + "group");
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string> fields;
        std::stringstream fieldStream(line);
        for (std::string field; std::getline(fieldStream, field, ':');)
            fields.push_back(field);
        if (fields.size() < 3) continue;
        GroupEntry entry;
        entry.name = fields[0];
        entry.gid = static_cast<gid_t>(std::strtoul(fields[2].c_str(), nullptr, 10));
        if (fields.size() > 3) {
            std::stringstream members(fields[3]);
            for (std::string member; std::getline(members, member, ',');)
                entry.members.push_back(member);
        }
        groups.push_back(std::move(entry));
    }
    return groups;
}

// The first getgroups call only asks for the count. Only the first n ids are searched, with n
// clamped to 0, so a failing second call finds nothing.
bool processHasGroup(gid_t gid) {
    if (::getegid() == gid) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> ids(static_cast<std::size_t>(count));
    const int n = ::getgroups(count, ids.data());
    return std::find(ids.begin(), ids.begin() + std::max(n, 0), gid) !=
           ids.begin() + std::max(n, 0);
}

std::string permissionText(const std::string& busPath) {
    const std::string user = userName();
    const std::vector<GroupEntry> groups = readGroups();
    // The group that owns the device (Raspberry Pi OS: i2c); the usual one when it is root's.
    const GroupEntry* group = nullptr;
    struct stat st {};
    if (::stat(busPath.c_str(), &st) == 0) {
        // The last entry with the device's gid wins. Gid 0 is skipped, so a root-owned device
        // falls through to the search for a group named "i2c".
        for (const GroupEntry& g : groups)
            if (g.gid == st.st_gid && g.gid != 0) group = &g;
    }
    if (!group) {
        for (const GroupEntry& g : groups)
            if (g.name == "i2c") group = &g;
    }
    // With no group found, "i2c" is still named, and listed stays false, so the first message is
    // given.
    const std::string name = group ? group->name : "i2c";
    const std::string start = "Keine Berechtigung für " + busPath + ": ";
    const bool listed = group && std::find(group->members.begin(), group->members.end(), user) !=
                                     group->members.end();
    // Three cases in order: the user is missing from the group's member list (primary groups are
    // not checked); listed, but the running process lacks the gid until a new login; or both hold
    // and the device mode still denies access.
    if (!listed)
        return start + "der Benutzer " + user + " ist nicht in der Gruppe " + name +
               ". Abhilfe: sudo usermod -aG " + name + " " + user +
               ", danach ab- und wieder anmelden.";
    if (!processHasGroup(group->gid))
        return start + "der Benutzer " + user + " ist erst seit der letzten Anmeldung in der " +
               "Gruppe " + name + ". Abhilfe: ab- und wieder anmelden.";
    return start + "der Benutzer " + user + " ist in der Gruppe " + name +
           ", das Gerät erlaubt ihr aber keinen Zugriff. Abhilfe: die Rechte prüfen (ls -l " +
           busPath + ").";
}

// The I2C buses next to the configured one, in numeric order ("/dev/i2c-2" before "i2c-10").
std::vector<std::string> busesBeside(const std::string& busPath) {
    namespace fs = std::filesystem;
    // For "/dev/i2c-1" this searches "/dev". A directory error sets ec and ends the loop, so an
    // unreadable directory gives an empty list.
    const fs::path dir = fs::path(busPath).parent_path();
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("i2c-", 0) != 0) continue;
        // The number after "i2c-" is the sort key, so "i2c-10" (10) follows "i2c-2" (2). A name
        // without digits gets 0; equal keys sort by path.
        found.emplace_back(std::strtol(name.c_str() + 4, nullptr, 10), it->path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const auto& f : found)
        paths.push_back(f.second);
    return paths;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Where another bus is chosen: the settings file, with the buses there are.
std::string otherBusHint(const std::string& busPath) {
    std::vector<std::string> buses = busesBeside(busPath);
    // Only the alternatives are offered, so the configured bus itself is removed.
    buses.erase(std::remove(buses.begin(), buses.end(), busPath), buses.end());
    if (buses.empty()) return " Es gibt keinen I²C-Bus (ist der I²C-Adapter angesteckt?).";
    return " Vorhanden: " + joined(buses) + "; den richtigen in tessaro.ini unter [Hard] bei " +
           "i2cBUS eintragen.";
}

std::string missingText(const std::string& busPath, bool pi) {
    const std::string name = std::filesystem::path(busPath).filename().string();
    std::error_code ec;
    // The adapter exists in sysfs under the same name, but there is no device node, so only the
    // i2c-dev module is missing. For example, sysfs lists i2c-1 while /dev/i2c-1 is absent.
    if (name.rfind("i2c-", 0) == 0 &&
        std::filesystem::exists(systemRoots().sysClassI2cAdapter + name, ec))
        return "Den I²C-Bus " + name + " gibt es, aber nicht " + busPath +
               ": das Kernelmodul i2c-dev ist nicht geladen. Abhilfe: sudo modprobe i2c-dev" +
               (pi ? " (dauerhaft: sudo raspi-config nonint do_i2c 0)."
                   : " (dauerhaft: i2c-dev in /etc/modules eintragen).");
    if (pi)
        return "Den I²C-Bus " + busPath + " gibt es nicht: I²C ist ausgeschaltet. Abhilfe: " +
               "sudo raspi-config nonint do_i2c 0, danach neu starten.";
    return "Den I²C-Bus " + busPath + " gibt es nicht." + otherBusHint(busPath);
}
} // namespace

bool I2cBusExpected() {
    return i2cAddresses().busPathFromSettings || onRaspberryPi();
}

std::string I2cBusFailureText(const std::string& busPath, int err) {
    switch (err) {
    // 0 means the bus is open, so there is nothing to say.
    case 0:
        return {};
    case EACCES:
    case EPERM:
        return permissionText(busPath);
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return missingText(busPath, onRaspberryPi());
    // LinuxI2cBus::open reports ENOTTY for a path that exists but is no I2C adapter.
    case ENOTTY:
        return busPath + " ist kein I²C-Bus." + otherBusHint(busPath);
    default:
        return busPath + " lässt sich nicht öffnen: " + std::strerror(err) + ".";
    }
}

std::string I2cBusProblemText() {
    const I2cBus& bus = CurrentI2cBus();
    if (bus.isOpen()) return {};
    // A LinuxI2cBus keeps ENOENT before its first open and after close, so a bus never opened
    // reads as missing.
    return I2cBusFailureText(i2cAddresses().busPath, bus.openError());
}

std::vector<I2cChipAnswer> ProbeI2cChips() {
    const I2cAddresses& a = i2cAddresses();
    // With the default addresses, adc and dac share 0x48 as the same chip, so the eight roles give
    // seven rows. The MCP4725 address is fixed and not read from the settings.
    const struct {
        std::uint8_t address;
        const char* chip;
        const char* role;
    } roles[] = {
        {a.adc, "PCF8591", "Analogeingänge A und B"},
        {a.dac, "PCF8591", "Analogausgang"},
        {0x60, "MCP4725", "Analogausgang (12 Bit)"},
        {a.bh1750, "BH1750", "Lichtsensor an A und B"},
        {a.ads1115, "ADS1115", "Analogeingänge A und B"},
        {a.din, "PCF8574", "Digitaleingänge"},
        {a.dout, "PCF8574", "Digitalausgänge"},
        {a.lcd, "PCF8574", "LCD-Display"},
    };
    // One row per address; roles of the same chip kind there are listed together.
    std::map<std::uint8_t, std::vector<std::pair<std::string, std::string>>> byAddress;
    for (const auto& r : roles) {
        // The map keeps addresses in ascending order. operator[] creates an empty row the first
        // time an address is seen.
        auto& chips = byAddress[r.address];
        auto it = std::find_if(chips.begin(), chips.end(),
                               [&](const auto& c) { return c.first == r.chip; });
        if (it == chips.end())
            chips.emplace_back(r.chip, r.role);
        else
            it->second += std::string(", ") + r.role;
    }
    std::vector<I2cChipAnswer> answers;
    for (const auto& [address, chips] : byAddress) {
        I2cChipAnswer answer;
        answer.address = address;
        for (const auto& [chip, chipRoles] : chips)
            answer.chips.append(answer.chips.empty() ? "" : " / ")
                .append(chip)
                .append(": ")
                .append(chipRoles);
        // Each address is probed once, however many roles share it.
        answer.answered = detail::I2cChipAnswers(address);
        answers.push_back(std::move(answer));
    }
    // Each probe leaves its own address selected, so the display's address is selected again, as
    // every other access does at its end.
    I2CSelectDevice(I2CAddressLcd());
    return answers;
}

I2cPresence ProbeI2cPresence() {
    I2cPresence found;
    // This is the result of the last analog reading and does not touch the bus.
    found.analog = I2CAnalogPresent();
    found.outputs = detail::I2cChipAnswers(I2CAddressDout());
    I2CSelectDevice(I2CAddressDin());
    std::uint8_t byte = 0;
    // The && skips the read while a box is connected, so inputs stays false then even if the
    // expander is there.
    found.inputs = !IsConnected() && I2CRead(&byte, 1) >= 0;
    found.display = detail::I2cChipAnswers(I2CAddressLcd());
    return found;
}

std::string I2cChipTable(const std::string& busPath, const std::vector<I2cChipAnswer>& answers) {
    std::string table = "I²C-Bus " + busPath + "\nAdresse  Antwort  Baustein\n";
    int answered = 0;
    for (const I2cChipAnswer& a : answers) {
        char start[32];
        // "%-7s" pads "ja" and "nein" to seven columns so that the chip names line up, e.g. "0x48
        // ja       PCF8591: ...".
        std::snprintf(start, sizeof start, "0x%02X     %-7s  ", a.address,
                      a.answered ? "ja" : "nein");
        table += start + a.chips + "\n";
        answered += a.answered ? 1 : 0;
    }
    // The closing line counts the answering rows, e.g. "5 von 7 Adressen antworten.".
    return table + std::to_string(answered) + " von " + std::to_string(answers.size()) +
           " Adressen antworten.\n";
}

} // namespace interfacebox
