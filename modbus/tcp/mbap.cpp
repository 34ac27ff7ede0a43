/*
 * Writes and reads the six-byte MBAP header; the transaction identifier keeps its in-memory byte
 * order, while protocol and length are big-endian.
 */
#include "tcp/mbap.h"

#include <cstring>

namespace brennix::mbap {

void writeHeader(uint16_t transactionId, size_t aduLength, uint8_t* out) {
  std::memcpy(out, &transactionId, 2);
  out[2] = 0;
  out[3] = 0;
  // The length goes high byte first, so 300 becomes 0x01 then 0x2C.
  out[4] = static_cast<uint8_t>(aduLength >> 8);
  out[5] = static_cast<uint8_t>(aduLength & 0xFF);
}

Header readHeader(const uint8_t* frame) {
  Header header{};
  header.transaction[0] = frame[0];
  header.transaction[1] = frame[1];
  header.protocol = static_cast<uint16_t>(frame[2] << 8 | frame[3]);
  header.length = static_cast<uint16_t>(frame[4] << 8 | frame[5]);
  return header;
}

}  // namespace brennix::mbap
