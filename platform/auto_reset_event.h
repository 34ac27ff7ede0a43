// In-process auto-reset event: set() wakes exactly one wait(), or is kept until the next one.
#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

class AutoResetEvent {
 public:
  void set();
  // Waits up to timeoutMs (-1: forever). True when signalled, false on time-out.
  bool wait(int timeoutMs = -1);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

}  // namespace platform
