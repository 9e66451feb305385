// HD44780 backpack model: 4-bit transfers, instructions that move the cursor or clear, and
// display memory laid out for two-line mode (0x00..0x27 and 0x40..0x67).
#include "hd44780_model.h"

namespace fakes {
namespace {
constexpr std::uint8_t kRs = 0x01;
constexpr std::uint8_t kRw = 0x02;
constexpr std::uint8_t kEnable = 0x04;
constexpr std::uint8_t kBacklight = 0x08;
constexpr int kRowStart[4] = {0x00, 0x40, 0x14, 0x54};
} // namespace

Hd44780BackpackModel::Hd44780BackpackModel(int columns, int rows)
    : m_columns(columns), m_rows(rows) {
    m_ddram.fill(' ');
}

std::string Hd44780BackpackModel::row(int row) const {
    std::string text;
    if (row < 0 || row >= m_rows) return text;
    for (int c = 0; c < m_columns; ++c)
        text += static_cast<char>(m_ddram[static_cast<std::size_t>(kRowStart[row] + c)]);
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
    for (int i = 0; i < count; ++i)
        buffer[i] = m_pins;
    return count;
}

void Hd44780BackpackModel::expanderByte(std::uint8_t value) {
    expanderBytes.push_back(value);
    const bool fallingEdge = (m_pins & kEnable) && !(value & kEnable);
    // The controller latches the nibble that was on the lines while E was high.
    const std::uint8_t latched = m_pins;
    m_pins = value;
    m_backlight = value & kBacklight;
    if (!fallingEdge) return;
    if (latched & kRw) {
        ++readStrobes;
        return;
    }
    const std::uint8_t nibble = latched >> 4;
    if (m_highNibblePending) {
        m_highNibble = nibble;
        m_highNibblePending = false;
        return;
    }
    m_highNibblePending = true;
    controllerByte(latched & kRs, static_cast<std::uint8_t>(m_highNibble << 4 | nibble));
}

void Hd44780BackpackModel::controllerByte(bool data, std::uint8_t value) {
    transfers.push_back({data, value});
    if (data) {
        if (!m_cgram) m_ddram[static_cast<std::size_t>(m_address)] = value;
        advance();
        return;
    }
    if (value & 0x80) {
        m_cgram = false;
        m_address = value & 0x7F;
        if (m_address >= static_cast<int>(m_ddram.size()) || (m_address > 0x27 && m_address < 0x40))
            m_address = 0; // outside the memory of a two-line display
    } else if (value & 0x40) {
        m_cgram = true;
    } else if (value == 0x01) {
        m_ddram.fill(' ');
        m_address = 0;
        m_increment = true;
        m_cgram = false;
    } else if ((value & 0xFE) == 0x02) {
        m_address = 0;
        m_cgram = false;
    } else if ((value & 0xFC) == 0x04) {
        m_increment = value & 0x02;
    }
    // Display control, shifts and function set leave the memory and the cursor alone here:
    // the program relies on a controller that is already in 4-bit, two-line mode.
}

void Hd44780BackpackModel::advance() {
    if (m_increment)
        m_address = m_address == 0x27 ? 0x40 : m_address == 0x67 ? 0x00 : m_address + 1;
    else
        m_address = m_address == 0x40 ? 0x27 : m_address == 0x00 ? 0x67 : m_address - 1;
}

} // namespace fakes
