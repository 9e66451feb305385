// The interface firmware built into the program: the lines of its Intel HEX image, in file
// order, the end-of-file record last. Generated at build time from firmware/interface_firmware.c.
#pragma once

#include <string>
#include <vector>

namespace firmware {

const std::vector<std::string>& FirmwareHexLines();

} // namespace firmware
