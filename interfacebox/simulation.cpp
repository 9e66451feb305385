// Simulated inputs: two slow cosines so that every page shows something without hardware.
#include "simulation.h"
#include "device_state.h"
#include "interfacebox.h"

#include <cmath>
#include <numbers>

namespace interfacebox {
namespace {
double simulationFactor = 1.0;
}

void SetSimulationFactor(double factor) {
    simulationFactor = factor;
}

namespace detail {
void ResetSimulation() {
    simulationFactor = 1.0;
}
} // namespace detail

std::int32_t SimulatedValue(int channel, std::uint32_t millisecondTick) {
    double f = 0.025 * simulationFactor;
    if (channel == 2) f += f / 25.0;
    const double t = millisecondTick / 1000.0;
    return static_cast<std::int32_t>(
        std::nearbyint(127.0 * std::cos(2.0 * std::numbers::pi * f * t) + 127.0));
}

} // namespace interfacebox
