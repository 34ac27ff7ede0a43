// Helpers shared by the codec tests: data areas, framings and exact-size frame copies.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brennix/brennix.h"
#include "codec/codec.h"

namespace codec_test {

constexpr uint8_t kUntouched = 0xEE;  // fill of a data area before a reply is unpacked

// A data area holding `values` as host-order 16-bit (or 32-bit) integers, the rest filled.
inline std::vector<uint8_t> area16(std::initializer_list<uint16_t> values, uint8_t fill = 0) {
  std::vector<uint8_t> area(MB_DATA_AREA_BYTES, fill);
  size_t i = 0;
  for (uint16_t v : values) std::memcpy(area.data() + 2 * i++, &v, sizeof v);
  return area;
}

inline std::vector<uint8_t> area32(std::initializer_list<uint32_t> values, uint8_t fill = 0) {
  std::vector<uint8_t> area(MB_DATA_AREA_BYTES, fill);
  size_t i = 0;
  for (uint32_t v : values) std::memcpy(area.data() + 4 * i++, &v, sizeof v);
  return area;
}

inline std::vector<uint8_t> bytesOf(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

inline uint16_t rtuFraming(bool daniels) { return daniels ? MB_FRAMING_DANIELS_RTU : MB_FRAMING_RTU; }
inline uint16_t asciiFraming(bool daniels) {
  return daniels ? MB_FRAMING_DANIELS_ASCII : MB_FRAMING_ASCII;
}

// Test names of a table of cases with a `name` member, and their printing in test listings.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

template <typename Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

inline bool isAsciiFraming(uint16_t framing) {
  return framing == MB_FRAMING_ASCII || framing == MB_FRAMING_DANIELS_ASCII;
}

inline constexpr uint16_t kAllFramings[] = {MB_FRAMING_ASCII, MB_FRAMING_RTU,
                                            MB_FRAMING_DANIELS_ASCII, MB_FRAMING_DANIELS_RTU};

// Runs checkReply on a heap copy of exactly `reply.size()` bytes, so that a read past the end
// shows up under the address sanitizer.
inline int checkExact(uint16_t framing, const ModbusRequest& request,
                      const std::vector<uint8_t>& reply, size_t expected,
                      std::vector<uint8_t>& area) {
  std::vector<uint8_t> exact(reply);
  exact.shrink_to_fit();
  return brennix::codec::checkReply(framing, request, exact.empty() ? nullptr : exact.data(),
                                    exact.size(), expected, area.data());
}

// A reply ADU sealed with its checksum in the framing's wire form.
inline std::vector<uint8_t> sealReply(uint16_t framing, std::vector<uint8_t> adu) {
  std::vector<uint8_t> frame;
  if (isAsciiFraming(framing)) {
    static const char kDigits[] = "0123456789ABCDEF";
    adu.push_back(brennix::codec::lrc(adu.data(), adu.size()));
    frame.push_back(':');
    for (uint8_t b : adu) {
      frame.push_back(static_cast<uint8_t>(kDigits[b >> 4]));
      frame.push_back(static_cast<uint8_t>(kDigits[b & 15]));
    }
    frame.push_back('\r');
    frame.push_back('\n');
  } else {
    frame = adu;
    const uint16_t crc = brennix::codec::crc16(adu.data(), adu.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
  }
  return frame;
}

// Bytes of the data area that a reply to the request fills.
inline size_t unpackedBytes(uint16_t framing, const ModbusRequest& request) {
  switch (request.function) {
    case 1: case 2: return 2U * request.count;
    case 3: case 4: return (brennix::codec::isLongRegister(framing, request) ? 4U : 2U) * request.count;
    case 65: return 4U * request.count;
    default: return 0;
  }
}

}  // namespace codec_test
