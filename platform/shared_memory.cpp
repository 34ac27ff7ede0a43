#include "platform/shared_memory.h"

#include "platform/runtime_folder.h"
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

constexpr char kRegionFolder[] = "shm";

int lockRetrying(int fd, int operation) {
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Serialises openOrCreate between processes and threads, so a region is never seen between
// its creation and its sizing.
UniqueFd lockDirectory(int dirFd) {
  UniqueFd guard(openat(dirFd, ".guard", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (guard.valid() && lockRetrying(guard.get(), LOCK_EX) != 0) guard.reset();
  return guard;
}

// Opens the existing region file when some process still holds it; removes it when it is an
// orphan. Invalid when there is no live region.
UniqueFd openLiveRegion(int dirFd, const std::string& name) {
  UniqueFd fd(openat(dirFd, name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return fd;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    fd.reset();
    return fd;
  }
  if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
    unlinkat(dirFd, name.c_str(), 0);
    fd.reset();
    return fd;
  }
  if (lockRetrying(fd.get(), LOCK_SH) != 0) fd.reset();
  return fd;
}

UniqueFd createRegion(int dirFd, const std::string& name, size_t size) {
  UniqueFd fd(openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return fd;
  // ftruncate fills the new file with zero bytes.
  if (fchmod(fd.get(), 0600) != 0 || ftruncate(fd.get(), static_cast<off_t>(size)) != 0 ||
      lockRetrying(fd.get(), LOCK_SH) != 0) {
    unlinkat(dirFd, name.c_str(), 0);
    fd.reset();
  }
  return fd;
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::openOrCreate(const std::string& name, size_t size,
                                                         bool& created) {
  created = false;
  if (size == 0 || !runtime_folder::validEntryName(name)) return nullptr;
  const runtime_folder::Folder dir = runtime_folder::open(kRegionFolder);
  if (!dir.valid()) return nullptr;

  UniqueFd fd;
  {
    const UniqueFd guard = lockDirectory(dir.get());
    if (!guard.valid()) return nullptr;
    fd = openLiveRegion(dir.get(), name);
    if (!fd.valid()) {
      fd = createRegion(dir.get(), name, size);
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
  if (!runtime_folder::validEntryName(name)) return;
  const runtime_folder::Folder dir = runtime_folder::open(kRegionFolder);
  if (dir.valid()) unlinkat(dir.get(), name.c_str(), 0);
}

}  // namespace platform
