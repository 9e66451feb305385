// A fake I2C bus for tests: chip models at their addresses and a log of every transfer.
// Chips that are not attached behave like absent ones on a real bus: writes fail, reads give -1.
#pragma once

#include "i2c_bus.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fakes {

class I2cChip {
public:
    virtual ~I2cChip() = default;
    // One bus transfer each; false / -1 is a chip that does not acknowledge.
    virtual bool write(const std::uint8_t* bytes, int count) = 0;
    virtual int read(std::uint8_t* buffer, int count) = 0;
};

// PCF8591: a write sets the control byte, a second byte sets the analog output; a read returns
// the bytes of `readBytes` in order (the chip's conversion pipeline is left to the test).
class Pcf8591Model : public I2cChip {
public:
    std::array<std::uint8_t, 4> readBytes{};
    std::uint8_t control = 0;
    std::uint8_t analogOutput = 0;
    int analogOutputWrites = 0;
    bool write(const std::uint8_t* bytes, int count) override;
    int read(std::uint8_t* buffer, int count) override;
};

// BH1750: a one-byte write is an instruction; a read returns the 16-bit reading, high byte first.
class Bh1750Model : public I2cChip {
public:
    std::uint16_t reading = 0;
    std::vector<std::uint8_t> instructions;
    bool write(const std::uint8_t* bytes, int count) override;
    int read(std::uint8_t* buffer, int count) override;
};

// ADS1115: pointer register, configuration and conversion registers. A configuration write
// with the start bit set converts the input its multiplexer bits select.
class Ads1115Model : public I2cChip {
public:
    // Volts at AIN0..AIN3 against ground; a conversion scales them by the full-scale range the
    // configuration selects and clips them to the 16-bit range, as the converter does.
    std::array<double, 4> volts{};
    std::uint16_t config = 0x8583;
    std::int16_t conversion = 0;
    int conversions = 0;
    // The volts that convert to exactly `counts` at the ±6.144 V range.
    static double voltsForCounts(int counts) { return counts * 6.144 / 32768.0; }
    bool write(const std::uint8_t* bytes, int count) override;
    int read(std::uint8_t* buffer, int count) override;

private:
    std::uint8_t m_pointer = 0;
};

// PCF8574: a write latches the outputs; a read gives the pins, low where the latch or the
// outside pulls them low (quasi-bidirectional, pins read 1 when open).
class Pcf8574Model : public I2cChip {
public:
    std::uint8_t inputs = 0xFF;
    std::uint8_t outputs = 0xFF;
    std::vector<std::uint8_t> writes;
    bool write(const std::uint8_t* bytes, int count) override;
    int read(std::uint8_t* buffer, int count) override;
};

// MCP4725, the 12-bit converter usually found at 0x60, from its datasheet. Writes: "fast
// mode" (two bytes: 0 0 PD1 PD0 D11..D8, then D7..D0), "write DAC register" (C2..C0 = 010:
// the command byte with PD1 PD0 in bits 2..1, then D11..D4, then D3..D0 in the upper
// nibble), "write DAC register and EEPROM" (011); commands 1xx are reserved and change
// nothing. A read returns the status with the power-down bits, the DAC register left-aligned
// in two bytes, and the EEPROM. At power-on the DAC register holds the EEPROM's value, from
// the factory mid-scale (0x800) with power-down off.
class Mcp4725Model : public I2cChip {
public:
    explicit Mcp4725Model(double supplyVolts = 5.0) : vdd(supplyVolts) {}
    double vdd;
    std::uint16_t dacRegister = 0x800;
    std::uint8_t powerDown = 0; // 0: output on; 1..3: output off, pulled down
    std::uint16_t eeprom = 0x800;
    std::uint8_t eepromPowerDown = 0;
    int reservedCommands = 0;
    std::vector<std::vector<std::uint8_t>> writes; // every write as it came
    // The voltage at VOUT: VDD × D / 4096 while powered up.
    double outputVolts() const { return powerDown ? 0.0 : vdd * dacRegister / 4096.0; }
    bool write(const std::uint8_t* bytes, int count) override;
    int read(std::uint8_t* buffer, int count) override;
};

struct I2cTransfer {
    enum class Kind { Open, Close, Select, Write, Read };
    Kind kind;
    std::uint8_t address = 0;        // the target selected at the time
    std::vector<std::uint8_t> bytes; // written, or received by a read
    int result = 0;                  // 1/0 for open, select and write; the count for a read
};

class FakeI2cBus : public interfacebox::I2cBus {
public:
    // Only this device path opens, so a test sees which bus the program asked for.
    explicit FakeI2cBus(std::string devicePath = "/dev/i2c-1");

    template <class Chip, class... Args> Chip& attach(std::uint8_t address, Args&&... args) {
        auto chip = std::make_unique<Chip>(std::forward<Args>(args)...);
        Chip& ref = *chip;
        m_chips[address] = std::move(chip);
        return ref;
    }
    void detach(std::uint8_t address) { m_chips.erase(address); }
    // Reads from this address deliver at most maxBytes (a chip that answers short).
    void setReadLimit(std::uint8_t address, int maxBytes) { m_readLimits[address] = maxBytes; }

    const std::vector<I2cTransfer>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    std::vector<std::string> openedPaths() const { return m_openedPaths; }
    std::uint8_t selectedAddress() const { return m_selected; }
    // Addresses that got a write or read since the log was cleared, in order of first use.
    std::vector<std::uint8_t> touchedAddresses() const;
    // The payloads of all writes to one address since the log was cleared.
    std::vector<std::vector<std::uint8_t>> writesTo(std::uint8_t address) const;

    bool open(const std::string& devicePath) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool select(std::uint8_t address) override;
    bool write(const std::uint8_t* bytes, int count) override;
    int read(std::uint8_t* buffer, int count) override;

private:
    I2cChip* target() const;

    std::string m_devicePath;
    bool m_open = false;
    std::uint8_t m_selected = 0;
    std::map<std::uint8_t, std::unique_ptr<I2cChip>> m_chips;
    std::map<std::uint8_t, int> m_readLimits;
    std::vector<I2cTransfer> m_log;
    std::vector<std::string> m_openedPaths;
};

} // namespace fakes
