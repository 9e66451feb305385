// The scripted box thread: reads the master side, records every byte, answers from its table.
#include "fake_serial_box.h"

#include "raw_pty.h"

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <pty.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>

namespace fakes {

FakeSerialBox::FakeSerialBox() {
    char name[128] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    // Raw from the start, so nothing the box writes before the program opens the port is
    // echoed or translated.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    const std::string path(name);
    m_portName = path.rfind("/dev/", 0) == 0 ? path.substr(5) : path;
    m_thread = std::thread([this] { run(); });
}

FakeSerialBox::~FakeSerialBox() {
    vanish();
    if (m_slave >= 0) ::close(m_slave);
}

void FakeSerialBox::setReply(std::uint8_t command, std::uint8_t reply) {
    std::lock_guard lock(m_mutex);
    m_replies[command] = reply;
}

void FakeSerialBox::clearReply(std::uint8_t command) {
    std::lock_guard lock(m_mutex);
    m_replies.erase(command);
}

void FakeSerialBox::setDataCommands(std::set<std::uint8_t> commands) {
    std::lock_guard lock(m_mutex);
    m_dataCommands = std::move(commands);
}

void FakeSerialBox::setSilent(bool silent) {
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

void FakeSerialBox::setRepliesLeft(int replies) {
    std::lock_guard lock(m_mutex);
    m_repliesLeft = replies;
}

void FakeSerialBox::ignoreNextCommands(int count) {
    std::lock_guard lock(m_mutex);
    m_ignoreNext = count;
}

void FakeSerialBox::setReplyDelay(int ms) {
    std::lock_guard lock(m_mutex);
    m_replyDelayMs = ms;
}

void FakeSerialBox::setAnswerEvery(int n) {
    std::lock_guard lock(m_mutex);
    m_answerEvery = n;
}

void FakeSerialBox::setFlood(bool on) {
    std::lock_guard lock(m_mutex);
    m_flood = on;
}

void FakeSerialBox::inject(std::uint8_t byte) {
    if (m_master >= 0)
        while (::write(m_master, &byte, 1) < 0 && errno == EINTR) {
        }
}

void FakeSerialBox::vanish() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
}

std::vector<std::uint8_t> FakeSerialBox::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void FakeSerialBox::clearReceived() {
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

void FakeSerialBox::run() {
    // A box is hardware of its own: its replies keep their timing however busy the computer
    // is. Where the test may (as root), the box thread runs before every ordinary task, so a
    // loaded machine delays the program under test, as it would, and never the box.
    const sched_param realTime{1};
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime);
    std::uint8_t noise = 0x35;
    while (!m_stop) {
        int waitMs = 10;
        bool flood = false;
        {
            std::lock_guard lock(m_mutex);
            waitMs = std::min(waitMs, sendDue());
            flood = m_flood;
        }
        if (flood) {
            inject(noise);
            noise = static_cast<std::uint8_t>(noise * 5 + 1);
            waitMs = 1;
        }
        std::uint8_t buffer[64];
        const ssize_t n = ReadFromProgram(m_master, buffer, sizeof buffer, waitMs, 5000);
        for (ssize_t i = 0; i < n; ++i)
            handle(buffer[i]);
    }
}

int FakeSerialBox::sendDue() {
    const auto now = Clock::now();
    while (!m_pending.empty() && m_pending.front().due <= now) {
        if (m_pending.front().reply) inject(*m_pending.front().reply);
        m_pending.pop_front();
    }
    if (m_pending.empty()) return 10;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_pending.front().due - now).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

void FakeSerialBox::handle(std::uint8_t byte) {
    std::lock_guard lock(m_mutex);
    m_received.push_back(byte);
    if (m_expectData) {
        m_expectData = false;
        return;
    }
    if (m_dataCommands.count(byte)) {
        m_expectData = true;
        return;
    }
    std::optional<std::uint8_t> answer;
    const auto reply = m_replies.find(byte);
    const bool answers = ++m_commands % m_answerEvery == 0;
    if (m_ignoreNext > 0) {
        --m_ignoreNext;
    } else if (reply != m_replies.end() && !m_silent && m_repliesLeft != 0 && answers) {
        if (m_repliesLeft > 0) --m_repliesLeft;
        answer = reply->second;
    }
    if (m_replyDelayMs <= 0) {
        if (answer) inject(*answer);
        return;
    }
    // One command at a time: this one is dealt with once the ones before it are done.
    m_busyUntil = std::max(m_busyUntil, Clock::now()) + std::chrono::milliseconds(m_replyDelayMs);
    m_pending.push_back({answer, m_busyUntil});
}

} // namespace fakes
