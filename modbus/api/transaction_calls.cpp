// Exported calls that start a transaction. The caller's thread claims the connection by setting
// `busy` and fills in the request; then a serial or modem connection wakes its worker (or, when
// the worker is idle, sends the request itself), and a TCP connection sends the request at once.
// The transport clears `busy` only after it has written the results.
#include <algorithm>
#include <cstring>

#include "brennix/brennix.h"
#include "codec/codec.h"
#include "core/connection_lookup.h"
#include "serial/serial_worker.h"

using brennix::ConnectionRecord;
using brennix::findRecord;
using brennix::isBusy;
using brennix::Library;

namespace {

// Marks the connection busy; false when a transaction is already running.
bool claim(ConnectionRecord& record) {
  int32_t idle = 0;
  return record.busy.compare_exchange_strong(idle, 1, std::memory_order_acq_rel);
}

// Hands the claimed, filled-in record to the connection's transport. A TCP send that fails has
// ended the transaction already and gives its code. The event descriptor shows only the end of
// this transaction from now on.
int32_t startTransaction(int32_t id, ConnectionRecord& record) {
  brennix::LocalConnection& local = Library::get()->local(id);
  local.ended.restart();
  if (local.tcp) return local.tcp->send();
  brennix::startSerialTransaction(record, local);
  return MB_OK;
}

// The record of `id` when a transaction may start on it: not a modem call that is still being
// dialed or that failed before it connected, nor a TCP connection whose peer has closed it.
// Their ids stay reserved until the caller closes them, but serve no transaction.
ConnectionRecord* findUsableRecord(int32_t id) {
  ConnectionRecord* record = findRecord(id);
  if (record == nullptr) return nullptr;
  const brennix::LocalConnection& local = Library::get()->local(id);
  if (local.call && !local.call->carriesTransactions()) return nullptr;
  if (local.tcp && local.tcp->closed()) return nullptr;
  return record;
}

// Bytes per value the caller passes to WriteMODBUS: the Daniels framings take 32-bit values.
size_t callerValueBytes(uint16_t framing) {
  return (framing == MB_FRAMING_DANIELS_ASCII || framing == MB_FRAMING_DANIELS_RTU) ? 4 : 2;
}

int32_t startModbus(int32_t id, ConnectionRecord& record, const ModbusRequest& request,
                    const void* values) {
  if (!claim(record)) return MB_ERR_BUSY;
  record.request = request;
  if (values != nullptr) {
    const size_t bytes = std::min<size_t>(size_t{request.count} * callerValueBytes(record.framing),
                                          MB_DATA_AREA_BYTES);
    std::memcpy(record.data, values, bytes);
  }
  record.status.store(MB_OK, std::memory_order_relaxed);
  record.transparent.store(0, std::memory_order_relaxed);
  return startTransaction(id, record);
}

}  // namespace

int32_t PollMODBUS(int32_t id, const ModbusRequest* request) {
  ConnectionRecord* record = findUsableRecord(id);
  if (record == nullptr || request == nullptr) return MB_ERR_INVALID_ID;
  if (isBusy(*record)) return MB_ERR_BUSY;
  const int refused = brennix::codec::checkRequest(record->framing, brennix::codec::Kind::Read,
                                                   *request);
  if (refused != 0) return refused;
  return startModbus(id, *record, *request, nullptr);
}

int32_t WriteMODBUS(int32_t id, const ModbusRequest* request, const void* values) {
  ConnectionRecord* record = findUsableRecord(id);
  if (record == nullptr || request == nullptr) return MB_ERR_INVALID_ID;
  if (isBusy(*record)) return MB_ERR_BUSY;
  const int refused = brennix::codec::checkRequest(record->framing, brennix::codec::Kind::Write,
                                                   *request);
  if (refused != 0) return refused;
  return startModbus(id, *record, *request, values);
}

int32_t WriteTransparentString(int32_t id, uint16_t length, const uint8_t* bytes) {
  ConnectionRecord* record = findUsableRecord(id);
  if (record == nullptr || length > MB_TRANSPARENT_MAX) return MB_ERR_INVALID_ID;
  if (bytes == nullptr && length > 0) return MB_ERR_INVALID_ID;
  if (!claim(*record)) return MB_ERR_BUSY;
  if (length > 0) std::memcpy(record->transparentBuffer, bytes, length);
  record->transparentLength = length;
  record->transparentReplyLength = 0;
  record->status.store(MB_OK, std::memory_order_relaxed);
  record->transparent.store(1, std::memory_order_relaxed);
  return startTransaction(id, *record);
}
