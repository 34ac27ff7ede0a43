/*
 * Opens runtime subfolders through openPrivateDir and openPrivateSubdir, and caches one shared
 * descriptor per subfolder name behind a process-wide mutex. A cached descriptor is handed out
 * only while the full path is unchanged and lstat still finds the same device and inode there.
 * When the runtime root changes or the folder is replaced, the entry is dropped and the folder is
 * opened and checked anew.
 */
#include "platform/runtime_folder.h"

#include "platform/private_dir.h"
#include "platform/runtime.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

namespace platform::runtime_folder {
namespace {

struct Cached {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  std::shared_ptr<const UniqueFd> fd;
};

}  // namespace

std::string explained(const std::string& reason) {
  return "cannot use the runtime folder: " + reason +
         "; remove it or set KELMORA_RUNTIME_DIR to a folder of your own";
}

Folder open(const std::string& sub) {
  static std::mutex mutex;
  static std::map<std::string, Cached> cache;

  const std::string root = runtimeDir();
  const std::string path = root + "/" + sub;
  const std::lock_guard<std::mutex> lock(mutex);
  Cached& entry = cache[sub];
  struct stat now {};
  if (entry.fd != nullptr && entry.path == path && lstat(path.c_str(), &now) == 0 &&
      now.st_dev == entry.device && now.st_ino == entry.inode) {
    return Folder{entry.fd, path, {}};
  }
  // Cleared before reopening so that a failed attempt leaves no stale descriptor to be reused by a
  // later call.
  entry = Cached{};
  PrivateDir top = openPrivateDir(root);
  if (!top.valid()) return Folder{nullptr, path, explained(top.error)};
  PrivateDir dir = openPrivateSubdir(top.fd.get(), root, sub);
  if (!dir.valid()) return Folder{nullptr, path, explained(dir.error)};
  struct stat info {};
  fstat(dir.fd.get(), &info);
  entry = Cached{path, info.st_dev, info.st_ino, std::make_shared<const UniqueFd>(std::move(dir.fd))};
  return Folder{entry.fd, path, {}};
}

// Refuses "", ".guard", "a/b" and names over 200 bytes; the NUL check matters because a
// std::string can hold an embedded NUL that c_str() would cut short.
bool validEntryName(const std::string& name) {
  return !name.empty() && name.size() <= 200 && name[0] != '.' &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace platform::runtime_folder

namespace platform {

std::string runtimeDirProblem() {
  const PrivateDir dir = openPrivateDir(runtimeDir());
  return dir.valid() ? std::string() : runtime_folder::explained(dir.error);
}

}  // namespace platform
