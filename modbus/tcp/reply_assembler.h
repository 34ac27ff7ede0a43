// Cuts the byte stream of a Modbus TCP connection into MBAP frames, however the stream arrives
// in pieces; bytes after a frame are kept for the next one. A header whose length field cannot
// belong to a reply (no function code, or more than the buffer holds) is garbage: it is reported
// and everything buffered is dropped, as is everything when reset() is called after a
// transaction timed out. The stream then starts afresh with the next reply, and nothing is ever
// read or written past the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tcp/mbap.h"

namespace brennix {

class ReplyAssembler {
 public:
  struct Frame {
    mbap::Header header;
    const uint8_t* adu;  // the ADU (header.length bytes); null for an unusable header
  };

  // Where the next bytes from the stream go, and how many fit (never 0 after next() has
  // returned nothing).
  uint8_t* space() { return buffer_ + used_; }
  size_t room() const { return sizeof buffer_ - used_; }
  void added(size_t count) { used_ += count; }

  // The next complete frame (or unusable header). Its bytes stay valid until the next call.
  std::optional<Frame> next();
  void reset() { used_ = taken_ = 0; }

 private:
  uint8_t buffer_[mbap::kFrameBufferBytes] = {};
  size_t used_ = 0;
  size_t taken_ = 0;  // bytes of the frame last returned, dropped at the next call
};

}  // namespace brennix
