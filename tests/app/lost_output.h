// Standard output and error for a command-line mode whose output gets lost: the given files,
// or by target "stdout full" / "stderr full" /dev/full in place of one of them, or by
// "stdout gone" a pipe whose reader has gone away in place of standard output.
#pragma once

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <unistd.h>

class LostOutput {
public:
    LostOutput(const QString& target, int outFd, int errFd)
        : m_full(QStringLiteral("/dev/full")), m_out(outFd), m_err(errFd) {
        m_valid = m_full.open(QIODevice::WriteOnly) && ::pipe2(m_gone, O_CLOEXEC) == 0;
        if (!m_valid) return;
        ::close(m_gone[0]); // the reader went away
        m_gone[0] = -1;
        if (target == QLatin1String("stdout full")) m_out = m_full.handle();
        if (target == QLatin1String("stderr full")) m_err = m_full.handle();
        if (target == QLatin1String("stdout gone")) m_out = m_gone[1];
    }
    ~LostOutput() {
        if (m_gone[1] >= 0) ::close(m_gone[1]);
    }
    LostOutput(const LostOutput&) = delete;
    LostOutput& operator=(const LostOutput&) = delete;

    bool valid() const { return m_valid; }
    int out() const { return m_out; }
    int err() const { return m_err; }

private:
    QFile m_full;
    int m_gone[2] = {-1, -1};
    int m_out;
    int m_err;
    bool m_valid = false;
};
