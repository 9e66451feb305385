// The sync rule shared by the recorders' journals and the streamed command-line output.
#include "sync_policy.h"

#include <algorithm>

bool SyncPolicy::appended(std::uint32_t now, int intervalMs) {
    if (!m_pending) m_firstUnsynced = now;
    m_pending = true;
    // Before the next item would make the unsynced ones span more than the promise.
    return dueInMs(now, intervalMs) == 0;
}

int SyncPolicy::dueInMs(std::uint32_t now, int intervalMs) const {
    if (!m_pending) return -1;
    const auto interval = static_cast<std::uint32_t>(std::max(intervalMs, 0));
    const std::uint32_t waited = now - m_firstUnsynced;
    if (interval >= kMaxUnsyncedMs || waited + interval >= kMaxUnsyncedMs) return 0;
    return static_cast<int>(kMaxUnsyncedMs - interval - waited);
}
