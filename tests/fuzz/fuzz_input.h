// Reads a fuzz input from the front: fixed fields first, then whatever remains. A field past the
// end reads as zero, so every input, however short, is a valid one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : bytes_(data, size) {}

  uint8_t byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }
  uint16_t word() {  // little-endian
    const uint8_t low = byte();
    return static_cast<uint16_t>(low | (byte() << 8));
  }
  uint32_t dword() {
    const uint16_t low = word();
    return low | (static_cast<uint32_t>(word()) << 16);
  }
  // The next `count` bytes, or fewer at the end.
  std::span<const uint8_t> take(size_t count) {
    const size_t n = count < remaining() ? count : remaining();
    const auto part = bytes_.subspan(pos_, n);
    pos_ += n;
    return part;
  }
  std::span<const uint8_t> rest() { return take(remaining()); }
  size_t remaining() const { return bytes_.size() - pos_; }
  bool empty() const { return remaining() == 0; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// Ends the program as a sanitizer finding does, naming the check, so the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::fail(#condition, __FILE__, __LINE__))
