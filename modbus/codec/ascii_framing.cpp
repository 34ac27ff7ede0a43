// ASCII family: ':' + the ADU as hex text + the LRC as two hex digits + CR LF.
#include "codec/codec.h"
#include "codec/framing_ops.h"
#include "codec/hex_text.h"

namespace brennix::codec::detail {
namespace {

constexpr size_t kStartBytes = 1;    // ':'
constexpr size_t kTrailerBytes = 4;  // LRC (2 digits), CR, LF
constexpr size_t kFramingBytes = kStartBytes + kTrailerBytes;
constexpr size_t kShortestFrame = kFramingBytes + 4;  // slave and function as hex

size_t frameLength(size_t aduLength) { return kFramingBytes + 2 * aduLength; }

void encode(const uint8_t* adu, size_t aduLength, uint8_t* out) {
  char* text = reinterpret_cast<char*>(out);
  text[0] = ':';
  for (size_t i = 0; i < aduLength; ++i) writeHexByte(adu[i], text + kStartBytes + 2 * i);
  char* trailer = text + kStartBytes + 2 * aduLength;
  writeHexByte(lrc(adu, aduLength), trailer);
  trailer[2] = '\r';
  trailer[3] = '\n';
}

bool aduByteAt(const uint8_t* frame, size_t received, size_t index, uint8_t& value) {
  const size_t first = kStartBytes + 2 * index;
  if (first + 1 >= received) return false;
  value = readHexByte(frame + first);
  return true;
}

// A frame's hex text (ADU and LRC) must be whole byte pairs.
bool wellFormed(size_t received) {
  return received >= kShortestFrame && (received - kFramingBytes) % 2 == 0;
}

int checkIntegrity(const uint8_t* frame, size_t received) {
  if (!wellFormed(received)) return MB_ERR_TIMEOUT;
  const size_t aduLength = (received - kFramingBytes) / 2;
  uint8_t sum = 0;
  for (size_t i = 0; i < aduLength; ++i) {
    sum = static_cast<uint8_t>(sum + readHexByte(frame + kStartBytes + 2 * i));
  }
  const uint8_t sent = readHexByte(frame + kStartBytes + 2 * aduLength);
  // The LRC is the two's complement of the byte sum, so sum and LRC add up to 0.
  return static_cast<uint8_t>(sum + sent) == 0 ? MB_OK : MB_ERR_CHECKSUM;
}

size_t decode(const uint8_t* frame, size_t received, uint8_t* adu, size_t capacity) {
  if (!wellFormed(received)) return 0;
  const size_t aduLength = (received - kFramingBytes) / 2;
  if (aduLength > capacity) return 0;
  for (size_t i = 0; i < aduLength; ++i) adu[i] = readHexByte(frame + kStartBytes + 2 * i);
  return aduLength;
}

}  // namespace

const FramingOps kAsciiOps{frameLength, encode, aduByteAt, checkIntegrity, decode};

}  // namespace brennix::codec::detail
