// The writer behind every command-line mode's output. It waits in poll for the stream and for
// StopSignals' socket together; StopSignals installs its handler without SA_RESTART, so a
// write blocked on a stalled terminal returns too. Without a signal the text is written whole,
// however long the stream makes us wait.
#include "console_output.h"
#include "exit_status.h"
#include "stop_signals.h"
#include "system_error_text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace console {
namespace {
// After a signal, output that cannot leave within this time is dropped.
constexpr std::chrono::milliseconds kGrace{200};

struct State {
    int failedErrno = 0;
    int failedFd = -1;
    std::function<void()> onFailure;
    // Streams that could not take their output within the grace time after a signal: the
    // mode is ending, and every further write there would wait the grace time again.
    std::vector<int> stalled;
};

State& state() {
    static State s;
    return s;
}

void noteFailure(int fd, int err) {
    State& s = state();
    if (s.failedErrno != 0) return;
    s.failedErrno = err;
    s.failedFd = fd;
    if (s.onFailure) s.onFailure();
}

enum class Room { Ready, Dropped, Failed };

// Waits until the stream takes bytes. Before a signal it waits for the stream and the signal
// socket together, for as long as it takes; after one, for the stream alone until `graceEnd`.
Room awaitRoom(int fd, std::optional<std::chrono::steady_clock::time_point>& graceEnd) {
    using namespace std::chrono;
    for (;;) {
        if (StopSignals::arrived() && !graceEnd) graceEnd = steady_clock::now() + kGrace;
        int timeoutMs = -1;
        if (graceEnd) {
            timeoutMs = static_cast<int>(
                duration_cast<milliseconds>(*graceEnd - steady_clock::now()).count());
            if (timeoutMs <= 0) return Room::Dropped;
        }
        pollfd watch[2] = {{fd, POLLOUT, 0}, {StopSignals::socket(), POLLIN, 0}};
        const nfds_t count = !graceEnd && watch[1].fd >= 0 ? 2 : 1;
        const int ready = ::poll(watch, count, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Room::Failed;
        if (watch[0].revents & POLLNVAL) {
            errno = EBADF;
            return Room::Failed;
        }
        // POLLERR and POLLHUP too: the write tells what happened.
        if (watch[0].revents & (POLLOUT | POLLERR | POLLHUP)) return Room::Ready;
        // Otherwise the signal socket woke us, or the grace time ran out (checked above).
    }
}
} // namespace

bool Write(int fd, std::string_view bytes) {
    State& s = state();
    if (s.failedErrno != 0 && s.failedFd == fd) return false;
    if (std::find(s.stalled.begin(), s.stalled.end(), fd) != s.stalled.end()) return false;
    std::optional<std::chrono::steady_clock::time_point> graceEnd;
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        switch (awaitRoom(fd, graceEnd)) {
        case Room::Ready:
            break;
        case Room::Dropped:
            s.stalled.push_back(fd);
            return false;
        case Room::Failed:
            noteFailure(fd, errno);
            return false;
        }
        // At most what a pipe takes at once after reporting room, so the write does not block.
        const auto n = ::write(fd, data, std::min<std::size_t>(size, PIPE_BUF));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            noteFailure(fd, n < 0 ? errno : EIO);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteLine(int fd, std::string_view text) {
    std::string line(text);
    line += '\n';
    return Write(fd, line);
}

int FailedErrno() {
    return state().failedErrno;
}

void SetFailureHandler(std::function<void()> handler) {
    state().onFailure = std::move(handler);
}

int ExitCode(int code) {
    const State& s = state();
    if (s.failedErrno == 0 || code == ExitStatusOfSignal(SIGINT) ||
        code == ExitStatusOfSignal(SIGTERM))
        return code;
    if (s.failedErrno == EPIPE) return ExitStatusOfSignal(SIGPIPE);
    const char* stream = s.failedFd == STDERR_FILENO   ? "Die Standardfehlerausgabe"
                         : s.failedFd == STDOUT_FILENO ? "Die Standardausgabe"
                                                       : "Die Ausgabe";
    const QString line = QStringLiteral("%1 lässt sich nicht schreiben: %2.")
                             .arg(QString::fromUtf8(stream), GermanErrorReason(s.failedErrno));
    WriteLine(STDERR_FILENO, line.toStdString());
    return kExitFailed;
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

void Reset() {
    state() = State{};
}

} // namespace console
