// An HD44780 character display behind a PCF8574 backpack, for the fake I2C bus, modelled on
// the controller's datasheet: it powers up in 8-bit mode with the display off and one line,
// takes a strobe (falling edge of E) as a whole 8-bit transfer until a function set switches
// it to 4 bits, and ignores what arrives while it is busy. The backpack wires only D4..D7; the
// controller's pull-ups make D0..D3 read 1 in 8-bit mode. So a display the program does not
// initialise shows nothing, and a wrong initialisation shows garbage.
#pragma once

#include "fake_i2c_bus.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace fakes {

class Hd44780BackpackModel : public I2cChip {
public:
    // A 16×2 display unless told otherwise (20×4 uses the same row start addresses).
    explicit Hd44780BackpackModel(int columns = 16, int rows = 2);

    // What the display shows on one row: blanks while the display is off, and for the rows a
    // one-line setting does not drive. Codes, not UTF-8.
    std::string row(int row) const;
    // The same without trailing blanks.
    std::string rowText(int row) const;
    int address() const { return m_address; }
    bool backlight() const { return m_backlight; }

    // Controller settings (power-on: 8 bits, one line, 5x8 dots, display, cursor and blinking
    // off, incrementing without shift).
    bool eightBitInterface() const { return m_eightBit; }
    bool twoLines() const { return m_twoLines; }
    bool font5x10() const { return m_font5x10; }
    bool displayOn() const { return m_displayOn; }
    bool cursorOn() const { return m_cursorOn; }
    bool blinkOn() const { return m_blinkOn; }
    bool incrementing() const { return m_increment; }
    bool shiftingDisplay() const { return m_shiftOnEntry; }

    struct Transfer {
        bool data; // RS: true for a character, false for an instruction
        std::uint8_t value;
    };
    // Every byte the controller executed, in order; and every expander byte as it was written.
    std::vector<Transfer> transfers;
    std::vector<std::uint8_t> expanderBytes;
    std::vector<std::uint8_t> dataBytes() const;
    std::vector<std::uint8_t> instructions() const;
    // Strobes with R/W set: the program never reads the controller, so this stays 0.
    int readStrobes = 0;
    // Transfers that arrived while the controller was still executing the previous one.
    int ignoredWhileBusy = 0;
    // DDRAM addresses outside the memory of the current line setting.
    int invalidAddresses = 0;

    bool write(const std::uint8_t* bytes, int count) override;
    int read(std::uint8_t* buffer, int count) override;

private:
    using Clock = std::chrono::steady_clock;
    void expanderByte(std::uint8_t value);
    void execute(bool data, std::uint8_t value);
    void instruction(std::uint8_t value);
    void moveAddress(bool forward);
    int lineLength() const { return m_twoLines ? 0x28 : 0x50; }
    bool validAddress(int address) const;

    int m_columns;
    int m_rows;
    std::array<std::uint8_t, 0x80> m_ddram{};
    int m_address = 0;
    int m_displayShift = 0;
    bool m_cgram = false;
    bool m_eightBit = true;
    bool m_twoLines = false;
    bool m_font5x10 = false;
    bool m_displayOn = false;
    bool m_cursorOn = false;
    bool m_blinkOn = false;
    bool m_increment = true;
    bool m_shiftOnEntry = false;
    bool m_backlight = false;
    std::uint8_t m_pins = 0; // starts with E low, so the first write is no strobe
    bool m_highNibblePending = true;
    std::uint8_t m_highNibble = 0;
    Clock::time_point m_busyUntil{};
    int m_instructionsSincePowerOn = 0;
};

} // namespace fakes
