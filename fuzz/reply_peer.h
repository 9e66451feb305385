// A peer on the master side of a pseudo-terminal whose replies come from fuzz data: the
// program opens the slave as its serial port, a thread here answers each trigger (every byte
// received, or every end-of-command byte) with the next chunk of the script. When the script
// is used up, the next trigger hangs the terminal up, as a board pulled off the computer does.
// The thread sleeps in poll until bytes come or the peer ends, so it answers within
// microseconds and costs nothing meanwhile.
#pragma once

#include "clock.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fuzzing {

// The device layer's waits against this peer: no pause before a reply, and a reply the script
// does not give is given up after a few milliseconds instead of 500 ms. The peer answers
// within microseconds; the long waits would otherwise cost most of each run.
interfacebox::TimeSeam ShortWaits();

class ReplyPeer {
public:
    // Chunks in the script: a length byte L, then the bytes. L < 0x80 gives 1 + (L & 7) bytes,
    // L >= 0x80 gives 2 + 2 * (L & 0x7F) bytes (a page read back is 130), so a trigger is
    // always answered and the program never waits out a timeout on a reply it is owed.
    // trigger: the byte that asks for a reply; none = every byte.
    ReplyPeer(const std::uint8_t* script, std::size_t size, std::optional<std::uint8_t> trigger);
    ~ReplyPeer();
    ReplyPeer(const ReplyPeer&) = delete;
    ReplyPeer& operator=(const ReplyPeer&) = delete;

    bool start();
    // The name the program puts behind "/dev/", e.g. "pts/3".
    std::string portName() const { return m_portName; }

private:
    void run();
    // The next chunk; nothing when the script is used up.
    std::optional<std::vector<std::uint8_t>> nextChunk();

    std::vector<std::uint8_t> m_script;
    std::size_t m_at = 0;
    std::optional<std::uint8_t> m_trigger;
    int m_master = -1;
    int m_slave = -1;         // held, so the master sees no hang-up while the port is closed
    int m_wake[2] = {-1, -1}; // ends the thread's wait
    std::string m_portName;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

} // namespace fuzzing
