// Splits what arrives on a descriptor into lines, without blocking.
#pragma once

#include <optional>
#include <string>

namespace sim {

struct InputLine {
  std::string text;      // without its "\n" or "\r\n"
  bool tooLong = false;  // longer than LineReader::kMaxLine: text is empty, the line was dropped
};

class LineReader {
 public:
  static constexpr std::size_t kMaxLine = 4096;

  explicit LineReader(int fd) : fd_(fd) {}
  // Reads what is waiting. False at end of input (or on a read error).
  bool fill();
  // Next complete line, if one has arrived.
  std::optional<InputLine> nextLine();

 private:
  int fd_;
  std::string buffer_;
  bool overlong_ = false;  // dropping the rest of a line that was too long
};

}  // namespace sim
