#include "platform/named_lock.h"

#include "platform/runtime.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Names become file names in <runtimeDir>/locks.
bool validName(const std::string& name) {
  return !name.empty() && name.size() <= 200 && name[0] != '.' &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

std::unique_ptr<NamedLock> NamedLock::open(const std::string& name) {
  const std::string dir = runtimeDir() + "/locks";
  if (!validName(name) || !ensurePrivateDir(dir)) return nullptr;
  const std::string path = dir + "/" + name;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  return std::unique_ptr<NamedLock>(new NamedLock(fd));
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
