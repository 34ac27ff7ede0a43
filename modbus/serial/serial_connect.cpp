// The four serial connects: they differ only in the framing they give the new connection. Each
// port keeps the reason of its last failed connect for GetConnectFailure.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "brennix/brennix.h"
#include "core/library.h"
#include "platform/runtime.h"
#include "serial/serial_worker.h"

using brennix::ConnectionRecord;
using brennix::Library;
using brennix::LocalConnection;

namespace {

constexpr int32_t kMinTimeoutMs = 50;
constexpr int32_t kPorts = 9;

// The reason of the last connect of each COM port; empty after a success.
class ConnectFailures {
 public:
  void set(int32_t port, std::string reason) {
    const std::lock_guard<std::mutex> hold(mutex_);
    reasons_[static_cast<size_t>(port - 1)] = std::move(reason);
  }
  std::string get(int32_t port) {
    const std::lock_guard<std::mutex> hold(mutex_);
    return reasons_[static_cast<size_t>(port - 1)];
  }

 private:
  std::mutex mutex_;
  std::array<std::string, kPorts> reasons_;
};

ConnectFailures& connectFailures() {
  static ConnectFailures failures;
  return failures;
}

platform::LineSettings lineSettings(const SerialSettings& settings) {
  platform::LineSettings line;
  line.baudRate = settings.baudRate;
  line.parity = settings.parity;
  line.stopBits = settings.stopBits;
  line.dataBits = settings.dataBits;
  line.ctsFlow = (settings.ctsFlow & 1U) != 0;
  line.dsrFlow = (settings.dsrFlow & 1U) != 0;
  return line;
}

// Opens and sets up COM<port> for the allocated connection `id` and starts its worker. Returns
// why it could not, or nothing.
std::string openSerial(Library& library, int32_t id, int32_t port,
                       const SerialSettings& settings) {
  ConnectionRecord& record = *library.record(id);
  LocalConnection& local = library.local(id);
  if (!local.port.open(platform::resolveComPort(port))) return local.port.failure();
  local.port.purge();
  if (!local.port.configure(lineSettings(settings))) return local.port.failure();
  local.port.setRts(false);
  record.rtsKeying = 1;
  record.rtsOnDelayMs = settings.rtsOnDelayMs;
  record.rtsOffDelayMs = settings.rtsOffDelayMs;
  record.busy.store(0, std::memory_order_relaxed);
  if (!brennix::startSerialWorker(record, local)) return "cannot start the port's worker thread";
  return {};
}

// Opens the connection, or says why not. The settings record is required: without it there
// are no line settings and no RTS delays.
std::string trySerial(int32_t port, int32_t timeoutMs, const SerialSettings* settings,
                      uint16_t framing, int32_t& id) {
  id = -1;
  if (timeoutMs < kMinTimeoutMs) return "time-out below 50 ms";
  if (settings == nullptr) return "no line settings given";
  Library* library = Library::get();
  if (library == nullptr) return "the connection table cannot be mapped";
  const int32_t allocated = library->allocate(framing, timeoutMs);
  if (allocated < 0) return "all 9 connections are in use";
  std::string reason = openSerial(*library, allocated, port, *settings);
  if (reason.empty()) {
    id = allocated;
  } else {
    library->release(allocated);
  }
  return reason;
}

int32_t connectSerial(int32_t port, int32_t timeoutMs, const SerialSettings* settings,
                      uint16_t framing) {
  if (port < 1 || port > kPorts) return -1;
  int32_t id = -1;
  connectFailures().set(port, trySerial(port, timeoutMs, settings, framing, id));
  return id;
}

}  // namespace

int32_t ConnectRTU(int32_t port, int32_t timeoutMs, const SerialSettings* settings) {
  return connectSerial(port, timeoutMs, settings, MB_FRAMING_RTU);
}

int32_t ConnectASCII(int32_t port, int32_t timeoutMs, const SerialSettings* settings) {
  return connectSerial(port, timeoutMs, settings, MB_FRAMING_ASCII);
}

int32_t ConnectDanielsRTU(int32_t port, int32_t timeoutMs, const SerialSettings* settings) {
  return connectSerial(port, timeoutMs, settings, MB_FRAMING_DANIELS_RTU);
}

int32_t ConnectDanielsASCII(int32_t port, int32_t timeoutMs, const SerialSettings* settings) {
  return connectSerial(port, timeoutMs, settings, MB_FRAMING_DANIELS_ASCII);
}

int32_t GetConnectFailure(int32_t port, char* buffer, int32_t size) {
  const std::string reason = port >= 1 && port <= kPorts ? connectFailures().get(port) : "";
  if (buffer != nullptr && size > 0) {
    const size_t copied = std::min(reason.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, reason.data(), copied);
    buffer[copied] = '\0';
  }
  return static_cast<int32_t>(reason.size());
}
