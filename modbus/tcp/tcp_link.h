// A Modbus TCP connection inside the process that opened it: the connected socket, the hidden
// window, the reply deadline and the thread that owns them. Requests are sent on the caller's
// thread; the thread takes the replies, ends a transaction on its reply, its time-out or the
// peer's close, and reports that close. The deadline is a timer descriptor that the thread
// watches beside the socket: arming it wakes no other thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "core/shared_table.h"
#include "core/transaction_end.h"
#include "platform/message_window.h"
#include "serial/line_io.h"
#include "tcp/reply_deadline.h"
#include "tcp/reply_assembler.h"

namespace brennix {

class TcpLink {
 public:
  // Takes over the connected socket `socketFd` of connection `id`, whose transactions end through
  // `ended`; makes the window and starts the thread. Null when either cannot be had (the socket
  // is then closed).
  static std::unique_ptr<TcpLink> start(int socketFd, ConnectionRecord& record, int32_t id,
                                        TransactionEnd& ended);
  ~TcpLink();  // stop(), then closes the socket
  TcpLink(const TcpLink&) = delete;
  TcpLink& operator=(const TcpLink&) = delete;

  // Ends the thread without announcing a transaction that it was waiting for.
  void stop();

  // True once the peer has closed the connection or it has failed: no request can be sent.
  bool closed() const { return closed_.load(std::memory_order_acquire); }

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
  void run();
  bool takeWindowMessages();
  bool dispatch(const platform::WindowMessage& message);
  void receive();
  void takeFrame(const ReplyAssembler::Frame& frame, const uint8_t (&awaited)[2]);
  void onDeadline();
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
  std::thread thread_;

  // Set by the caller when a request has gone out, cleared by whoever ends the transaction.
  std::atomic<bool> awaiting_{false};
  std::atomic<bool> closed_{false};
  // Counts the requests sent: bytes buffered before the latest request are stale.
  std::atomic<uint32_t> requestsSent_{0};
  uint32_t requestsSeen_ = 0;  // thread only
  std::atomic<uint16_t> sentTransaction_{0};  // the identifier of the request sent last
  uint8_t sendBuffer_[mbap::kFrameBufferBytes] = {};
  ReplyAssembler assembler_;  // thread only
  bool socketOpen_ = true;    // thread only: still watched for input
};

}  // namespace brennix
