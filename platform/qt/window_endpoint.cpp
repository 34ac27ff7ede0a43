#include "platform/qt/window_endpoint.h"

#include <QPointer>

namespace platform {

WindowEndpoint::WindowEndpoint(std::unique_ptr<MessageWindow> window, QObject* parent)
    : QObject(parent),
      window_(std::move(window)),
      notifier_(window_->fd(), QSocketNotifier::Read) {
  qRegisterMetaType<platform::WindowMessage>();
  connect(&notifier_, &QSocketNotifier::activated, this, &WindowEndpoint::deliverWaiting);
}

std::unique_ptr<WindowEndpoint> WindowEndpoint::create() {
  auto window = MessageWindow::create();
  if (!window) return nullptr;
  return std::make_unique<WindowEndpoint>(std::move(window));
}

void WindowEndpoint::deliverWaiting() {
  // A bounded batch keeps a flood from starving the rest of the event loop; the notifier fires
  // again while messages remain. A receiver may delete this endpoint from its slot.
  const QPointer<WindowEndpoint> alive(this);
  for (int taken = 0; taken < 256; ++taken) {
    const std::optional<WindowMessage> message = window_->tryGet();
    if (!message) return;
    emit messageReceived(*message);
    if (!alive) return;
  }
}

}  // namespace platform
