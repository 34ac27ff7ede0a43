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
  bool waited = false;
  {
    // Under the lock: a waiting thread sees `busy` clear only once the descriptor is set too,
    // and a descriptor made meanwhile is not missed.
    std::lock_guard<std::mutex> lock(mutex_);
    record.busy.store(0, std::memory_order_release);
    const int fd = fd_.load(std::memory_order_relaxed);
    if (fd >= 0) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    }
    waited = waiters_.load(std::memory_order_relaxed) > 0;
  }
  const uint32_t window = record.notifyWindow.load(std::memory_order_acquire);
  if (window != 0) {
    platform::postMessage(window, record.responseMessage.load(std::memory_order_acquire),
                          conversationStart, conversationBytes);
  }
  if (waited) changed_.notify_all();
}

void TransactionEnd::wakeWaiters() {
  // `busy` was cleared before the lock is taken: a thread that checked it earlier is counted
  // and waiting by now, and one that checks later sees it clear.
  bool waited = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waited = waiters_.load(std::memory_order_relaxed) > 0;
  }
  if (waited) changed_.notify_all();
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
  waiters_.fetch_add(1, std::memory_order_relaxed);
}

TransactionEnd::Outcome TransactionEnd::wait(const ConnectionRecord& record, int32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto idle = [&record] { return record.busy.load(std::memory_order_acquire) == 0; };
  std::unique_lock<std::mutex> lock(mutex_);
  const auto done = [&] { return closing_ || idle(); };
  if (timeoutMs < 0) {
    changed_.wait(lock, done);
  } else {
    changed_.wait_until(lock, deadline, done);
  }
  const Outcome outcome = closing_ ? Outcome::Closed : idle() ? Outcome::Idle : Outcome::Running;
  waiters_.fetch_sub(1, std::memory_order_relaxed);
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
