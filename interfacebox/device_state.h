// Putting the device layer's process-wide state back to its start values, as a fresh process
// finds it. Tests call it between cases; each file that keeps state resets its own part here.
#pragma once

namespace interfacebox {

// No port (the connection counter for BoxSessionId goes on counting, so a session id is never
// reused), the unopened Linux bus, default line, command codes and addresses, real system
// paths, no remembered values or settings problem, the simulation at its normal speed, real
// time, and the stopwatch started now.
void ResetDeviceLayerState();

namespace detail {
// One per file that keeps state, beside that state.
void ResetTime();        // clock.cpp
void ResetSerialLink();  // serial_link.cpp
void ResetProtocol();    // protocol.cpp
void ResetI2cBus();      // i2c_bus.cpp
void ResetI2cChips();    // i2c_chips.cpp
void ResetLcd();         // lcd.cpp
void ResetSettings();    // settings.cpp
void ResetSimulation();  // simulation.cpp
void ResetSystemRoots(); // system_roots.cpp
} // namespace detail

} // namespace interfacebox
