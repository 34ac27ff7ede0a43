// What a modem call asks of the serial worker that carries it: to see what arrives on the line
// outside a good reply, and to hear when the line hangs up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brennix {

class LineWatch {
 public:
  virtual ~LineWatch() = default;
  // Bytes that are no reply: input between transactions, or a reply that failed its checks.
  // False once the call has ended; the worker then stops watching.
  virtual bool onLineInput(const uint8_t* bytes, size_t length) = 0;
  // The line reported a hang-up (or an error); the worker stops watching.
  virtual void onLineHangUp() = 0;
};

}  // namespace brennix
