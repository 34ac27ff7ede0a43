// The four serial connects: they differ only in the framing they give the new connection.
#include "brennix/brennix.h"
#include "core/library.h"
#include "platform/runtime.h"
#include "serial/serial_worker.h"

using brennix::ConnectionRecord;
using brennix::Library;
using brennix::LocalConnection;

namespace {

constexpr int32_t kMinTimeoutMs = 50;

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

// Opens and sets up COM<port> for the allocated connection `id` and starts its worker.
bool openSerial(Library& library, int32_t id, int32_t port, const SerialSettings& settings) {
  ConnectionRecord& record = *library.record(id);
  LocalConnection& local = library.local(id);
  if (!local.port.open(platform::resolveComPort(port))) return false;
  local.port.purge();
  if (!local.port.configure(lineSettings(settings))) return false;
  local.port.setRts(false);
  record.rtsKeying = 1;
  record.rtsOnDelayMs = settings.rtsOnDelayMs;
  record.rtsOffDelayMs = settings.rtsOffDelayMs;
  record.busy.store(0, std::memory_order_relaxed);
  return brennix::startSerialWorker(record, local);
}

// The settings record is required: without it there are no line settings and no RTS delays.
int32_t connectSerial(int32_t port, int32_t timeoutMs, const SerialSettings* settings,
                      uint16_t framing) {
  if (port < 1 || port > 9 || timeoutMs < kMinTimeoutMs || settings == nullptr) return -1;
  Library* library = Library::get();
  if (library == nullptr) return -1;
  const int32_t id = library->allocate(framing, timeoutMs);
  if (id < 0) return -1;
  if (!openSerial(*library, id, port, *settings)) {
    library->release(id);
    return -1;
  }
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
