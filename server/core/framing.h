// Framing of the framed transparent messages (code 16) and decoding of their ASCII answers, in
// the library codec's RTU and ASCII framings (its CRC-16, LRC and hex text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace torvex {

constexpr size_t kFrameBufferBytes = 400;
constexpr size_t kMaxRtuFramedBytes = kFrameBufferBytes - 2;        // 398 + CRC
constexpr size_t kMaxAsciiFramedBytes = (kFrameBufferBytes - 5) / 2;  // 197 -> 399 characters

// The data followed by its CRC, low byte first. Empty when the frame would not fit the buffer.
std::optional<std::vector<uint8_t>> rtuFrame(std::span<const uint8_t> data);

// ':' + two upper-case hex digits per byte + LRC + CR LF, from at most the first 197 bytes.
std::vector<uint8_t> asciiFrame(std::span<const uint8_t> data);

// The bytes of an ASCII answer: (length - 5) / 2 hex pairs after the leading character (a digit
// outside 0-9, A-F, a-f counts as 0). Empty when the answer is shorter than the 5 characters of
// an empty frame.
std::optional<std::vector<uint8_t>> decodeAsciiAnswer(std::span<const uint8_t> answer);

}  // namespace torvex
