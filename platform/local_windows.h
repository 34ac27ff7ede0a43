// The live message windows of this process (internal to the platform library), by handle: where
// a watch finds the window it is to be watched in, and where a post to a window of this process
// goes straight into its pipe through the window's own write end. That end cannot raise SIGPIPE
// (the read end stays open while a post holds the window), so such a post is one write from any
// thread, with no endpoint to look up and no signal to guard against.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/message_window.h"
#include "platform/unique_fd.h"
#include "platform/watch_set.h"

namespace platform::local_windows {

// What a window shares with the list: its pipe's two ends and its watch set. It lives until the
// window and every post under way have let it go.
struct LocalWindow {
  LocalWindow(UniqueFd read, UniqueFd post)
      : readFd(std::move(read)), postFd(std::move(post)), watches(readFd.get()) {}
  UniqueFd readFd;
  UniqueFd postFd;  // also keeps the pipe from reporting a hang-up when posters close theirs
  WatchSet watches;
};

// The name under which a shared library linking this code exports offerWindowList()
// (window_watch.h).
constexpr char kListOffer[] = "platform_local_windows";

// Lists window `window`.
void add(WindowHandle window, std::shared_ptr<LocalWindow> local);
// Takes the window off the list; its watches are dropped and told so. When this returns, no
// watch of the window runs or is added any more, and no post finds it.
void remove(WindowHandle window);

// Writes the record (fewer than PIPE_BUF bytes) to a listed window: Written, Refused (its queue
// is full) or NotListed (no window of this process: post through its endpoint).
enum class Post { Written, Refused, NotListed };
Post post(WindowHandle window, const void* record, size_t size);

}  // namespace platform::local_windows
