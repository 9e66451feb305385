// The I2C chips: PCF8591, BH1750 and ADS1115 for the analog inputs, two PCF8574 for the
// digital lines, the 12-bit converter at 0x60. Every access ends on the display's address.
#include "clock.h"
#include "counts_per_volt.h"
#include "device_state.h"
#include "i2c_bus.h"
#include "i2c_stage.h"

#include <cmath>

namespace interfacebox {
namespace {
bool analogPresent = false;
constexpr std::uint8_t kDac12Address = 0x60; // MCP4725 with A0 low

void restoreDisplayAddress() {
    I2CSelectDevice(I2CAddressLcd());
}

bool readPcf8591(int channel, RawValue& value) {
    I2CSelectDevice(i2cAddresses().adc);
    const std::uint8_t control = 0x45;
    I2CWrite(&control, 1);
    std::uint8_t b[4] = {};
    analogPresent = I2CRead(b, 4) == 4;
    restoreDisplayAddress();
    value = channel == 1 ? b[3] : b[0];
    return analogPresent;
}

bool readBh1750(int channel, RawValue& value) {
    I2CSelectDevice(i2cAddresses().bh1750);
    const std::uint8_t instruction = 0x13;
    I2CWrite(&instruction, 1);
    std::uint8_t c[2] = {};
    analogPresent = I2CRead(c, 2) == 2;
    restoreDisplayAddress();
    value = channel == 1 ? c[0] : c[1];
    return analogPresent;
}

bool readAds1115(int channel, RawValue& value) {
    I2cBus& bus = CurrentI2cBus();
    bus.select(i2cAddresses().ads1115);
    const std::uint8_t config[3] = {0x01, static_cast<std::uint8_t>(channel == 1 ? 0xC1 : 0xD1),
                                    0x83};
    // Only a converter that took the configuration is converting: without one (no bus on a
    // PC) waiting would cost every simulated reading 10 ms and stall the recorders.
    if (bus.write(config, 3)) SleepMs(10);
    const std::uint8_t conversionRegister = 0x00;
    I2CWrite(&conversionRegister, 1);
    std::uint8_t d[2] = {};
    analogPresent = I2CRead(d, 2) == 2;
    restoreDisplayAddress();
    if (analogPresent) {
        int n = static_cast<std::int16_t>(static_cast<std::uint16_t>(d[0] << 8 | d[1]));
        n += 20;
        if (n < 0) n = 0;
        value = static_cast<RawValue>(std::nearbyint(n * 0.0001875 * kCountsPerVolt5V));
    }
    return analogPresent;
}
} // namespace

bool I2CAnalogPresent() {
    return analogPresent;
}

namespace detail {
void ResetI2cChips() {
    analogPresent = false;
}
} // namespace detail

namespace detail {

bool I2cChipAnswers(std::uint8_t address) {
    I2CSelectDevice(address);
    std::uint8_t byte = 0;
    return I2CRead(&byte, 1) >= 0;
}

bool I2cReadAnalog(int channel, RawValue& value) {
    return readPcf8591(channel, value) || readBh1750(channel, value) || readAds1115(channel, value);
}

bool I2cReadDigitalInputs(RawValue& value) {
    I2CSelectDevice(i2cAddresses().din);
    std::uint8_t byte = 0;
    bool ok = I2CRead(&byte, 1) == 1;
    restoreDisplayAddress();
    if (ok) value = byte;
    return ok;
}

void I2cWriteDigitalOutputs(std::uint8_t value) {
    if (I2cChipAnswers(i2cAddresses().dout)) I2CWrite(&value, 1);
    restoreDisplayAddress();
}

void I2cWriteAnalogOutput(std::uint8_t value) {
    if (I2cChipAnswers(i2cAddresses().dac)) {
        const std::uint8_t bytes[2] = {0x40, value};
        I2CWrite(bytes, 2);
    } else if (I2cChipAnswers(kDac12Address)) {
        // "Write DAC register": the command byte, then the 12-bit value left-aligned in the
        // next two bytes (bits 11..4, then bits 3..0 in the upper nibble).
        const int v = value == 255 ? 4095 : value * 16;
        const std::uint8_t bytes[3] = {0x40, static_cast<std::uint8_t>(v >> 4),
                                       static_cast<std::uint8_t>((v & 0x0F) << 4)};
        I2CWrite(bytes, 3);
    }
    restoreDisplayAddress();
}

} // namespace detail
} // namespace interfacebox
