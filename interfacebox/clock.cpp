// Monotonic millisecond tick and real-time waits, each with a test seam.
#include "clock.h"

#include <chrono>
#include <thread>

namespace interfacebox {
namespace {
std::function<std::uint32_t()>& clockOverride() {
    static std::function<std::uint32_t()> clock;
    return clock;
}

WaitSeam& waitSeam() {
    static WaitSeam seam;
    return seam;
}
} // namespace

std::uint32_t MillisecondTick() {
    if (auto& clock = clockOverride()) return clock();
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);
}

void SetMillisecondClock(std::function<std::uint32_t()> clock) {
    clockOverride() = std::move(clock);
}

void SleepMs(int ms) {
    if (const auto& sleep = waitSeam().sleep) {
        sleep(ms);
        return;
    }
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else
        std::this_thread::yield();
}

void SetWaitSeam(WaitSeam seam) {
    waitSeam() = std::move(seam);
}

int ReplyWaitMs(int ms) {
    const int longest = waitSeam().longestReplyWaitMs;
    return longest > 0 && ms > longest ? longest : ms;
}

} // namespace interfacebox
