// HD44780 backpack model: the interface width, the instruction set with its execution times,
// and display memory laid out as the line setting says (one line: 0x00..0x4F; two lines:
// 0x00..0x27 and 0x40..0x67).
#include "hd44780_model.h"

namespace fakes {
namespace {
constexpr std::uint8_t kRs = 0x01;
constexpr std::uint8_t kRw = 0x02;
constexpr std::uint8_t kEnable = 0x04;
constexpr std::uint8_t kBacklight = 0x08;
constexpr int kRowStart[4] = {0x00, 0x40, 0x14, 0x54};
// D0..D3 are not wired on the backpack; the controller's pull-ups make them read 1.
constexpr std::uint8_t kOpenLowNibble = 0x0F;

using std::chrono::microseconds;
// Execution times at the datasheet's 270 kHz clock.
constexpr microseconds kShortInstruction{37};
constexpr microseconds kDataWrite{41};
constexpr microseconds kClearOrHome{1520};
// After power-on the datasheet wants more than 4.1 ms after the first function set and more
// than 100 µs after the second, before the busy flag can be relied on.
constexpr microseconds kFirstAfterPowerOn{4100};
constexpr microseconds kSecondAfterPowerOn{100};
} // namespace

Hd44780BackpackModel::Hd44780BackpackModel(int columns, int rows)
    : m_columns(columns), m_rows(rows) {
    m_ddram.fill(' '); // the internal reset at power-on clears the display
}

bool Hd44780BackpackModel::validAddress(int address) const {
    return m_twoLines ? (address < 0x28 || (address >= 0x40 && address < 0x68)) : address < 0x50;
}

std::string Hd44780BackpackModel::row(int row) const {
    std::string text;
    if (row < 0 || row >= m_rows) return text;
    const int start = kRowStart[row];
    // One line drives only the first display line, which on a four-row module continues on
    // the third row.
    const bool driven = m_displayOn && (m_twoLines || start < 0x40);
    const int lineStart = start >= 0x40 ? 0x40 : 0x00;
    for (int c = 0; c < m_columns; ++c) {
        const int offset =
            ((start - lineStart + c - m_displayShift) % lineLength() + lineLength()) % lineLength();
        text +=
            driven ? static_cast<char>(m_ddram[static_cast<std::size_t>(lineStart + offset)]) : ' ';
    }
    return text;
}

std::string Hd44780BackpackModel::rowText(int row) const {
    std::string text = this->row(row);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::vector<std::uint8_t> Hd44780BackpackModel::dataBytes() const {
    std::vector<std::uint8_t> bytes;
    for (const Transfer& t : transfers)
        if (t.data) bytes.push_back(t.value);
    return bytes;
}

std::vector<std::uint8_t> Hd44780BackpackModel::instructions() const {
    std::vector<std::uint8_t> bytes;
    for (const Transfer& t : transfers)
        if (!t.data) bytes.push_back(t.value);
    return bytes;
}

bool Hd44780BackpackModel::write(const std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i)
        expanderByte(bytes[i]);
    return true;
}

int Hd44780BackpackModel::read(std::uint8_t* buffer, int count) {
    // The expander's quasi-bidirectional pins read back what was written: the controller does
    // not drive the data lines while R/W is low.
    for (int i = 0; i < count; ++i)
        buffer[i] = m_pins;
    return count;
}

void Hd44780BackpackModel::expanderByte(std::uint8_t value) {
    expanderBytes.push_back(value);
    const bool fallingEdge = (m_pins & kEnable) && !(value & kEnable);
    // The controller latches what was on the lines while E was high.
    const std::uint8_t latched = m_pins;
    m_pins = value;
    m_backlight = value & kBacklight;
    if (!fallingEdge) return;
    if (latched & kRw) {
        ++readStrobes;
        return;
    }
    const std::uint8_t nibble = latched >> 4;
    const bool data = latched & kRs;
    if (m_eightBit) {
        execute(data, static_cast<std::uint8_t>(nibble << 4 | kOpenLowNibble));
        return;
    }
    if (m_highNibblePending) {
        m_highNibble = nibble;
        m_highNibblePending = false;
        return;
    }
    m_highNibblePending = true;
    execute(data, static_cast<std::uint8_t>(m_highNibble << 4 | nibble));
}

void Hd44780BackpackModel::execute(bool data, std::uint8_t value) {
    const Clock::time_point now = Clock::now();
    if (now < m_busyUntil) {
        ++ignoredWhileBusy;
        return;
    }
    transfers.push_back({data, value});
    microseconds duration = kShortInstruction;
    if (data) {
        if (m_cgram) {
            moveAddress(m_increment);
        } else {
            m_ddram[static_cast<std::size_t>(m_address)] = value;
            moveAddress(m_increment);
            if (m_shiftOnEntry) m_displayShift += m_increment ? -1 : 1;
        }
        duration = kDataWrite;
    } else {
        instruction(value);
        if (value == 0x01 || (value & 0xFE) == 0x02) duration = kClearOrHome;
    }
    ++m_instructionsSincePowerOn;
    if (m_instructionsSincePowerOn == 1) duration = kFirstAfterPowerOn;
    if (m_instructionsSincePowerOn == 2) duration = kSecondAfterPowerOn;
    m_busyUntil = now + duration;
}

void Hd44780BackpackModel::instruction(std::uint8_t value) {
    if (value & 0x80) { // set DDRAM address
        m_cgram = false;
        const int address = value & 0x7F;
        if (validAddress(address)) {
            m_address = address;
        } else {
            ++invalidAddresses;
            m_address = 0;
        }
    } else if (value & 0x40) { // set CGRAM address
        m_cgram = true;
    } else if (value & 0x20) { // function set
        m_eightBit = value & 0x10;
        m_twoLines = value & 0x08;
        m_font5x10 = value & 0x04;
        m_highNibblePending = true;
        if (!validAddress(m_address)) m_address = 0;
    } else if (value & 0x10) { // cursor or display shift
        const bool right = value & 0x04;
        if (value & 0x08)
            m_displayShift += right ? 1 : -1;
        else
            moveAddress(right);
    } else if (value & 0x08) { // display on/off control
        m_displayOn = value & 0x04;
        m_cursorOn = value & 0x02;
        m_blinkOn = value & 0x01;
    } else if (value & 0x04) { // entry mode set
        m_increment = value & 0x02;
        m_shiftOnEntry = value & 0x01;
    } else if (value & 0x02) { // return home
        m_address = 0;
        m_displayShift = 0;
        m_cgram = false;
    } else if (value & 0x01) { // clear display
        m_ddram.fill(' ');
        m_address = 0;
        m_displayShift = 0;
        m_increment = true;
        m_cgram = false;
    }
}

void Hd44780BackpackModel::moveAddress(bool forward) {
    if (m_cgram) return; // character generator contents are not modelled
    if (m_twoLines) {
        if (forward)
            m_address = m_address == 0x27 ? 0x40 : m_address == 0x67 ? 0x00 : m_address + 1;
        else
            m_address = m_address == 0x40 ? 0x27 : m_address == 0x00 ? 0x67 : m_address - 1;
    } else {
        m_address = forward ? (m_address + 1) % 0x50 : (m_address + 0x4F) % 0x50;
    }
}

} // namespace fakes
