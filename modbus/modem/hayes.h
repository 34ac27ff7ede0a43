// The command side of a data modem on a serial line: Hayes commands out ("AT..." and CR), result
// codes back (verbose: "OK", "CONNECT 9600", "BUSY", ...), and the dial number check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serial/line_io.h"

namespace brennix {

enum class ModemAnswer {
  Ok,
  Connect,
  Busy,
  NoCarrier,
  NoDialtone,
  NoAnswer,
  Error,
  TimedOut,  // no result code in time, or the line failed
  Aborted,   // the connection is being closed
};

// The result code a line from the modem carries; nothing for any other line (an echo, text).
std::optional<ModemAnswer> resultCode(std::string_view line);

// The number to put behind ATDT: the zero-terminated text of `field` (at most `size` bytes)
// when it is not empty and holds only dial characters (digits, * # , W P T ! @, and the
// spacers space - ( ) .); nothing otherwise, so that no number can carry a command of its own.
std::optional<std::string> dialNumber(const char* field, size_t size);

class ModemLine {
 public:
  ModemLine(int portFd, const WakeSignal& wake) : io_(portFd, wake) {}

  // Writes the command and its CR. False when it did not go out whole.
  bool send(std::string_view command);
  // Reads lines until a result code arrives, at most timeoutMs in all.
  ModemAnswer awaitAnswer(int timeoutMs);
  // send() and awaitAnswer(): true when the modem says OK.
  bool command(std::string_view command, int timeoutMs);

 private:
  LineIo io_;
  std::string line_;
};

// Spots the modem's "NO CARRIER" in what arrives on a line in data mode, also when it comes in
// pieces.
class HangUpNotice {
 public:
  bool feed(const uint8_t* bytes, size_t length);

 private:
  std::string tail_;
};

}  // namespace brennix
