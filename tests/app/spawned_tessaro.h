// tessaro started with standard streams of the test's choosing: a pipe nobody reads, a full
// disk (/dev/full), a reader that went away, or a file; for the tests of output and signals.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TESSARO_EXECUTABLE
#error "TESSARO_EXECUTABLE must name the tessaro executable"
#endif

namespace streams {

// A pipe of one page (4096 bytes) that holds `fill` bytes already: with 4096 every write to
// it blocks until somebody reads, which nobody does. Returns false on failure.
inline bool MakeStalledPipe(int ends[2], int fill = 4096) {
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    if (::fcntl(ends[1], F_SETPIPE_SZ, 4096) < 0) return false;
    const QByteArray bytes(fill, 'x');
    return ::write(ends[1], bytes.constData(), static_cast<size_t>(bytes.size())) == fill;
}

// Bytes waiting in a pipe.
inline int Queued(int readEnd) {
    int n = 0;
    return ::ioctl(readEnd, FIONREAD, &n) == 0 ? n : -1;
}

class Process {
public:
    // Starts tessaro with `out` and `err` as its standard output and error (descriptors the
    // caller keeps and closes), standard input from /dev/null, in `workDir`.
    Process(const QStringList& args, int out, int err, const QString& workDir) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
        const QByteArray dir = QFile::encodeName(workDir);
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
        QList<QByteArray> storage{QByteArrayLiteral(TESSARO_EXECUTABLE)};
        for (const QString& a : args)
            storage << a.toLocal8Bit();
        std::vector<char*> argv;
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The signals a test sends must reach the program's own handlers.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        m_spawned = posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), environ) == 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (m_spawned && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool spawned() const { return m_spawned; }
    bool ended() {
        if (!m_ended && m_spawned) m_ended = ::waitpid(m_pid, &m_status, WNOHANG) == m_pid;
        return m_ended;
    }
    // Waits for the end; the exit code, or -1 when it did not end normally within the time.
    int exitCode(int timeoutMs) {
        if (!QTest::qWaitFor([this] { return ended(); }, timeoutMs)) return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }
    void signal(int signo) { ::kill(m_pid, signo); }
    // Whether one of its threads sleeps in a write to a pipe, as the kernel reports it
    // ("pipe_write", "anon_pipe_write" on newer kernels); nullopt where the kernel names no
    // wait channels at all (it then reports "0" for every thread).
    std::optional<bool> blockedInPipeWrite() const {
        bool named = false;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(m_pid);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile wchan(tasks + QLatin1Char('/') + task + QStringLiteral("/wchan"));
            if (!wchan.open(QIODevice::ReadOnly)) continue;
            const QByteArray where = wchan.readAll().trimmed();
            if (where.endsWith("pipe_write")) return true;
            if (!where.isEmpty() && where != "0") named = true;
        }
        return named ? std::optional<bool>(false) : std::nullopt;
    }

private:
    pid_t m_pid = -1;
    bool m_spawned = false;
    bool m_ended = false;
    int m_status = 0;
};

// The file's contents as text.
inline QString Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace streams
