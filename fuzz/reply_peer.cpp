// The scripted pseudo-terminal peer for the fuzz targets.
#include "reply_peer.h"

#include "raw_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace fuzzing {

interfacebox::TimeSeam ShortWaits() {
    // Long enough for a loaded machine to wake the peer's thread, short against the 500 ms.
    constexpr int kLongestReplyWaitMs = 1;
    return {{}, [](int) { std::this_thread::yield(); }, kLongestReplyWaitMs};
}

ReplyPeer::ReplyPeer(const std::uint8_t* script, std::size_t size,
                     std::optional<std::uint8_t> trigger)
    : m_script(script, script + size), m_trigger(trigger) {}

ReplyPeer::~ReplyPeer() {
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable()) m_thread.join();
    for (int fd : {m_master, m_slave, m_wake[0], m_wake[1]})
        if (fd >= 0) ::close(fd);
}

bool ReplyPeer::start() {
    m_master = fakes::OpenRawPtyMaster(m_portName);
    if (m_master < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) return false;
    m_slave = ::open(("/dev/" + m_portName).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

std::optional<std::vector<std::uint8_t>> ReplyPeer::nextChunk() {
    if (m_at >= m_script.size()) return std::nullopt;
    const std::uint8_t header = m_script[m_at++];
    const std::size_t length = header < 0x80 ? 1u + (header & 0x07u) : 2u + 2u * (header & 0x7Fu);
    std::vector<std::uint8_t> chunk;
    for (std::size_t i = 0; i < length; ++i)
        chunk.push_back(m_at < m_script.size() ? m_script[m_at++] : 0);
    return chunk;
}

void ReplyPeer::run() {
    while (!m_stop) {
        pollfd watch[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(watch, 2, -1) < 0 || (watch[1].revents & POLLIN)) continue;
        if (!(watch[0].revents & POLLIN)) return; // the terminal failed: nothing more to answer
        std::uint8_t buffer[512];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i) {
            if (m_trigger && buffer[i] != *m_trigger) continue;
            const auto chunk = nextChunk();
            if (!chunk) {
                // Hang up: closing the master ends the line for every holder of the slave.
                ::close(m_master);
                m_master = -1;
                return;
            }
            fakes::WriteToProgram(m_master, chunk->data(), chunk->size());
        }
    }
}

} // namespace fuzzing
