// SIGINT and SIGTERM as events of the event loop, so that a headless mode can end cleanly
// (print what it has, close the port) instead of dying mid-line.
#pragma once

#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

class StopSignals {
public:
    // While the object lives, SIGINT and SIGTERM call `onSignal` with the signal number from
    // the event loop; before and after, they act as usual.
    explicit StopSignals(std::function<void(int)> onSignal);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(int)> m_onSignal;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};
