#include "serial/serial_worker.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "codec/codec.h"
#include "core/debug_log.h"
#include "platform/message_window.h"

namespace brennix {
namespace {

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
    for (;;) {
      local_.startEvent.wait();
      if (record_.shutdown.load(std::memory_order_acquire) != 0) break;
      if (!transact()) break;
      if (!local_.wake.sleep(kPauseAfterTransactionMs)) break;
    }
    record_.workerRunning.store(0, std::memory_order_release);
  }

 private:
  // One transaction, from the purge to the announcement. False when closing cut it short.
  bool transact() {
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
      const codec::BuiltFrame built = codec::buildRequest(
          record_.framing, record_.request, record_.data, local_.frame, sizeof local_.frame);
      if (built.status != 0) record_.status.store(built.status, std::memory_order_relaxed);
      frameLength = built.length;
      expectedReply = std::min(built.expectedReply, sizeof local_.frame);
    }

    const std::optional<size_t> written = send(frame, frameLength);
    if (!written) return false;
    const uint32_t conversationStart = ringIndex(record_.debugPos.load(std::memory_order_relaxed));
    appendToLog(record_, frame, *written, 0);

    std::optional<size_t> received = 0;
    if (transparent) {
      received = collectRawReply();
      if (received) record_.transparentReplyLength = static_cast<uint32_t>(*received);
    } else if (expectedReply > 0) {
      received = io_.read(local_.frame, expectedReply, record_.timeoutMs);
      if (received) {
        record_.status.store(codec::checkReply(record_.framing, record_.request, local_.frame,
                                               *received, expectedReply, record_.data),
                             std::memory_order_relaxed);
        appendToLog(record_, local_.frame, *received, kReceivedMark);
      }
    } else if (!local_.wake.sleep(kBroadcastWaitMs)) {
      return false;
    }
    if (!received) return false;
    announce(conversationStart, *written + *received);
    return true;
  }

  // Keys RTS around the frame when the connection asks for it and writes the frame. Returns the
  // bytes written, or nothing when closing cut it short.
  std::optional<size_t> send(const uint8_t* frame, size_t length) {
    if (length == 0) return size_t{0};
    const bool keyed = record_.rtsKeying == 1;
    if (keyed) {
      local_.port.setRts(true);
      if (!local_.wake.sleep(record_.rtsOnDelayMs)) return std::nullopt;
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

  // Ends the transaction: the results are published by clearing `busy`, then the caller's
  // window is told.
  void announce(uint32_t conversationStart, size_t bytes) {
    record_.transparent.store(0, std::memory_order_relaxed);
    record_.busy.store(0, std::memory_order_release);
    const uint32_t window = record_.notifyWindow.load(std::memory_order_acquire);
    if (window != 0) {
      platform::postMessage(window, record_.responseMessage.load(std::memory_order_acquire),
                            conversationStart, static_cast<uint32_t>(bytes));
    }
  }

  ConnectionRecord& record_;
  LocalConnection& local_;
  LineIo io_;
};

}  // namespace

bool startSerialWorker(ConnectionRecord& record, LocalConnection& local) {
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
  local.port.purge();
  record.shutdown.store(1, std::memory_order_release);
  local.startEvent.set();
  local.wake.raise();
  local.worker.join();
}

}  // namespace brennix
