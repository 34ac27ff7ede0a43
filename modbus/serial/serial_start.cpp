// The caller's side of a serial transaction: the request is sent on the caller's thread when the
// worker has offered that, so that the worker wakes only for the reply; otherwise the worker is
// woken to carry the whole transaction.
#include <unistd.h>

#include <cerrno>

#include "core/debug_log.h"
#include "serial/serial_worker.h"

namespace brennix {
namespace {

// One non-blocking write of the frame; the bytes that left (0 when none could).
size_t writeOnce(int fd, const uint8_t* frame, size_t length) {
  for (;;) {
    const ssize_t put = ::write(fd, frame, length);
    if (put >= 0) return static_cast<size_t>(put);
    if (errno != EINTR) return 0;
  }
}

// Purges the port and writes the request, as the worker would on a line that is not keyed. A
// transparent string, a broadcast or a request the codec refuses is left to the worker.
bool sendInPlace(ConnectionRecord& record, LocalConnection& local) {
  if (record.transparent.load(std::memory_order_relaxed) != 0 || !local.handoff.take()) {
    return false;
  }
  const codec::BuiltFrame built = buildRequestFrame(record, local);
  if (built.status != 0 || built.length == 0 || built.expectedReply == 0) {
    local.handoff.giveBack();
    return false;
  }
  local.port.purge();
  SendHandoff::Flight flight;
  flight.frameLength = built.length;
  flight.expectedReply = built.expectedReply;
  flight.sent = writeOnce(local.port.fd(), local.frame, built.length);
  if (flight.sent < built.length) {
    // A stalled or failing line: the worker waits for it (and finds out whether it is lost).
    local.handoff.handOver(flight);
    return true;
  }
  flight.conversationStart = ringIndex(record.debugPos.load(std::memory_order_relaxed));
  appendToLog(record, local.frame, flight.sent, 0);
  local.handoff.launch(flight, record.timeoutMs);
  return true;
}

}  // namespace

void startSerialTransaction(ConnectionRecord& record, LocalConnection& local) {
  if (!sendInPlace(record, local)) local.startEvent.set();
}

}  // namespace brennix
