// A named lock shared between processes with the behaviour of an auto-reset event that starts
// signalled: wait() takes it (signalled = free), signal() gives it back. The lock dies with its
// holder, so a process killed while holding it never leaves the others hanging.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class NamedLock {
 public:
  // Opens (creating when needed) the lock `name` of this user. Null on failure.
  static std::unique_ptr<NamedLock> open(const std::string& name);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // Blocks until the lock is free, then holds it. Threads sharing one NamedLock exclude each
  // other too, and signal() may come from another thread than the one that waited.
  void wait();
  void signal();  // releases it; no effect when it is free

 private:
  explicit NamedLock(int fd) : fd_(fd) {}
  int fd_;  // lock file; an exclusive flock on it means "taken"
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;  // taken through this object
};

// Holds a NamedLock for one scope.
class NamedLockGuard {
 public:
  explicit NamedLockGuard(NamedLock& lock) : lock_(lock) { lock_.wait(); }
  ~NamedLockGuard() { lock_.signal(); }
  NamedLockGuard(const NamedLockGuard&) = delete;
  NamedLockGuard& operator=(const NamedLockGuard&) = delete;

 private:
  NamedLock& lock_;
};

}  // namespace platform
