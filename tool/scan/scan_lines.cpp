/*
 * Builds the scan's line settings with nested loops over speed, parity, stop bits and framing, so
 * the innermost setting changes fastest. A filter field left unset lets every value through.
 * ProbeTimeoutMs turns a setting into a read time-out from the bits each byte takes, and LineText
 * and ParseParityName convert settings to and from text.
 */
#include "tool/scan/scan_lines.h"

#include <cmath>

namespace {

constexpr uint8_t kParities[] = {kParityNone, kParityEven, kParityOdd};
constexpr uint8_t kStopBits[] = {1, 2};
constexpr ScanFraming kFramings[] = {ScanFraming::Rtu, ScanFraming::Ascii};

// The identification read (five registers): request and reply, in bytes on the line.
constexpr int kRtuExchangeBytes = 8 + 15;
constexpr int kAsciiExchangeBytes = 17 + 35;
// One start bit and eight data bits.
constexpr int kStartAndDataBits = 9;
constexpr double kMillisecondsPerSecond = 1000.0;

// An unset filter field passes any value.
template <typename T>
bool Passes(const std::optional<T>& wanted, T value) {
  return !wanted || *wanted == value;
}

}  // namespace

const std::vector<uint32_t>& ScanBaudRates() {
  static const std::vector<uint32_t> rates = {9600, 19200, 38400, 4800, 2400, 1200, 57600, 115200};
  return rates;
}

std::vector<ScanLine> ScanLines(const ScanFilter& filter) {
  std::vector<ScanLine> lines;
  for (uint32_t baud : ScanBaudRates()) {
    if (!Passes(filter.baudRate, baud)) continue;
    for (uint8_t parity : kParities) {
      if (!Passes(filter.parity, parity)) continue;
      for (uint8_t stop : kStopBits) {
        if (!Passes(filter.stopBits, stop)) continue;
        for (ScanFraming framing : kFramings) {
          if (Passes(filter.framing, framing)) lines.push_back({baud, parity, stop, framing});
        }
      }
    }
  }
  return lines;
}

int ProbeTimeoutMs(const ScanLine& line, int answerMs) {
  const int bitsPerByte = kStartAndDataBits + (line.parity != kParityNone ? 1 : 0) + line.stopBits;
  const int bytes = line.framing == ScanFraming::Rtu ? kRtuExchangeBytes : kAsciiExchangeBytes;
  // For example, 9600 8N1 RTU gives 10 bits per byte and 23 bytes, so 23 × 10 × 1000 / 9600 ≈
  // 23.96 ms; this is rounded up to 24, plus 100 gives 124.
  const double lineMs = bytes * bitsPerByte * kMillisecondsPerSecond / line.baudRate;
  return static_cast<int>(std::ceil(lineMs)) + answerMs;
}

std::string LineText(const ScanLine& line) {
  // Any other parity code is shown as N.
  const char parity = line.parity == kParityEven ? 'E' : line.parity == kParityOdd ? 'O' : 'N';
  return std::to_string(line.baudRate) + " 8" + parity + std::to_string(line.stopBits) +
         (line.framing == ScanFraming::Rtu ? " RTU" : " ASCII");
}

std::optional<uint8_t> ParseParityName(const std::string& text) {
  if (text == "none") return kParityNone;
  if (text == "even") return kParityEven;
  if (text == "odd") return kParityOdd;
  return std::nullopt;
}
