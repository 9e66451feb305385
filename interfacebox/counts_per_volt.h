// Raw counts per volt of the box's 8-bit analog inputs, the two values of the voltage-range
// switch. Full scale is 255 counts at 5 V (Arduino) or at 3.3 V (Raspberry Pi Pico).
#pragma once

namespace interfacebox {

inline constexpr double kCountsPerVolt5V = 51.0;
// Rounded as the range switch has always used it; not the same double as 255 / 3.3, so the
// overview's own `* 3.3 / 255.0` stays as it is.
inline constexpr double kCountsPerVolt3V3 = 77.272727273;

} // namespace interfacebox
