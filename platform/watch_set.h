// What a message window is waited on by (internal to the platform library): an epoll set of the
// window's pipe and of the descriptors watched in place for its owner (window_watch.h).
#pragma once

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"
#include "platform/window_watch.h"

struct epoll_event;

namespace platform {

class WatchSet {
 public:
  // The set of the window whose messages arrive on `pipeFd`; valid() false when it cannot be
  // made.
  explicit WatchSet(int pipeFd);
  WatchSet(const WatchSet&) = delete;
  WatchSet& operator=(const WatchSet&) = delete;

  bool valid() const { return added_; }
  int fd() const { return epoll_.get(); }  // readable when the pipe or a watch is

  // Waits up to timeoutMs (-1: without limit) for the pipe or a watch and runs the watches that
  // are ready. epoll_wait's result: 0 on a time-out, -1 with errno on a failed wait.
  int wait(int timeoutMs);
  // Runs the watches that are ready now, without waiting; costs nothing while none is added.
  // False when the pipe is known to be empty (nothing was ready), so it need not be read.
  bool runReady();

  // False once the set is closed, or when epoll refuses the descriptor.
  bool add(int fd, WindowWatch& watch);
  void remove(int fd);
  // The window `window` is going: every watch is dropped and told so; no more are added.
  void close(WindowHandle window);

 private:
  // True when the pipe was among the events or a watch ran (it may have posted).
  bool run(const epoll_event* events, int count);

  UniqueFd epoll_;
  int pipeFd_;
  bool added_ = false;
  std::mutex mutex_;  // the watches; held while one runs
  std::vector<std::pair<int, WindowWatch*>> watches_;
  bool closed_ = false;
  std::atomic<int> watchCount_{0};
};

}  // namespace platform
