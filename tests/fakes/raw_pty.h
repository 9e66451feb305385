// The master side of a new pseudo-terminal in raw mode, for scripted peers: the program opens
// the slave by name as its serial port, the peer reads and answers on the master.
#pragma once

#include <fcntl.h>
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

} // namespace fakes
