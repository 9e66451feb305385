// The scripted pseudo-terminal peer for the fuzz targets.
#include "reply_peer.h"

#include "raw_pty.h"

#include <cerrno>
#include <poll.h>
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
        pollfd p{m_master, POLLIN, 0};
        const int ready = ::poll(&p, 1, 10);
        if (ready <= 0 || !(p.revents & POLLIN)) {
            // Nobody holds the terminal yet, or any more: wait for the program's open.
            if (ready > 0) ::usleep(1000);
            continue;
        }
        std::uint8_t buffer[512];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            if (m_trigger && buffer[i] != *m_trigger) continue;
            const auto chunk = nextChunk();
            if (!chunk) {
                ::close(m_master); // hang up
                m_master = -1;
                return;
            }
            std::size_t done = 0;
            while (done < chunk->size()) {
                const ssize_t w = ::write(m_master, chunk->data() + done, chunk->size() - done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) break;
                done += static_cast<std::size_t>(w);
            }
        }
    }
}

} // namespace fuzzing
