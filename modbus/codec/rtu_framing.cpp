// RTU family: the ADU as binary bytes followed by its CRC-16, low byte first.
#include <cstring>

#include "codec/codec.h"
#include "codec/framing_ops.h"

namespace brennix::codec::detail {
namespace {

constexpr size_t kCrcBytes = 2;
// A shorter frame cannot hold slave, function and CRC, so checkIntegrity reports it as 263 rather
// than as a checksum error.
constexpr size_t kShortestFrame = 2 + kCrcBytes;  // slave, function, CRC

size_t frameLength(size_t aduLength) { return aduLength + kCrcBytes; }

void encode(const uint8_t* adu, size_t aduLength, uint8_t* out) {
  std::memcpy(out, adu, aduLength);
  const uint16_t crc = crc16(adu, aduLength);
  // The CRC goes out low byte first: 0x1234 is sent as 0x34, then 0x12.
  out[aduLength] = static_cast<uint8_t>(crc & 0xFF);
  out[aduLength + 1] = static_cast<uint8_t>(crc >> 8);
}

bool aduByteAt(const uint8_t* frame, size_t received, size_t index, uint8_t& value) {
  // The RTU ADU starts at frame byte 0, so index maps straight onto the received bytes.
  if (index >= received) return false;
  value = frame[index];
  return true;
}

int checkIntegrity(const uint8_t* frame, size_t received) {
  if (received < kShortestFrame) return MB_ERR_TIMEOUT;
  const size_t aduLength = received - kCrcBytes;
  const uint16_t sent = static_cast<uint16_t>(frame[aduLength] | (frame[aduLength + 1] << 8));
  return crc16(frame, aduLength) == sent ? MB_OK : MB_ERR_CHECKSUM;
}

size_t decode(const uint8_t* frame, size_t received, uint8_t* adu, size_t capacity) {
  // Gives 0 both for a runt frame and for an ADU larger than capacity; the CRC is not checked
  // here.
  if (received < kShortestFrame || received - kCrcBytes > capacity) return 0;
  std::memcpy(adu, frame, received - kCrcBytes);
  return received - kCrcBytes;
}

}  // namespace

const FramingOps kRtuOps{frameLength, encode, aduByteAt, checkIntegrity, decode};

}  // namespace brennix::codec::detail
