// Serial ports are checked for what they are before they are opened for writing, and again
// before the first byte goes out.
#include "terminal_device.h"
#include "file_kind.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace interfacebox {
namespace {
// A name under /dev: relative, and no component climbs out.
bool isDeviceName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        const std::size_t length = slash == std::string::npos ? std::string::npos : slash - start;
        if (name.compare(start, length, "..") == 0) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// Whether the kernel files the character device under the terminal class, so that opening it
// has no effect of its own. Without sysfs the terminal request after the open decides alone.
bool terminalClass(dev_t device) {
    const std::optional<std::string> kind = CharDeviceClass(device);
    return !kind || *kind == "tty";
}
} // namespace

int OpenTerminalDevice(const std::string& portName) {
    if (!isDeviceName(portName)) {
        errno = EINVAL;
        return -1;
    }
    const std::string path = "/dev/" + portName;
    // Looked at before it is opened: a file, a FIFO or a device of another class never is.
    struct stat seen {};
    if (::stat(path.c_str(), &seen) != 0) return -1;
    if (!S_ISCHR(seen.st_mode) || !terminalClass(seen.st_rdev)) {
        errno = ENOTTY;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // The name may point elsewhere by now: the open device must be the one looked at, and
    // answer as a terminal, before anything is written or configured.
    struct stat opened {};
    termios tio{};
    if (::fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != seen.st_rdev ||
        ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        errno = ENOTTY;
        return -1;
    }
    return fd;
}

std::optional<std::string> TerminalRefusalText(const std::string& portName, int err) {
    if (err == EINVAL)
        return "\"" + portName +
               "\" ist kein Gerätename unter /dev; es wurde nichts geöffnet. Abhilfe: den Namen "
               "der Schnittstelle ohne /dev/ angeben, z. B. ttyUSB0, ttyACM0 oder pts/5.";
    if (err != ENOTTY) return std::nullopt;
    const std::string path = "/dev/" + portName;
    struct stat st {};
    std::string what = "kein Terminal";
    if (::stat(path.c_str(), &st) == 0)
        what = S_ISCHR(st.st_mode) ? "ein Gerät, aber kein Terminal" : FileKindText(st.st_mode);
    return path + " ist keine serielle Schnittstelle, sondern " + what +
           "; es wurde nichts gesendet. Abhilfe: eine Schnittstelle wählen, die tessaro "
           "--list-ports nennt, oder das Pseudo-Terminal der virtuellen Box.";
}

} // namespace interfacebox
