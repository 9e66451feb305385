// Tells whether anything opened a file since the watch began, as the kernel saw it (inotify):
// for tests that must show a port was never opened.
#pragma once

#include <QString>
#include <sys/inotify.h>
#include <unistd.h>

class OpenWatch {
public:
    explicit OpenWatch(const QString& file) {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0 && inotify_add_watch(m_fd, file.toLocal8Bit().constData(), IN_OPEN) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~OpenWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool valid() const { return m_fd >= 0; }
    bool opened() const {
        alignas(inotify_event) char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer) > 0;
    }

private:
    int m_fd = -1;
};
