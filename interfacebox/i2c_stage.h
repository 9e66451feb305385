// The I2C stage of the four channel operations, used by the protocol code, and the presence
// test the diagnosis shares.
#pragma once

#include "interfacebox.h"

namespace interfacebox::detail {

// True when a chip answered; value then holds its reading.
bool I2cReadAnalog(int channel, RawValue& value);
bool I2cReadDigitalInputs(RawValue& value);
void I2cWriteDigitalOutputs(std::uint8_t value);
void I2cWriteAnalogOutput(std::uint8_t value);

// Selects the address and reads one byte: whether a chip answers there.
bool I2cChipAnswers(std::uint8_t address);

} // namespace interfacebox::detail
