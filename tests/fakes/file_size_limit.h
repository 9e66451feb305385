// A file-size limit for one scope: writes of this process past `bytes` fail part-way (a short
// write) instead of raising SIGXFSZ, whatever rights the test has. The old limit and signal
// handler come back when the scope ends.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace fakes {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_saved = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_old;
        small.rlim_cur = bytes;
        m_active = m_saved && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        if (m_saved) setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set: the test cannot show a short write then.
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    bool m_saved = false;
    bool m_active = false;
    void (*m_oldHandler)(int) = SIG_DFL;
};

} // namespace fakes
