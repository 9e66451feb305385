// STK500 version 1 bytes, named as the protocol (and avrdude's stk500.h) names them.
#pragma once

#include <cstdint>

namespace provisioning::stk500 {

constexpr std::uint8_t Cmnd_STK_GET_SYNC = 0x30;
constexpr std::uint8_t Cmnd_STK_SET_DEVICE = 0x42;
constexpr std::uint8_t Cmnd_STK_ENTER_PROGMODE = 0x50;
constexpr std::uint8_t Cmnd_STK_LEAVE_PROGMODE = 0x51;
constexpr std::uint8_t Cmnd_STK_LOAD_ADDRESS = 0x55;
constexpr std::uint8_t Cmnd_STK_PROG_PAGE = 0x64;
constexpr std::uint8_t Cmnd_STK_READ_PAGE = 0x74;
constexpr std::uint8_t Cmnd_STK_READ_SIGN = 0x75;
constexpr std::uint8_t Sync_CRC_EOP = 0x20;
constexpr std::uint8_t Resp_STK_OK = 0x10;
constexpr std::uint8_t Resp_STK_INSYNC = 0x14;
constexpr std::uint8_t MemoryTypeFlash = 0x46; // 'F'

// The ATmega328P of the Arduino Uno R3.
constexpr std::uint8_t kSignature[3] = {0x1E, 0x95, 0x0F};
constexpr int kPageSize = 128;
constexpr int kFlashSize = 32768;

// Device parameters for Cmnd_STK_SET_DEVICE: device code 0x86, page size
// 128, EEPROM size 1024, flash size 32768.
constexpr std::uint8_t kDeviceParameters[20] = {0x86, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01,
                                                0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80,
                                                0x04, 0x00, 0x00, 0x00, 0x80, 0x00};

} // namespace provisioning::stk500
