#include "platform/shared_memory.h"

#include "platform/runtime.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Every process that maps a region holds a shared flock on its file for as long as it has it
// mapped. A file on which an exclusive flock can be taken is therefore held by nobody: like a
// named mapping whose last handle was closed, it no longer exists and is made afresh.

std::string regionDir() { return runtimeDir() + "/shm"; }

// Names become file names: no path separators, nothing hidden, nothing too long.
bool validName(const std::string& name) {
  return !name.empty() && name.size() <= 200 && name[0] != '.' &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

int lockRetrying(int fd, int operation) {
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Serialises openOrCreate between processes and threads, so a region is never seen between
// its creation and its sizing.
UniqueFd lockDirectory(const std::string& dir) {
  UniqueFd guard(open((dir + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (guard.valid() && lockRetrying(guard.get(), LOCK_EX) != 0) guard.reset();
  return guard;
}

// Opens the existing region file when some process still holds it; removes it when it is an
// orphan. Invalid when there is no live region.
UniqueFd openLiveRegion(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return fd;
  if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
    unlink(path.c_str());
    fd.reset();
    return fd;
  }
  if (lockRetrying(fd.get(), LOCK_SH) != 0) fd.reset();
  return fd;
}

UniqueFd createRegion(const std::string& path, size_t size) {
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return fd;
  // ftruncate fills the new file with zero bytes.
  if (fchmod(fd.get(), 0600) != 0 || ftruncate(fd.get(), static_cast<off_t>(size)) != 0 ||
      lockRetrying(fd.get(), LOCK_SH) != 0) {
    unlink(path.c_str());
    fd.reset();
  }
  return fd;
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::openOrCreate(const std::string& name, size_t size,
                                                         bool& created) {
  created = false;
  const std::string dir = regionDir();
  if (size == 0 || !validName(name) || !ensurePrivateDir(dir)) return nullptr;
  const std::string path = dir + "/" + name;

  UniqueFd fd;
  {
    const UniqueFd guard = lockDirectory(dir);
    if (!guard.valid()) return nullptr;
    fd = openLiveRegion(path);
    if (!fd.valid()) {
      fd = createRegion(path, size);
      if (!fd.valid()) return nullptr;
      created = true;
    }
  }

  // A live region made with a smaller size cannot serve this caller.
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || static_cast<size_t>(info.st_size) < size) {
    created = false;
    return nullptr;
  }
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (data == MAP_FAILED) {
    created = false;
    return nullptr;
  }
  return std::unique_ptr<SharedMemory>(new SharedMemory(data, size, fd.release()));
}

SharedMemory::~SharedMemory() {
  munmap(data_, size_);
  close(holdFd_);  // drops this process's hold on the region
}

void SharedMemory::remove(const std::string& name) {
  if (validName(name)) unlink((regionDir() + "/" + name).c_str());
}

}  // namespace platform
