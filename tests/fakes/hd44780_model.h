// An HD44780 character display behind a PCF8574 backpack, for the fake I2C bus: decodes the
// strobed nibbles (E falling edge, RS on bit 0, data on bits 4..7) back into characters.
#pragma once

#include "fake_i2c_bus.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fakes {

class Hd44780BackpackModel : public I2cChip {
public:
    // A 16×2 display unless told otherwise (20×4 uses the same row start addresses).
    explicit Hd44780BackpackModel(int columns = 16, int rows = 2);

    // The characters of one row, as stored in display memory (codes, not UTF-8).
    std::string row(int row) const;
    // The same without trailing blanks.
    std::string rowText(int row) const;
    int address() const { return m_address; }
    bool backlight() const { return m_backlight; }

    struct Transfer {
        bool data; // RS: true for a character, false for an instruction
        std::uint8_t value;
    };
    // Every byte the controller took, in order; and every expander byte as it was written.
    std::vector<Transfer> transfers;
    std::vector<std::uint8_t> expanderBytes;
    std::vector<std::uint8_t> dataBytes() const;
    std::vector<std::uint8_t> instructions() const;
    // Strobes with R/W set: the program never reads the controller, so this stays 0.
    int readStrobes = 0;

    bool write(const std::uint8_t* bytes, int count) override;
    int read(std::uint8_t* buffer, int count) override;

private:
    void expanderByte(std::uint8_t value);
    void controllerByte(bool data, std::uint8_t value);
    void advance();

    int m_columns;
    int m_rows;
    std::array<std::uint8_t, 0x68> m_ddram{};
    int m_address = 0;
    bool m_increment = true;
    bool m_cgram = false;
    bool m_backlight = false;
    std::uint8_t m_pins = 0; // starts with E low, so the first write is no strobe
    bool m_highNibblePending = true;
    std::uint8_t m_highNibble = 0;
};

} // namespace fakes
