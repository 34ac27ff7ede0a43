/*
 * Buffers bytes read from a descriptor and hands them out one newline-terminated line at a time,
 * with a cap on line length. fill is called when the descriptor is readable, then nextLine
 * repeatedly until it returns nothing.
 */
#include "sim/line_reader.h"

#include <unistd.h>

#include <cerrno>

namespace sim {

bool LineReader::fill() {
  char chunk[4096];
  ssize_t n = 0;
  do {
    n = ::read(fd_, chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::optional<InputLine> LineReader::nextLine() {
  const std::size_t end = buffer_.find('\n');
  if (end == std::string::npos) {
    // While no newline has arrived, a buffer past kMaxLine is dropped and overlong_ is set. When
    // that line's newline finally arrives, its tail is reported as one tooLong line rather than as
    // a fragment.
    if (buffer_.size() > kMaxLine) {
      overlong_ = true;
      buffer_.clear();
    }
    return std::nullopt;
  }
  InputLine line{buffer_.substr(0, end)};
  buffer_.erase(0, end + 1);
  if (overlong_ || line.text.size() > kMaxLine) {
    overlong_ = false;
    return InputLine{{}, true};
  }
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  return line;
}

}  // namespace sim
