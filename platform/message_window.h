// Message windows: 32-bit handles, unique on the machine, to which any process of the same user
// can post (message, wParam, lParam). Each window is a named pipe (FIFO) in the runtime folder:
// a pipe queues thousands of messages, tells a dead window from a live one (no reader: ENXIO),
// and keeps every message whole because each is one small atomic write.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

using WindowHandle = uint32_t;  // 0 = no window

constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_USER = 0x0400;

struct WindowMessage {
  uint32_t message = 0;
  uint32_t wParam = 0;
  uint32_t lParam = 0;
};

class MessageWindow {
 public:
  // A new window owned by this process, reachable only by the same user. Null when the endpoint
  // cannot be created.
  static std::unique_ptr<MessageWindow> create();
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  WindowHandle handle() const { return handle_; }

  // File descriptor that becomes readable when a message is waiting (or a descriptor watched for
  // the window is readable, window_watch.h): lets a Qt event loop (QSocketNotifier) or poll()
  // wait on the window. Only for waiting: the messages are taken with tryGet().
  int fd() const;

  // Next waiting message without blocking (the ready watches run first).
  std::optional<WindowMessage> tryGet();
  // Next message, waiting up to timeoutMs (-1: forever). Timers set on this window are delivered
  // here as WM_TIMER with wParam = timer id.
  std::optional<WindowMessage> get(int timeoutMs);

  // Periodic timer delivered through get()/tryGet() (so also through fd()); a second call with
  // the same id restarts it. At most one WM_TIMER per timer waits at a time, as ticks that find
  // the previous one unread are skipped. Intervals below 10 ms are taken as 10 ms.
  void setTimer(uint32_t timerId, int intervalMs);
  // Stops the timer; a tick of it that is already queued is not delivered.
  void killTimer(uint32_t timerId);

 private:
  struct Internals;
  MessageWindow(WindowHandle handle, int readFd, std::unique_ptr<Internals> internals);
  std::optional<WindowMessage> readMessage();
  WindowHandle handle_;
  int fd_;  // the pipe's read end
  std::unique_ptr<Internals> internals_;
};

// Posts a message to any live window of this user; returns at once. False when the window does
// not exist (any more) or its queue is full.
bool postMessage(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);

// True while `window` names a live window (its owner has not closed it or died).
bool isWindow(WindowHandle window);

// Blocks SIGPIPE in the calling thread for the rest of its life, so that a post from it costs
// one write instead of guarding each one against the signal. For threads of our own that post,
// never for a caller's thread.
void blockPipeSignalInThisThread();

// True while some other process of this user has a live window in the runtime folder.
bool otherProcessHasWindow();

}  // namespace platform
