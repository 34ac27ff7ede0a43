// The one device that the libmodbus client and libbrennix are measured against: a libmodbus
// Modbus TCP server on 127.0.0.1 (any number of connections at once) and libmodbus RTU slaves
// (address 1) on pseudo-terminals, all served by one child process from one register map, so
// that the device's own work never counts in the measuring process's CPU time.
// Holding registers 0..199 hold 1000 + address.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

class LibmodbusPeer {
 public:
  // Forks the serving process, with `terminals` pseudo-terminals. Make it before any thread
  // starts. ok() tells whether it serves.
  explicit LibmodbusPeer(int terminals);
  ~LibmodbusPeer();  // ends the process
  LibmodbusPeer(const LibmodbusPeer&) = delete;
  LibmodbusPeer& operator=(const LibmodbusPeer&) = delete;

  bool ok() const { return pid_ > 0 && tcpPort_ != 0; }
  uint16_t tcpPort() const { return tcpPort_; }
  // Device path of the terminal side of pseudo-terminal i, for the master under test to open.
  const std::string& terminal(int i) const { return terminals_[static_cast<size_t>(i)]; }

 private:
  pid_t pid_ = -1;
  uint16_t tcpPort_ = 0;
  std::vector<std::string> terminals_;
};

}  // namespace bench
