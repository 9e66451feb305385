// The millisecond clock behind the simulation and the stopwatch, replaceable in tests.
#pragma once

#include <cstdint>
#include <functional>

namespace interfacebox {

// The system's monotonic clock in milliseconds, truncated to 32 bits (or the test clock).
std::uint32_t MillisecondTick();

// Replaces the clock; an empty function restores the monotonic clock.
void SetMillisecondClock(std::function<std::uint32_t()> clock);

void SleepMs(int ms);

} // namespace interfacebox
