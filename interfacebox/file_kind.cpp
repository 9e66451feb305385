// German names of the file types.
#include "file_kind.h"

#include <climits>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace interfacebox {

// A character device, and any mode that none of the tests above match, falls through to the last
// text.
std::string FileKindText(mode_t mode) {
    if (S_ISREG(mode)) return "eine gewöhnliche Datei";
    if (S_ISDIR(mode)) return "ein Ordner";
    if (S_ISFIFO(mode)) return "eine benannte Pipe (FIFO)";
    if (S_ISSOCK(mode)) return "ein Socket";
    if (S_ISBLK(mode)) return "ein Datenträger";
    return "ein Gerät";
}

std::optional<std::string> CharDeviceClass(dev_t device) {
    // Unix 98 pseudo-terminal slaves, majors 136 to 143.
    const unsigned maj = major(device);
    if (maj >= 136 && maj <= 143) return "tty";
    const std::string link =
        "/sys/dev/char/" + std::to_string(maj) + ':' + std::to_string(minor(device)) + "/subsystem";
    char target[PATH_MAX];
    // readlink does not add a terminating byte, so the text is built from its returned length n;
    // one byte of the buffer is kept spare.
    const auto n = ::readlink(link.c_str(), target, sizeof target - 1);
    // Without the link, the presence of /sys/dev/char tells "no sysfs at all" (nullopt) from "a
    // device sysfs does not list" (empty text).
    if (n < 0) {
        struct stat st {};
        if (::stat("/sys/dev/char", &st) != 0) return std::nullopt;
        return std::string();
    }
    const std::string path(target, static_cast<std::size_t>(n));
    // The class is the last component of the link target, e.g. "../../class/i2c-dev" gives
    // "i2c-dev"; a target without a slash gives rfind npos, and npos + 1 wraps to 0, so the whole
    // target is used.
    return path.substr(path.rfind('/') + 1);
}

} // namespace interfacebox
