/*
 * Turns an errno met while opening a serial device into a sentence a technician can act on.
 * describeOpenFailure picks the wording by errno and names the path through shown(), which adds a
 * link's target. For busy it asks portHolder, which scans /proc/<pid>/fd for a descriptor pointing
 * at the device. For EISDIR and ENOTTY it asks kindOf what the path names.
 */
#include "platform/port_trouble.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// What kind of thing a path that is no terminal names, for "not a serial device".
std::string kindOf(const std::string& devicePath) {
  struct stat info {};
  if (stat(devicePath.c_str(), &info) != 0) {
    // stat follows links, so a link loop is reported here as ELOOP; any other failure gets the
    // system's own text.
    return errno == ELOOP ? "a symbolic link loop" : std::strerror(errno);
  }
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISREG(info.st_mode)) return "a plain file";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  // Whatever the checks above leave, such as a character or block device.
  return "a device that is no terminal";
}

std::string processName(const std::string& pid) {
  std::ifstream comm("/proc/" + pid + "/comm");
  std::string name;
  std::getline(comm, name);
  // A missing or unreadable comm file leaves the name empty.
  return name.empty() ? "a program" : name;
}

std::string userName() {
  const char* user = std::getenv("USER");
  // An unset or empty USER leaves "$USER" in the hint, which the shell expands when the command is
  // typed.
  return user != nullptr && *user != '\0' ? user : "$USER";
}

// The path as the technician should see it: a link (a COM entry, a by-id name) with its target.
std::string shown(const std::string& devicePath) {
  std::error_code error;
  if (!fs::is_symlink(devicePath, error)) return devicePath;
  const fs::path target = fs::read_symlink(devicePath, error);
  return error ? devicePath : devicePath + " -> " + target.string();
}

}  // namespace

std::string portHolder(const std::string& devicePath) {
  std::error_code error;
  // Resolving every link lets a path given as a link compare equal to the resolved targets of
  // /proc/<pid>/fd; a missing device yields no holder.
  const fs::path device = fs::canonical(devicePath, error);
  if (error) return {};
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    // Only all-digit entries are processes; "self" and the like are skipped.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;  // another user's process, or one that has just ended
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
      std::error_code gone;
      // The first matching descriptor wins, so only one holder is named even when several
      // processes have the device open.
      if (fs::read_symlink(fd.path(), gone) == device && !gone) {
        return processName(pid) + ", process " + pid;
      }
    }
  }
  return {};
}

std::string describeOpenFailure(const std::string& devicePath, int error) {
  const std::string path = shown(devicePath);
  switch (error) {
    case EBUSY:
    case EWOULDBLOCK: {
      const std::string holder = portHolder(devicePath);
      return "busy (held by " + (holder.empty() ? std::string("another program") : holder) + ")";
    }
    case EACCES:
    case EPERM:
      return "permission denied on " + path + " (join the dialout group: sudo adduser " +
             userName() + " dialout, then log in again)";
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return "no such device (" + path + ")";
    case ELOOP:
      return "not a serial device (" + path + ": a symbolic link loop)";
    case EISDIR:
    case ENOTTY:
      // The path is asked again, without the error, what kind of thing it names.
      return "not a serial device (" + path + ": " + kindOf(devicePath) + ")";
    default:
      return std::string(std::strerror(error)) + " (" + path + ")";
  }
}

}  // namespace platform
