// Hex text of the ASCII framings: two upper-case digits per byte, most significant first.
#pragma once

#include <cstdint>

namespace brennix::codec::detail {

// Writes the two digits of `value` to out[0] and out[1].
void writeHexByte(uint8_t value, char* out);

// The byte that the digits pair[0] pair[1] denote. '0'-'9', 'A'-'F' and 'a'-'f' are digits;
// any other character counts as the digit 0, as peers have always been answered.
uint8_t readHexByte(const uint8_t* pair);

}  // namespace brennix::codec::detail
