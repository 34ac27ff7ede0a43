// The line settings the simulated governor is set to, and whether the master's side of the
// pseudo-terminal has been set to the same. A master's tcsetattr on its side of the pair is seen
// from ours, with one gap: the pseudo-terminal clears PARENB. A master that checks parity sets
// INPCK with it (our serial layer does), so parity is taken from INPCK, and odd from PARODD.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim {

enum class Parity { none, odd, even };

// Only the settings given on the command line are checked; any other is accepted.
struct LineMatch {
  std::optional<uint32_t> baudRate;
  std::optional<Parity> parity;
  std::optional<int> stopBits;  // 1 or 2

  // True when the settings of the line `fd` (either side of the pair) agree with those given.
  bool matches(int fd) const;
};

// "none", "even", "odd"; nothing for anything else.
std::optional<Parity> parseParity(std::string_view text);
// Rates the serial layer can set (termios names them); false otherwise.
bool knownBaudRate(uint32_t rate);

}  // namespace sim
