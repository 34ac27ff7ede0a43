/*
 * Multiplexes a window's message pipe and its extra descriptors on one epoll set, whose event data
 * is the descriptor itself. wait and runReady pass ready events to run, which skips the pipe and
 * calls each watch's ready(); a watch that returns false is taken out of epoll and the list. The
 * mutex guards the list and is held during ready(), while watchCount_ lets runReady skip epoll
 * when nothing is watched. close drops and notifies every watch, and makes later add calls fail.
 */
#include "platform/watch_set.h"

#include <sys/epoll.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

// Events beyond eight stay pending in epoll, since level-triggered EPOLLIN reports them again on
// the next wait.
constexpr int kEventsPerWait = 8;

}  // namespace

WatchSet::WatchSet(int pipeFd) : epoll_(epoll_create1(EPOLL_CLOEXEC)), pipeFd_(pipeFd) {
  if (!epoll_.valid()) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = pipeFd;
  added_ = epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, pipeFd, &event) == 0;
}

int WatchSet::wait(int timeoutMs) {
  epoll_event events[kEventsPerWait];
  const int count = epoll_wait(epoll_.get(), events, kEventsPerWait, timeoutMs);
  // Saved because run may overwrite errno, and callers read errno after a -1.
  const int waitError = errno;
  run(events, count);
  errno = waitError;
  return count;
}

bool WatchSet::runReady() {
  if (watchCount_.load(std::memory_order_acquire) == 0) return true;
  epoll_event events[kEventsPerWait];
  const int count = epoll_wait(epoll_.get(), events, kEventsPerWait, 0);
  // A failed poll returns true, so the caller still reads the pipe rather than assuming it is
  // empty.
  return count < 0 || run(events, count);
}

bool WatchSet::run(const epoll_event* events, int count) {
  bool maybeMessage = false;
  for (int i = 0; i < count; ++i) {
    const int fd = events[i].data.fd;
    maybeMessage = true;
    if (fd == pipeFd_) continue;
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(watches_.begin(), watches_.end(),
                                    [fd](const auto& entry) { return entry.first == fd; });
    if (found == watches_.end()) continue;  // removed since the wait returned
    if (found->second->ready()) continue;
    epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
    watches_.erase(found);
    watchCount_.fetch_sub(1, std::memory_order_release);
  }
  return maybeMessage;
}

bool WatchSet::add(int fd, WindowWatch& watch) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event) != 0) return false;
  watches_.emplace_back(fd, &watch);
  watchCount_.fetch_add(1, std::memory_order_release);
  return true;
}

void WatchSet::remove(int fd) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = std::find_if(watches_.begin(), watches_.end(),
                                  [fd](const auto& entry) { return entry.first == fd; });
  if (found == watches_.end()) return;
  epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
  watches_.erase(found);
  watchCount_.fetch_sub(1, std::memory_order_release);
}

void WatchSet::close(WindowHandle window) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [fd, watch] : watches_) {
    epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
    watch->windowClosed(window);
  }
  watches_.clear();
  closed_ = true;
  watchCount_.store(0, std::memory_order_release);
}

}  // namespace platform
