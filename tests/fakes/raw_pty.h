// The master side of a new pseudo-terminal in raw mode, for scripted peers: the program opens
// the slave by name as its serial port, the peer reads and answers on the master.
#pragma once

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace fakes {

// The master descriptor (-1 on failure); portName gets the name the program puts behind
// "/dev/", e.g. "pts/3". Nobody holds the slave until the program opens it.
inline int OpenRawPtyMaster(std::string& portName) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    termios tio{};
    cfmakeraw(&tio);
    if (::openpty(&master, &slave, name, &tio, nullptr) != 0) return -1;
    ::close(slave);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    portName = name;
    if (portName.rfind("/dev/", 0) == 0) portName = portName.substr(5);
    return master;
}

// Reads what the program sent, waiting up to waitMs: the byte count, 0 when nothing came.
// While nobody holds the terminal, poll reports the hang-up at once, so the peer pauses for
// hangUpPauseUs instead of spinning until the program opens it.
inline ssize_t ReadFromProgram(int master, std::uint8_t* buffer, std::size_t size, int waitMs,
                               int hangUpPauseUs) {
    pollfd p{master, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    if (ready <= 0) return 0;
    if (!(p.revents & POLLIN)) {
        ::usleep(static_cast<useconds_t>(hangUpPauseUs));
        return 0;
    }
    const ssize_t n = ::read(master, buffer, size);
    return n > 0 ? n : 0;
}

// Writes all bytes to the program; false when the terminal takes no more.
inline bool WriteToProgram(int master, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(master, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The line speed the program set on its side of the terminal, as a termios code (on Linux a
// master reports its slave's settings); -1 when unknown.
inline int ProgramLineSpeed(int master) {
    termios tio{};
    if (::tcgetattr(master, &tio) != 0) return -1;
    return static_cast<int>(cfgetospeed(&tio));
}

// The termios code of the speeds the bootloaders use.
inline int SpeedCode(int baud) {
    switch (baud) {
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

} // namespace fakes
