// The device layer's time: the millisecond clock behind the simulation and the stopwatch, and
// its real-time waits. One seam replaces both in tests.
#pragma once

#include <cstdint>
#include <functional>

namespace interfacebox {

// The system's monotonic clock in milliseconds, truncated to 32 bits (or the seam's clock).
std::uint32_t MillisecondTick();

// Sleeps in real time (or as the seam says).
void SleepMs(int ms);

// How long a wait for one reply byte that the protocol allows `ms` for may last.
int ReplyWaitMs(int ms);

// What the device layer takes its time from. The waits are every SleepMs (the pause before a
// reply, the display's strobes, the converter's conversion, the upload's reset pulse and
// pacing) and every wait for a reply byte on the serial line. Tests and fuzz targets that
// check bytes, not timing, shorten them against a peer that answers within microseconds; the
// waits of the protocol stay as they are in the program. An empty member keeps real time.
struct TimeSeam {
    std::function<std::uint32_t()> clock; // instead of the monotonic clock
    std::function<void(int ms)> sleep;    // instead of sleeping
    int longestReplyWaitMs = 0;           // a wait for a reply byte ends after this; 0: as asked
};

// Replaces the whole seam; TimeSeam{} restores real time.
void SetTimeSeam(TimeSeam seam);

// Replaces only the clock (tests that freeze or step time but wait as the program does); an
// empty function restores the monotonic clock.
void SetMillisecondClock(std::function<std::uint32_t()> clock);

// Replaces only the longest wait for a reply byte (tests whose peer stays silent on purpose,
// where a shorter wait ends the same way); 0 restores the protocol's waits.
void SetLongestReplyWaitMs(int ms);

} // namespace interfacebox
