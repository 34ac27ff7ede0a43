// libbrennix's TCP client as a caller drives it: ConnectTCP to 127.0.0.1 at a given port (the
// library takes it from BRENNIX_TCP_PORT), transactions that wait for their response message,
// and the connection events.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "brennix/brennix.h"
#include "platform/message_window.h"

namespace tcp_test {

inline constexpr uint32_t kResponseMessage = 0x0465 + 10;
inline constexpr uint32_t kConnectionMessage = 0x0464;

struct Outcome {
  int32_t started = -1;   // result of the starting call
  bool notified = false;  // the response message arrived
  int32_t status = -1;    // MODBUSResponse
  std::vector<uint16_t> values;
  std::vector<uint8_t> reply;  // raw reply of a transparent string
  uint32_t wParam = 0;
  uint32_t lParam = 0;
};

// Points the library at `port` for the connects that follow.
void useDevicePort(uint16_t port);

class TcpClient {
 public:
  TcpClient(uint16_t port, uint16_t framing = MB_FRAMING_RTU, int32_t timeoutMs = 1000);
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  int32_t id() const { return id_; }
  int32_t close();

  Outcome read(uint8_t function, uint16_t startRegister, uint16_t count, uint8_t slave = 1,
               int waitMs = 10000);
  // Values are 16-bit, 32-bit in the Daniels framings (`wide`).
  Outcome write(uint8_t function, uint16_t startRegister, const std::vector<uint32_t>& values,
                uint8_t slave = 1, int waitMs = 10000);
  Outcome transparent(const std::vector<uint8_t>& bytes, int waitMs = 10000);
  // The result of a transaction started by hand (started = its starting call's result).
  Outcome finish(int32_t started, uint16_t count, int waitMs = 10000);

  // The next message `number` posted to the client's window within the time.
  std::optional<platform::WindowMessage> await(uint32_t number, int timeoutMs);

 private:
  std::unique_ptr<platform::MessageWindow> window_;
  std::deque<platform::WindowMessage> kept_;
  uint16_t framing_;
  int32_t id_ = -1;
};

}  // namespace tcp_test
