#include "modem/modem_call.h"

#include <poll.h>

#include <system_error>

#include "core/local_connection.h"
#include "modem/call_state.h"
#include "platform/message_window.h"
#include "serial/serial_worker.h"

namespace brennix {
namespace {

// How long a dial may take until the modem gives its result (a modem's own limit is shorter).
constexpr int kDialLimitMs = 90000;

// True while the port can carry the call: open, and not hung up already.
bool portUsable(int fd) {
  pollfd port{fd, POLLOUT, 0};
  return fd >= 0 && poll(&port, 1, 0) >= 0 && (port.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

}  // namespace

ModemCall::ModemCall(ConnectionRecord& record, LocalConnection& local, int32_t id)
    : record_(record), local_(local), id_(id) {}

ModemCall::~ModemCall() {
  local_.wake.raise();
  if (thread_.joinable()) thread_.join();
}

bool ModemCall::follow() {
  try {
    thread_ = std::thread([this] { awaitAnswer(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void ModemCall::hangUp() {
  end("");
  local_.wake.raise();
  if (thread_.joinable()) thread_.join();
}

// The call's thread: the modem's answer to the dial decides what becomes of the call.
void ModemCall::awaitAnswer() {
  ModemLine line(local_.port.fd(), local_.wake);
  switch (line.awaitAnswer(kDialLimitMs)) {
    case ModemAnswer::Connect: connect(); return;
    case ModemAnswer::Busy: fail("Line busy, shutting down"); return;
    case ModemAnswer::NoAnswer: fail("Disconnected: No Answer"); return;
    case ModemAnswer::NoDialtone: fail("Disconnected: No Dial Tone"); return;
    case ModemAnswer::NoCarrier: fail("Disconnected: Unavail"); return;
    case ModemAnswer::Error: fail("Special Info, probably couldn't dial number"); return;
    case ModemAnswer::Ok:
    case ModemAnswer::TimedOut: fail("Disconnected: Unknown reason"); return;
    case ModemAnswer::Aborted: return;  // hangUp() has announced the end
  }
}

// The call is up: the worker serves transactions on the modem's port from now on. A port that
// cannot be had for the call, or a worker that cannot start, fails it like a dial.
void ModemCall::connect() {
  local_.port.purge();
  record_.rtsKeying = 0;
  record_.busy.store(0, std::memory_order_relaxed);
  local_.lineWatch = this;
  if (!portUsable(local_.port.fd()) || !startSerialWorker(record_, local_)) {
    fail("Unable to use line");
    return;
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (!active_) return;  // hung up meanwhile: the end has been announced
  setCallState("Connected!");
  carrying_.store(true, std::memory_order_release);
  post(MB_EVENT_CALL_CONNECTED);
}

// The dial failed: the end is announced and the line closed at once. The record stays until
// the caller closes or aborts it.
void ModemCall::fail(std::string_view text) {
  if (end(text)) local_.port.close();
}

// The remote side has hung up: the modem said so in data mode.
bool ModemCall::onLineInput(const uint8_t* bytes, size_t length) {
  if (!notice_.feed(bytes, length)) return true;
  end("Remote Party Disconnected");
  return false;
}

void ModemCall::onLineHangUp() { end("Remote Party Disconnected"); }

// Announces the end of the call once; false when it had ended already. An empty text leaves
// the call state as it is.
bool ModemCall::end(std::string_view text) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (!active_) return false;
  active_ = false;
  if (!text.empty()) setCallState(text);
  post(MB_EVENT_CALL_ENDED);
  return true;
}

void ModemCall::post(uint32_t event) {
  const uint32_t window = record_.notifyWindow.load(std::memory_order_acquire);
  if (window == 0) return;
  platform::postMessage(window, record_.connectionMessage.load(std::memory_order_acquire), event,
                        static_cast<uint32_t>(id_));
}

}  // namespace brennix
