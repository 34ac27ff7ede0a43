// The runtime folder's subfolders ("shm", "locks", "windows") held open by descriptor (internal to
// the platform library). The runtime folder and the subfolder are checked when first opened (see
// private_dir.h); later calls reuse the descriptor while the path still names that same folder,
// so a post or a lock costs no more than before and nothing is opened through the path again.
#pragma once

#include <memory>
#include <string>

#include "platform/unique_fd.h"

namespace platform::runtime_folder {

struct Folder {
  std::shared_ptr<const UniqueFd> fd;  // null when the folder cannot be used
  std::string path;                    // <runtimeDir>/<sub>, for messages
  std::string error;                   // why it cannot be used (as runtimeDirProblem() says)

  bool valid() const { return fd != nullptr; }
  int get() const { return fd->get(); }
};

// <runtimeDir>/<sub>, created owner-only when missing.
Folder open(const std::string& sub);

// The message for a runtime folder refused for `reason`.
std::string explained(const std::string& reason);

// Entry names inside the folders: no path separators, nothing hidden, nothing too long.
bool validEntryName(const std::string& name);

}  // namespace platform::runtime_folder
