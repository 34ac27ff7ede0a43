// A Modbus TCP connection inside the process that opened it: the connected socket, the hidden
// window, the reply deadline and the thread that owns them. Requests are sent on the caller's
// thread. A reply is taken, and its transaction ended, on the thread that waits for it when the
// notify window is a window of this process: its owner's wait on the window also watches the
// socket (platform/window_watch.h), so the reply costs no hand-off between threads. Otherwise,
// and whenever the caller waits without the window (BrennixWaitTransaction, the event
// descriptor), the connection's thread watches the socket. That thread always keeps the
// deadline (a timer descriptor: arming it wakes no thread), the peer's close and the window's
// messages; at the deadline it first takes a reply that has come but was not yet taken.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/shared_table.h"
#include "core/transaction_end.h"
#include "platform/message_window.h"
#include "platform/window_watch.h"
#include "serial/line_io.h"
#include "tcp/reply_deadline.h"
#include "tcp/reply_assembler.h"

namespace brennix {

class TcpLink : private platform::WindowWatch {
 public:
  // Takes over the connected socket `socketFd` of connection `id`, whose transactions end through
  // `ended`; makes the window and starts the thread, and has the replies taken for the record's
  // notify window. Null when any of it cannot be had (the socket is then closed).
  static std::unique_ptr<TcpLink> start(int socketFd, ConnectionRecord& record, int32_t id,
                                        TransactionEnd& ended);
  ~TcpLink();  // stop(), then closes the socket
  TcpLink(const TcpLink&) = delete;
  TcpLink& operator=(const TcpLink&) = delete;

  // Ends the thread and the watch in the notify window without announcing a transaction that
  // was waited for.
  void stop();

  // True once the peer has closed the connection or it has failed: no request can be sent.
  bool closed() const { return closed_.load(std::memory_order_acquire); }

  // The notify window is now `window` (0: none): replies are taken on the thread that waits on
  // it when it is a window of this process, else on the connection's thread.
  void serveFor(platform::WindowHandle window);
  // The caller waits without the window from now on: the connection's thread takes the replies
  // for the rest of the connection.
  void serveOnThread();
  // Takes what has arrived for a transaction that is still running, on the calling thread (for
  // a caller that looks for the end without waiting on the window).
  void takeArrived();

  // The socket window, and a message for its procedure: the connection's thread handles it, as
  // a window's procedure runs on its window's thread. WM_USER + 1 closes the window (and so the
  // connection, reported as closed), WM_USER + 2 takes what has arrived on the socket, WM_TIMER
  // with timer 1 is the reply time-out; any other message is left alone.
  platform::WindowHandle window() const;
  void post(const platform::WindowMessage& message);

  // Sends the request of the record, claimed busy by the caller: 0 when it is on its way (its
  // reply, time-out or the peer's close will end it), else the result code of a transaction
  // that has ended at once (busy cleared): 268 not sent whole, or a transparent string that does
  // not fit a frame; 272 function 22; 256 the connection is closed.
  int32_t send();

 private:
  TcpLink(int socketFd, ConnectionRecord& record, int32_t id, TransactionEnd& ended,
          std::unique_ptr<platform::MessageWindow> window);
  bool watchOnThread(int fd, uint32_t source);
  void socketOnThread(bool watched);
  void run();
  bool takeWindowMessages();
  bool dispatch(const platform::WindowMessage& message);

  // WindowWatch: the socket is readable, on the thread that waits on the notify window.
  bool ready() override;
  void windowClosed(platform::WindowHandle window) override;

  // Each takes the serving lock: one thread at a time reads the socket and ends transactions.
  void receive();
  void onDeadline();
  void onTimerMessage();
  void onWindowClosed();
  // With the serving lock held.
  void receiveLocked();
  void takeFrame(const ReplyAssembler::Frame& frame, const uint8_t (&awaited)[2]);
  void onTimeout();
  void onPeerClosed();

  int32_t refuse(int32_t code);
  bool claimEnd();
  void finish(int32_t status, uint32_t conversationStart, uint32_t conversationBytes);

  const int socket_;
  ConnectionRecord& record_;
  const int32_t id_;
  TransactionEnd& ended_;
  std::unique_ptr<platform::MessageWindow> window_;
  WakeSignal stop_;
  ReplyDeadline deadline_;
  int threadSet_;  // the epoll set the connection's thread waits on
  std::thread thread_;

  // Set by the caller when a request has gone out, cleared by whoever ends the transaction.
  std::atomic<bool> awaiting_{false};
  std::atomic<bool> closed_{false};
  // Counts the requests sent: bytes buffered before the latest request are stale.
  std::atomic<uint32_t> requestsSent_{0};
  std::atomic<uint16_t> sentTransaction_{0};  // the identifier of the request sent last
  uint8_t sendBuffer_[mbap::kFrameBufferBytes] = {};

  std::mutex serving_;
  uint32_t requestsSeen_ = 0;  // under serving_
  ReplyAssembler assembler_;   // under serving_

  std::mutex modeMutex_;  // serveFor() and serveOnThread() one at a time
  // The window whose waiting thread watches the socket; 0: the connection's thread does.
  std::atomic<platform::WindowHandle> watchedBy_{0};
  std::atomic<bool> threadOnly_{false};
};

}  // namespace brennix
