// Intel HEX loading for the virtual board: data, end-of-file and the two extended-address
// record types; every checksum is checked.
#include "intel_hex.h"

#include <fstream>
#include <sstream>

namespace virtualbox {
namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

bool LoadIntelHex(const std::string& path, std::vector<std::uint8_t>& flash, HexLoad& result,
                  std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return LoadIntelHexText(text.str(), path, flash, result, error);
}

bool LoadIntelHexText(const std::string& text, const std::string& path,
                      std::vector<std::uint8_t>& flash, HexLoad& result, std::string& error) {
    std::istringstream in(text);
    result = HexLoad{};
    bool any = false;
    std::uint32_t base = 0;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        const std::string where = path + ":" + std::to_string(lineNo) + ": ";
        if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) {
            error = where + "not an Intel HEX record";
            return false;
        }
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
            const int hi = hexDigit(line[i]);
            const int lo = hexDigit(line[i + 1]);
            if (hi < 0 || lo < 0) {
                error = where + "bad hex digit";
                return false;
            }
            bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        const std::size_t count = bytes[0];
        if (bytes.size() != count + 5) {
            error = where + "length does not match the byte count";
            return false;
        }
        std::uint8_t sum = 0;
        for (std::uint8_t b : bytes)
            sum = static_cast<std::uint8_t>(sum + b);
        if (sum != 0) {
            error = where + "checksum mismatch";
            return false;
        }
        const std::uint32_t offset = (bytes[1] << 8) | bytes[2];
        const std::uint8_t type = bytes[3];
        if (type == 0x01)
            break;
        if (type == 0x02 && count == 2) {
            base = ((bytes[4] << 8) | bytes[5]) << 4;
            continue;
        }
        if (type == 0x04 && count == 2) {
            base = ((bytes[4] << 8) | bytes[5]) << 16;
            continue;
        }
        if (type != 0x00)
            continue; // start addresses and the like mean nothing to a flash image
        const std::uint32_t address = base + offset;
        if (address + count > flash.size()) {
            error = where + "data beyond the end of flash";
            return false;
        }
        for (std::size_t i = 0; i < count; ++i)
            flash[address + i] = bytes[4 + i];
        if (!any || address < result.lowest)
            result.lowest = address;
        if (!any || address + count > result.highest)
            result.highest = static_cast<std::uint32_t>(address + count);
        any = true;
    }
    if (!any) {
        error = path + ": no data records";
        return false;
    }
    return true;
}

} // namespace virtualbox
