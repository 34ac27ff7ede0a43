/*
 * Replaces a file by writing a randomly named sibling in the same folder, syncing it and renaming
 * it over the target. Every step is taken relative to one open folder descriptor. Each failure
 * becomes strerror text and removes the temporary file.
 */
#include "platform/file_replace.h"

#include "platform/unique_fd.h"
#include "platform/write_all.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

constexpr int kNameAttempts = 100;

std::string reason(int error) { return std::strerror(error); }

// ".<name>.<16 random hex digits>.tmp"
std::string temporaryName(const std::string& base) {
  // Unpredictable where the kernel gives randomness; distinct per process and call in any case.
  static std::atomic<unsigned> counter{0};
  unsigned long long random = 0;
  (void)!getrandom(&random, sizeof random, GRND_NONBLOCK);
  // The process id in the high half and the per-call counter keep names distinct even when
  // getrandom() supplies nothing and leaves the value at zero.
  random ^= (static_cast<unsigned long long>(getpid()) << 32) ^ counter++;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", random);
  return "." + base + "." + suffix + ".tmp";
}

std::string writeAndSync(int fd, std::string_view bytes) {
  if (!writeAll(fd, bytes.data(), bytes.size()) || fsync(fd) != 0) return reason(errno);
  return {};
}

}  // namespace

std::string replaceFile(const std::string& path, std::string_view bytes) {
  const size_t slash = path.find_last_of('/');
  // For example, "a.txt" gives folder "." and "/a.txt" gives "/", while "dir/" leaves an empty
  // base and is refused below.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return "no file name";

  const UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return reason(errno);
  std::string temporary;
  UniqueFd fd;
  for (int attempt = 0; attempt < kNameAttempts && !fd.valid(); ++attempt) {
    temporary = temporaryName(base);
    fd = UniqueFd(openat(dir.get(), temporary.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // Only a name collision (EEXIST) leads to another name, for up to 100 attempts; any other
    // error ends at once.
    if (!fd.valid() && errno != EEXIST) return reason(errno);
  }
  if (!fd.valid()) return "no free temporary name";

  struct stat previous {};
  std::string error;
  if (fstatat(dir.get(), base.c_str(), &previous, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(previous.st_mode) && fchmod(fd.get(), previous.st_mode & 07777) != 0) {
    error = reason(errno);
  }
  if (error.empty()) error = writeAndSync(fd.get(), bytes);
  // release() hands the descriptor over, so the checked close() is its only close and the
  // descriptor is not closed twice.
  if (error.empty() && ::close(fd.release()) != 0) error = reason(errno);
  if (error.empty() && renameat(dir.get(), temporary.c_str(), dir.get(), base.c_str()) != 0) {
    error = reason(errno);
  }
  // Any failure, including a failed rename, removes the temporary name, so the target stays as it
  // was.
  if (!error.empty()) unlinkat(dir.get(), temporary.c_str(), 0);
  return error;
}

}  // namespace platform
