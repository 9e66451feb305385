// Whether anybody opened a path while the watch lived: inotify's open events, so a test can
// show that a file, a FIFO or a device was never opened at all, not only never written.
#pragma once

#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace fakes {

class OpenWatch {
public:
    explicit OpenWatch(const std::string& path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(m_fd >= 0 ? ::inotify_add_watch(m_fd, path.c_str(), IN_OPEN) : -1) {}
    ~OpenWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // False when the path cannot be watched: the test cannot tell then.
    bool valid() const { return m_watch >= 0; }
    // Whether an open of the path was seen since the watch began.
    bool opened() {
        alignas(inotify_event) char buffer[4096];
        while (true) {
            const auto n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) return m_seen;
            for (auto at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->mask & IN_OPEN) m_seen = true;
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    int m_fd;
    int m_watch;
    bool m_seen = false;
};

} // namespace fakes
