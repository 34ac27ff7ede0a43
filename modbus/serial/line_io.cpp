/*
 * Implements the port I/O declared in line_io.h on poll and eventfd. Each LineIo read or write
 * alternates non-blocking system calls with waitFor, which polls the port and the wake descriptor
 * together, so a raised WakeSignal ends any wait at once. Each operation fixes its deadline at the
 * start, and msUntil recomputes the time left before every wait, so EINTR and partial transfers do
 * not stretch the time-out. StartSignal's wait and consume read the eventfd counter, which resets
 * it, while WakeSignal never reads its counter and so stays raised.
 */
#include "serial/line_io.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace brennix {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so a deadline 0.3 ms away gives 1 ms rather than a zero-time poll that returns before
// the deadline; a deadline already passed gives 0.
int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void WakeSignal::raise() {
  const uint64_t one = 1;
  // A full counter (never reached here) would leave the signal raised anyway.
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

// Also returns true on a poll error other than EINTR, as if the pause had run out; an EINTR loops
// with only the time still left.
bool WakeSignal::sleep(int ms) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    pollfd wake{fd_, POLLIN, 0};
    const int ready = poll(&wake, 1, msUntil(deadline));
    if (ready > 0) return false;
    if (ready == 0) return true;
    if (errno != EINTR) return true;
  }
}

StartSignal::StartSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StartSignal::~StartSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void StartSignal::set() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

// A poll error other than EINTR also ends the wait, and consume then takes whatever set is there,
// possibly none.
void StartSignal::wait() {
  for (;;) {
    pollfd start{fd_, POLLIN, 0};
    if (poll(&start, 1, -1) > 0) break;
    if (errno != EINTR) break;
  }
  consume();
}

void StartSignal::consume() {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = ::read(fd_, &count, sizeof count);
}

bool meansPortGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

LineIo::Ready LineIo::waitFor(short events, int remainingMs) const {
  pollfd fds[2] = {{portFd_, events, 0}, {wake_.fd(), POLLIN, 0}};
  const int ready = poll(fds, 2, remainingMs);
  if (ready < 0) return errno == EINTR ? Ready::TimedOut : Ready::Failed;
  // Checked before the port, so a raised wake signal wins even when the port is ready too.
  if (fds[1].revents != 0) return Ready::Woken;
  if (ready == 0) return Ready::TimedOut;
  if (fds[0].revents & events) return Ready::Port;
  return Ready::Failed;  // hang-up or error on the port without data
}

std::optional<size_t> LineIo::read(uint8_t* data, size_t length, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < length) {
    const int remaining = msUntil(deadline);
    switch (waitFor(POLLIN, remaining)) {
      case Ready::Woken:
        return std::nullopt;
      case Ready::Failed:
        lost_ = true;  // the device hung up or failed
        return done;
      case Ready::TimedOut:
        // Only a poll given zero time ends the read here; an interrupted poll loops with the time
        // recomputed. Example: a 100 ms read interrupted at 40 ms waits about 60 ms more.
        if (remaining == 0) return done;
        continue;
      case Ready::Port:
        break;
    }
    const ssize_t got = ::read(portFd_, data + done, length - done);
    if (got > 0) {
      done += static_cast<size_t>(got);
    } else if (got == 0) {
      // The port is non-blocking, so "nothing yet" is EAGAIN: an end of file is a hang-up.
      lost_ = true;
      return done;
    } else if (errno != EAGAIN && errno != EINTR) {
      if (meansPortGone(errno)) lost_ = true;  // once lost, it stays lost
      return done;
    }
  }
  return done;
}

std::optional<size_t> LineIo::write(const uint8_t* data, size_t length, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < length) {
    // Writes before waiting, so a port with room is not polled at all.
    const ssize_t put = ::write(portFd_, data + done, length - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) {
      if (meansPortGone(errno)) lost_ = true;  // once lost, it stays lost
      return done;
    }
    const int remaining = msUntil(deadline);
    // Checked before the wait, so a zero time-out makes exactly one write attempt.
    if (remaining == 0) return done;
    switch (waitFor(POLLOUT, remaining)) {
      case Ready::Woken:
        return std::nullopt;
      case Ready::Failed:
        lost_ = true;
        return done;
      case Ready::TimedOut:
      case Ready::Port:
        break;
    }
  }
  return done;
}

}  // namespace brennix
