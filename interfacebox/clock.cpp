// Monotonic millisecond tick with a test seam.
#include "clock.h"

#include <chrono>
#include <thread>

namespace interfacebox {
namespace {
std::function<std::uint32_t()>& clockOverride() {
    static std::function<std::uint32_t()> clock;
    return clock;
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
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else
        std::this_thread::yield();
}

} // namespace interfacebox
