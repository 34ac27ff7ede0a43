#include "server/core/framing.h"

#include <algorithm>

namespace torvex {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHex(std::vector<uint8_t>& out, uint8_t value) {
  out.push_back(static_cast<uint8_t>(kHexDigits[value >> 4]));
  out.push_back(static_cast<uint8_t>(kHexDigits[value & 0x0F]));
}

uint8_t hexValue(uint8_t digit) {
  if (digit >= '0' && digit <= '9') return static_cast<uint8_t>(digit - '0');
  if (digit >= 'A' && digit <= 'F') return static_cast<uint8_t>(digit - 'A' + 10);
  if (digit >= 'a' && digit <= 'f') return static_cast<uint8_t>(digit - 'a' + 10);
  return 0;
}

}  // namespace

uint16_t crc16(std::span<const uint8_t> data) {
  uint16_t crc = 0xFFFF;
  for (uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                           : static_cast<uint16_t>(crc >> 1);
    }
  }
  return crc;
}

uint8_t lrc(std::span<const uint8_t> data) {
  uint8_t sum = 0;
  for (uint8_t byte : data) sum = static_cast<uint8_t>(sum + byte);
  return static_cast<uint8_t>(-sum);
}

std::optional<std::vector<uint8_t>> rtuFrame(std::span<const uint8_t> data) {
  if (data.size() > kMaxRtuFramedBytes) return std::nullopt;
  std::vector<uint8_t> frame(data.begin(), data.end());
  const uint16_t crc = crc16(data);
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

std::vector<uint8_t> asciiFrame(std::span<const uint8_t> data) {
  const auto framed = data.first(std::min(data.size(), kMaxAsciiFramedBytes));
  std::vector<uint8_t> frame;
  frame.reserve(2 * framed.size() + 5);
  frame.push_back(':');
  for (uint8_t byte : framed) appendHex(frame, byte);
  appendHex(frame, lrc(framed));
  frame.push_back('\r');
  frame.push_back('\n');
  return frame;
}

std::optional<std::vector<uint8_t>> decodeAsciiAnswer(std::span<const uint8_t> answer) {
  if (answer.size() < 5) return std::nullopt;
  const size_t count = (answer.size() - 5) / 2;
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>(hexValue(answer[1 + 2 * i]) << 4 | hexValue(answer[2 + 2 * i]));
  }
  return bytes;
}

}  // namespace torvex
