#include "core/transaction_end.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

#include "platform/message_window.h"

namespace brennix {

TransactionEnd::~TransactionEnd() {
  const int fd = fd_.load(std::memory_order_relaxed);
  if (fd >= 0) ::close(fd);
}

void TransactionEnd::announce(ConnectionRecord& record, uint32_t conversationStart,
                              uint32_t conversationBytes) {
  record.transparent.store(0, std::memory_order_relaxed);
  record.busy.store(0, std::memory_order_release);
  const uint32_t window = record.notifyWindow.load(std::memory_order_acquire);
  if (window != 0) {
    platform::postMessage(window, record.responseMessage.load(std::memory_order_acquire),
                          conversationStart, conversationBytes);
  }
  wakeWaiters();
  const int fd = fd_.load(std::memory_order_acquire);
  if (fd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
  }
}

void TransactionEnd::wakeWaiters() {
  // Pairs with the waiter's count-then-check: either the waiter sees `busy` clear, or this sees
  // the waiter counted and wakes it under the lock it waits with.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (waiters_.load(std::memory_order_relaxed) == 0) return;
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

void TransactionEnd::restart() {
  const int fd = fd_.load(std::memory_order_acquire);
  if (fd < 0) return;
  uint64_t ends = 0;
  [[maybe_unused]] const ssize_t taken = ::read(fd, &ends, sizeof ends);  // non-blocking
}

int TransactionEnd::descriptor() {
  std::lock_guard<std::mutex> lock(mutex_);
  int fd = fd_.load(std::memory_order_relaxed);
  if (fd < 0) {
    fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    fd_.store(fd, std::memory_order_release);
  }
  return fd;
}

void TransactionEnd::enter() {
  std::lock_guard<std::mutex> lock(mutex_);
  waiters_.fetch_add(1, std::memory_order_seq_cst);
}

TransactionEnd::Outcome TransactionEnd::wait(const ConnectionRecord& record, int32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto idle = [&record] { return record.busy.load(std::memory_order_seq_cst) == 0; };
  std::unique_lock<std::mutex> lock(mutex_);
  const auto done = [&] { return closing_ || idle(); };
  if (timeoutMs < 0) {
    changed_.wait(lock, done);
  } else {
    changed_.wait_until(lock, deadline, done);
  }
  const Outcome outcome = closing_ ? Outcome::Closed : idle() ? Outcome::Idle : Outcome::Running;
  waiters_.fetch_sub(1, std::memory_order_seq_cst);
  changed_.notify_all();  // a close may be waiting for the last waiter to leave
  return outcome;
}

void TransactionEnd::close() {
  std::unique_lock<std::mutex> lock(mutex_);
  closing_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return waiters_.load(std::memory_order_relaxed) == 0; });
}

}  // namespace brennix
