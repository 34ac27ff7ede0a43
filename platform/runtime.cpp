/*
 * Derives per-user paths from environment variables with fixed fallbacks; nothing here creates or
 * checks a folder.
 */
#include "platform/runtime.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

std::string envOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// HOME wins; only when it is unset or empty is the real user's password entry used, and otherwise
// the result is empty.
std::string homeDir() {
  std::string home = envOrEmpty("HOME");
  if (!home.empty()) return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : std::string();
}

}  // namespace

std::string runtimeDir() {
  std::string dir = envOrEmpty("KELMORA_RUNTIME_DIR");
  if (!dir.empty()) return dir;
  dir = envOrEmpty("XDG_RUNTIME_DIR");
  if (!dir.empty()) return dir + "/kelmora";
  // The uid suffix keeps different users apart inside the shared /dev/shm.
  return "/dev/shm/kelmora-" + std::to_string(getuid());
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
  // lstat rather than stat, so an entry that is a dangling symlink still counts as present; COM3
  // with no entry becomes /dev/ttyS2.
  if (lstat(entry.c_str(), &info) == 0) return entry;
  return "/dev/ttyS" + std::to_string(n - 1);
}

}  // namespace platform
