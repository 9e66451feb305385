// The fake bus and the chip models other than the display.
#include "fake_i2c_bus.h"

#include <algorithm>
#include <cmath>

namespace fakes {

bool Pcf8591Model::write(const std::uint8_t* bytes, int count) {
    if (count >= 1) control = bytes[0];
    if (count >= 2) {
        analogOutput = bytes[count - 1];
        ++analogOutputWrites;
    }
    return true;
}

int Pcf8591Model::read(std::uint8_t* buffer, int count) {
    for (int i = 0; i < count; ++i)
        buffer[i] = readBytes[static_cast<std::size_t>(i % 4)];
    return count;
}

bool Bh1750Model::write(const std::uint8_t* bytes, int count) {
    instructions.insert(instructions.end(), bytes, bytes + count);
    return true;
}

int Bh1750Model::read(std::uint8_t* buffer, int count) {
    for (int i = 0; i < count; ++i)
        buffer[i] = static_cast<std::uint8_t>(i == 0   ? reading >> 8
                                              : i == 1 ? reading & 0xFF
                                                       : 0xFF);
    return count;
}

bool Ads1115Model::write(const std::uint8_t* bytes, int count) {
    if (count < 1) return true;
    m_pointer = bytes[0] & 0x03;
    if (count < 3 || m_pointer != 1) return true;
    config = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
    if (!(config & 0x8000)) return true;
    static constexpr double fullScale[8] = {6.144, 4.096, 2.048, 1.024, 0.512, 0.256, 0.256, 0.256};
    static constexpr int positive[8] = {0, 0, 1, 2, 0, 1, 2, 3};
    static constexpr int negative[8] = {1, 3, 3, 3, -1, -1, -1, -1};
    const int mux = (config >> 12) & 0x07;
    double v = volts[static_cast<std::size_t>(positive[mux])];
    if (negative[mux] >= 0) v -= volts[static_cast<std::size_t>(negative[mux])];
    const double counts = std::round(v / fullScale[(config >> 9) & 0x07] * 32768.0);
    conversion = static_cast<std::int16_t>(std::clamp(counts, -32768.0, 32767.0));
    ++conversions;
    return true;
}

int Ads1115Model::read(std::uint8_t* buffer, int count) {
    const std::uint16_t registers[4] = {static_cast<std::uint16_t>(conversion), config, 0x8000,
                                        0x7FFF};
    const std::uint16_t value = registers[m_pointer];
    for (int i = 0; i < count; ++i)
        buffer[i] = static_cast<std::uint8_t>(i == 0 ? value >> 8 : i == 1 ? value & 0xFF : 0xFF);
    return count;
}

bool Pcf8574Model::write(const std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        outputs = bytes[i];
        writes.push_back(bytes[i]);
    }
    return true;
}

int Pcf8574Model::read(std::uint8_t* buffer, int count) {
    for (int i = 0; i < count; ++i)
        buffer[i] = inputs & outputs;
    return count;
}

bool Mcp4725Model::write(const std::uint8_t* bytes, int count) {
    writes.emplace_back(bytes, bytes + count);
    if (count < 1) return true;
    const std::uint8_t command = bytes[0];
    if ((command & 0xC0) == 0) { // fast mode, repeated pairs; the last complete one counts
        for (int i = 0; i + 1 < count; i += 2) {
            powerDown = (bytes[i] >> 4) & 0x03;
            dacRegister = static_cast<std::uint16_t>((bytes[i] & 0x0F) << 8 | bytes[i + 1]);
        }
        return true;
    }
    const int kind = command >> 5;
    if (kind != 0b010 && kind != 0b011) {
        ++reservedCommands;
        return true; // the chip acknowledges, but does nothing
    }
    for (int i = 0; i + 2 < count; i += 3) { // repeated sets of three
        powerDown = (bytes[i] >> 1) & 0x03;
        dacRegister = static_cast<std::uint16_t>(bytes[i + 1] << 4 | bytes[i + 2] >> 4);
        if (kind == 0b011) {
            eeprom = dacRegister;
            eepromPowerDown = powerDown;
        }
    }
    return true;
}

int Mcp4725Model::read(std::uint8_t* buffer, int count) {
    const std::uint8_t bytes[5] = {
        static_cast<std::uint8_t>(0x80 | 0x40 | powerDown << 1), // ready, powered on
        static_cast<std::uint8_t>(dacRegister >> 4),
        static_cast<std::uint8_t>((dacRegister & 0x0F) << 4),
        static_cast<std::uint8_t>(eepromPowerDown << 5 | eeprom >> 8),
        static_cast<std::uint8_t>(eeprom & 0xFF)};
    for (int i = 0; i < count; ++i)
        buffer[i] = bytes[i % 5];
    return count;
}

FakeI2cBus::FakeI2cBus(std::string devicePath) : m_devicePath(std::move(devicePath)) {}

std::vector<std::uint8_t> FakeI2cBus::touchedAddresses() const {
    std::vector<std::uint8_t> addresses;
    for (const I2cTransfer& t : m_log)
        if ((t.kind == I2cTransfer::Kind::Write || t.kind == I2cTransfer::Kind::Read) &&
            std::find(addresses.begin(), addresses.end(), t.address) == addresses.end())
            addresses.push_back(t.address);
    return addresses;
}

std::vector<std::vector<std::uint8_t>> FakeI2cBus::writesTo(std::uint8_t address) const {
    std::vector<std::vector<std::uint8_t>> writes;
    for (const I2cTransfer& t : m_log)
        if (t.kind == I2cTransfer::Kind::Write && t.address == address) writes.push_back(t.bytes);
    return writes;
}

bool FakeI2cBus::open(const std::string& devicePath) {
    m_openedPaths.push_back(devicePath);
    m_open = devicePath == m_devicePath;
    m_log.push_back({I2cTransfer::Kind::Open, m_selected, {}, m_open ? 1 : 0});
    return m_open;
}

void FakeI2cBus::close() {
    m_open = false;
    m_log.push_back({I2cTransfer::Kind::Close, m_selected, {}, 0});
}

bool FakeI2cBus::select(std::uint8_t address) {
    // i2c-dev accepts any 7-bit address on an open bus, whether or not a chip is there.
    const bool ok = m_open && address < 0x80;
    if (ok) m_selected = address;
    m_log.push_back({I2cTransfer::Kind::Select, address, {}, ok ? 1 : 0});
    return ok;
}

I2cChip* FakeI2cBus::target() const {
    if (!m_open) return nullptr;
    const auto chip = m_chips.find(m_selected);
    return chip == m_chips.end() ? nullptr : chip->second.get();
}

bool FakeI2cBus::write(const std::uint8_t* bytes, int count) {
    I2cChip* chip = target();
    const bool ok = chip && count > 0 && chip->write(bytes, count);
    m_log.push_back(
        {I2cTransfer::Kind::Write, m_selected, {bytes, bytes + std::max(count, 0)}, ok ? 1 : 0});
    return ok;
}

int FakeI2cBus::read(std::uint8_t* buffer, int count) {
    I2cChip* chip = target();
    int n = -1;
    if (chip && count > 0) {
        const auto limit = m_readLimits.find(m_selected);
        const int wanted = limit == m_readLimits.end() ? count : std::min(count, limit->second);
        n = chip->read(buffer, wanted);
    }
    m_log.push_back(
        {I2cTransfer::Kind::Read, m_selected,
         n > 0 ? std::vector<std::uint8_t>(buffer, buffer + n) : std::vector<std::uint8_t>{}, n});
    return n;
}

} // namespace fakes
