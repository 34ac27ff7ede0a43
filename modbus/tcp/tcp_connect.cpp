// Modbus TCP connect: a stream socket connected to the device, then the connection's thread and
// its window.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "brennix/brennix.h"
#include "core/library.h"
#include "platform/message_window.h"

using brennix::ConnectionRecord;
using brennix::Library;

namespace {

constexpr uint16_t kModbusPort = 502;
// The connect blocks the caller; a device that never answers must not block it for the minutes
// the system would wait.
constexpr int kConnectLimitMs = 5000;

// The device's port: BRENNIX_TCP_PORT (1..65535) when set, else 502.
uint16_t devicePort() {
  const char* text = std::getenv("BRENNIX_TCP_PORT");
  if (text == nullptr) return kModbusPort;
  unsigned port = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, port);
  if (error != std::errc() || stop != end || port == 0 || port > 65535) return kModbusPort;
  return static_cast<uint16_t>(port);
}

bool waitConnected(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectLimitMs);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watch{fd, POLLOUT, 0};
    const int ready = poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
}

// A stream socket bound to any local address and port, connected to `address` (network byte
// order) at the device's port. -1 when any step fails.
int connectSocket(uint32_t address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = address;
  remote.sin_port = htons(devicePort());
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
  const bool connected =
      bound && (connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0 ||
                (errno == EINPROGRESS && waitConnected(fd)));
  if (!connected) {
    ::close(fd);
    return -1;
  }
  // One request and one reply at a time: each goes out at once.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

int32_t ConnectTCP(uint32_t address, const TcpConnectParams* params) {
  if (params == nullptr) return -1;
  Library* library = Library::get();
  if (library == nullptr) return -1;
  const int32_t id = library->allocate(params->framing, params->timeoutMs);
  if (id < 0) return -1;
  const int fd = connectSocket(address);
  if (fd < 0) {
    library->release(id);
    return -1;
  }
  ConnectionRecord& record = *library->record(id);
  // The window is known before the thread runs, so that a close right away is reported.
  record.connectionMessage.store(params->connectionMessage, std::memory_order_relaxed);
  HookRspNotification(id, params->window, params->responseMessage, 0);
  library->local(id).tcp = brennix::TcpLink::start(fd, record, id, library->local(id).ended);
  if (!library->local(id).tcp) {
    library->release(id);
    return -1;
  }
  if (params->window != 0) {
    platform::postMessage(params->window, params->connectionMessage, MB_EVENT_TCP_CONNECTED,
                          static_cast<uint32_t>(id));
  }
  return id;
}
