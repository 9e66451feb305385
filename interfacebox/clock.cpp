// Monotonic millisecond tick and real-time waits, behind one test seam.
#include "clock.h"
#include "device_state.h"

#include <chrono>
#include <thread>

namespace interfacebox {
namespace {
// A function-local static, so every setter and reader below shares one seam that exists from its
// first use.
TimeSeam& timeSeam() {
    static TimeSeam seam;
    return seam;
}
} // namespace

std::uint32_t MillisecondTick() {
    if (const auto& clock = timeSeam().clock) return clock();
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits, so the tick wraps after about 49.7 days.
    return static_cast<std::uint32_t>(ms);
}

void SleepMs(int ms) {
    if (const auto& sleep = timeSeam().sleep) {
        sleep(ms);
        return;
    }
    // A zero or negative wait yields instead of sleeping.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else
        std::this_thread::yield();
}

int ReplyWaitMs(int ms) {
    const int longest = timeSeam().longestReplyWaitMs;
    // Only shortens: with a longest of 20, a 100 ms wait becomes 20 and a 10 ms one stays 10.
    return longest > 0 && ms > longest ? longest : ms;
}

void SetTimeSeam(TimeSeam seam) {
    timeSeam() = std::move(seam);
}

void SetMillisecondClock(std::function<std::uint32_t()> clock) {
    timeSeam().clock = std::move(clock);
}

void SetLongestReplyWaitMs(int ms) {
    timeSeam().longestReplyWaitMs = ms;
}

namespace detail {
// Empties every member, restoring real time.
void ResetTime() {
    timeSeam() = {};
}
} // namespace detail

} // namespace interfacebox
