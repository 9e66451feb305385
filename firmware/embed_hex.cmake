# Turns the firmware HEX file into a C++ source holding its lines (cmake -P, HEX and OUT given).
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${HEX} lines NO_HEX_CONVERSION)
set(body "")
set(count 0)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^:[0-9A-Fa-f]+$")
    message(FATAL_ERROR "${HEX}: not an Intel HEX line: ${line}")
  endif()
  string(APPEND body "        \"${line}\",\n")
  math(EXPR count "${count} + 1")
endforeach()
file(WRITE ${OUT}.tmp
"// Generated from ${HEX} by firmware/embed_hex.cmake; do not edit.
#include \"firmware_image.h\"

namespace firmware {

const std::vector<std::string>& FirmwareHexLines() {
    static const std::vector<std::string> lines = {
${body}    };
    return lines;
}

} // namespace firmware
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
