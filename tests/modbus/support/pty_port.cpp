/*
 * Opens a non-blocking pseudo-terminal pair, publishes its terminal side as a COM<n> symlink in
 * the private COM folder, and lets the test read and write raw bytes on the controlling side.
 * Reads poll against one overall deadline and retry after a failed read, so they also work before
 * the library has opened the terminal side. hangUp removes the link and closes the controlling
 * descriptor once, and the destructor calls it. withCrc appends the Modbus RTU check to frames the
 * test writes.
 */
#include "support/pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <cstdlib>
#include <stdexcept>

#include "codec/codec.h"
#include "support/private_runtime.h"

namespace brennix_test {

PtyPort::PtyPort(int comNumber) : comNumber_(comNumber) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("cannot create a pseudo-terminal");
  }
  link_ = privateRuntime().comDir + "/COM" + std::to_string(comNumber);
  // Removes a link left by an earlier pair under the same number, because symlink fails when the
  // name already exists.
  unlink(link_.c_str());
  if (symlink(ptsname(master_), link_.c_str()) != 0) {
    throw std::runtime_error("cannot publish " + link_);
  }
}

PtyPort::~PtyPort() { hangUp(); }

void PtyPort::hangUp() {
  if (master_ < 0) return;  // the name may belong to a new pair by now
  unlink(link_.c_str());
  close(master_);
  master_ = -1;
}

bool PtyPort::awaitTerminalInput(int timeoutMs) const {
  std::error_code error;
  const std::filesystem::path terminal = std::filesystem::canonical(link_, error);
  if (error) return false;
  // Scans this process's open descriptors for one that resolves to the terminal path. The first
  // match is polled and decides the result, and no match gives false.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code gone;
    if (std::filesystem::read_symlink(fd.path(), gone) != terminal || gone) continue;
    pollfd watch{std::stoi(fd.path().filename().string()), POLLIN, 0};
    return poll(&watch, 1, timeoutMs) == 1 && (watch.revents & POLLIN) != 0;
  }
  return false;
}

std::vector<uint8_t> PtyPort::read(size_t count, int timeoutMs) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<uint8_t> bytes;
  while (bytes.size() < count) {
    // The time left is rounded up, so 0.4 ms left still polls for 1 ms instead of ending the read
    // early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd watch{master_, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
    uint8_t chunk[512];
    const size_t want = std::min(count - bytes.size(), sizeof chunk);
    const ssize_t got = ::read(master_, chunk, want);
    // EIO: the terminal side is not open (yet or any more); wait for it.
    if (got <= 0) {
      usleep(1000);
      continue;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

std::vector<uint8_t> PtyPort::readUntilQuiet(int timeoutMs) const {
  std::vector<uint8_t> bytes;
  for (;;) {
    // Each byte gets a fresh timeoutMs, so the quiet gap starts again after every byte that
    // arrives.
    const std::vector<uint8_t> more = read(1, timeoutMs);
    if (more.empty()) return bytes;
    bytes.push_back(more[0]);
  }
}

void PtyPort::write(const std::vector<uint8_t>& bytes) const {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
    } else {
      pollfd watch{master_, POLLOUT, 0};
      poll(&watch, 1, 100);
    }
  }
}

std::vector<uint8_t> withCrc(std::vector<uint8_t> frame) {
  const uint16_t crc = brennix::codec::crc16(frame.data(), frame.size());
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

}  // namespace brennix_test
