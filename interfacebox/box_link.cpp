// The link's states: idle, watching a connected box, or waiting for a lost one to come back;
// a connect attempt (the user's, or a reconnect) is stepped by a timer and by its port's
// replies.
#include "box_link.h"
#include "serial_state.h"

#include <QSocketNotifier>
#include <poll.h>

namespace interfacebox {
namespace {
using namespace std::chrono;
// A lost box's port that is there but does not answer is tried again after this long; one
// that would not open (udev may not have set its permissions yet) sooner.
constexpr int kRetryAnsweredNothingMs = 2000;
constexpr int kRetryNotOpenedMs = 500;
} // namespace

BoxLink::BoxLink(QObject* parent) : QObject(parent) {
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_stepTimer, &QTimer::timeout, this, &BoxLink::drive);
    m_checkTimer.setInterval(kCheckMs);
    connect(&m_checkTimer, &QTimer::timeout, this, &BoxLink::onCheck);
}

BoxLink::~BoxLink() {
    stopAttempt();
}

void BoxLink::connectTo(const std::string& portName, const LineSettings& line) {
    stopAttempt();
    m_state = State::Idle;
    m_checkTimer.stop();
    m_line = line;
    startAttempt(portName, true);
}

void BoxLink::watch(const std::string& portName, const LineSettings& line,
                    const std::string& kind) {
    stopAttempt();
    m_line = line;
    if (IsConnected()) startWatching(IdentifyPort(portName), kind);
}

void BoxLink::forget() {
    stopAttempt();
    m_state = State::Idle;
    m_checkTimer.stop();
}

void BoxLink::check() {
    if (m_state == State::Watching) onCheck();
}

void BoxLink::setReconnect(bool on) {
    m_reconnect = on;
    if (!on && m_attempt && !m_userAttempt) stopAttempt();
}

void BoxLink::startAttempt(const std::string& portName, bool user) {
    m_attempt = std::make_unique<ConnectAttempt>(portName, m_line);
    m_attemptPort = portName;
    m_userAttempt = user;
    // Only the user's connect shows that it waits; a reconnect speaks when it succeeded.
    if (user)
        m_attempt->progress = [this](const std::string& status) {
            emit waiting(QString::fromStdString(status));
        };
    drive();
}

void BoxLink::stopAttempt() {
    m_stepTimer.stop();
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_attempt.reset();
}

void BoxLink::drive() {
    if (!m_attempt) return;
    const int wait = m_attempt->step();
    if (wait < 0) {
        finishAttempt();
        return;
    }
    const int fd = m_attempt->descriptor();
    if (fd >= 0 && (!m_notifier || m_notifier->socket() != fd)) {
        if (m_notifier) m_notifier->deleteLater();
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &BoxLink::drive);
    }
    m_stepTimer.start(wait);
}

void BoxLink::finishAttempt() {
    const ConnectResult result = m_attempt->result();
    const bool user = m_userAttempt;
    const std::string port = m_attemptPort;
    stopAttempt();
    if (user) {
        if (result.answered) startWatching(IdentifyPort(port), result.kind);
        emit connectFinished(result);
        return;
    }
    // Another kind of box where ours was is not ours: it waits for a click.
    if (result.answered && result.kind == m_kind) {
        PortIdentity identity = m_identity;
        identity.name = port;
        startWatching(identity, result.kind);
        ConnectResult back = result;
        back.status = " Wieder verbunden:" + result.status;
        emit reconnected(back);
        return;
    }
    if (result.answered) CloseSerialPort();
    m_retryAt =
        Clock::now() + milliseconds(result.opened ? kRetryAnsweredNothingMs : kRetryNotOpenedMs);
}

void BoxLink::startWatching(const PortIdentity& identity, const std::string& kind) {
    m_identity = identity;
    m_kind = kind;
    m_session = BoxSessionId();
    m_state = State::Watching;
    m_checkTimer.start();
}

void BoxLink::onCheck() {
    if (m_state == State::Watching) {
        if (BoxSessionId() != m_session) {
            lose();
            return;
        }
        // A port that hung up (an unplugged adapter) says so without a byte being read.
        pollfd p{SerialHandle(), 0, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            serialState().lineLost = true;
            DropConnectionOnError(-1);
            lose();
        }
        return;
    }
    if (m_state != State::Lost || !m_reconnect || m_attempt) return;
    const std::string name = FindPort(m_identity);
    const bool appeared = !name.empty() && !m_portPresent;
    m_portPresent = !name.empty();
    if (m_portPresent && (appeared || Clock::now() >= m_retryAt)) startAttempt(name, false);
}

void BoxLink::lose() {
    m_state = State::Lost;
    m_session = 0;
    // A box that stopped answering on a port that stays is tried again after the usual
    // pause. A port that hung up is on its way out: once it is there again (or still), it is
    // tried at once.
    m_portPresent = !serialState().lineLost && !FindPort(m_identity).empty();
    m_retryAt = Clock::now() + milliseconds(kRetryAnsweredNothingMs);
    emit lost();
}

} // namespace interfacebox
