// The simulated analog inputs used when neither a box nor an I2C converter answers.
#pragma once

#include <cstdint>

namespace interfacebox {

// 127·cos(2π·f·t) + 127 for input A (f = 0.025 Hz × factor), input B 4 % faster.
std::int32_t SimulatedValue(int channel, std::uint32_t millisecondTick);

} // namespace interfacebox
