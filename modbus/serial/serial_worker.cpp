#include "serial/serial_worker.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <system_error>

#include "codec/codec.h"
#include "core/debug_log.h"

namespace brennix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPauseAfterTransactionMs = 250;
constexpr int kBroadcastWaitMs = 500;
constexpr int kRawReplySilenceMs = 250;  // ends a transparent RTU reply

bool isAsciiFraming(uint16_t framing) {
  return framing == MB_FRAMING_ASCII || framing == MB_FRAMING_DANIELS_ASCII;
}

class SerialWorker {
 public:
  SerialWorker(ConnectionRecord& record, LocalConnection& local)
      : record_(record), local_(local), io_(local.port.fd(), local.wake) {}

  void run() {
    platform::blockPipeSignalInThisThread();
    if (maySendInPlace()) local_.handoff.offer(Clock::now());
    for (;;) {
      const Work work = waitForWork();
      if (work == Work::Closing || record_.shutdown.load(std::memory_order_acquire) != 0) break;
      bool carriedOn = true;
      switch (work) {
        case Work::HandedOver: carriedOn = finishHandedOver(); break;
        default: carriedOn = pauseAfterLastTransaction() && transact(); break;
      }
      if (!carriedOn) break;
      lastEnded_ = Clock::now();
      if (maySendInPlace()) {
        local_.handoff.offer(*lastEnded_ + std::chrono::milliseconds(kPauseAfterTransactionMs));
      }
    }
    record_.workerRunning.store(0, std::memory_order_release);
  }

  bool watching() const { return local_.lineWatch != nullptr && watching_; }

  // Callers may send the next request themselves on a direct line that is not keyed: keying
  // RTS needs the worker to wait for the transmitter and drop RTS after the frame.
  bool maySendInPlace() const {
    return local_.handoff.usable() && !keyed() && !portLost();
  }

  // A port without RTS (a pseudo-terminal) is not keyed: no raising, waiting or draining.
  bool keyed() const { return record_.rtsKeying == 1 && local_.port.hasRts(); }

