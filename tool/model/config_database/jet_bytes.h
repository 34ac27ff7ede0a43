// Little-endian stores into byte buffers, as every Jet structure uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jet::detail {

// Each Put store goes through vector::at, so a write past the end throws std::out_of_range instead
// of growing the buffer.
inline void PutU8(std::vector<std::uint8_t>& buf, std::size_t at, std::uint8_t v) { buf.at(at) = v; }

// The low byte goes first: 0x1234 is stored as 34 12.
inline void PutU16(std::vector<std::uint8_t>& buf, std::size_t at, std::uint16_t v) {
  buf.at(at) = static_cast<std::uint8_t>(v);
  buf.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(std::vector<std::uint8_t>& buf, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) buf.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// Unlike the Put functions, this grows the buffer by two bytes, low byte first.
inline void AppendU16(std::vector<std::uint8_t>& buf, std::uint16_t v) {
  buf.push_back(static_cast<std::uint8_t>(v));
  buf.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace jet::detail
