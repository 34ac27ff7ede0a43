/*
 * Maps a brennix-poll request onto the library's request and buffers. requestForRegister turns a
 * five-digit register number into a function code and a start. usesLongRegisters decides when the
 * Daniels framings carry 32-bit values. readLayout sizes the word buffer that MODBUSResponse
 * fills, and packWriteValues lays out the write data. Both of those call usesLongRegisters, so
 * reads and writes agree on the width of a value.
 */
#include "poll_request.h"

#include <algorithm>
#include <cstring>

namespace poller {

ModbusRequest requestForRegister(uint32_t registerNumber, bool write, uint16_t count) {
  ModbusRequest request{};
  request.count = count;
  // 40001 gives start 1 and 30010 gives 10, while a coil number such as 5 stays 5; 40000 gives
  // start 0.
  request.startRegister = static_cast<uint16_t>(registerNumber < 10000 ? registerNumber
                                                                       : registerNumber % 10000);
  if (write) {
    if (registerNumber < 10000) {
      // One value uses the single-write function (5 or 6); several values use the multiple-write
      // one (15 or 16).
      request.function = count == 1 ? 5 : 15;
    } else if (registerNumber > 40000) {
      request.function = count == 1 ? 6 : 16;
    } else {
      request.function = 0;
    }
  } else if (registerNumber < 10000) {
    request.function = 1;
  } else if (registerNumber < 20000) {
    request.function = 2;
  } else if (registerNumber < 40000) {
    request.function = 4;
  } else {
    request.function = 3;
  }
  return request;
}

bool isWriteFunction(uint8_t function) {
  return function == 5 || function == 6 || function == 15 || function == 16 || function == 22;
}

bool usesLongRegisters(uint16_t framing, const ModbusRequest& request) {
  const bool daniels = framing == MB_FRAMING_DANIELS_ASCII || framing == MB_FRAMING_DANIELS_RTU;
  const bool registerFunction = request.function == 3 || request.function == 4 || request.function == 16;
  return daniels && registerFunction && request.startRegister > 5000;
}

ReadLayout readLayout(uint16_t framing, const ModbusRequest& request) {
  constexpr uint16_t kMaxWords = MB_DATA_AREA_BYTES / 2;
  const bool longValues = usesLongRegisters(framing, request);
  uint32_t words = request.count;
  // Long values and function 65 take two words per item, so 10 long values need 20 words.
  if (longValues || request.function == 65) words = 2u * request.count;
  // Words are clamped to the data area before values are derived, so long values never exceed
  // words/2. With the 256-byte area there are 128 words, so a count of 100 long values becomes 128
  // words and 64 values.
  words = std::min<uint32_t>(words, kMaxWords);
  const auto values = static_cast<uint16_t>(longValues ? words / 2 : words);
  return {static_cast<uint16_t>(words), values, longValues};
}

std::vector<uint8_t> packWriteValues(uint16_t framing, const ModbusRequest& request,
                                     const std::vector<int64_t>& values) {
  const bool daniels = framing == MB_FRAMING_DANIELS_ASCII || framing == MB_FRAMING_DANIELS_RTU;
  // The Daniels framings get 4 bytes per value even for 16-bit values, which fill only the first 2
  // x count bytes and leave the rest zero.
  std::vector<uint8_t> bytes(values.size() * (daniels ? 4 : 2), 0);
  if (usesLongRegisters(framing, request)) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      // memcpy copies the integer in host byte order; a negative value wraps to its
      // two's-complement form, so -1 becomes 0xFFFFFFFF here and 0xFFFF in the 16-bit branch.
      const auto value = static_cast<uint32_t>(values[i]);
      std::memcpy(bytes.data() + 4 * i, &value, 4);
    }
  } else {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const auto value = static_cast<uint16_t>(values[i]);
      std::memcpy(bytes.data() + 2 * i, &value, 2);
    }
  }
  return bytes;
}

}  // namespace poller
