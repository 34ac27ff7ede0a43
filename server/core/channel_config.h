// What a serial channel connects with: the library's settings record, framing and time-out.
#pragma once

#include <array>
#include <cstdint>

#include "brennix/brennix.h"

namespace torvex {

struct ChannelConfig {
  SerialSettings serial;
  int32_t isRtu;      // 1 RTU, 0 ASCII
  int32_t timeoutMs;  // reply time-out
};

// The rates of baud codes 0..13 of an open-channel request.
inline constexpr std::array<uint32_t, 14> kOpenBaudRates = {300,   600,   1200,  2400,   4800,   9600,   14400,
                                                            19200, 38400, 56000, 57600, 115200, 128000, 256000};

// 9600 baud, no parity, one stop bit, 8 data bits, no flow control, no RTS delays, RTU, 1000 ms.
constexpr ChannelConfig defaultChannelConfig() {
  ChannelConfig config{};
  config.serial.baudRate = 9600;
  config.serial.parity = 0;
  config.serial.stopBits = 0;
  config.serial.dataBits = 8;
  config.isRtu = 1;
  config.timeoutMs = 1000;
  return config;
}

}  // namespace torvex
