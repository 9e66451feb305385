// The one reset of the device layer's state.
#include "device_state.h"

namespace interfacebox {

void ResetDeviceLayerState() {
    // The port and the bus first: closing them must not meet a half-reset state.
    detail::ResetSerialLink();
    detail::ResetI2cBus();
    detail::ResetI2cChips();
    detail::ResetLcd();
    detail::ResetSettings();
    detail::ResetSimulation();
    detail::ResetSystemRoots();
    // The stopwatch starts on the real clock.
    detail::ResetTime();
    detail::ResetProtocol();
}

} // namespace interfacebox
