/*
 * Drives the library's TCP client through a message window of its own. The constructor points the
 * library at a port through the environment and connects with the window and the two message
 * numbers. `read`, `write` and `transparent` start a transaction and pass its starting result to
 * `finish`, which waits for the response message and then asks for the result. `await` keeps
 * messages of other numbers in `kept_` and serves them first on a later call, so a connection
 * event that comes before a response is not lost.
 */
#include "support/tcp_client.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tcp_test {

// Overwriting is allowed and the environment is process-wide, so every later ConnectTCP uses the
// port set last.
void useDevicePort(uint16_t port) { setenv("BRENNIX_TCP_PORT", std::to_string(port).c_str(), 1); }

TcpClient::TcpClient(uint16_t port, uint16_t framing, int32_t timeoutMs)
    : window_(platform::MessageWindow::create()), framing_(framing) {
  // Throwing here happens before any connect, and `id_` stays -1.
  if (!window_) throw std::runtime_error("cannot create a message window");
  useDevicePort(port);
  TcpConnectParams params{};
  params.window = window_->handle();
  params.responseMessage = kResponseMessage;
  params.connectionMessage = kConnectionMessage;
  params.framing = framing;
  params.timeoutMs = timeoutMs;
  id_ = ConnectTCP(htonl(INADDR_LOOPBACK), &params);
}

TcpClient::~TcpClient() { close(); }

int32_t TcpClient::close() {
  // A second close returns MB_ERR_INVALID_ID without calling the library, so the destructor does
  // nothing after a test has already closed the connection.
  if (id_ < 0) return MB_ERR_INVALID_ID;
  const int32_t result = CloseConnection(id_);
  id_ = -1;
  return result;
}

std::optional<platform::WindowMessage> TcpClient::await(uint32_t number, int timeoutMs) {
  // Kept messages are searched oldest first, and the one found is removed so it is handed out only
  // once.
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->message == number) {
      const platform::WindowMessage found = *it;
      kept_.erase(it);
      return found;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Recomputing the time left on each loop makes the whole wait, not each get, keep to
    // `timeoutMs`.
    if (left.count() < 0) return std::nullopt;
    const std::optional<platform::WindowMessage> message =
        window_->get(static_cast<int>(left.count()));
    // A get that returns nothing ends the wait; the messages already set aside stay kept.
    if (!message) return std::nullopt;
    if (message->message == number) return message;
    kept_.push_back(*message);
  }
}

Outcome TcpClient::finish(int32_t started, uint16_t count, int waitMs) {
  Outcome outcome;
  outcome.started = started;
  // A failed start returns at once with `notified` false and `status` -1.
  if (started != MB_OK) return outcome;
  const std::optional<platform::WindowMessage> done = await(kResponseMessage, waitMs);
  outcome.notified = done.has_value();
  if (!done) return outcome;
  outcome.wParam = done->wParam;
  outcome.lParam = done->lParam;
  uint16_t values[MB_DATA_AREA_BYTES / 2] = {};
  outcome.status = MODBUSResponse(id_, nullptr, values, count);
  // Only `count` values are copied out, clipped to the buffer size; for example a count of 1 gives
  // a single value.
  outcome.values.assign(values, values + std::min<size_t>(count, std::size(values)));
  return outcome;
}

Outcome TcpClient::read(uint8_t function, uint16_t startRegister, uint16_t count, uint8_t slave,
                        int waitMs) {
  const ModbusRequest request{slave, function, startRegister, count};
  return finish(PollMODBUS(id_, &request), count, waitMs);
}

Outcome TcpClient::write(uint8_t function, uint16_t startRegister,
                         const std::vector<uint32_t>& values, uint8_t slave, int waitMs) {
  const ModbusRequest request{slave, function, startRegister, static_cast<uint16_t>(values.size())};
  // The wide framings send 4 bytes per value and the others send 2; for example, 0x1234 goes out
  // as 34 12 in a 2-byte framing.
  const bool wide = framing_ == MB_FRAMING_DANIELS_ASCII || framing_ == MB_FRAMING_DANIELS_RTU;
  std::vector<uint8_t> bytes;
  for (uint32_t value : values) {
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + (wide ? 4 : 2));  // little-endian machine
  }
  // A count of 0 is passed because a write reads no register values back.
  return finish(WriteMODBUS(id_, &request, bytes.data()), 0, waitMs);
}

Outcome TcpClient::transparent(const std::vector<uint8_t>& bytes, int waitMs) {
  Outcome outcome = finish(
      WriteTransparentString(id_, static_cast<uint16_t>(bytes.size()), bytes.data()), 0, waitMs);
  // The raw reply is asked for only after the response message came; if reading it fails, `reply`
  // stays empty.
  if (!outcome.notified) return outcome;
  uint8_t reply[MB_TRANSPARENT_MAX];
  uint16_t length = 0;
  if (ReadTransparentResponse(id_, &length, reply, sizeof reply) == MB_OK) {
    outcome.reply.assign(reply, reply + length);
  }
  return outcome;
}

}  // namespace tcp_test
