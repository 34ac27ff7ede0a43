#include "serial/send_handoff.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iterator>

#include "core/local_connection.h"
#include "serial/line_io.h"
#include "serial/serial_worker.h"

namespace brennix {
namespace {

constexpr auto kPause = std::chrono::milliseconds(250);
// The pause counts from the response's post, which follows the end's note within this.
constexpr auto kPostMargin = std::chrono::milliseconds(1);
// A deadline that passes while another thread holds the reply is looked at again this soon.
constexpr auto kRetry = std::chrono::milliseconds(5);

enum : uint32_t { kStartTag, kReplyTag, kTimerTag };

// steady_clock is CLOCK_MONOTONIC, the timer's clock, so a due time and the instant the timer is
// set for are the same.
void setTimer(int timer, SendHandoff::Clock::time_point due) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch());
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
  when.it_value.tv_nsec = static_cast<long>(ns.count() % 1000000000);
  if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, nullptr);
}

void takeFirings(int timer) {
  uint64_t firings = 0;
  [[maybe_unused]] const ssize_t got = ::read(timer, &firings, sizeof firings);  // non-blocking
}

bool hasHungUp(int fd) {
  pollfd port{fd, POLLIN, 0};
  return poll(&port, 1, 0) > 0 && (port.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool addTo(int set, int fd, uint32_t events, uint32_t tag) {
  epoll_event event{events, {.u32 = tag}};
  return epoll_ctl(set, EPOLL_CTL_ADD, fd, &event) == 0 || errno == EEXIST;
}

}  // namespace

SendHandoff::~SendHandoff() {
  for (const int fd : {workerSet_, replySet_, timer_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool SendHandoff::open(ConnectionRecord& record, LocalConnection& local) {
  record_ = &record;
  local_ = &local;
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  replySet_ = epoll_create1(EPOLL_CLOEXEC);
  const int workerSet = epoll_create1(EPOLL_CLOEXEC);
  // The port reports once per launch(); until then it stays silent.
  const bool made = timer_ >= 0 && replySet_ >= 0 && workerSet >= 0 &&
                    addTo(replySet_, local.port.fd(), EPOLLONESHOT, 0) &&
                    addTo(workerSet, local.startEvent.fd(), EPOLLIN, kStartTag) &&
                    addTo(workerSet, timer_, EPOLLIN, kTimerTag) &&
                    addTo(workerSet, replySet_, EPOLLIN, kReplyTag);
  if (!made) {
    if (workerSet >= 0) ::close(workerSet);
    return false;
  }
  workerSet_ = workerSet;
  return true;
}

void SendHandoff::close() {
  if (!usable()) return;
  const std::lock_guard<std::mutex> lock(modeMutex_);
  const uint32_t window = watchedBy_.exchange(0);
  if (window != 0) platform::unwatchInWindow(window, replySet_);
}

void SendHandoff::serveFor(uint32_t window) {
  if (!usable()) return;
  const std::lock_guard<std::mutex> lock(modeMutex_);
  if (threadOnly_ || watchedBy_.load() == window) return;
  const uint32_t previous = watchedBy_.exchange(0);
  if (previous != 0) platform::unwatchInWindow(previous, replySet_);
  // The worker serves from before the window is left until the new one has taken over.
  addTo(workerSet_, replySet_, EPOLLIN, kReplyTag);
  if (window != 0 && platform::watchInWindow(window, replySet_, *this)) {
    watchedBy_.store(window);
    epoll_ctl(workerSet_, EPOLL_CTL_DEL, replySet_, nullptr);
  }
}

void SendHandoff::serveOnThread() {
  if (!usable()) return;
  const std::lock_guard<std::mutex> lock(modeMutex_);
  threadOnly_ = true;
  addTo(workerSet_, replySet_, EPOLLIN, kReplyTag);
  const uint32_t window = watchedBy_.exchange(0);
  if (window != 0) platform::unwatchInWindow(window, replySet_);
}

// On the thread destroying the window, which holds the window's watches: no window call here,
// and no mode lock (serveFor() may hold it while it waits for those watches).
void SendHandoff::windowClosed(platform::WindowHandle window) {
  uint32_t watched = window;
  if (watchedBy_.compare_exchange_strong(watched, 0)) {
    addTo(workerSet_, replySet_, EPOLLIN, kReplyTag);
  }
}

bool SendHandoff::ready() {
  onReplySet();
  return true;
}

void SendHandoff::offer(Clock::time_point readyAt) {
  readyAt_.store(readyAt.time_since_epoch().count(), std::memory_order_relaxed);
  state_.store(kIdle, std::memory_order_release);
}

SendHandoff::Wake SendHandoff::wait() {
  for (;;) {
    epoll_event events[3];
    const int ready = epoll_wait(workerSet_, events, static_cast<int>(std::size(events)), -1);
    bool started = false;
    bool timed = false;
    for (int i = 0; i < ready; ++i) {
      switch (events[i].data.u32) {
        case kStartTag: started = true; break;
        case kReplyTag: onReplySet(); break;
        default: timed = true; break;
      }
    }
    if (started) {
      local_->startEvent.consume();
      return state_.load(std::memory_order_acquire) == kHandedOver ? Wake::HandedOver
                                                                   : Wake::Start;
    }
    if (!timed) continue;
    takeFirings(timer_);
    // A firing for an earlier request is no news; one that came early is set again for the due
    // time; one that finds the reply held by another thread looks again soon.
    int state = state_.load(std::memory_order_acquire);
    if (state == kInFlight) {
      if (Clock::now() < flight_.due) {
        setTimer(timer_, flight_.due);
      } else if (state_.compare_exchange_strong(state, kCollecting, std::memory_order_acq_rel)) {
        collect(true, false);
      }
    }
    if (state == kCollecting) setTimer(timer_, Clock::now() + kRetry);
  }
}

void SendHandoff::onReplySet() {
  epoll_event event{};
  if (epoll_wait(replySet_, &event, 1, 0) <= 0) return;  // another thread took the report
  int inFlight = kInFlight;
  if (!state_.compare_exchange_strong(inFlight, kCollecting, std::memory_order_acq_rel)) return;
  collect(Clock::now() >= flight_.due, (event.events & (EPOLLHUP | EPOLLERR)) != 0);
}

void SendHandoff::takeArrived() {
  if (usable()) onReplySet();
}

void SendHandoff::collect(bool final, bool hungUp) {
  LocalConnection& local = *local_;
  bool lost = false;
  bool failed = false;
  while (flight_.received < flight_.expectedReply) {
    const ssize_t got = ::read(local.port.fd(), local.frame + flight_.received,
                               flight_.expectedReply - flight_.received);
    if (got > 0) {
      flight_.received += static_cast<size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // A raw line without VMIN says "nothing yet" with 0 (or EAGAIN); a line that has hung up says
    // the same, and the poll tells them apart.
    if (got == 0 || errno == EAGAIN) {
      lost = hungUp || hasHungUp(local.port.fd());
    } else if (meansPortGone(errno)) {
      lost = true;
    } else {
      failed = true;  // the read ends here, as at its deadline
    }
    break;
  }
  if (flight_.received < flight_.expectedReply && !final && !lost && !failed) {
    state_.store(kInFlight, std::memory_order_release);
    armPort();
    return;
  }
  settleReply(*record_, local, flight_.expectedReply, flight_.received);
  if (lost) {
    lost_.store(true, std::memory_order_release);
    record_->status.store(MB_ERR_PORT_LOST, std::memory_order_relaxed);
  }
  // The state changes while the connection is still busy, so that no caller sees it half-way.
  const Clock::time_point ended = Clock::now() + kPostMargin;
  ended_.store(ended.time_since_epoch().count());
  if (lost) {
    state_.store(kBusy, std::memory_order_release);  // the worker ends what follows with 273
  } else {
    offer(ended + kPause);
  }
  local.ended.announce(*record_, flight_.conversationStart,
                       static_cast<uint32_t>(flight_.sent + flight_.received));
}

bool SendHandoff::take() {
  if (state_.load(std::memory_order_acquire) != kIdle) return false;
  if (Clock::now().time_since_epoch().count() < readyAt_.load(std::memory_order_relaxed)) {
    return false;
  }
  int idle = kIdle;
  return state_.compare_exchange_strong(idle, kSending, std::memory_order_acq_rel);
}

void SendHandoff::armPort() {
  // Level-triggered: a reply that is already there is reported at once.
  epoll_event port{EPOLLIN | EPOLLONESHOT, {.u32 = 0}};
  epoll_ctl(replySet_, EPOLL_CTL_MOD, local_->port.fd(), &port);
}

void SendHandoff::launch(const Flight& flight, int timeoutMs) {
  flight_ = flight;
  flight_.received = 0;
  flight_.due = Clock::now() + std::chrono::milliseconds(timeoutMs);
  state_.store(kInFlight, std::memory_order_release);
  setTimer(timer_, flight_.due);
  armPort();
}

void SendHandoff::handOver(const Flight& flight) {
  flight_ = flight;
  state_.store(kHandedOver, std::memory_order_release);
  local_->startEvent.set();
}

}  // namespace brennix
