// The line settings a scan tries on each port, in the order technicians meet them: 9600 baud
// first, then 19200, 38400, 4800, 2400, 1200, 57600 and 115200; at each speed no parity, even and
// odd; one stop bit, then two; RTU, then ASCII. A filter keeps only the settings asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ScanFraming { Rtu, Ascii };

// Parity as the serial layer codes it.
enum ScanParity : uint8_t { kParityNone = 0, kParityOdd = 1, kParityEven = 2 };

struct ScanLine {
  uint32_t baudRate = 9600;
  uint8_t parity = kParityNone;
  uint8_t stopBits = 1;  // 1 or 2
  ScanFraming framing = ScanFraming::Rtu;

  bool operator==(const ScanLine&) const = default;
};

struct ScanFilter {
  std::optional<uint32_t> baudRate;
  std::optional<uint8_t> parity;
  std::optional<uint8_t> stopBits;
  std::optional<ScanFraming> framing;
};

// The speeds a scan tries, in order.
const std::vector<uint32_t>& ScanBaudRates();

// Every setting the filter lets through, in scan order.
std::vector<ScanLine> ScanLines(const ScanFilter& filter);

// Time a governor is given to begin its answer, beyond the time the bytes take on the line.
inline constexpr int kDefaultAnswerMs = 100;

// The shortest safe time-out of one identification read at this setting: the request and the
// longest identification reply on the line, plus `answerMs`.
int ProbeTimeoutMs(const ScanLine& line, int answerMs);

// "19200 8E1 RTU".
std::string LineText(const ScanLine& line);

// "none", "even", "odd" as parity codes; nothing for anything else.
std::optional<uint8_t> ParseParityName(const std::string& text);
