// Reads, writes and pauses on a serial port that a second descriptor (the wake signal) can cut
// short at any moment, so that closing a connection never waits out a time-out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace brennix {

// A one-way latch on an eventfd: once raised it stays raised and every wait returns at once.
class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void raise();
  // Pauses up to `ms` milliseconds. False when the signal is (or gets) raised.
  bool sleep(int ms) const;

 private:
  int fd_;
};

// An auto-reset event on an eventfd, so that a wait can also watch other descriptors: set()
// is kept until one wait() (or consume()) takes it; several sets before then count as one.
class StartSignal {
 public:
  StartSignal();
  ~StartSignal();
  StartSignal(const StartSignal&) = delete;
  StartSignal& operator=(const StartSignal&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }  // readable while set
  void set();
  void wait();     // until set, then takes it
  void consume();  // takes a set that is waiting, if any

 private:
  int fd_;
};

// True when `error` (an errno from a read or write) says the device itself failed or went away.
bool meansPortGone(int error);

// Port operations bounded by a time-out. Each returns std::nullopt when the wake signal cut it
// short, else the number of bytes moved (fewer than asked on time-out or error). An error that
// means the device itself failed or went away (EIO, ENXIO, ENODEV, a hang-up, an end of file)
// ends the operation at once and marks the port lost; it stays lost.
class LineIo {
 public:
  LineIo(int portFd, const WakeSignal& wake) : portFd_(portFd), wake_(wake) {}

  std::optional<size_t> read(uint8_t* data, size_t length, int timeoutMs);
  std::optional<size_t> write(const uint8_t* data, size_t length, int timeoutMs);
  bool portLost() const { return lost_; }

 private:
  // Waits until the port is ready for `events` or the deadline (ms from now) passes.
  enum class Ready { Port, TimedOut, Woken, Failed };
  Ready waitFor(short events, int remainingMs) const;

  int portFd_;
  const WakeSignal& wake_;
  bool lost_ = false;
};

}  // namespace brennix
