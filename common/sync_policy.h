// When appended data must be made durable (fdatasync), so that a power cut takes at most the
// last item of a slow stream (an item a second or slower: every item is synced) and at most
// the last second of a faster one.
#pragma once

#include <cstdint>

class SyncPolicy {
public:
    static constexpr std::uint32_t kMaxUnsyncedMs = 1000;

    // An item was appended at `now` (milliseconds of a monotonic clock) to a stream that gets
    // one every `intervalMs`: true when it is time to sync.
    bool appended(std::uint32_t now, int intervalMs);
    // Milliseconds until a sync is due if no further item comes; -1 when nothing waits.
    int dueInMs(std::uint32_t now, int intervalMs) const;
    void synced() { m_pending = false; }
    bool pending() const { return m_pending; }

private:
    bool m_pending = false;
    std::uint32_t m_firstUnsynced = 0;
};
