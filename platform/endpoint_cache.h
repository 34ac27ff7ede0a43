// Write ends of message-window endpoints, kept open between posts (internal to the platform
// library). Opening an endpoint by name costs a path walk and a handful of system calls on every
// post; a kept descriptor costs one write. A window that has gone is still noticed at once: its
// pipe has no reader any more, so a write fails with EPIPE and poll() reports POLLERR. Its entry
// is then dropped and the name opened afresh, in case a newer window has taken it over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <sys/types.h>

#include "platform/message_window.h"

namespace platform {

// Writes without ever raising SIGPIPE in the process (the reader may vanish at any moment).
// Returns what write() returns, errno set as it left it.
ssize_t writeWithoutPipeSignal(int fd, const void* bytes, size_t size);

class EndpointCache {
 public:
  // Endpoints kept open at most; the least recently used one is closed beyond that.
  static constexpr size_t kCapacity = 32;

  EndpointCache() = default;
  EndpointCache(const EndpointCache&) = delete;
  EndpointCache& operator=(const EndpointCache&) = delete;

  // Writes `size` bytes (fewer than PIPE_BUF) as one record to the live window `handle`. False
  // when the window does not exist (any more) or its queue is full.
  bool write(uint32_t handle, const void* bytes, size_t size);
  // True while the window `handle` lives.
  bool isLive(uint32_t handle);

 private:
  struct Entry {
    std::string path;  // windows folder and endpoint name: the runtime folder may change
    int fd;
  };
  enum class Outcome { Written, Refused, Gone };

  // The kept entry of the window, moved to the front, or one newly opened in the checked
  // windows folder; end() when the window does not exist. Called with the mutex held.
  std::list<Entry>::iterator find(uint32_t handle);
  void drop(std::list<Entry>::iterator entry);
  Outcome writeTo(int fd, const void* bytes, size_t size);

  friend EndpointCache& endpointCache();

  std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
};

// The process's cache. It lives as long as the process (its descriptors close with it), so that
// threads still posting while the process exits never find it gone. A fork waits for a post
// under way, so a forked child never inherits the cache locked.
EndpointCache& endpointCache();

}  // namespace platform
