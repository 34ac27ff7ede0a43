// Layout of the connection table "RiruruRapObj" that every process loading the library maps.
// The records hold plain data only; handles, threads and ports live in the owning process (see
// local_connection.h). Fields that the caller's thread and the worker thread both touch are
// atomics: the caller publishes a request with a release store of `busy`, the worker publishes
// the result by clearing it the same way.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "brennix/brennix.h"

namespace brennix {

inline constexpr const char* kTableName = "RiruruRapObj";
inline constexpr const char* kTableLockName = "RiruruRapLock";

// The process that opened a connection: its pid and its start time, so that a pid reused by a
// later process is not taken for the owner.
struct ProcessToken {
  int32_t pid = 0;
  uint64_t startTime = 0;
  bool operator==(const ProcessToken&) const = default;
};

struct ConnectionRecord {
  int32_t rtsKeying;
  std::atomic<uint32_t> inUse;
  std::atomic<int32_t> ownerPid;
  std::atomic<uint64_t> ownerStartTime;
  std::atomic<uint32_t> workerRunning;
  std::atomic<uint32_t> notifyWindow;
  std::atomic<uint32_t> responseMessage;
  uint32_t userValue;
  uint16_t framing;
  int32_t timeoutMs;
  std::atomic<int32_t> busy;
  ModbusRequest request;
  std::atomic<int32_t> status;
  uint8_t data[MB_DATA_AREA_BYTES];
  std::atomic<uint16_t> debugRing[MB_DEBUG_RING_ENTRIES];
  std::atomic<int32_t> debugPos;
  std::atomic<int32_t> transparent;
  uint8_t transparentBuffer[MB_TRANSPARENT_MAX];
  int32_t transparentLength;
  uint32_t transparentReplyLength;
  uint8_t rtsOnDelayMs;
  uint8_t rtsOffDelayMs;
  std::atomic<int32_t> shutdown;
  // Connection events (modem call, TCP connection) are posted to notifyWindow with this number.
  std::atomic<uint32_t> connectionMessage;
  // Modbus TCP: the window that receives the reply timer; the transaction counter, which is
  // never reset and so continues across the connections this record holds; where the current
  // request's conversation starts in the log and how many bytes it has so far.
  std::atomic<uint32_t> socketWindow;
  uint16_t transactionId;
  uint32_t debugPosAtSend;
  uint32_t conversationBytes;
};

struct SharedTable {
  std::atomic<uint32_t> attachCount;
  ConnectionRecord records[MB_CONNECTIONS];
};

static_assert(std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<uint64_t>::is_always_lock_free &&
                  std::atomic<uint16_t>::is_always_lock_free,
              "the table is shared between processes: its atomics must be lock-free");

}  // namespace brennix
