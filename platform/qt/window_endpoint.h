// A message window that delivers its messages as Qt signals on the thread that owns it.
#pragma once

#include "platform/message_window.h"

#include <QObject>
#include <QSocketNotifier>

#include <memory>

Q_DECLARE_METATYPE(platform::WindowMessage)

namespace platform {

class WindowEndpoint : public QObject {
  Q_OBJECT

 public:
  // Takes over `window`, which must not be null.
  explicit WindowEndpoint(std::unique_ptr<MessageWindow> window, QObject* parent = nullptr);
  // A new window wrapped in an endpoint (without parent); null when the window cannot be created.
  static std::unique_ptr<WindowEndpoint> create();

  WindowHandle handle() const { return window_->handle(); }
  MessageWindow& window() { return *window_; }

 signals:
  void messageReceived(platform::WindowMessage message);

 private:
  void deliverWaiting();

  std::unique_ptr<MessageWindow> window_;
  QSocketNotifier notifier_;
};

}  // namespace platform
