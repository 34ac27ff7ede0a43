#include "tcp/reply_assembler.h"

#include <cstring>

namespace brennix {

std::optional<ReplyAssembler::Frame> ReplyAssembler::next() {
  std::memmove(buffer_, buffer_ + taken_, used_ - taken_);
  used_ -= taken_;
  taken_ = 0;
  if (used_ < mbap::kHeaderBytes) return std::nullopt;
  const mbap::Header header = mbap::readHeader(buffer_);
  if (!mbap::usable(header)) {
    reset();
    return Frame{header, nullptr};
  }
  if (used_ < mbap::frameBytes(header)) return std::nullopt;
  taken_ = mbap::frameBytes(header);
  return Frame{header, buffer_ + mbap::kHeaderBytes};
}

}  // namespace brennix
