// Cuts the byte stream of a Modbus TCP connection into MBAP frames, however the stream arrives
// in pieces; bytes after a frame are kept for the next one. A header whose length field cannot
// belong to a reply (no function code, or more than the buffer holds) is garbage: it is reported,
// and since its length cannot say where it ends, the stream has lost its frame boundaries. The
// bytes are then dropped up to the next header of the reply awaited (its transaction identifier
// and protocol 0), so that a reply arriving in one piece with the garbage's tail is still found.
// reset(), after a transaction timed out or a new request went out, drops everything buffered.
// Nothing is ever read or written past the buffer.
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

  // The next complete frame (or unusable header); `awaited` is the transaction identifier, as
  // sent, of the reply waited for. The frame's bytes stay valid until the next call.
  std::optional<Frame> next(const uint8_t (&awaited)[2]);
  void reset() {
    used_ = taken_ = 0;
    lost_ = false;
  }

 private:
  void drop(size_t count);
  bool findHeaderOf(const uint8_t (&awaited)[2]);

  uint8_t buffer_[mbap::kFrameBufferBytes] = {};
  size_t used_ = 0;
  size_t taken_ = 0;   // bytes of the frame last returned, dropped at the next call
  bool lost_ = false;  // an unusable header was met: look for the awaited reply's header
};

}  // namespace brennix
