// The scripted box thread: reads the master side, records every byte, answers from its table.
#include "fake_serial_box.h"

#include "raw_pty.h"

#include <cerrno>
#include <pty.h>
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
    while (!m_stop) {
        std::uint8_t buffer[64];
        const ssize_t n = ReadFromProgram(m_master, buffer, sizeof buffer, 10, 5000);
        for (ssize_t i = 0; i < n; ++i)
            handle(buffer[i]);
    }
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
    if (m_ignoreNext > 0) {
        --m_ignoreNext;
        return;
    }
    const auto reply = m_replies.find(byte);
    if (reply == m_replies.end() || m_silent || m_repliesLeft == 0) return;
    if (m_repliesLeft > 0) --m_repliesLeft;
    inject(reply->second);
}

} // namespace fakes
