// SIGINT and SIGTERM as events of the event loop, so that a headless mode can end cleanly
// (print what it has, close the port) instead of dying mid-line.
#pragma once

#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

class StopSignals {
public:
    // Whether a system call the signal interrupts starts again (SA_RESTART) or returns EINTR.
    enum class Interrupted { Restart, Return };

    // While the object lives, SIGINT and SIGTERM call `onSignal` with the signal number from
    // the event loop; before and after, they act as usual. One object at a time.
    explicit StopSignals(std::function<void(int)> onSignal,
                         Interrupted interrupted = Interrupted::Restart);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // For a wait outside the event loop (poll): the socket that turns readable when a signal
    // comes (-1 without a living object), and whether one came since the object was made.
    static int socket();
    static bool arrived();
    // The number of the signal that came since the object was made, 0 while none came: a
    // mode that was already ending when it came still ends with 128 + this number.
    static int received();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(int)> m_onSignal;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};
