// Puts the device layer's process-wide state back to its start values between test cases,
// through the layer's own operations: no port, the unopened Linux bus, default settings.
#pragma once

#include "clock.h"
#include "i2c_bus.h"
#include "interfacebox.h"

namespace fakes {

inline void ResetDeviceLayer() {
    using namespace interfacebox;
    CloseSerialPort();
    SetWaitSeam({});
    SetI2cBus(nullptr);
    serialSettings() = {};
    commandCodes() = {};
    i2cAddresses() = {};
    SetSimulationFactor(1.0);
    LcdBacklight(false);
    WriteDigitalOutputs(0);
    WriteAnalogOutput(0);
    // At 20 s the simulated input A is at its minimum, 0: one simulated reading clears the
    // recorded digital inputs and the I2C presence flag.
    SetMillisecondClock([] { return 20000u; });
    ReadDigitalInputs();
    SetMillisecondClock({});
    StopwatchReset();
}

} // namespace fakes