  // Transactions are at least 250 ms apart, from the end of one to the purge that starts the
  // next. The rest of the pause is slept when the next one is asked for, so an idle worker is
  // not woken just to end its pause. False when closing cut it short.
  bool pauseAfterLastTransaction() const {
    // A reply taken by another thread (see SendHandoff) may have ended a later transaction.
    const Clock::time_point last = std::max(lastEnded_.value_or(Clock::time_point{}),
                                            local_.handoff.lastEnded());
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        last + std::chrono::milliseconds(kPauseAfterTransactionMs) - Clock::now());
    return left.count() <= 0 || local_.wake.sleep(static_cast<int>(left.count()));
  }

  enum class Work { Closing, Start, HandedOver };

  // Waits for the next transaction. On a modem line, what arrives between transactions goes to
  // the call, which so learns of a hang-up. A direct line that may take requests sent in place
  // waits through the handoff.
  Work waitForWork() {
    while (watching()) {
      pollfd fds[] = {{local_.startEvent.fd(), POLLIN, 0},
                      {local_.wake.fd(), POLLIN, 0},
                      {local_.port.fd(), POLLIN, 0}};
      if (poll(fds, std::size(fds), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // The line first: the purge at the start of a transaction would discard what the modem
      // has said.
      if (fds[2].revents != 0) watchIdleLine(fds[2].revents);
      if (fds[1].revents != 0) return Work::Closing;
      if (fds[0].revents != 0 && watching()) {
        local_.startEvent.consume();
        return Work::Start;
      }
    }
    if (!local_.handoff.usable()) {
      local_.startEvent.wait();
      return Work::Start;
    }
    switch (local_.handoff.wait()) {
      case SendHandoff::Wake::HandedOver: return Work::HandedOver;
      case SendHandoff::Wake::Start: break;
    }
    local_.handoff.withdraw();
    return Work::Start;
  }

  void watchIdleLine(short events) {
    if ((events & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      lineHungUp();
      return;
    }
    uint8_t input[64];
    const ssize_t got = ::read(local_.port.fd(), input, sizeof input);
    if (got > 0) {
      showLine(input, static_cast<size_t>(got));
    } else if (got < 0 && errno == EIO) {
      lineHungUp();
    }
  }

  // After a transaction on a modem line: a reply that failed (or a raw one) may be the modem
  // telling of a hang-up, and the line may have hung up meanwhile.
  void watchAfterTransaction(const uint8_t* reply, size_t length, bool failed) {
    if (!watching()) return;
    if (failed && length > 0) showLine(reply, length);
    pollfd port{local_.port.fd(), POLLIN, 0};
    if (watching() && poll(&port, 1, 0) > 0 && (port.revents & (POLLHUP | POLLERR)) != 0) {
      lineHungUp();
    }
  }

  void showLine(const uint8_t* bytes, size_t length) {
    if (!local_.lineWatch->onLineInput(bytes, length)) watching_ = false;
  }

  void lineHungUp() {
    watching_ = false;
    local_.lineWatch->onLineHangUp();
  }

  // A direct serial line whose device failed or went away (an adapter pulled out). A modem
  // line's hang-up is its call's business.
  bool portLost() const {
    return local_.lineWatch == nullptr && (io_.portLost() || local_.handoff.portLost());
  }

  // A transaction on a lost port ends at once with 273, without touching the device, until the
  // connection is closed.
  void endOnLostPort() {
    if (record_.transparent.load(std::memory_order_relaxed) != 0) {
      record_.transparentReplyLength = 0;
    }
    record_.status.store(MB_ERR_PORT_LOST, std::memory_order_relaxed);
    announce(ringIndex(record_.debugPos.load(std::memory_order_relaxed)), 0);
  }

  // One transaction of the worker's own, from the purge to the announcement. False when closing
  // cut it short.
  bool transact() {
    if (portLost()) {
      endOnLostPort();
      return true;
    }
    local_.port.purge();
    const bool transparent = record_.transparent.load(std::memory_order_relaxed) != 0;
    const uint8_t* frame = local_.frame;
    size_t frameLength = 0;
    size_t expectedReply = 0;
    if (transparent) {
      frame = record_.transparentBuffer;
      frameLength = std::min<size_t>(static_cast<size_t>(std::max(record_.transparentLength, 0)),
                                     MB_TRANSPARENT_MAX);
    } else {
      const codec::BuiltFrame built = buildRequestFrame(record_, local_);
      if (built.status != 0) record_.status.store(built.status, std::memory_order_relaxed);
      frameLength = built.length;
      expectedReply = built.expectedReply;
    }
    const std::optional<size_t> written = send(frame, frameLength);
    if (!written) return false;
    return finish(frame, *written, expectedReply, transparent);
  }

  // A request the caller began to send in place and handed over: the rest is sent, and the
  // transaction goes on as one of the worker's own. The line is not keyed (or it would not
  // have been offered).
  bool finishHandedOver() {
    const SendHandoff::Flight& flight = local_.handoff.flight();
    const std::optional<size_t> rest =
        io_.write(local_.frame + flight.sent, flight.frameLength - flight.sent, record_.timeoutMs);
    if (!rest) return false;
    return finish(local_.frame, flight.sent + *rest, flight.expectedReply, false);
  }

  // From the request written to the announcement. False when closing cut it short.
  bool finish(const uint8_t* frame, size_t written, size_t expectedReply, bool transparent) {
    const uint32_t conversationStart = ringIndex(record_.debugPos.load(std::memory_order_relaxed));
    appendToLog(record_, frame, written, 0);
    std::optional<size_t> received = 0;
    if (portLost()) {
      // The write found the device gone: there is nothing to wait for.
      if (transparent) record_.transparentReplyLength = 0;
    } else if (transparent) {
      received = collectRawReply();
      if (received) {
        record_.transparentReplyLength = static_cast<uint32_t>(*received);
        // The caller owns the transparent buffer again once the end is announced.
        if (watching()) std::memcpy(local_.frame, record_.transparentBuffer, *received);
      }
    } else if (expectedReply > 0) {
      received = io_.read(local_.frame, expectedReply, record_.timeoutMs);
      if (received) settleReply(record_, local_, expectedReply, *received);
    } else if (!local_.wake.sleep(kBroadcastWaitMs)) {
      return false;
    }
    if (!received) return false;
    end(conversationStart, written, *received);
    return true;
  }

  // Announces the end of a transaction whose reply (of `received` bytes, in the frame buffer)
  // has been dealt with.
  void end(uint32_t conversationStart, size_t written, size_t received) {
    const bool failed = record_.transparent.load(std::memory_order_relaxed) != 0 ||
                        record_.status.load(std::memory_order_relaxed) != MB_OK;
    if (portLost()) record_.status.store(MB_ERR_PORT_LOST, std::memory_order_relaxed);
    announce(conversationStart, written + received);
    watchAfterTransaction(local_.frame, received, failed);
  }

  // Keys RTS around the frame when the connection asks for it and writes the frame. Returns the
  // bytes written, or nothing when closing cut it short.
  std::optional<size_t> send(const uint8_t* frame, size_t length) {
    if (length == 0) return size_t{0};
    const bool keyed = this->keyed();
    if (keyed) {
      local_.port.setRts(true);
      if (!local_.wake.sleep(record_.rtsOnDelayMs)) return std::nullopt;
      // What arrived during the delay (the tail of an earlier, late answer) is no reply to this.
      if (record_.rtsOnDelayMs != 0) local_.port.purge();
    }
    const std::optional<size_t> written = io_.write(frame, length, record_.timeoutMs);
    if (!written) return std::nullopt;
    if (keyed) {
      local_.port.drain();
      if (!local_.wake.sleep(record_.rtsOffDelayMs)) return std::nullopt;
      local_.port.setRts(false);
    }
    return written;
  }

  // Reads a raw reply into the transparent buffer: in RTU framings until 250 ms of silence
  // after the first byte, in ASCII framings up to and including a line feed; at most 540 bytes.
  std::optional<size_t> collectRawReply() {
    uint8_t* buffer = record_.transparentBuffer;
    const bool ascii = isAsciiFraming(record_.framing);
    size_t length = 0;
    while (length < MB_TRANSPARENT_MAX) {
      const int waitMs = (ascii || length == 0) ? record_.timeoutMs : kRawReplySilenceMs;
      const std::optional<size_t> got = io_.read(buffer + length, 1, waitMs);
      if (!got) return std::nullopt;
      if (*got == 0) break;
      ++length;
      if (ascii && buffer[length - 1] == '\n') break;
    }
    appendToLog(record_, buffer, length, kReceivedMark);
    return length;
  }

  void announce(uint32_t conversationStart, size_t bytes) {
    local_.ended.announce(record_, conversationStart, static_cast<uint32_t>(bytes));
  }

  ConnectionRecord& record_;
  LocalConnection& local_;
  LineIo io_;
  bool watching_ = true;  // until the modem call on this line has ended
  std::optional<Clock::time_point> lastEnded_;  // when the last transaction was announced
};

}  // namespace

void settleReply(ConnectionRecord& record, LocalConnection& local, size_t expectedReply,
                 size_t received) {
  record.status.store(codec::checkReply(record.framing, record.request, local.frame, received,
                                        expectedReply, record.data),
                      std::memory_order_relaxed);
  appendToLog(record, local.frame, received, kReceivedMark);
}

codec::BuiltFrame buildRequestFrame(const ConnectionRecord& record, LocalConnection& local) {
  codec::BuiltFrame built = codec::buildRequest(record.framing, record.request, record.data,
                                                local.frame, sizeof local.frame);
  built.expectedReply = std::min(built.expectedReply, sizeof local.frame);
  return built;
}

bool startSerialWorker(ConnectionRecord& record, LocalConnection& local) {
  // A modem line is watched between transactions by the worker alone.
  if (local.lineWatch == nullptr) local.handoff.open(record, local);
  record.workerRunning.store(1, std::memory_order_release);
  try {
    local.worker = std::thread([&record, &local] { SerialWorker(record, local).run(); });
  } catch (const std::system_error&) {
    record.workerRunning.store(0, std::memory_order_release);
    return false;
  }
  return true;
}

void stopSerialWorker(ConnectionRecord& record, LocalConnection& local) {
  if (!local.worker.joinable()) return;
  local.handoff.close();
  local.port.purge();
  record.shutdown.store(1, std::memory_order_release);
  local.startEvent.set();
  local.wake.raise();
  local.worker.join();
}

}  // namespace brennix
