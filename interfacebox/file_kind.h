// What a path is, in German words, for the messages that refuse a file of the wrong kind.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace interfacebox {

// "eine gewöhnliche Datei", "ein Ordner", "eine benannte Pipe (FIFO)", "ein Socket",
// "ein Datenträger" or "ein Gerät" for the file type bits of a stat mode.
std::string FileKindText(mode_t mode);

// The kernel's class of a character device ("tty", "i2c-dev", "mem", ...) from sysfs, so that
// a device can be judged before it is opened (some act when opened: a watchdog arms itself).
// Pseudo-terminal slaves, which sysfs does not list, are "tty". Nothing without sysfs; the
// empty text for a device sysfs does not know.
std::optional<std::string> CharDeviceClass(dev_t device);

} // namespace interfacebox
