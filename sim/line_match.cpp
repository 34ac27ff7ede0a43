/*
 * Maps the baud rates the command line may name to termios speed codes, and compares the settings
 * found on a pseudo-terminal descriptor with those the simulated governor was given. knownBaudRate
 * checks an option against the same table that matches uses later, so a rate accepted at startup
 * always has a code to compare against.
 */
#include "sim/line_match.h"

#include <termios.h>

#include <array>
#include <utility>

namespace sim {
namespace {

// Each rate paired with its termios code. A rate outside this table is rejected by knownBaudRate,
// and in matches it gives no code, so no output speed can equal it.
constexpr std::array<std::pair<uint32_t, speed_t>, 13> kRates = {{{300, B300},
                                                                   {600, B600},
                                                                   {1200, B1200},
                                                                   {2400, B2400},
                                                                   {4800, B4800},
                                                                   {9600, B9600},
                                                                   {19200, B19200},
                                                                   {38400, B38400},
                                                                   {57600, B57600},
                                                                   {115200, B115200},
                                                                   {230400, B230400},
                                                                   {460800, B460800},
                                                                   {921600, B921600}}};

// Linear search of kRates: 9600 gives B9600, while 14400 gives nothing.
std::optional<speed_t> speedCode(uint32_t rate) {
  for (const auto& [known, code] : kRates) {
    if (known == rate) return code;
  }
  return std::nullopt;
}

}  // namespace

bool knownBaudRate(uint32_t rate) { return speedCode(rate).has_value(); }

std::optional<Parity> parseParity(std::string_view text) {
  if (text == "none") return Parity::none;
  if (text == "odd") return Parity::odd;
  if (text == "even") return Parity::even;
  return std::nullopt;
}

bool LineMatch::matches(int fd) const {
  // With nothing requested there is nothing to compare, so the line counts as matching even if
  // tcgetattr would fail on it.
  if (!baudRate && !parity && !stopBits) return true;
  termios line{};
  if (tcgetattr(fd, &line) != 0) return false;
  // Only the output speed is read. A rate missing from kRates yields an empty optional, which
  // never equals a speed code, so the line is reported as not matching.
  if (baudRate && cfgetospeed(&line) != speedCode(*baudRate)) return false;
  if (parity) {
    // The pseudo-terminal clears PARENB, so INPCK stands for parity being on, and PARODD then
    // picks odd over even.
    const Parity set = (line.c_iflag & INPCK) == 0 ? Parity::none
                       : (line.c_cflag & PARODD) != 0 ? Parity::odd
                                                       : Parity::even;
    if (set != *parity) return false;
  }
  // CSTOPB set means two stop bits and clear means one, so a stopBits of any other value never
  // matches.
  if (stopBits && ((line.c_cflag & CSTOPB) != 0 ? 2 : 1) != *stopBits) return false;
  return true;
}

}  // namespace sim
