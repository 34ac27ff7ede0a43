// Owner-only folders held by descriptor. A folder is checked once, when it is opened: a real
// directory (never followed through a symbolic link), owned by this user, mode 0700 (a wider
// folder of ours is tightened). Everything inside it is then reached relative to the descriptor
// (openat, mkfifoat, linkat, unlinkat), so renaming or replacing the folder's path afterwards
// cannot redirect what is made or opened in it.
#pragma once

#include <memory>
#include <string>

#include "platform/unique_fd.h"

namespace platform {

struct PrivateDir {
  UniqueFd fd;        // valid when the folder may be used
  std::string error;  // otherwise why not, naming the folder ("/x/y belongs to user 1001, ...")
  bool valid() const { return fd.valid(); }
};

// Opens `path`, creating it with mode 0700 when missing, with its missing parents (each new one
// 0700 too). Existing parents are taken as they are; the folder itself must pass the check above.
PrivateDir openPrivateDir(const std::string& path);

// Opens (creating when missing) the folder `name` (no '/') inside `parent`, with the same check;
// `parentPath` only names it in the error.
PrivateDir openPrivateSubdir(int parentFd, const std::string& parentPath, const std::string& name);

// openPrivateDir for callers that keep no descriptor. False when it cannot be used; `error`, when
// given, receives why.
bool ensurePrivateDir(const std::string& path, std::string* error = nullptr);

}  // namespace platform
