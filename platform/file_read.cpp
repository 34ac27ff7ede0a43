/*
 * Opens a path without blocking, then uses fstat on that same descriptor to check that it is a
 * regular file within the limit. It then reads the file while watching for growth past the limit.
 * failed() builds the error result, and kindOf() and sizeText() word the problem text.
 */
#include "platform/file_read.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

FileRead failed(const std::string& problem) { return FileRead{{}, problem, false, false}; }

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is a special file";
}

std::string sizeText(size_t bytes) {
  // Uses the largest unit that divides exactly: 65536 gives "64 KiB", while 1536 gives "1536
  // bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

FileRead readRegularFile(const std::string& path, size_t limit) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    FileRead result = failed(std::strerror(error));
    // Only ENOENT marks the file as missing; any other open error is a plain failure.
    result.missing = error == ENOENT;
    return result;
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return failed(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return failed(std::string(kindOf(info.st_mode)) + ", not a regular file");
  FileRead tooLarge = failed("it is larger than " + sizeText(limit));
  tooLarge.tooLarge = true;
  if (static_cast<unsigned long long>(info.st_size) > limit) return tooLarge;

  FileRead result;
  // One byte more than the stated size lets the loop tell a file that has grown from one that has
  // not.
  result.bytes.resize(static_cast<size_t>(info.st_size) + 1);
  size_t got = 0;
  while (got < result.bytes.size() && got <= limit) {
    const ssize_t n = ::read(fd.get(), result.bytes.data() + got, result.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
    // For example, with limit 1000 and a stated size of 100, the buffer of 101 fills only if the
    // file grew; it then doubles to 202 and never goes beyond 1001. A file past 1000 bytes
    // therefore ends with got at 1001 and is refused.
    if (got == result.bytes.size() && got <= limit) result.bytes.resize(std::min(got * 2, limit + 1));
  }
  if (got > limit) return tooLarge;
  result.bytes.resize(got);
  return result;
}

}  // namespace platform
