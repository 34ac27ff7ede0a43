/*
 * Opens or creates owner-only folders and hands them back as a descriptor or an error sentence.
 * openPrivateDir trims trailing slashes, gets the parent through openParent, which creates missing
 * ancestors recursively, and ends in openPrivateSubdir. openPrivateSubdir makes the level with
 * mkdirat and passes it to openChecked. openChecked holds the actual rules: no final link, a real
 * folder, owned by the effective user, mode tightened to 0700.
 */
#include "platform/private_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// O_NOFOLLOW refuses only a final link; O_DIRECTORY makes anything but a folder fail to open.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

PrivateDir refused(const std::string& path, const std::string& reason) {
  return PrivateDir{UniqueFd(), path + " " + reason};
}

std::string systemReason(int error) { return std::strerror(error); }

// Opens `name` in `at` (or the path itself when `at` is AT_FDCWD) as a folder without following a
// final symbolic link, and checks what it is.
PrivateDir openChecked(int at, const std::string& name, const std::string& shownPath) {
  UniqueFd fd(openat(at, name.c_str(), kDirFlags));
  if (!fd.valid()) {
    const int error = errno;
    struct stat link {};
    // A final link fails with ELOOP or ENOTDIR, so the entry is examined without following it to
    // say which case this is.
    if ((error == ELOOP || error == ENOTDIR) &&
        fstatat(at, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
      return refused(shownPath, "is a symbolic link, not a folder");
    }
    if (error == ENOTDIR) return refused(shownPath, "is not a folder");
    return refused(shownPath, "cannot be opened: " + systemReason(error));
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return refused(shownPath, "cannot be examined: " + systemReason(errno));
  if (!S_ISDIR(info.st_mode)) return refused(shownPath, "is not a folder");
  if (info.st_uid != geteuid()) {
    return refused(shownPath, "belongs to user " + std::to_string(info.st_uid) +
                                  ", not to this user (" + std::to_string(geteuid()) + ")");
  }
  // The mask includes the setuid, setgid and sticky bits: 0755 or 02700 are both set to 0700, and
  // a failed change refuses the folder.
  if ((info.st_mode & 07777) != 0700 && fchmod(fd.get(), 0700) != 0) {
    return refused(shownPath, "cannot be made owner-only: " + systemReason(errno));
  }
  return PrivateDir{std::move(fd), {}};
}

bool validEntryName(const std::string& name) {
  // Rejects names that would stay in place, climb up or cross into another level.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The folder `path` as the parent of a level to be created: an existing one is opened as it is
// (the user's own choice of place); a missing one is created, and checked, like the levels below.
PrivateDir openParent(const std::string& path) {
  // An existing parent is opened through links and is checked neither for owner nor for mode.
  UniqueFd existing(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (existing.valid()) return PrivateDir{std::move(existing), {}};
  if (errno != ENOENT) return refused(path, "cannot be opened: " + systemReason(errno));
  const size_t slash = path.find_last_of('/');
  // A single relative name is created in the current folder.
  if (slash == std::string::npos) return openPrivateSubdir(AT_FDCWD, ".", path);
  const std::string parentPath = slash == 0 ? std::string("/") : path.substr(0, slash);
  // Each missing ancestor is created and checked by openPrivateSubdir on the way back down, so it
  // too is 0700.
  PrivateDir parent = openParent(parentPath);
  if (!parent.valid()) return parent;
  return openPrivateSubdir(parent.fd.get(), parentPath, path.substr(slash + 1));
}

}  // namespace

PrivateDir openPrivateDir(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (trimmed.empty()) return refused("\"\"", "is no folder name");
  const size_t slash = trimmed.find_last_of('/');
  if (slash == std::string::npos) return openPrivateSubdir(AT_FDCWD, ".", trimmed);
  if (trimmed == "/") return openChecked(AT_FDCWD, trimmed, trimmed);
  const std::string parentPath = slash == 0 ? std::string("/") : trimmed.substr(0, slash);
  const PrivateDir parent = openParent(parentPath);
  // For "/x/y" this reads "/x/y cannot be created: " followed by the parent's own reason.
  if (!parent.valid()) return refused(trimmed, "cannot be created: " + parent.error);
  return openPrivateSubdir(parent.fd.get(), parentPath, trimmed.substr(slash + 1));
}

PrivateDir openPrivateSubdir(int parentFd, const std::string& parentPath, const std::string& name) {
  // Parent "." gives just the name, "/" gives "/name" and "/a" gives "/a/name".
  const std::string shown = parentPath == "."          ? name
                            : parentPath.back() == '/' ? parentPath + name
                                                       : parentPath + "/" + name;
  if (!validEntryName(name)) return refused(shown, "is no folder name");
  // An existing entry is accepted here; openChecked then refuses it if it is no private folder of
  // ours.
  if (mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
    return refused(shown, "cannot be created: " + systemReason(errno));
  }
  return openChecked(parentFd, name, shown);
}

bool ensurePrivateDir(const std::string& path, std::string* error) {
  PrivateDir dir = openPrivateDir(path);
  // The error text is empty when the folder is usable.
  if (error != nullptr) *error = dir.error;
  return dir.valid();
}

}  // namespace platform
