// Modem calls: line devices are the data modems of the modem list (line_devices.h); a call is
// placed with Hayes commands on the modem's serial device and followed by a ModemCall.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "brennix/brennix.h"
#include "core/library.h"
#include "modem/call_state.h"
#include "modem/hayes.h"
#include "modem/line_devices.h"

using brennix::ConnectionRecord;
using brennix::Library;
using brennix::LocalConnection;

namespace {

constexpr int kCommandLimitMs = 2000;  // for the modem's OK to a set-up command
constexpr const char* kUnnamedLine = "Line Unnamed";

// A name the caller can show: printable ASCII, else the generic one.
bool isShowable(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  }
  return true;
}

// Opens the modem's device as the connection's port and dials: reset, no echo, then the number.
// Returns the failure's call state text, or null once the dial command has gone out.
const char* placeCall(LocalConnection& local, const std::string& device, const std::string& number) {
  if (!local.port.open(device)) {
    return errno == EBUSY || errno == EWOULDBLOCK ? "Line is already in use" : "Unable to use line";
  }
  brennix::ModemLine line(local.port.fd(), local.wake);
  const bool placed = line.command("ATZ", kCommandLimitMs) &&
                      line.command("ATE0", kCommandLimitMs) && line.send("ATDT" + number);
  return placed ? nullptr : "Unable to use line";
}

}  // namespace

int32_t NumberOfLineDevices(void) {
  return static_cast<int32_t>(brennix::refreshLineDevices());
}

int32_t GetLineDeviceName(int32_t device, char* buffer, uint16_t size) {
  const std::optional<brennix::LineDevice> line = brennix::lineDevice(device);
  if (!line || buffer == nullptr || size == 0) return 0;
  const std::string name = isShowable(line->name) ? line->name : kUnnamedLine;
  const size_t length = std::min<size_t>(name.size(), size - 1U);
  std::memcpy(buffer, name.data(), length);
  buffer[length] = '\0';
  return 1;
}

int32_t DialCall(int32_t device, const DialRequest* request) {
  const std::optional<brennix::LineDevice> line = brennix::lineDevice(device);
  if (!line) {
    brennix::setCallState("Invalid Line Device Id");
    return -1;
  }
  if (request == nullptr) {
    brennix::setCallState("LINEERR_INVALPOINTER");
    return -1;
  }
  const std::optional<std::string> number =
      brennix::dialNumber(request->phoneNumber, sizeof request->phoneNumber);
  if (!number) {
    brennix::setCallState("LINEERR_INVALADDRESS");
    return -1;
  }
  Library* library = Library::get();
  const int32_t id = library != nullptr ? library->allocate(request->framing, request->timeoutMs) : -1;
  if (id < 0) {
    brennix::setCallState("No Connections available");
    return -1;
  }
  ConnectionRecord& record = *library->record(id);
  LocalConnection& local = library->local(id);
  record.connectionMessage.store(request->connectionMessage, std::memory_order_relaxed);
  record.notifyWindow.store(request->window, std::memory_order_release);

  // A dial that fails on the way closes the line at once: the record, and with it the port, is
  // given back.
  if (const char* failure = placeCall(local, line->path, *number)) {
    brennix::setCallState(failure);
    library->release(id);
    return -1;
  }
  brennix::setCallState("Dialing");
  local.call = std::unique_ptr<brennix::ModemCall>(new (std::nothrow)
                                                       brennix::ModemCall(record, local, id));
  if (!local.call || !local.call->follow()) {
    brennix::setCallState("Unable to use line");
    library->release(id);
    return -1;
  }
  return id;
}

char* GetCallState(char* buffer, int32_t size) {
  brennix::copyCallState(buffer, size);
  return buffer;
}

void AbortTheCall(int32_t id) { CloseConnection(id); }
