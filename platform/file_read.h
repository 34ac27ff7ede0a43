// Reading a file the user or another program may have replaced by something else: a named pipe,
// a device, a folder, or a file far larger than its kind ever is.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

struct FileRead {
  std::string bytes;    // the whole file when problem is empty
  std::string problem;  // why it was not read: "it is a named pipe, not a regular file", "it is
                        // larger than 64 KiB", "No such file or directory", ...
  bool missing = false;   // the file does not exist (callers that fall back to defaults say nothing)
  bool tooLarge = false;  // a regular file over the limit

  bool ok() const { return problem.empty(); }
};

// Reads `path` whole when it is a regular file of at most `limit` bytes. The file is opened
// without blocking, so a named pipe or a device with no writer never holds the caller, and
// never more than `limit` bytes are read (a file growing meanwhile is refused, not cut). A
// symbolic link is followed: the user may keep the file elsewhere.
FileRead readRegularFile(const std::string& path, size_t limit);

}  // namespace platform
