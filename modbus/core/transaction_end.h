// The end of a transaction, told to everyone who may wait for it: the notify window (the
// response message), threads blocked in BrennixWaitTransaction, and the connection's event
// descriptor (BrennixTransactionFd). Each transport ends its transactions here and nowhere
// else. While nobody waits and no descriptor was asked for, the extra cost is one uncontended
// lock per transaction.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/shared_table.h"

namespace brennix {

class TransactionEnd {
 public:
  TransactionEnd() = default;
  ~TransactionEnd();  // closes the descriptor
  TransactionEnd(const TransactionEnd&) = delete;
  TransactionEnd& operator=(const TransactionEnd&) = delete;

  // Transport side, once the results are in the record: clears `busy` (publishing them) and sets
  // the descriptor, as one step for the waiting threads, then posts the response message to the
  // notify window and wakes the waiting threads.
  void announce(ConnectionRecord& record, uint32_t conversationStart, uint32_t conversationBytes);
  // A start that was refused after `busy` had been claimed has cleared it again: waiting threads
  // see the connection idle. Nothing is posted.
  void wakeWaiters();

  // Start side, after `busy` has been claimed: the descriptor no longer shows an earlier end.
  void restart();
  // The eventfd, made on first use (so transactions pay nothing for it until then); -1 when it
  // cannot be made.
  int descriptor();

  // A waiting thread registers with enter() while the library's lock keeps the connection open,
  // then wait() blocks (timeoutMs < 0: without limit) until `busy` is clear, the time is up or
  // the connection closes, and unregisters.
  enum class Outcome { Idle, Running, Closed };
  void enter();
  Outcome wait(const ConnectionRecord& record, int32_t timeoutMs);
  // The connection is closing: every waiting thread returns Closed; returns once all have left.
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<int> waiters_{0};  // changed under mutex_
  bool closing_ = false;         // under mutex_
  std::atomic<int> fd_{-1};      // made under mutex_; read without it by restart()
};

}  // namespace brennix
