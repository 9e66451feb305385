// Intel HEX reading for the firmware upload: every record's checksum is checked, and data
// bytes land in the image at their own addresses, so a
// line that straddles a page boundary is split correctly and a damaged image is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace provisioning {

struct HexRecord {
    std::uint8_t type = 0;
    std::uint16_t address = 0;
    std::vector<std::uint8_t> data;
};

// One line, with or without line end. nullopt and a German reason on any fault (no colon,
// bad hex digit, length not matching the byte count, checksum wrong).
std::optional<HexRecord> ParseHexLine(const std::string& line, std::string* reason = nullptr);

struct FlashImage {
    std::vector<std::uint8_t> bytes; // from address 0 to the highest data byte
    std::size_t start = 0;           // the lowest address a data record wrote
    std::size_t pageCount(std::size_t pageSize) const {
        return (bytes.size() + pageSize - 1) / pageSize;
    }
    // Page n as pageSize bytes, zero-padded past the image's end.
    std::vector<std::uint8_t> page(std::size_t n, std::size_t pageSize) const;
};

enum class ImageFault { None, DamagedLine, TooLarge, NoData };

struct ImageResult {
    std::optional<FlashImage> image;
    std::string error; // German, for the status bar and the log, when image is empty
    ImageFault fault = ImageFault::None;
};

// Builds the flash image from the table's lines: data records (type 00) by address, the
// extended address types 02 and 04 honoured, reading ends at the end-of-file record (01).
// Bytes no record names hold gapFill: 0 for the upload, 0xFF for the erased flash of a
// simulated chip. Refuses a table with a damaged line, no data, or data past maxSize bytes.
ImageResult BuildFlashImage(const std::vector<std::string>& lines, std::size_t maxSize,
                            std::uint8_t gapFill = 0x00);

} // namespace provisioning
