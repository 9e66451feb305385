// Intel HEX lines -> flash image, with checksum verification before anything is sent.
#include "hex_image.h"

#include <algorithm>

namespace provisioning {
namespace {
// Gives 0 to 15 for a hex digit in either case and -1 for anything else, which the caller treats
// as an invalid character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Writes the reason only when the caller passed a pointer, so ParseHexLine can run without one.
bool fail(std::string* reason, const char* text) {
    if (reason) *reason = text;
    return false;
}
} // namespace

std::optional<HexRecord> ParseHexLine(const std::string& rawLine, std::string* reason) {
    std::string line = rawLine;
    // Trailing CR, LF and spaces are stripped, so lines with Windows line ends or trailing blanks
    // still parse.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    if (line.empty() || line[0] != ':') {
        fail(reason, "kein Doppelpunkt am Zeilenanfang");
        return std::nullopt;
    }
    // Eleven characters are the colon plus five bytes (count, two address bytes, type, checksum).
    // An odd number of characters after the colon would leave half a byte.
    if (line.size() < 11 || (line.size() - 1) % 2 != 0) {
        fail(reason, "Zeile zu kurz oder ungerade Zeichenzahl");
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
        const int hi = hexDigit(line[i]);
        const int lo = hexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) {
            fail(reason, "ungültiges Zeichen");
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    // The count byte names only the data bytes, so the line holds count + 5 bytes. For count 0x10
    // that is 21 bytes, or 43 characters with the colon.
    if (bytes.size() != static_cast<std::size_t>(bytes[0]) + 5) {
        fail(reason, "Länge passt nicht zur Byte-Anzahl");
        return std::nullopt;
    }
    // All bytes, including the checksum itself, must sum to 0 modulo 256. For ":00000001FF" the
    // sum is 0x01 + 0xFF = 0x100, which is 0.
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes)
        sum = static_cast<std::uint8_t>(sum + b);
    if (sum != 0) {
        fail(reason, "Prüfsumme falsch");
        return std::nullopt;
    }
    HexRecord record;
    record.address = static_cast<std::uint16_t>((bytes[1] << 8) | bytes[2]);
    record.type = bytes[3];
    // Data excludes the four leading bytes (count, address, type) and the trailing checksum.
    record.data.assign(bytes.begin() + 4, bytes.end() - 1);
    return record;
}

// Bytes past the image's end become 0, whatever gapFill built the image. For a 300-byte image,
// page 2 of size 128 copies 44 bytes and zero-pads the remaining 84.
std::vector<std::uint8_t> FlashImage::page(std::size_t n, std::size_t pageSize) const {
    std::vector<std::uint8_t> out(pageSize, 0);
    const std::size_t first = n * pageSize;
    for (std::size_t i = 0; i < pageSize && first + i < bytes.size(); ++i)
        out[i] = bytes[first + i];
    return out;
}

ImageResult BuildFlashImage(const std::vector<std::string>& lines, std::size_t maxSize,
                            std::uint8_t gapFill) {
    ImageResult result;
    auto refuse = [&result](ImageFault fault, std::string error) {
        result.fault = fault;
        result.error = std::move(error);
        return result;
    };
    FlashImage image;
    std::uint32_t base = 0;
    bool any = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string reason;
        const auto record = ParseHexLine(lines[i], &reason);
        if (!record)
            return refuse(ImageFault::DamagedLine, "Firmware-Abbild beschädigt (Zeile " +
                                                       std::to_string(i + 1) + ": " + reason +
                                                       "). Abbruch.");
        // Reading stops at the end-of-file record, so lines after it are never parsed, not even
        // damaged ones.
        if (record->type == 0x01) break;
        if ((record->type == 0x02 || record->type == 0x04) && record->data.size() == 2) {
            const auto value = static_cast<std::uint32_t>((record->data[0] << 8) | record->data[1]);
            // Type 02 shifts by 4 and type 04 by 16. A type 04 record with 0001 sets base 0x10000,
            // so any data record after it exceeds a 32768-byte limit.
            base = record->type == 0x02 ? value << 4 : value << 16;
            continue;
        }
        if (record->type != 0x00) continue; // start addresses say nothing about flash content
        const std::size_t address = base + record->address;
        // For example, 16 bytes at 0x7FF8 end at 32776, which is more than 32768, so the table is
        // refused.
        if (address + record->data.size() > maxSize)
            return refuse(ImageFault::TooLarge, "Firmware-Abbild zu groß (Zeile " +
                                                    std::to_string(i + 1) + " reicht über " +
                                                    std::to_string(maxSize) + " Bytes). Abbruch.");
        // Growing fills new bytes with gapFill. Earlier bytes are kept, and an overlapping record
        // overwrites them.
        if (image.bytes.size() < address + record->data.size())
            image.bytes.resize(address + record->data.size(), gapFill);
        for (std::size_t k = 0; k < record->data.size(); ++k)
            image.bytes[address + k] = record->data[k];
        // An empty data record can still lengthen the image with gapFill, but it neither sets
        // start nor counts as data.
        if (record->data.empty()) continue;
        image.start = any ? std::min(image.start, address) : address;
        any = true;
    }
    if (!any) return refuse(ImageFault::NoData, "Firmware-Abbild enthält keine Daten. Abbruch.");
    result.image = std::move(image);
    return result;
}

} // namespace provisioning
