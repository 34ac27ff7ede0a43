// Helpers shared by the tests: a window that receives the library's response messages, and a
// serial connection opened on a pseudo-terminal and closed at the end of the scope.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "brennix/brennix.h"
#include "platform/message_window.h"
#include "support/pty_port.h"

namespace brennix_test {

inline constexpr uint32_t kResponseMessage = 0x0465 + 1;

struct Completion {
  uint32_t wParam = 0;  // conversation start in the debug ring
  uint32_t lParam = 0;  // bytes sent plus received
};

class ResponseWindow {
 public:
  ResponseWindow();
  platform::WindowHandle handle() const { return window_->handle(); }
  // The next response message, or nothing within timeoutMs.
  std::optional<Completion> wait(int timeoutMs = 10000);

 private:
  std::unique_ptr<platform::MessageWindow> window_;
};

SerialSettings settings9600();

// A connection that is closed when the scope ends.
class ScopedConnection {
 public:
  // Connects COM<port> in `framing` and hooks `window` (when given) with kResponseMessage.
  ScopedConnection(const PtyPort& port, uint16_t framing, int32_t timeoutMs,
                   const ResponseWindow* window);
  ~ScopedConnection();
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  int32_t id() const { return id_; }

 private:
  int32_t id_;
};

}  // namespace brennix_test
