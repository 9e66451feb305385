// The cause of a failed port open, told the way a user can act on it.
#include "port_diagnosis.h"
#include "interfacebox.h"
#include "port_labels.h"
#include "system_processes.h"
#include "system_roots.h"
#include "terminal_device.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace interfacebox {
namespace {
namespace fs = std::filesystem;

// Takes the name of the effective user from the password database; when there is no entry, it
// falls back to the literal text "$USER", which a shell expands once the printed usermod command
// is pasted.
std::string userName() {
    if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
    return "$USER";
}

// Joins the ProcessText of each entry with ", "; an empty vector gives an empty string, so callers
// only call this after checking that holders is not empty.
std::string joined(const std::vector<ProcessEntry>& processes) {
    std::string list;
    for (const ProcessEntry& p : processes)
        list += (list.empty() ? "" : ", ") + ProcessText(p);
    return list;
}

// Returns the first entry whose name matches exactly, or nullptr. The pointer points into the
// caller's vector, so it is valid only while that vector lives; each caller keeps its holders
// vector in scope while it uses the pointer.
const ProcessEntry* named(const std::vector<ProcessEntry>& processes, const char* name) {
    for (const ProcessEntry& p : processes)
        if (p.name == name) return &p;
    return nullptr;
}

// Uses the same scan that offers ports, so the list matches what the user can pick; with no ports
// at all, the text asks whether the box is plugged in.
std::string existingPorts() {
    const std::vector<std::string> names = ListSerialPorts();
    if (names.empty()) return "keine (ist die Box angesteckt?)";
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Ends in the middle of a sentence: brlttyFix appends the ids, or "diesem Adapter", and the rest
// of the sentence.
const char* const kBrlttyFix =
    "Abhilfe: sudo apt remove brltty, wenn keine Braillezeile benutzt wird, oder in "
    "/usr/lib/udev/rules.d/85-brltty.rules die Zeile mit ";

std::string brlttyFix(const UsbIdentity& id) {
    // For vendor 1a86 and product 7523 this gives "1a86/7523"; a port that is not USB has no ids
    // to name.
    const std::string ids = id.usb() ? id.vendor + "/" + id.product : "diesem Adapter";
    return kBrlttyFix + ids + " auskommentieren; danach den Adapter neu einstecken.";
}

// ModemManager opens every new USB serial device for a few seconds to look for a modem.
// `held` says how it holds the port: " ist belegt von ModemManager (PID 612)".
std::string modemManagerText(const std::string& path, const std::string& held,
                             const UsbIdentity& id) {
    // With known ids, the udev rule sets the ignore flag only for this vendor and product; without
    // ids, only the bare ENV assignment is suggested.
    const std::string rule = id.usb()
                                 ? "ATTRS{idVendor}==\"" + id.vendor + "\", ATTRS{idProduct}==\"" +
                                       id.product + "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\""
                                 : "ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
    return path + held +
           ": der Modem-Dienst prüft neu angesteckte Geräte einige Sekunden lang und gibt sie "
           "dann frei. Abhilfe: kurz warten und noch einmal verbinden; damit er das Board "
           "künftig in Ruhe lässt, in /etc/udev/rules.d/ eine Regel mit " +
           rule + " anlegen oder ModemManager entfernen (sudo apt remove modemmanager).";
}

// The checks run in order: ModemManager, then brltty, then any other holder found in /proc, and
// only then a guess. The two services come first because each has its own fix.
std::string busyText(const std::string& port, const std::string& path) {
    const UsbIdentity id = UsbIdentityOfTty(port);
    const std::vector<ProcessEntry> holders = ProcessesHolding(path);
    if (const ProcessEntry* mm = named(holders, "ModemManager"))
        return modemManagerText(path, " ist belegt von " + ProcessText(*mm), id);
    if (const ProcessEntry* brltty = named(holders, "brltty"))
        return path + " ist belegt vom Braillezeilen-Dienst " + ProcessText(*brltty) + ". " +
               brlttyFix(id);
    if (!holders.empty())
        return path + " ist belegt von " + joined(holders) +
               ". Abhilfe: dieses Programm beenden oder dort die Verbindung trennen.";
    // The services run as root, whose descriptors an ordinary user cannot see: named only
    // when one of them runs and the port is a USB one, which is what they take.
    const bool usb = id.usb() || port.rfind("ttyACM", 0) == 0 || port.rfind("ttyUSB", 0) == 0;
    // Only the first ModemManager process is named, and the text says "vermutlich" because no
    // descriptor on the port was actually seen.
    const std::vector<ProcessEntry> modemManager = ProcessesNamed("ModemManager");
    if (usb && !modemManager.empty())
        return modemManagerText(
            path, " ist belegt, vermutlich von " + ProcessText(modemManager.front()), id);
    // This is the fallback when no holder is visible and no ModemManager runs, or the port is not
    // a USB one.
    return path + " ist von einem anderen Programm belegt. Abhilfe: das Programm beenden, "
                  "das die Schnittstelle offen hält (Terminal, Arduino-IDE).";
}
} // namespace

// Walks the USB bus directory and stops at the first interface that is bound to usbfs and belongs
// to an adapter chip. Returns empty when the directory cannot be read or nothing qualifies.
std::string MissingAdapterText() {
    std::error_code ec;
    for (fs::directory_iterator it(systemRoots().sysBusUsb, ec), end; !ec && it != end;
         it.increment(ec)) {
        // Interfaces are named bus-port:config.interface, e.g. 1-1.2:1.0.
        if (it->path().filename().string().find(':') == std::string::npos) continue;
        std::error_code linkEc;
        // An interface with no driver link fails to read here and is skipped through linkEc
        // instead of throwing.
        const fs::path driver = fs::read_symlink(it->path() / "driver", linkEc);
        if (linkEc || driver.filename() != "usbfs") continue;
        // Walks up from the interface directory to the USB device that holds idVendor.
        const UsbIdentity id = UsbIdentityAbove(it->path().string());
        // Only adapter chips count: a board that is its own USB device and was claimed through
        // usbfs is passed over.
        if (!IsUsbSerialAdapter(id)) continue;
        const std::string adapter = "Der USB-Seriell-Adapter " + UsbLabel(id, {}) + " (USB " +
                                    id.vendor + ":" + id.product + ")";
        // When brltty runs, it is named as the claimer; otherwise the text blames an unnamed
        // program.
        const std::vector<ProcessEntry> brltty = ProcessesNamed("brltty");
        if (!brltty.empty())
            return adapter + " ist vom Braillezeilen-Dienst " + ProcessText(brltty.front()) +
                   " belegt, deshalb hat er keine Schnittstelle. " + brlttyFix(id);
        return adapter + " ist von einem Programm direkt über USB belegt, deshalb hat er keine "
                         "Schnittstelle. Abhilfe: dieses Programm beenden und den Adapter neu "
                         "einstecken.";
    }
    return {};
}

// Follows the same order as busyText, but the wording is "zugleich geöffnet" because this open
// succeeded. With no holders it falls back to MissingAdapterText, so the result is empty when
// nothing is found.
std::string NoAnswerText(const std::string& port) {
    const std::string path = "/dev/" + port;
    const std::vector<ProcessEntry> holders = ProcessesHolding(path);
    const UsbIdentity id = UsbIdentityOfTty(port);
    if (const ProcessEntry* mm = named(holders, "ModemManager"))
        return modemManagerText(path, " ist zugleich von " + ProcessText(*mm) + " geöffnet", id);
    if (const ProcessEntry* brltty = named(holders, "brltty"))
        return path + " ist zugleich vom Braillezeilen-Dienst " + ProcessText(*brltty) +
               " geöffnet. " + brlttyFix(id);
    if (!holders.empty())
        return path + " ist zugleich von " + joined(holders) +
               " geöffnet, das die Antworten der Box abfangen kann. Abhilfe: dieses Programm "
               "beenden oder dort die Verbindung trennen.";
    return MissingAdapterText();
}

std::string PortOpenFailureText(const std::string& port, int err) {
    // A refusal from TerminalRefusalText takes precedence over every errno case below.
    if (auto refusal = TerminalRefusalText(port, err)) return *refusal;
    const std::string path = "/dev/" + port;
    switch (err) {
    // Both errno values are read as missing membership of the dialout group.
    case EACCES:
    case EPERM: {
        const std::string user = userName();
        return "Keine Berechtigung für " + path + ": der Benutzer " + user +
               " ist nicht in der Gruppe dialout. Abhilfe: sudo usermod -aG dialout " + user +
               ", danach ab- und wieder anmelden.";
    }
    case EBUSY:
        return busyText(port, path);
    case ENOENT:
    case ENXIO:
    // The text lists the ports that do exist, then adds the claimed-adapter line, with a leading
    // space, only when there is one.
    case ENODEV: {
        const std::string missing = MissingAdapterText();
        return "Die Schnittstelle " + path + " gibt es nicht. Vorhanden: " + existingPorts() + "." +
               (missing.empty() ? "" : " " + missing);
    }
    default:
        // Any other errno is reported with the C library's own message.
        return path + " lässt sich nicht öffnen: " + std::strerror(err) + ".";
    }
}

} // namespace interfacebox
