/*
 * Publishes a device under a COM<n> name by creating a symlink in a private folder. It first takes
 * an exclusive flock on a hidden per-port lock file, and that descriptor stays open for the link's
 * whole lifetime. publish checks the port, prepares the folder, takes the lock and refuses to
 * replace anything but a leftover pseudo-terminal link. It then swaps the new link in through a
 * temporary name. The destructor removes the link only if it still points at this device, then
 * releases the lock by closing its descriptor.
 */
#include "sim/com_port_link.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/private_dir.h"
#include "platform/runtime.h"

namespace sim {
namespace {

constexpr char kPseudoTerminalFolder[] = "/dev/pts/";

std::string readLink(const std::string& path) {
  char target[4096];
  // One byte is held back from the buffer, and the string is built from the returned length
  // because readlink writes no terminator. A failure, such as a path that is not a link, yields an
  // empty string.
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

}  // namespace

std::unique_ptr<ComPortLink> ComPortLink::publish(int port, const std::string& device,
                                                  std::string& error) {
  if (port < 1 || port > 9) {
    error = "port must be 1..9";
    return nullptr;
  }
  const std::string dir = platform::comPortDir();
  std::string why;
  if (!platform::ensurePrivateDir(dir, &why)) {
    error = "cannot use the COM folder: " + why;
    return nullptr;
  }
  const std::string name = "COM" + std::to_string(port);
  const std::string lockPath = dir + "/." + name + ".lock";
  const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) {
    error = "cannot open " + lockPath + ": " + std::strerror(errno);
    return nullptr;
  }
  // LOCK_NB makes a second simulator fail at once instead of blocking.
  if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    error = name + " is already served by another simulator";
    ::close(lockFd);
    return nullptr;
  }
  // A link left behind by a simulator that died (to a pseudo-terminal) is replaced; anything else
  // is not ours: a link to a real port is the user's setting of that COM port.
  const std::string linkPath = dir + "/" + name;
  struct stat st {};
  if (lstat(linkPath.c_str(), &st) == 0) {
    const std::string target = S_ISLNK(st.st_mode) ? readLink(linkPath) : std::string();
    // rfind with position 0 is a prefix test, so only a link whose target starts with /dev/pts/
    // passes. A regular file gives an empty target and fails.
    if (target.rfind(kPseudoTerminalFolder, 0) != 0) {
      error = S_ISLNK(st.st_mode) ? linkPath + " is set up for " + target + "; choose another port"
                                  : linkPath + " exists and is not a symlink";
      ::close(lockFd);
      return nullptr;
    }
  }
  const std::string tempPath = linkPath + ".new";
  ::unlink(tempPath.c_str());
  // Making the link under a temporary name and renaming it over linkPath replaces a stale link in
  // one step, so COM<n> never disappears in between.
  if (::symlink(device.c_str(), tempPath.c_str()) != 0 ||
      ::rename(tempPath.c_str(), linkPath.c_str()) != 0) {
    error = "cannot publish " + linkPath + ": " + std::strerror(errno);
    ::unlink(tempPath.c_str());
    ::close(lockFd);
    return nullptr;
  }
  return std::unique_ptr<ComPortLink>(new ComPortLink(name, linkPath, device, lockFd));
}

ComPortLink::ComPortLink(std::string name, std::string linkPath, std::string device, int lockFd)
    : name_(std::move(name)), linkPath_(std::move(linkPath)), device_(std::move(device)),
      lockFd_(lockFd) {}

ComPortLink::~ComPortLink() {
  // A link repointed elsewhere since publish is left alone.
  if (readLink(linkPath_) == device_) ::unlink(linkPath_.c_str());
  ::close(lockFd_);
}

}  // namespace sim
