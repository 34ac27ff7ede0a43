// Modbus RTU CRC-16 (polynomial 0xA001, initial value 0xFFFF).
#pragma once

#include <cstdint>
#include <span>

namespace sim {

inline uint16_t modbusCrc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
  }
  return crc;
}

}  // namespace sim
