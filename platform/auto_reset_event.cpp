/*
 * Keeps the signal as a flag under the mutex, so a set() that comes before any wait() is not lost.
 */
#include "platform/auto_reset_event.h"

#include <chrono>

namespace platform {

void AutoResetEvent::set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
  }
  cv_.notify_one();
}

bool AutoResetEvent::wait(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto isSignalled = [this] { return signalled_; };
  if (timeoutMs < 0) {
    cv_.wait(lock, isSignalled);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSignalled)) {
    return false;
  }
  // Clearing the flag here is what makes the event auto-reset.
  signalled_ = false;
  return true;
}

}  // namespace platform
