// A pseudo-terminal published as COM<n> in the private COM folder: the library opens the
// terminal side through the name, the test plays the device on the master side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brennix_test {

class PtyPort {
 public:
  explicit PtyPort(int comNumber);
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  int comNumber() const { return comNumber_; }
  int masterFd() const { return master_; }

  // Reads up to `count` bytes, waiting up to timeoutMs in all.
  std::vector<uint8_t> read(size_t count, int timeoutMs) const;
  // Reads until `timeoutMs` passes without a byte.
  std::vector<uint8_t> readUntilQuiet(int timeoutMs) const;
  void write(const std::vector<uint8_t>& bytes) const;
  // Waits until what was written can be read at the terminal side, which the library holds
  // open in this process. False when it cannot be seen within timeoutMs.
  bool awaitTerminalInput(int timeoutMs) const;
  // Tears the pair down, as when a USB adapter is pulled out: the controlling side is closed
  // and the COM name removed. The terminal side the library holds reports a hang-up.
  void hangUp();

 private:
  int comNumber_;
  int master_;
  std::string link_;
};

// Modbus RTU CRC appended low byte first.
std::vector<uint8_t> withCrc(std::vector<uint8_t> frame);

}  // namespace brennix_test
