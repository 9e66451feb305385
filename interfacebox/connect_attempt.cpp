// The connect's state machine. The port stays the attempt's own until a box has answered and
// been identified, so a recording or a program run that reads meanwhile gets the simulation
// or the I2C chips and never a byte of the dialogue.
#include "connect_attempt.h"
#include "serial_state.h"
#include "status_texts.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace interfacebox {
namespace {
using namespace std::chrono;

// An Uno resets when its port opens and stays in reset for 65 ms, so the first probe is lost;
// the firmware alone answers the one at 80 ms. Optiboot flashes its LED for 375 ms before it
// reads the two probes its receiver kept, takes them for a bad command and lets the watchdog
// reset the chip 16 ms later; after the reset time-out of 65 ms again the firmware answers.
// Probes every 60 ms meet it soon after; from 1 s on every 200 ms (slower bootloaders) until
// 2.5 s after the open.
constexpr int kFastProbes[] = {0, 80, 150};
constexpr int kFastSpacingMs = 60;
constexpr int kFastUntilMs = 1000;
constexpr int kRetrySpacingMs = 200;
constexpr int kRetryWindowMs = 2500;
// After a reply to a repeated probe the identification request goes out at once, and the
// firmware's answer (within about 20 ms) is taken only inside this window: a late reply to an
// earlier probe cannot come before the spacing of the probes has passed, which is longer.
constexpr int kQuickIdMs = 50;
// The protocol's longest wait for one reply byte, with its pause.
constexpr int kReplyWindowMs = detail::kReceivePauseMs + detail::kReplyTimeoutMs;
// Settling counts the line as quiet only this much after a whole reply window: a box that
// answers just inside its time-out, one request after another, has each reply reach us later
// by the adapter's latency timer (16 ms on FTDI chips) and the system's own delays, and a
// reply taken for silence would be read as the answer to the identification's request.
constexpr int kLateReplyMarginMs = 50;
// How long the line must stay quiet after a reply before the next request goes out. Three
// byte times at 9600 baud: noise or a device that sends on its own shows within them, and the
// firmware, which pauses 10 ms after each reply, loses nothing by the wait.
constexpr int kQuietMs = 3;

// When probe number `probe` goes out, in milliseconds after the open.
int probeOffsetMs(int probe) {
    constexpr int fast = static_cast<int>(std::size(kFastProbes));
    int at = 0;
    for (int i = 1; i <= probe; ++i)
        at = i < fast
                 ? kFastProbes[i]
                 : at + (at + kFastSpacingMs <= kFastUntilMs ? kFastSpacingMs : kRetrySpacingMs);
    return at;
}
} // namespace

ConnectAttempt::ConnectAttempt(std::string portName, LineSettings line)
    : m_port(std::move(portName)), m_line(line) {}

ConnectAttempt::~ConnectAttempt() {
    if (m_fd < 0) return;
    // Probes nobody waits for any more need not leave: closing never waits for them.
    tcflush(m_fd, TCOFLUSH);
    ::close(m_fd);
}

int ConnectAttempt::step() {
    while (m_phase != Phase::Done) {
        const int wait = runPhase();
        if (wait != kAgain) return m_phase == Phase::Done ? -1 : wait;
    }
    return -1;
}

int ConnectAttempt::runPhase() {
    // A switch rather than a table of member pointers: GCC's bounds sanitizer misreads the
    // index into such a table and stops the sanitizer build.
    switch (m_phase) {
    case Phase::Open:
        return open();
    case Phase::Probing:
        return probing();
    case Phase::QuickId:
        return quickId();
    case Phase::Settle:
        return settle();
    case Phase::Inputs:
        return inputs();
    case Phase::FirstId:
        return firstId();
    case Phase::SecondId:
        return secondId();
    case Phase::Quiet:
        return quiet();
    case Phase::Done:
        break;
    }
    return -1;
}

