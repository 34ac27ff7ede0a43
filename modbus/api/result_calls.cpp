// Exported calls that read what a finished transaction left: the result and values, the raw
// reply of a transparent string, and the conversation log.
#include <algorithm>
#include <cstring>

#include "brennix/brennix.h"
#include "core/connection_lookup.h"

using brennix::ConnectionRecord;
using brennix::findRecord;
using brennix::isBusy;

namespace {

// True while a transaction runs on the connection. A reply that has come but waits for the
// notify window's owner to take it is taken here, for a caller that looks instead of waiting.
bool stillRunning(int32_t id, const ConnectionRecord& record) {
  if (!isBusy(record)) return false;
  brennix::LocalConnection& local = brennix::Library::get()->local(id);
  if (local.tcp) local.tcp->takeArrived();
  local.handoff.takeArrived();
  return isBusy(record);
}

}  // namespace

int32_t MODBUSResponse(int32_t id, ModbusRequest* request, void* values, uint16_t count) {
  ConnectionRecord* record = findRecord(id);
  if (record == nullptr) return MB_ERR_INVALID_ID;
  if (stillRunning(id, *record)) return MB_ERR_BUSY;
  if (request != nullptr) *request = record->request;
  if (values != nullptr) {
    std::memcpy(values, record->data, 2 * std::min<size_t>(count, MB_DATA_AREA_BYTES / 2));
  }
  return record->status.load(std::memory_order_relaxed);
}

int32_t ReadTransparentResponse(int32_t id, uint16_t* length, uint8_t* buffer, uint16_t size) {
  ConnectionRecord* record = findRecord(id);
  if (record == nullptr) return MB_ERR_INVALID_ID;
  // While a transaction runs the buffer is being written: reading it would give a torn reply.
  if (stillRunning(id, *record)) return MB_ERR_BUSY;
  size_t copied = 0;
  if (buffer != nullptr) {
    copied = std::min<size_t>({size, record->transparentReplyLength, MB_TRANSPARENT_MAX});
    std::memcpy(buffer, record->transparentBuffer, copied);
  }
  if (length != nullptr) *length = static_cast<uint16_t>(copied);
  return MB_OK;
}

int32_t ReadDebugData(int32_t id, uint16_t* entries, int32_t start, int32_t count) {
  ConnectionRecord* record = findRecord(id);
  if (record == nullptr || entries == nullptr || count <= 0) return 0;
  if (start < 0 || start >= MB_DEBUG_RING_ENTRIES) return 0;
  for (int32_t i = 0; i < count; ++i) {
    const size_t position =
        (static_cast<size_t>(start) + static_cast<size_t>(i)) % MB_DEBUG_RING_ENTRIES;
    entries[i] = record->debugRing[position].load(std::memory_order_relaxed);
  }
  return count;
}
