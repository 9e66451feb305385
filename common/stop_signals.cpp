// The handler only notes the signal and writes its number into a socket that the event loop
// watches: nothing else is safe inside a signal handler.
#include "stop_signals.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler writes into element 0; element 1 is watched by the notifier and returned by
// socket().
int signalSocket[2] = {-1, -1};
volatile std::sig_atomic_t signalled = 0;

void onSignal(int signo) {
    signalled = signo;
    const char byte = static_cast<char>(signo);
    [[maybe_unused]] const auto written = ::write(signalSocket[0], &byte, 1);
}
} // namespace

StopSignals::StopSignals(std::function<void(int)> onSignal, Interrupted interrupted)
    : m_onSignal(std::move(onSignal)) {
    signalled = 0;
    // If the pair cannot be made, no handler is installed and no notifier exists, so the
    // destructor does nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0) return;
    struct sigaction action {};
    action.sa_handler = ::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = interrupted == Interrupted::Restart ? SA_RESTART : 0;
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
    m_notifier = std::make_unique<QSocketNotifier>(signalSocket[1], QSocketNotifier::Read);
    // Each activation reads one byte, the signal number the handler wrote.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        char byte = 0;
        if (::read(signalSocket[1], &byte, 1) == 1 && m_onSignal) m_onSignal(byte);
    });
}

StopSignals::~StopSignals() {
    if (!m_notifier) return;
    // The notifier goes first, then the earlier actions come back before the sockets close; the -1
    // entries make socket() report no living object.
    m_notifier.reset();
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    ::close(signalSocket[0]);
    ::close(signalSocket[1]);
    signalSocket[0] = signalSocket[1] = -1;
}

int StopSignals::socket() {
    return signalSocket[1];
}

bool StopSignals::arrived() {
    return signalled != 0;
}

int StopSignals::received() {
    return signalled;
}
