// HD44780 character display behind a PCF8574 backpack, driven in 4-bit mode. The display's
// address is the bus's resting target, so nothing here selects it.
#include "clock.h"
#include "device_state.h"
#include "i2c_bus.h"
#include "interfacebox.h"

#include <array>
#include <utility>

namespace interfacebox {
namespace {
std::uint8_t backlightBit = 0;
constexpr std::uint8_t kEnable = 0x04;

// Whether the display took the last byte. Its timing waits matter only to a display that
// is there: without one (no bus on a PC, none on the bus) every text would cost 4 ms a
// character for nothing, and program runs that write to it would crawl.
bool displayAnswered = false;

void writeExpander(std::uint8_t value) {
    displayAnswered = CurrentI2cBus().write(&value, 1);
}

void displayWait(int ms) {
    if (displayAnswered) SleepMs(ms);
}

std::string replaceCharacters(std::string text) {
    static const std::array<std::pair<const char*, char>, 9> replacements{{
        {"ü", '\xF5'},
        {"Ü", '\xF5'},
        {"ä", '\xE1'},
        {"Ä", '\xE1'},
        {"ö", '\xEF'},
        {"Ö", '\xEF'},
        {"ß", '\xE2'},
        {"°", '\xDF'},
        {"µ", '\xE4'},
    }};
    for (const auto& [from, to] : replacements) {
        const std::string needle(from);
        for (auto pos = text.find(needle); pos != std::string::npos;
             pos = text.find(needle, pos + 1))
            text.replace(pos, needle.size(), 1, to);
    }
    return text;
}
} // namespace

namespace detail {
void ResetLcd() {
    backlightBit = 0;
    displayAnswered = false;
}
} // namespace detail

void LcdStrobe(std::uint8_t value) {
    writeExpander(static_cast<std::uint8_t>(value | kEnable | backlightBit));
    displayWait(1);
    writeExpander(static_cast<std::uint8_t>((value & ~kEnable) | backlightBit));
    displayWait(1);
}

void LcdWriteByte(std::uint8_t value, std::uint8_t registerSelect) {
    LcdStrobe(static_cast<std::uint8_t>(registerSelect | (value & 0xF0)));
    LcdStrobe(static_cast<std::uint8_t>(registerSelect | ((value << 4) & 0xF0)));
}

void LcdCommand(std::uint8_t instruction) {
    LcdWriteByte(instruction, 0);
}

void LcdWriteText(const std::string& text) {
    for (char c : replaceCharacters(text))
        LcdWriteByte(static_cast<std::uint8_t>(c), 1);
}

void LcdGotoXY(int column, int row) {
    static constexpr std::uint8_t rowStart[4] = {0x00, 0x40, 0x14, 0x54};
    const int r = ((row % 4) + 4) % 4;
    LcdCommand(static_cast<std::uint8_t>(0x80 + column + rowStart[r]));
}

void LcdWriteAt(int column, int row, const std::string& text) {
    LcdGotoXY(column, row);
    LcdWriteText(text);
}

void LcdHome() {
    LcdCommand(0x02);
}

void LcdClear() {
    LcdCommand(0x01);
    displayWait(10);
    LcdHome();
    displayWait(2);
}

void LcdBacklight(bool on) {
    backlightBit = on ? 0x08 : 0;
    writeExpander(backlightBit);
}

void LcdInitialize() {
    // The datasheet's initialisation by instruction: whatever state the controller is in
    // (8-bit after power-on, or 4-bit from an earlier run, even halfway through a byte), three
    // 8-bit function sets bring it to 8-bit mode, then one nibble switches it to 4 bits.
    LcdStrobe(0x30);
    displayWait(5);  // more than 4.1 ms
    LcdStrobe(0x30); // the strobe's own 1 ms covers the 100 µs wait
    LcdStrobe(0x30);
    LcdStrobe(0x20);
    LcdCommand(0x28); // function set: 4-bit, two lines, 5x8 dots
    LcdCommand(0x0C); // display on, cursor off, no blinking
    LcdCommand(0x06); // entry mode: increment, no display shift
    LcdClear();
}

void LcdOff() {
    LcdClear();
    LcdBacklight(false);
}

} // namespace interfacebox
