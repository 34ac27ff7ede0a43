#include "platform/serial_port.h"

#include "platform/port_trouble.h"
#include "platform/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll(): -1 waits forever when there is no deadline.
int pollTimeout(bool forever, Clock::time_point deadline) {
  if (forever) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until the port is ready for `events`; false on time-out or when the line is gone.
bool waitReady(int fd, short events, bool forever, Clock::time_point deadline) {
  for (;;) {
    const int timeout = pollTimeout(forever, deadline);
    pollfd watch{fd, events, 0};
    const int ready = poll(&watch, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // A hung-up or failed line would report itself ready for ever; the caller just found
    // nothing to transfer, so stop.
    if ((watch.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    return (watch.revents & events) != 0;
  }
}

// The terminal side of a Unix98 pseudo-terminal pair (majors 136 to 143).
bool isPseudoTerminal(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned kind = major(info.st_rdev);
  return kind >= 136 && kind <= 143;
}

}  // namespace

bool SerialPort::fail(const std::string& reason) {
  failure_ = reason;
  return false;
}

bool SerialPort::failOpening(const std::string& devicePath, int error) {
  failure_ = describeOpenFailure(devicePath, error);
  errno = error;  // as the failed call left it, for callers that tell busy from the rest
  return false;
}

bool SerialPort::open(const std::string& devicePath) {
  close();
  failure_.clear();
  if (devicePath.empty()) return fail("no such device");
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failOpening(devicePath, errno);
  termios attributes{};
  // TIOCEXCL keeps other openers out of the device; the flock also keeps out programs that run
  // with privileges which TIOCEXCL lets through.
  const bool ready = tcgetattr(fd, &attributes) == 0 && ioctl(fd, TIOCEXCL) == 0 &&
                     flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!ready) {
    const int error = errno;
    ::close(fd);
    return failOpening(devicePath, error);
  }
  cfmakeraw(&attributes);
  attributes.c_cflag |= CLOCAL | CREAD;
  attributes.c_cc[VMIN] = 0;
  attributes.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &attributes) != 0) {
    const int error = errno;
    ::close(fd);
    return failOpening(devicePath, error);
  }
  tcflush(fd, TCIOFLUSH);
  fd_ = fd;
  hasRts_ = true;
  return true;
}

void SerialPort::close() {
  if (fd_ < 0) return;
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

bool SerialPort::configure(const LineSettings& settings) {
  termios current{};
  if (fd_ < 0 || tcgetattr(fd_, &current) != 0) return fail("the port is not open");
  termios attributes = current;
  if (!applyLineSettings(settings, attributes)) {
    return fail("line settings not supported (" + std::to_string(settings.baudRate) + " baud, " +
                std::to_string(settings.dataBits) + " data bits, parity code " +
                std::to_string(settings.parity) + ", stop bits code " +
                std::to_string(settings.stopBits) + ")");
  }
  if (tcsetattr(fd_, TCSANOW, &attributes) == 0) return true;
  if (errno == EINVAL && isPseudoTerminal(fd_)) {
    // Some kernels refuse a change of character size or parity generation on a
    // pseudo-terminal; it has no such bits on its wire, so it keeps its own. The rest applies,
    // the parity check and its sense (INPCK, PARODD) among it, so the other end can still see
    // which parity was asked for.
    constexpr tcflag_t kFraming = CSIZE | PARENB | CMSPAR;
    attributes.c_cflag = (attributes.c_cflag & ~kFraming) | (current.c_cflag & kFraming);
    if (tcsetattr(fd_, TCSANOW, &attributes) == 0) return true;
  }
  return fail(std::string("line settings refused: ") + std::strerror(errno));
}

void SerialPort::purge() {
  if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

void SerialPort::setRts(bool on) {
  if (fd_ < 0 || !hasRts_) return;
  int bits = TIOCM_RTS;
  // A device without modem-control lines (a pseudo-terminal) refuses this for good.
  if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0 && (errno == ENOTTY || errno == EINVAL)) {
    hasRts_ = false;
  }
}

void SerialPort::drain() {
  if (fd_ < 0) return;
  while (tcdrain(fd_) != 0 && errno == EINTR) {
  }
}

size_t SerialPort::write(const uint8_t* data, size_t length, int timeoutMs) {
  if (fd_ < 0) return 0;
  const bool forever = timeoutMs < 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd_, data + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    if (!waitReady(fd_, POLLOUT, forever, deadline)) break;
  }
  return done;
}

size_t SerialPort::read(uint8_t* data, size_t length, int timeoutMs) {
  if (fd_ < 0) return 0;
  const bool forever = timeoutMs < 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::read(fd_, data + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A raw line without VMIN answers "nothing yet" with 0 (or EAGAIN); anything else (the
    // other end hung up, an I/O error) ends the read.
    if (n < 0 && errno != EAGAIN) break;
    if (!waitReady(fd_, POLLIN, forever, deadline)) break;
  }
  return done;
}

}  // namespace platform
