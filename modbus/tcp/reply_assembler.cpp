#include "tcp/reply_assembler.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace brennix {

std::optional<ReplyAssembler::Frame> ReplyAssembler::next(const uint8_t (&awaited)[2]) {
  drop(taken_);
  taken_ = 0;
  if (lost_ && !findHeaderOf(awaited)) return std::nullopt;
  if (used_ < mbap::kHeaderBytes) return std::nullopt;
  const mbap::Header header = mbap::readHeader(buffer_);
  if (!mbap::usable(header)) {
    lost_ = true;
    taken_ = 1;  // the search for the next header starts after this one's first byte
    return Frame{header, nullptr};
  }
  if (used_ < mbap::frameBytes(header)) return std::nullopt;
  taken_ = mbap::frameBytes(header);
  return Frame{header, buffer_ + mbap::kHeaderBytes};
}

void ReplyAssembler::drop(size_t count) {
  std::memmove(buffer_, buffer_ + count, used_ - count);
  used_ -= count;
}

// True when the buffer now starts with the awaited reply's transaction identifier and protocol
// 0. Otherwise only the last bytes are kept, which may be the start of that header.
bool ReplyAssembler::findHeaderOf(const uint8_t (&awaited)[2]) {
  const uint8_t start[] = {awaited[0], awaited[1], 0, 0};
  const uint8_t* begin = buffer_;
  const uint8_t* end = buffer_ + used_;
  const uint8_t* found = std::search(begin, end, std::begin(start), std::end(start));
  if (found == end) {
    drop(used_ - std::min(used_, sizeof start - 1));
    return false;
  }
  drop(static_cast<size_t>(found - begin));
  lost_ = false;
  return true;
}

}  // namespace brennix
