/*
 * Posts records to message-window endpoints through kept write descriptors, while keeping SIGPIPE
 * from reaching the process. find() turns a handle into a kept entry or opens the endpoint anew.
 * write() and isLive() call it under the mutex; when an entry's reader has gone, they drop it and
 * try the name once more. writeWithoutPipeSignal() masks SIGPIPE around each write and takes the
 * signal that the write raised.
 */
#include "platform/endpoint_cache.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/runtime.h"
#include "platform/runtime_folder.h"
#include "platform/window_path.h"

namespace platform {
namespace {

// Set by blockPipeSignalInThisThread(), so that writes on this thread skip changing the signal
// mask.
thread_local bool pipeSignalBlocked = false;

sigset_t pipeSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

// Takes the SIGPIPE that a failed write has just raised, while it is blocked.
void consumePipeSignal(const sigset_t& set) {
  const timespec noWait{};
  // The zero timeout only takes a SIGPIPE that is already pending and never waits; callers then
  // restore errno themselves.
  sigtimedwait(&set, nullptr, &noWait);
}

ssize_t writeRetrying(int fd, const void* bytes, size_t size) {
  ssize_t written;
  do {
    written = ::write(fd, bytes, size);
  } while (written < 0 && errno == EINTR);
  return written;
}

}  // namespace

void blockPipeSignalInThisThread() {
  const sigset_t set = pipeSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pipeSignalBlocked = true;
}

ssize_t writeWithoutPipeSignal(int fd, const void* bytes, size_t size) {
  const sigset_t set = pipeSignalSet();
  if (pipeSignalBlocked) {
    const ssize_t written = writeRetrying(fd, bytes, size);
    if (written < 0 && errno == EPIPE) {
      consumePipeSignal(set);
      errno = EPIPE;
    }
    return written;
  }
  sigset_t previousMask;
  pthread_sigmask(SIG_BLOCK, &set, &previousMask);
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE pending before this write belongs elsewhere, and a second one would not queue beside
  // it, so taking it would swallow the earlier signal; it is left to arrive when the old mask
  // returns.
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  const ssize_t written = writeRetrying(fd, bytes, size);
  // errno is saved because the signal calls below can overwrite it.
  const int error = errno;
  if (written < 0 && error == EPIPE && !alreadyPending) consumePipeSignal(set);
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  errno = error;
  return written;
}

std::list<EndpointCache::Entry>::iterator EndpointCache::find(uint32_t handle) {
  const std::string name = window_path::endpointName(handle);
  // The full path is compared, so a change of runtime folder never reuses a descriptor opened
  // under the old one.
  const std::string path = runtimeDir() + "/" + window_path::kWindowsFolder + "/" + name;
  for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
    if (entry->path != path) continue;
    // Moving a hit to the front keeps the list in recently-used order, so the entry closed at
    // capacity is the one used longest ago.
    if (entry != entries_.begin()) entries_.splice(entries_.begin(), entries_, entry);
    return entries_.begin();
  }
  const runtime_folder::Folder dir = runtime_folder::open(window_path::kWindowsFolder);
  if (!dir.valid()) return entries_.end();
  window_path::Endpoint state = window_path::Endpoint::Missing;
  const int fd = window_path::openForWriting(dir.get(), name, state);
  if (fd < 0) {
    // For a Stale name, removeIfOwnerGone() is asked to clear it; either way nothing is kept and
    // the caller treats the window as missing.
    if (state == window_path::Endpoint::Stale) window_path::removeIfOwnerGone(dir.get(), name, handle);
    return entries_.end();
  }
  // At 32 entries the back of the list is closed before the new one goes in.
  if (entries_.size() >= kCapacity) drop(std::prev(entries_.end()));
  entries_.push_front(Entry{path, fd});
  return entries_.begin();
}

void EndpointCache::drop(std::list<Entry>::iterator entry) {
  ::close(entry->fd);
  entries_.erase(entry);
}

EndpointCache::Outcome EndpointCache::writeTo(int fd, const void* bytes, size_t size) {
  const ssize_t written = writeWithoutPipeSignal(fd, bytes, size);
  if (written == static_cast<ssize_t>(size)) return Outcome::Written;
  // Only EPIPE means the reader has gone; a short write or any other error counts as Refused and
  // is not retried.
  return written < 0 && errno == EPIPE ? Outcome::Gone : Outcome::Refused;
}

bool EndpointCache::write(uint32_t handle, const void* bytes, size_t size) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // A kept end whose window has gone gets one more try under the name as it is now.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto entry = find(handle);
    if (entry == entries_.end()) return false;
    switch (writeTo(entry->fd, bytes, size)) {
      case Outcome::Written:
        return true;
      case Outcome::Refused:
        return false;
      case Outcome::Gone:
        // Dropping closes the dead descriptor, so the second pass's find() opens the name afresh.
        drop(entry);
        break;
    }
  }
  // Reached only when both attempts found the reader gone.
  return false;
}

bool EndpointCache::isLive(uint32_t handle) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto entry = find(handle);
    if (entry == entries_.end()) return false;
    pollfd watch{entry->fd, POLLOUT, 0};
    // The zero-timeout poll only reports state: POLLERR, POLLHUP or POLLNVAL on the write end
    // means no reader, so the entry is dropped and the name is tried once more.
    if (poll(&watch, 1, 0) >= 0 && (watch.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) {
      return true;
    }
    drop(entry);
  }
  return false;
}

EndpointCache& endpointCache() {
  // Allocated and never deleted, so posts made during exit still find it. The fork handlers take
  // the mutex in the parent before fork and release it in both parent and child afterwards.
  static EndpointCache* const cache = [] {
    auto* made = new EndpointCache;
    pthread_atfork([] { endpointCache().mutex_.lock(); }, [] { endpointCache().mutex_.unlock(); },
                   [] { endpointCache().mutex_.unlock(); });
    return made;
  }();
  return *cache;
}

}  // namespace platform
