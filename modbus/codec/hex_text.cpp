/*
 * Converts bytes to and from the two hex characters per byte that the ASCII framings carry.
 */
#include "codec/hex_text.h"

namespace brennix::codec::detail {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

uint8_t digitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  // Any non-hex character gives 0 instead of an error, so "G5" reads as 0x05.
  return 0;
}

}  // namespace

void writeHexByte(uint8_t value, char* out) {
  out[0] = kDigits[value >> 4];
  // No terminator is written, so out needs room for exactly two characters.
  out[1] = kDigits[value & 0x0F];
}

uint8_t readHexByte(const uint8_t* pair) {
  return static_cast<uint8_t>((digitValue(pair[0]) << 4) | digitValue(pair[1]));
}

}  // namespace brennix::codec::detail
