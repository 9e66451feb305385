// Loads an Intel HEX file into a flash image for the virtual board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace virtualbox {

struct HexLoad {
    std::uint32_t lowest = 0;  // lowest byte address the file wrote
    std::uint32_t highest = 0; // one past the highest byte address
};

// Writes the file's data records into flash (which keeps its size; bytes the file does not
// name stay as they are). Checks every record's checksum and that the data fits. Returns
// false with a message on any fault.
bool LoadIntelHex(const std::string& path, std::vector<std::uint8_t>& flash, HexLoad& result,
                  std::string& error);
// The same for HEX text held in memory (the firmware built into the program); name is used
// in messages.
bool LoadIntelHexText(const std::string& text, const std::string& name,
                      std::vector<std::uint8_t>& flash, HexLoad& result, std::string& error);

} // namespace virtualbox
