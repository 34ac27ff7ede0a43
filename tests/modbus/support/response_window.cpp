/*
 * Wraps a platform message window so tests can wait for the library's response message. Also
 * builds 9600-baud, 8-data-bit serial settings and opens a connection in the requested framing
 * that closes itself at the end of the scope. The window is hooked only when the connect gave a
 * positive id.
 */
#include "support/response_window.h"

#include <stdexcept>

namespace brennix_test {

ResponseWindow::ResponseWindow() : window_(platform::MessageWindow::create()) {
  if (!window_) throw std::runtime_error("cannot create a message window");
}

std::optional<Completion> ResponseWindow::wait(int timeoutMs) {
  const std::optional<platform::WindowMessage> message = window_->get(timeoutMs);
  // A message with any other number is reported as nothing, the same as a timeout.
  if (!message || message->message != kResponseMessage) return std::nullopt;
  return Completion{message->wParam, message->lParam};
}

SerialSettings settings9600() {
  SerialSettings settings{};
  settings.baudRate = 9600;
  settings.dataBits = 8;
  return settings;
}

namespace {

int32_t connectFraming(int32_t port, uint16_t framing, int32_t timeoutMs) {
  const SerialSettings settings = settings9600();
  switch (framing) {
    case MB_FRAMING_ASCII: return ConnectASCII(port, timeoutMs, &settings);
    case MB_FRAMING_DANIELS_ASCII: return ConnectDanielsASCII(port, timeoutMs, &settings);
    case MB_FRAMING_DANIELS_RTU: return ConnectDanielsRTU(port, timeoutMs, &settings);
    // Any framing value not named above, RTU included, connects as RTU.
    default: return ConnectRTU(port, timeoutMs, &settings);
  }
}

}  // namespace

ScopedConnection::ScopedConnection(const PtyPort& port, uint16_t framing, int32_t timeoutMs,
                                   const ResponseWindow* window)
    : id_(connectFraming(port.comNumber(), framing, timeoutMs)) {
  if (id_ > 0 && window != nullptr) HookRspNotification(id_, window->handle(), kResponseMessage, 0);
}

ScopedConnection::~ScopedConnection() {
  if (id_ > 0) CloseConnection(id_);
}

}  // namespace brennix_test
