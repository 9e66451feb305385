// openpty-based bridge: raw mode set once on the slave (a pseudo-terminal keeps it across
// opens), slave closed at once so that POLLHUP on the master tells "no client"; the opens and
// closes themselves are counted on the slave's device node.
#include "pty_bridge.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace virtualbox {

PtyBridge::~PtyBridge() {
    close();
}

void PtyBridge::close() {
    if (m_watch >= 0) ::close(m_watch);
    if (m_master >= 0) ::close(m_master);
    // Reset to -1 so a second close() does nothing and isOpen() reports false.
    m_watch = -1;
    m_master = -1;
    // A client that held the terminal lost it: its close is the next change reported.
    if (m_openCount > 0 || m_present) m_unplugged = true;
    // The count restarts because open() adds a fresh watch that has seen no opens yet.
    m_openCount = 0;
    m_present = false;
}

bool PtyBridge::open(std::string& error) {
    // Closing first drops any earlier terminal and sets the unplug flag when a client held it.
    close();
    int slave = -1;
    char name[128] = {};
    termios tio{};
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    // openpty applies the raw 9600-baud settings to the slave and writes its path, such as
    // "/dev/pts/5", into name.
    if (::openpty(&m_master, &slave, name, &tio, nullptr) != 0) {
        error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    ::close(slave);
    // A non-blocking master lets readAvailable() and write() return at once instead of waiting on
    // the client.
    const int flags = ::fcntl(m_master, F_GETFL);
    ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    m_name = name;
    // "/dev/pts/5" becomes "pts/5"; a name without that prefix stays whole.
    if (m_name.rfind("/dev/", 0) == 0) m_name = m_name.substr(5);
    // A failing inotify is not an error: m_watch stays -1 and takeOpensAndCloses() falls back to
    // polling.
    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch >= 0 &&
        inotify_add_watch(m_watch, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(m_watch);
        m_watch = -1;
    }
    return true;
}

std::vector<bool> PtyBridge::takeOpensAndCloses() {
    std::vector<bool> changes;
    // exchange clears the flag, so the unplug's false is reported once, first, and even after
    // close().
    if (std::exchange(m_unplugged, false)) changes.push_back(false);
    if (m_master < 0) return changes;
    // Polling sees only the current state, so a close and a quick reopen between two calls are
    // missed.
    if (m_watch < 0) {
        const bool present = clientPresent();
        if (present != m_present) changes.push_back(present);
        m_present = present;
        return changes;
    }
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_watch, buffer, sizeof buffer);
        // The watch is non-blocking, so an empty queue ends the loop with -1.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Only the first of several descriptors reports an open: two opens then one close give
            // [true], with the count left at 1.
            if ((event->mask & IN_OPEN) && m_openCount++ == 0) changes.push_back(true);
            // The guard keeps the count from going negative on closes of descriptors opened before
            // the watch existed.
            if ((event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) && m_openCount > 0 &&
                --m_openCount == 0)
                changes.push_back(false);
            // Each event is its header plus len name bytes, so the next one starts past both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changes;
}

bool PtyBridge::clientPresent() const {
    if (m_master < 0) return false;
    pollfd p{m_master, 0, 0};
    // A failing poll counts as no client.
    if (::poll(&p, 1, 0) < 0) return false;
    return !(p.revents & POLLHUP);
}

// Gives 0 when tcgetattr fails, including with no master, and for any speed not listed below.
int PtyBridge::clientBaud() const {
    termios tio{};
    if (::tcgetattr(m_master, &tio) != 0) // on Linux a master reports its slave's settings
        return 0;
    switch (cfgetospeed(&tio)) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;
    }
}

std::vector<std::uint8_t> PtyBridge::readAvailable() {
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[256];
    for (;;) {
        pollfd p{m_master, POLLIN, 0};
        // A hang-up without data also ends the loop, as does an empty result from poll.
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

void PtyBridge::write(const std::vector<std::uint8_t>& bytes) {
    // Checking for a client first discards the bytes instead of filling the terminal's buffer
    // while nobody reads.
    if (bytes.empty() || !clientPresent()) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried from the same offset; a partial write advances done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // terminal buffer full or gone: the line drops what it cannot carry
        done += static_cast<std::size_t>(n);
    }
}

} // namespace virtualbox