int ConnectAttempt::open() {
    // A new connect ends the old connection first, as opening a port always does.
    CloseSerialPort();
    int err = 0;
    m_fd = detail::OpenConfiguredPort(m_port, m_line, err);
    serialState().openErrno = err;
    if (m_fd < 0) {
        m_result.openErrno = err;
        m_result.status = " Keine Verbindung.";
        m_phase = Phase::Done;
        return -1;
    }
    m_result.opened = true;
    m_openedAt = Clock::now();
    sendProbe();
    m_phase = Phase::Probing;
    return kAgain;
}

int ConnectAttempt::probing() {
    drain();
    if (flooded()) return fail(Failure::NotRecognised);
    if (!m_inbox.empty()) {
        detail::RecordDigitalInputs(m_inbox.back());
        m_inbox.clear();
        // Every probe answered: nothing late can follow, the identification starts as it
        // always did. Otherwise a late reply to an earlier probe may still be on its way.
        if (m_received == m_sent) return quietThen([this] { return beginIdentification(); });
        send(BOX_CMD_ID);
        m_deadline = m_lastSentAt + milliseconds(kQuickIdMs);
        m_phase = Phase::QuickId;
        return kAgain;
    }
    if (m_hungUp) return fail(Failure::LineLost);
    const auto now = Clock::now();
    const auto windowEnd = m_openedAt + milliseconds(kRetryWindowMs);
    if (now >= windowEnd) return fail(Failure::NotRecognised);
    const auto nextProbe = m_openedAt + milliseconds(probeOffsetMs(m_probes));
    if (nextProbe < windowEnd && now >= nextProbe) {
        if (progress) progress(" Verbinde mit " + m_port + " ...");
        sendProbe();
        return kAgain;
    }
    return await(std::min(nextProbe, windowEnd));
}

int ConnectAttempt::quickId() {
    drain();
    if (flooded()) return fail(Failure::NotRecognised);
    if (!m_inbox.empty()) {
        const bool firmware =
            m_inbox.size() == 1 && m_inbox.front() == BOX_ID_FIRMWARE && Clock::now() <= m_deadline;
        m_inbox.clear();
        if (firmware) {
            detail::FirstIdentificationReply(BOX_ID_FIRMWARE, m_kind);
            return succeed(m_kind);
        }
        m_phase = Phase::Settle;
        return kAgain;
    }
    if (m_hungUp) return fail(Failure::LineLost);
    if (Clock::now() >= m_deadline) {
        m_phase = Phase::Settle;
        return kAgain;
    }
    return await(m_deadline);
}

int ConnectAttempt::settle() {
    // Late replies to the probes and to the quick request are let in and thrown away, until
    // every request has had its reply or the line has been quiet for a whole reply window.
    drain();
    m_inbox.clear();
    if (flooded()) return fail(Failure::NotRecognised);
    if (m_hungUp) return fail(Failure::LineLost);
    if (m_received == m_sent) return beginIdentification();
    const auto quietEnd =
        std::max(m_lastSentAt, m_lastByteAt) + milliseconds(kReplyWindowMs + kLateReplyMarginMs);
    if (Clock::now() >= quietEnd) return beginIdentification();
    return await(quietEnd);
}

int ConnectAttempt::beginIdentification() {
    tcflush(m_fd, TCIFLUSH);
    m_inbox.clear();
    m_sent = m_received = 0;
    return request(commandCodes().din, Phase::Inputs);
}

int ConnectAttempt::request(std::uint8_t command, Phase next) {
    send(command);
    m_deadline = m_lastSentAt + milliseconds(kReplyWindowMs);
    m_phase = next;
    return kAgain;
}

std::optional<int> ConnectAttempt::awaitReply(int& reply) {
    drain();
    if (flooded()) return fail(Failure::NotRecognised);
    reply = -1;
    if (!m_inbox.empty()) {
        reply = m_inbox.front();
        m_inbox.clear();
        return std::nullopt;
    }
    if (m_hungUp) return fail(Failure::LineLost);
    if (Clock::now() < m_deadline) return await(m_deadline);
    return std::nullopt;
}

