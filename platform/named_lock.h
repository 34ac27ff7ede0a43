// A named lock shared between processes with the behaviour of an auto-reset event that starts
// signalled: wait() takes it (signalled = free), signal() gives it back. The lock dies with its
// holder, so a process killed while holding it never leaves the others hanging.
#pragma once

#include <memory>
#include <string>

namespace platform {

class NamedLock {
 public:
  // Opens (creating when needed) the lock `name` of this user. Null on failure.
  static std::unique_ptr<NamedLock> open(const std::string& name);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  void wait();    // blocks until the lock is free, then holds it
  void signal();  // releases it

 private:
  explicit NamedLock(int fd) : fd_(fd) {}
  int fd_;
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
