#include "sim/pty_port.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Raw line: no echo (a reply must never come back as a request), no translation.
int openRawClientSide(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios tio{};
  if (tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  return fd;
}

}  // namespace

std::unique_ptr<PtyPort> PtyPort::open(std::string& error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    error = systemError("posix_openpt");
    return nullptr;
  }
  char name[128] = {};
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    error = systemError("pseudo-terminal set-up");
    ::close(master);
    return nullptr;
  }
  const std::string device = name;
  const int holder = openRawClientSide(device);
  if (holder < 0) {
    error = systemError(("open " + device).c_str());
    ::close(master);
    return nullptr;
  }
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, device.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    error = systemError("inotify");
    if (watch >= 0) ::close(watch);
    ::close(holder);
    ::close(master);
    return nullptr;
  }
  return std::unique_ptr<PtyPort>(new PtyPort(master, holder, watch, device));
}

PtyPort::PtyPort(int master, int holder, int watch, std::string device)
    : master_(master), holder_(holder), watch_(watch), device_(std::move(device)) {}

PtyPort::~PtyPort() {
  ::close(watch_);
  if (holder_ >= 0) ::close(holder_);
  ::close(master_);
}

void PtyPort::clientsChanged() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(watch_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t pos = 0; pos < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
      if (event->mask & IN_OPEN) ++clients_;
      if ((event->mask & IN_CLOSE) && --clients_ == 0) ++lastClientCloses_;
      if (event->mask & IN_Q_OVERFLOW) clients_ = 0;  // lost count: assume nobody is left
      pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  // Our own holder was opened before the watch, so its events are never counted.
  if (clients_ <= 0) {
    clients_ = 0;
    if (holder_ >= 0) ioctl(holder_, TIOCNXCL);
  }
}

bool PtyPort::recoverHangup() {
  // The watch sees this open and the close of the old holder: they cancel out.
  const int fd = openRawClientSide(device_);
  if (fd < 0) return false;
  if (holder_ >= 0) ::close(holder_);
  holder_ = fd;
  return true;
}

}  // namespace sim
