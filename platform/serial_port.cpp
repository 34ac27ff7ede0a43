#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform {
namespace {

struct BaudEntry {
  uint32_t rate;
  speed_t code;
};

// The rates termios offers by name; others (14400, 56000, 128000, 256000) are refused.
constexpr BaudEntry kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

bool baudCode(uint32_t rate, speed_t& code) {
  for (const BaudEntry& entry : kBaudRates) {
    if (entry.rate == rate) {
      code = entry.code;
      return true;
    }
  }
  return false;
}

bool dataBitsFlag(uint8_t bits, tcflag_t& flag) {
  switch (bits) {
    case 5: flag = CS5; return true;
    case 6: flag = CS6; return true;
    case 7: flag = CS7; return true;
    case 8: flag = CS8; return true;
    default: return false;
  }
}

// Parity 0 none, 1 odd, 2 even, 3 mark, 4 space; false for other values.
bool parityFlags(uint8_t parity, tcflag_t& flags) {
  switch (parity) {
    case 0: flags = 0; return true;
    case 1: flags = PARENB | PARODD; return true;
    case 2: flags = PARENB; return true;
    case 3: flags = PARENB | CMSPAR | PARODD; return true;
    case 4: flags = PARENB | CMSPAR; return true;
    default: return false;
  }
}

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

}  // namespace

bool SerialPort::open(const std::string& devicePath) {
  close();
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios attributes{};
  // TIOCEXCL keeps other openers out of the device; the flock also keeps out programs that run
  // with privileges which TIOCEXCL lets through.
  const bool ready = tcgetattr(fd, &attributes) == 0 && ioctl(fd, TIOCEXCL) == 0 &&
                     flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!ready) {
    ::close(fd);
    return false;
  }
  cfmakeraw(&attributes);
  attributes.c_cflag |= CLOCAL | CREAD;
  attributes.c_cc[VMIN] = 0;
  attributes.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &attributes) != 0) {
    ::close(fd);
    return false;
  }
  tcflush(fd, TCIOFLUSH);
  fd_ = fd;
  return true;
}

void SerialPort::close() {
  if (fd_ < 0) return;
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

bool SerialPort::configure(const LineSettings& settings) {
  speed_t speed = 0;
  tcflag_t sizeFlag = 0;
  tcflag_t parity = 0;
  if (fd_ < 0 || !baudCode(settings.baudRate, speed) || !dataBitsFlag(settings.dataBits, sizeFlag) ||
      !parityFlags(settings.parity, parity) || settings.stopBits > 2) {
    return false;
  }
  termios attributes{};
  if (tcgetattr(fd_, &attributes) != 0) return false;
  cfmakeraw(&attributes);
  attributes.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  attributes.c_cflag |= CLOCAL | CREAD | sizeFlag | parity;
  if (settings.stopBits != 0) attributes.c_cflag |= CSTOPB;  // one and a half is sent as two
  if (settings.ctsFlow) attributes.c_cflag |= CRTSCTS;
  // A byte with a parity error arrives as 0, so the frame check rejects the reply.
  if (parity != 0) attributes.c_iflag |= INPCK;
  attributes.c_cc[VMIN] = 0;
  attributes.c_cc[VTIME] = 0;
  if (cfsetispeed(&attributes, speed) != 0 || cfsetospeed(&attributes, speed) != 0) return false;
  return tcsetattr(fd_, TCSANOW, &attributes) == 0;
}

void SerialPort::purge() {
  if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

void SerialPort::setRts(bool on) {
  if (fd_ < 0) return;
  int bits = TIOCM_RTS;
  // A pseudo-terminal has no modem-control lines and refuses this; nothing to do then.
  ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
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
