// The governor's end of a simulated serial line: the master side of a pseudo-terminal pair. The
// other side (/dev/pts/N) is what clients open as their COM port.
#pragma once

#include <memory>
#include <string>

namespace sim {

class PtyPort {
 public:
  // Opens the pair; null with `error` set when the system refuses.
  static std::unique_ptr<PtyPort> open(std::string& error);
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  // Master side: requests are read and replies written here.
  int lineFd() const { return master_; }
  // Path of the client side.
  const std::string& device() const { return device_; }

  // Readable when a client has opened or closed the device; call clientsChanged() then.
  int watchFd() const { return watch_; }
  // Clears a client's exclusive-open flag once the last client has gone. A pseudo-terminal keeps
  // that flag after its opener closes, which would lock every later (unprivileged) client out.
  void clientsChanged();
  // How many times the last client has closed the device so far (counted by clientsChanged()).
  unsigned lastClientCloses() const { return lastClientCloses_; }

  // The line reported a hang-up (every client-side descriptor gone, e.g. after a vhangup):
  // opens the client side again so that serving can go on. False when that failed.
  bool recoverHangup();

 private:
  PtyPort(int master, int holder, int watch, std::string device);

  int master_;
  int holder_;  // our own client-side descriptor: keeps the line up between clients
  int watch_;
  int clients_ = 0;
  unsigned lastClientCloses_ = 0;
  std::string device_;
};

}  // namespace sim
