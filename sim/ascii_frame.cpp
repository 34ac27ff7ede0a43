/*
 * Splits a byte stream into Modbus ASCII frames and also builds them. AsciiFrameReader buffers
 * incoming bytes, and each call to next() returns one decoded ADU. It drops noise before a ':',
 * starts over at a stray ':', and discards frames with bad hex or a bad LRC. asciiFrame does the
 * reverse, hex-encoding the ADU and its LRC between ':' and CR LF.
 */
#include "sim/ascii_frame.h"

namespace sim {
namespace {

// Longest frame a Modbus master sends: 1 + 2 x 255 + 2 + 2 characters.
constexpr std::size_t kMaxFrameChars = 515;
constexpr char kHex[] = "0123456789ABCDEF";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

uint8_t lrc(std::span<const uint8_t> bytes) {
  uint8_t sum = 0;
  for (uint8_t byte : bytes) sum = static_cast<uint8_t>(sum + byte);
  // The LRC is the two's complement of the byte sum: the bytes 01 03 sum to 04, which gives FC.
  return static_cast<uint8_t>(-sum);
}

// The ADU of the characters between ':' and CR LF when they are hex pairs with a right LRC.
std::optional<std::vector<uint8_t>> decode(const std::string& text) {
  // Requires at least three bytes (address, function and LRC), given as whole hex pairs.
  if (text.size() < 6 || text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hexValue(text[i]);
    const int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  const uint8_t check = bytes.back();
  bytes.pop_back();
  if (lrc(bytes) != check) return std::nullopt;
  return bytes;
}

}  // namespace

void AsciiFrameReader::add(std::span<const uint8_t> bytes) {
  pending_.append(bytes.begin(), bytes.end());
}

std::optional<std::vector<uint8_t>> AsciiFrameReader::next() {
  for (;;) {
    const std::size_t start = pending_.find(':');
    if (start == std::string::npos) {
      pending_.clear();
      return std::nullopt;
    }
    pending_.erase(0, start);
    // A new ':' before the end starts the frame again.
    const std::size_t restart = pending_.find(':', 1);
    const std::size_t end = pending_.find("\r\n");
    if (restart != std::string::npos && (end == std::string::npos || restart < end)) {
      pending_.erase(0, restart);
      continue;
    }
    if (end == std::string::npos) {
      // Clears the buffer when no CR LF arrives, so bytes after a ':' cannot make it grow without
      // limit.
      if (pending_.size() > kMaxFrameChars) pending_.clear();
      return std::nullopt;
    }
    const std::string text = pending_.substr(1, end - 1);
    pending_.erase(0, end + 2);
    // A malformed frame is consumed and the loop goes on to the next one, so a bad frame does not
    // block later good ones.
    if (auto adu = decode(text)) return adu;
  }
}

std::vector<uint8_t> asciiFrame(std::span<const uint8_t> adu) {
  std::vector<uint8_t> frame{':'};
  auto hexByte = [&frame](uint8_t byte) {
    frame.push_back(static_cast<uint8_t>(kHex[byte >> 4]));
    frame.push_back(static_cast<uint8_t>(kHex[byte & 0x0F]));
  };
  for (uint8_t byte : adu) hexByte(byte);
  hexByte(lrc(adu));
  frame.push_back('\r');
  frame.push_back('\n');
  return frame;
}

}  // namespace sim
