#include "platform/named_lock.h"

#include "platform/runtime_folder.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// Names become file names in <runtimeDir>/locks.
std::unique_ptr<NamedLock> NamedLock::open(const std::string& name) {
  if (!runtime_folder::validEntryName(name)) return nullptr;
  const runtime_folder::Folder dir = runtime_folder::open("locks");
  if (!dir.valid()) return nullptr;
  UniqueFd fd(openat(dir.get(), name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  struct stat info {};
  if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  return std::unique_ptr<NamedLock>(new NamedLock(fd.release()));
}

NamedLock::~NamedLock() { close(fd_); }  // closing drops a flock still held

void NamedLock::wait() {
  // Threads of this object queue here first: a flock is owned by the open file, so it would
  // not keep them apart.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [this] { return !held_; });
    held_ = true;
  }
  while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

void NamedLock::signal() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!held_) return;
  flock(fd_, LOCK_UN);
  held_ = false;
  released_.notify_one();
}

}  // namespace platform