int ConnectAttempt::inputs() {
    int reply = -1;
    if (const auto now = awaitReply(reply)) return *now;
    // The box stopped answering between the probe and the identification.
    if (reply < 0) return fail(Failure::NotRecognised);
    detail::RecordDigitalInputs(reply);
    return quietThen([this] { return request(BOX_CMD_ID, Phase::FirstId); });
}

int ConnectAttempt::firstId() {
    int reply = -1;
    if (const auto now = awaitReply(reply)) return *now;
    if (detail::FirstIdentificationReply(reply, m_kind)) return succeed(m_kind);
    auto next = [this] { return request(BOX_CMD_ID2, Phase::SecondId); };
    return reply < 0 ? next() : quietThen(next);
}

int ConnectAttempt::secondId() {
    int reply = -1;
    if (const auto now = awaitReply(reply)) return *now;
    // A missing reply to the second request keeps the kind found so far.
    detail::SecondIdentificationReply(reply, m_kind);
    return succeed(m_kind);
}

int ConnectAttempt::quietThen(std::function<int()> next) {
    m_afterQuiet = std::move(next);
    m_deadline = Clock::now() + milliseconds(kQuietMs);
    m_phase = Phase::Quiet;
    return kAgain;
}

int ConnectAttempt::quiet() {
    drain();
    if (!m_inbox.empty()) return fail(Failure::NotRecognised);
    if (m_hungUp) return fail(Failure::LineLost);
    if (Clock::now() < m_deadline) return await(m_deadline);
    return std::exchange(m_afterQuiet, {})();
}

void ConnectAttempt::send(std::uint8_t byte) {
    for (;;) {
        if (::write(m_fd, &byte, 1) == 1) break;
        if (errno == EINTR) continue;
        // A full output queue on a line that carries nothing, or an adapter that is gone.
        if (errno != EAGAIN) m_hungUp = true;
        break;
    }
    ++m_sent;
    m_lastSentAt = Clock::now();
}

void ConnectAttempt::sendProbe() {
    send(commandCodes().din);
    ++m_probes;
}

void ConnectAttempt::drain() {
    for (;;) {
        std::uint8_t buffer[64];
        const auto n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_inbox.insert(m_inbox.end(), buffer, buffer + n);
            m_received += static_cast<int>(n);
            m_lastByteAt = Clock::now();
            // A port that floods faster than it is read would keep this loop going: noise
            // ends the attempt anyway.
            if (flooded()) return;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A read error: EIO when the adapter or the other side of the terminal is gone.
        if (n < 0 && errno != EAGAIN) {
            m_hungUp = true;
            return;
        }
        // Nothing to read (a raw line returns 0 then, as does one that hung up): a terminal
        // that hung up says so through poll.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) m_hungUp = true;
        return;
    }
}

int ConnectAttempt::await(Clock::time_point until) const {
    const auto left = duration_cast<milliseconds>(until - Clock::now()).count() + 1;
    return static_cast<int>(std::max<decltype(left)>(left, 1));
}

int ConnectAttempt::succeed(const std::string& kind) {
    detail::AdoptConnectedPort(std::exchange(m_fd, -1));
    m_result.answered = true;
    m_result.kind = kind;
    m_result.status = " Hardware an " + m_port + " verhält sich wie ein " + kind;
    m_phase = Phase::Done;
    return -1;
}

int ConnectAttempt::fail(Failure why) {
    tcflush(m_fd, TCOFLUSH);
    ::close(std::exchange(m_fd, -1));
    m_result.answered = false;
    m_result.kind.clear();
    m_result.status = why == Failure::LineLost
                          ? kConnectionLostStatus
                          : " Hardware an " + m_port + " nicht erkannt, nur Simulationswerte.";
    m_phase = Phase::Done;
    return -1;
}

} // namespace interfacebox
