// A serial device opened through termios, with the operations the Modbus worker needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct LineSettings {
  uint32_t baudRate = 9600;
  uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t stopBits = 0;  // 0 one, 1 one and a half (taken as two), 2 two
  uint8_t dataBits = 8;  // 5..8
  bool ctsFlow = false;  // output waits for CTS
  bool dsrFlow = false;  // output waits for DSR (not available on Linux; ignored)
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort() { close(); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens a device path exclusively (TIOCEXCL), raw, non-blocking underneath. False on failure,
  // with the reason in failure() and errno as the failed call left it.
  bool open(const std::string& devicePath);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Applies the line settings. False when the device refuses them (e.g. an unsupported rate),
  // with the reason in failure(). A pseudo-terminal that refuses a change of parity or data bits
  // keeps its own (it carries bytes, not bits), and the settings count as applied.
  bool configure(const LineSettings& settings);
  // Why the last open() or configure() failed, for the technician; empty after a success.
  const std::string& failure() const { return failure_; }
  // Discards whatever waits in both directions.
  void purge();
  // Raises or drops RTS. Devices without modem-control lines (a pseudo-terminal) refuse it; after
  // the first refusal it is not asked again.
  void setRts(bool on);
  // False once the device has refused RTS control: keying it around a frame is then pointless.
  bool hasRts() const { return hasRts_; }
  // Blocks until every written byte has left the transmitter (tcdrain).
  void drain();

  // Writes all `length` bytes, waiting up to timeoutMs in total; returns bytes written.
  size_t write(const uint8_t* data, size_t length, int timeoutMs);
  // Reads until `length` bytes have arrived or timeoutMs has passed since the call; returns the
  // count read (0 on time-out).
  size_t read(uint8_t* data, size_t length, int timeoutMs);

 private:
  bool fail(const std::string& reason);
  bool failOpening(const std::string& devicePath, int error);

  int fd_ = -1;
  bool hasRts_ = true;
  std::string failure_;
};

}  // namespace platform
