// Builds Intel HEX lines for tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Lays out the record as count, address high byte, address low byte, type and data, then a
// checksum that makes all bytes add up to 0 modulo 256. For the end-of-file record, 00 00 00 01
// sums to 1, the checksum is 0xFF, and the line is ":00000001FF".
inline std::string HexLine(std::uint16_t address, const std::vector<std::uint8_t>& data,
                           std::uint8_t type = 0x00) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()),
                                    static_cast<std::uint8_t>(address >> 8),
                                    static_cast<std::uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes)
        sum = static_cast<std::uint8_t>(sum + b);
    // When the sum is 0, 0x100 - 0 truncates to 0 in the cast.
    bytes.push_back(static_cast<std::uint8_t>(0x100 - sum));
    std::string line = ":";
    char digits[3];
    for (std::uint8_t b : bytes) {
        // Three chars hold two upper-case hex digits and the terminator.
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
    }
    return line;
}

// An image of `size` bytes (byte i = (i * 7 + 3) & 0xFF) in records of `record` bytes from
// address 0, then the end-of-file record.
inline std::vector<std::string> HexImage(std::size_t size, std::size_t record = 16,
                                         std::vector<std::uint8_t>* bytes = nullptr) {
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < size; at += record) {
        // The last record is shorter when size is not a multiple of record: 300 bytes in 16-byte
        // records end with a 12-byte record.
        const std::size_t n = std::min(record, size - at);
        lines.push_back(HexLine(
            static_cast<std::uint16_t>(at),
            std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(at),
                                      image.begin() + static_cast<std::ptrdiff_t>(at + n))));
    }
    lines.push_back(":00000001FF");
    // Hands the generated bytes back, so a test can compare the loaded image against them.
    if (bytes) *bytes = image;
    return lines;
}
