#include "platform/runtime.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

std::string envOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string homeDir() {
  std::string home = envOrEmpty("HOME");
  if (!home.empty()) return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : std::string();
}

// An existing folder is acceptable only when it is a real directory of ours; then it is made
// owner-only in case it was created with a wider mode.
bool acceptExistingDir(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
  if ((info.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::string runtimeDir() {
  std::string dir = envOrEmpty("KELMORA_RUNTIME_DIR");
  if (!dir.empty()) return dir;
  dir = envOrEmpty("XDG_RUNTIME_DIR");
  if (!dir.empty()) return dir + "/kelmora";
  return "/dev/shm/kelmora-" + std::to_string(getuid());
}

bool ensurePrivateDir(const std::string& path) {
  if (path.empty()) return false;
  if (mkdir(path.c_str(), 0700) == 0) return true;
  if (errno == EEXIST) return acceptExistingDir(path);
  if (errno != ENOENT) return false;
  // A parent is missing: create the chain, each new level owner-only.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return false;
  const std::string parent = path.substr(0, slash);
  struct stat info {};
  if (stat(parent.c_str(), &info) != 0 && !ensurePrivateDir(parent)) return false;
  if (mkdir(path.c_str(), 0700) == 0) return true;
  return errno == EEXIST && acceptExistingDir(path);
}

std::string comPortDir() {
  std::string dir = envOrEmpty("KELMORA_COM_DIR");
  if (!dir.empty()) return dir;
  std::string config = envOrEmpty("XDG_CONFIG_HOME");
  if (config.empty()) config = homeDir() + "/.config";
  return config + "/kelmora/ports";
}

std::string resolveComPort(int n) {
  if (n < 1 || n > 9) return {};
  const std::string entry = comPortDir() + "/COM" + std::to_string(n);
  struct stat info {};
  if (lstat(entry.c_str(), &info) == 0) return entry;
  return "/dev/ttyS" + std::to_string(n - 1);
}

}  // namespace platform
