// The scripted pseudo-terminal peer for the fuzz targets.
#include "reply_peer.h"

#include "raw_pty.h"

#include <unistd.h>

namespace fuzzing {

ReplyPeer::ReplyPeer(const std::uint8_t* script, std::size_t size,
                     std::optional<std::uint8_t> trigger)
    : m_script(script, script + size), m_trigger(trigger) {}

ReplyPeer::~ReplyPeer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_master >= 0) ::close(m_master);
}

bool ReplyPeer::start() {
    m_master = fakes::OpenRawPtyMaster(m_portName);
    if (m_master < 0) return false;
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
        std::uint8_t buffer[512];
        const ssize_t n = fakes::ReadFromProgram(m_master, buffer, sizeof buffer, 10, 1000);
        for (ssize_t i = 0; i < n; ++i) {
            if (m_trigger && buffer[i] != *m_trigger) continue;
            const auto chunk = nextChunk();
            if (!chunk) {
                ::close(m_master); // hang up
                m_master = -1;
                return;
            }
            fakes::WriteToProgram(m_master, chunk->data(), chunk->size());
        }
    }
}

} // namespace fuzzing
