#include "tcp/reply_deadline.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <ctime>

namespace brennix {

// steady_clock is CLOCK_MONOTONIC, the timer's clock, so a due time and the instant the timer is
// set for are the same.
ReplyDeadline::ReplyDeadline() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {}

ReplyDeadline::~ReplyDeadline() {
  if (fd_ >= 0) ::close(fd_);
}

void ReplyDeadline::setTimer(Clock::rep due) {
  timerAt_.store(due);
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::duration(due));
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1000000000);
  when.it_value.tv_nsec = static_cast<long>(sinceEpoch.count() % 1000000000);
  timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

// The due time is published before the timer is looked at, and fired() clears the timer before
// it reads the due time: one of the two always sees the other's step, so a due time is never
// left without a timer that fires by then.
void ReplyDeadline::arm(int64_t ms) {
  const Clock::rep due = (Clock::now() + std::chrono::milliseconds(ms)).time_since_epoch().count();
  due_.store(due);
  const Clock::rep timerAt = timerAt_.load();
  if (timerAt == 0 || timerAt > due) setTimer(due);
}

bool ReplyDeadline::fired() {
  uint64_t firings = 0;
  [[maybe_unused]] const ssize_t got = ::read(fd_, &firings, sizeof firings);
  timerAt_.store(0);
  const Clock::rep due = due_.load();
  if (Clock::now().time_since_epoch().count() >= due) return true;
  setTimer(due);
  return false;
}

bool ReplyDeadline::passed() const { return Clock::now().time_since_epoch().count() >= due_.load(); }

}  // namespace brennix
