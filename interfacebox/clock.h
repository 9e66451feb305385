// The millisecond clock behind the simulation and the stopwatch, and the device layer's
// real-time waits; both replaceable in tests.
#pragma once

#include <cstdint>
#include <functional>

namespace interfacebox {

// The system's monotonic clock in milliseconds, truncated to 32 bits (or the test clock).
std::uint32_t MillisecondTick();

// Replaces the clock; an empty function restores the monotonic clock.
void SetMillisecondClock(std::function<std::uint32_t()> clock);

// Sleeps in real time (or as the wait seam says).
void SleepMs(int ms);

// The device layer's waits in real time: every SleepMs (the pause before a reply, the
// display's strobes, the converter's conversion) and every wait for a reply byte on the
// serial line. Tests and fuzz targets that check bytes, not timing, shorten them against a
// peer that answers within microseconds; the waits of the protocol stay as they are in the
// program.
struct WaitSeam {
    std::function<void(int ms)> sleep; // instead of sleeping; empty: sleep in real time
    int longestReplyWaitMs = 0;        // a wait for a reply byte ends after this; 0: as asked
};

// Replaces the waits; WaitSeam{} restores real time.
void SetWaitSeam(WaitSeam seam);

// How long a wait for one reply byte that the protocol allows `ms` for may last.
int ReplyWaitMs(int ms);

} // namespace interfacebox
