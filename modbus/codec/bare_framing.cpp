// Bare family: the ADU as it is, without checksum or delimiters. Modbus TCP carries it behind
// its MBAP header, whose length field has already told where it ends.
#include <cstring>

#include "codec/adu.h"
#include "codec/codec.h"
#include "codec/framing_ops.h"

namespace brennix::codec {
namespace detail {
namespace {

// Fewer than two bytes cannot hold even the unit identifier and the function.
constexpr size_t kShortestAdu = 2;  // unit identifier, function

size_t frameLength(size_t aduLength) { return aduLength; }

void encode(const uint8_t* adu, size_t aduLength, uint8_t* out) {
  std::memcpy(out, adu, aduLength);
}

bool aduByteAt(const uint8_t* frame, size_t received, size_t index, uint8_t& value) {
  // With no framing around it, the frame's byte index is the ADU's byte index.
  if (index >= received) return false;
  value = frame[index];
  return true;
}

int checkIntegrity(const uint8_t* /*frame*/, size_t received) {
  // With no checksum, only a frame too short for the first two bytes fails, and it counts as a
  // time-out.
  return received < kShortestAdu ? MB_ERR_TIMEOUT : MB_OK;
}

size_t decode(const uint8_t* frame, size_t received, uint8_t* adu, size_t capacity) {
  // Returns 0 for a frame that is too short or longer than capacity; 0 never equals any reply ADU
  // length.
  if (received < kShortestAdu || received > capacity) return 0;
  std::memcpy(adu, frame, received);
  return received;
}

}  // namespace

const FramingOps kBareOps{frameLength, encode, aduByteAt, checkIntegrity, decode};

}  // namespace detail

BuiltFrame buildRequestAdu(uint16_t framing, const ModbusRequest& request,
                           const uint8_t* dataArea, uint8_t* out, size_t outSize) {
  // Builds through the bare operations, so the request frame is the ADU itself.
  BuiltFrame built = detail::buildFrame(detail::kBareOps, framing, request, dataArea, out, outSize);
  if (built.status == MB_OK) {
    // Not null: buildFrame returns MB_OK only after findRule has found the function.
    const detail::FunctionRule* rule = detail::findRule(request.function);
    // Overwrites buildFrame's expected length with the reply ADU length, also for a write to slave
    // 0, where buildFrame gave 0.
    built.expectedReply =
        detail::replyAduLength(*rule, detail::wireValueBytes(framing, request), request);
  }
  return built;
}

int checkReplyAdu(uint16_t framing, const ModbusRequest& request, const uint8_t* adu,
                  size_t length, uint8_t* dataArea) {
  // A missing reply counts as zero bytes received.
  if (adu == nullptr) length = 0;
  const detail::FunctionRule* rule = detail::findRule(request.function);
  // For an unknown function the received length is taken as expected, so the length check passes
  // and checkFrame reports the function instead; a known function never gives 0 here.
  const size_t expected =
      rule != nullptr
          ? detail::replyAduLength(*rule, detail::wireValueBytes(framing, request), request)
          : length;
  return detail::checkFrame(detail::kBareOps, framing, request, adu, length, expected, dataArea);
}

}  // namespace brennix::codec
