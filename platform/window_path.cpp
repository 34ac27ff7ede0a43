/*
 * Finds message-window endpoints, which are FIFOs named by their handle in decimal, and judges
 * each one by opening it for writing without blocking: a FIFO that no one reads fails with ENXIO
 * and counts as stale. sweepStale lists the folder once and removes stale endpoints and half-made
 * files whose owning process no longer exists. liveWindowOfOtherProcess stops at the first
 * endpoint of another process that opens. Every path is taken relative to the caller's folder
 * descriptor.
 */
#include "platform/window_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

namespace platform::window_path {
namespace {

// kill with signal 0 only tests the pid. ESRCH means no such process, while EPERM (it exists but
// is not ours) counts as alive. Pids of 0 or below are never treated as gone.
bool processGone(pid_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

// Parses an endpoint name ("123456") into its handle; false for any other entry.
bool parseHandle(const char* name, uint32_t& handle) {
  // Requiring a leading digit rejects ".", "..", the ".new-" files and any sign or space that
  // strtoul would accept.
  if (name[0] < '0' || name[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(name, &end, 10);
  // Zero is refused, and so are trailing characters (as in "12x") and values over 32 bits.
  if (errno != 0 || *end != '\0' || value == 0 || value > UINT32_MAX) return false;
  handle = static_cast<uint32_t>(value);
  return true;
}

// Half-made endpoints are named ".new-<pid>-<n>".
bool parseTemporaryOwner(const char* name, pid_t& pid) {
  static constexpr char kPrefix[] = ".new-";
  // sizeof kPrefix counts the terminating NUL, so i + 1 stops after the five prefix characters. A
  // shorter name ends the check early at its own NUL.
  for (size_t i = 0; i + 1 < sizeof kPrefix; ++i) {
    if (name[i] != kPrefix[i]) return false;
  }
  char* end = nullptr;
  const long value = std::strtol(name + sizeof kPrefix - 1, &end, 10);
  // The pid must be positive and followed by '-'; for example, ".new-4711-3" gives 4711.
  if (*end != '-' || value <= 0) return false;
  pid = static_cast<pid_t>(value);
  return true;
}

}  // namespace

std::string endpointName(uint32_t handle) { return std::to_string(handle); }

int openForWriting(int dirFd, const std::string& name, Endpoint& state) {
  // With O_NONBLOCK, opening a FIFO for writing fails at once with ENXIO when it has no reader,
  // instead of blocking. O_NOFOLLOW refuses a symbolic link.
  const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // ENXIO means the FIFO exists without a reader. Any other error counts as missing.
    state = errno == ENXIO ? Endpoint::Stale : Endpoint::Missing;
    return -1;
  }
  struct stat info {};
  // A regular file, or anything else that is not a FIFO, under this name is reported as missing
  // rather than live.
  if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
    close(fd);
    state = Endpoint::Missing;
    return -1;
  }
  state = Endpoint::Live;
  return fd;
}

void removeIfOwnerGone(int dirFd, const std::string& name, uint32_t handle) {
  // The owner comes from the handle, not the file: the handle 4711 << 10 | 3 names pid 4711.
  if (processGone(ownerPid(handle))) unlinkat(dirFd, name.c_str(), 0);
}

namespace {

// Calls `visit` with the name of each entry of the folder until it returns false. The listing
// takes a descriptor of its own, which closedir closes.
void forEachEntry(int dirFd, const std::function<bool(const char* name)>& visit) {
  // Reopening "." rather than handing dirFd to fdopendir leaves the caller's descriptor open after
  // closedir.
  const int listingFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listingFd < 0) return;
  DIR* listing = fdopendir(listingFd);
  if (listing == nullptr) {
    close(listingFd);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    if (!visit(entry->d_name)) break;
  }
  closedir(listing);
}

}  // namespace

void sweepStale(int dirFd) {
  forEachEntry(dirFd, [dirFd](const char* name) {
    uint32_t handle = 0;
    pid_t pid = 0;
    if (parseHandle(name, handle)) {
      Endpoint state = Endpoint::Missing;
      // A successful open is only a probe, so the descriptor is closed at once.
      const int fd = openForWriting(dirFd, name, state);
      if (fd >= 0) {
        close(fd);
      } else if (state == Endpoint::Stale) {
        removeIfOwnerGone(dirFd, name, handle);
      }
    } else if (parseTemporaryOwner(name, pid) && processGone(pid)) {
      unlinkat(dirFd, name, 0);
    }
    return true;
  });
}

bool liveWindowOfOtherProcess(int dirFd) {
  bool found = false;
  forEachEntry(dirFd, [dirFd, &found](const char* name) {
    uint32_t handle = 0;
    // Entries owned by this process are skipped, so its own windows never count.
    if (!parseHandle(name, handle) || ownerPid(handle) == getpid()) return true;
    Endpoint state = Endpoint::Missing;
    const int fd = openForWriting(dirFd, name, state);
    if (fd >= 0) {
      close(fd);
      found = true;
    }
    // Returning false once an endpoint is found stops the listing early.
    return !found;
  });
  return found;
}

}  // namespace platform::window_path
