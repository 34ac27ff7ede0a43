/*
 * Frames transparent messages with the codec's RTU or ASCII operations, sizing each output by the
 * operation's frameLength. Also decodes ASCII answers from their hex pairs.
 */
#include "server/core/framing.h"

#include <algorithm>

#include "codec/framing_ops.h"
#include "codec/hex_text.h"

namespace torvex {

namespace {

std::vector<uint8_t> encode(const brennix::codec::detail::FramingOps& ops,
                            std::span<const uint8_t> data) {
  std::vector<uint8_t> frame(ops.frameLength(data.size()));
  ops.encode(data.data(), data.size(), frame.data());
  return frame;
}

}  // namespace

std::optional<std::vector<uint8_t>> rtuFrame(std::span<const uint8_t> data) {
  // Over-long RTU data is refused, while ASCII data is cut to fit instead.
  if (data.size() > kMaxRtuFramedBytes) return std::nullopt;
  return encode(brennix::codec::detail::kRtuOps, data);
}

std::vector<uint8_t> asciiFrame(std::span<const uint8_t> data) {
  return encode(brennix::codec::detail::kAsciiOps,
                data.first(std::min(data.size(), kMaxAsciiFramedBytes)));
}

std::optional<std::vector<uint8_t>> decodeAsciiAnswer(std::span<const uint8_t> answer) {
  if (answer.size() < 5) return std::nullopt;
  // The five characters are the leading ':', two LRC digits and CR LF. For example, 11 characters
  // give 3 data bytes, and integer division drops an odd leftover character.
  std::vector<uint8_t> bytes((answer.size() - 5) / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Pair i starts at offset 1 + 2i, just after the leading character. The LRC is not checked.
    bytes[i] = brennix::codec::detail::readHexByte(answer.data() + 1 + 2 * i);
  }
  return bytes;
}

}  // namespace torvex
