// The reply deadline of a TCP transaction: a timer descriptor that the connection's thread
// watches beside its socket. Back-to-back requests cost no system call for it: a request only
// moves the due time forward in memory, and the timer is set only when it would not fire by
// then. A timer that fires before the due time is set again for it by the thread, so it can fire
// early but never late. A connection's time-out is fixed, so a later request's deadline is never
// earlier than an earlier one's.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace brennix {

class ReplyDeadline {
 public:
  ReplyDeadline();
  ~ReplyDeadline();
  ReplyDeadline(const ReplyDeadline&) = delete;
  ReplyDeadline& operator=(const ReplyDeadline&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }  // readable when the timer has fired

  // Makes the deadline `ms` milliseconds from now (caller's thread).
  void arm(int64_t ms);
  // Takes the firing that made the descriptor readable (connection's thread). True when the
  // deadline has passed; otherwise the timer is set again for it.
  bool fired();
  // True once the deadline made last has passed.
  bool passed() const;

 private:
  using Clock = std::chrono::steady_clock;
  void setTimer(Clock::rep due);

  int fd_;
  std::atomic<Clock::rep> due_{0};
  std::atomic<Clock::rep> timerAt_{0};  // when the timer fires; 0 = not set
};

}  // namespace brennix
