// Request checks before a transaction starts, in the order callers have always seen them.
#include "codec/codec.h"
#include "codec/function_rules.h"

namespace brennix::codec {
namespace {

using detail::FunctionRule;
using detail::Layout;

constexpr size_t kLargestByteCount = 255;  // the byte count field of a request is one byte

// Bytes the request's values take in the data area: the values read, or the values the caller
// hands over for a write (4 bytes per value in the Daniels framings, whatever the function).
size_t dataAreaBytes(uint16_t framing, const FunctionRule& rule, const ModbusRequest& request) {
  const size_t count = request.count;
  if (rule.kind == Kind::Write) return count * (detail::isDanielsFraming(framing) ? 4 : 2);
  switch (rule.layout) {
    case Layout::ReadRegisters: return count * detail::wireValueBytes(framing, request);
    case Layout::ReadItems: return count * 4;
    default: return count * 2;  // one 16-bit value per coil
  }
}

// Data bytes after the request's byte count field, for the functions that have one.
size_t requestByteCount(uint16_t framing, const FunctionRule& rule, const ModbusRequest& request) {
  switch (rule.layout) {
    case Layout::WriteCoils: return (request.count + 7U) / 8U;
    case Layout::WriteRegisters: return request.count * detail::wireValueBytes(framing, request);
    default: return 0;
  }
}

}  // namespace

int checkRequest(uint16_t framing, Kind kind, const ModbusRequest& request) {
  if (kind == Kind::Read && request.slave == 0) return MB_ERR_READ_BROADCAST;
  if (request.startRegister == 0) return MB_ERR_START_ZERO;
  if (request.count == 0 || request.startRegister - 1U + request.count > 0xFFFFU) {
    return MB_ERR_COUNT;
  }
  const FunctionRule* rule = detail::findRule(request.function);
  if (rule == nullptr || rule->kind != kind) return MB_ERR_FUNCTION;
  if (request.count < rule->minCount || request.count > rule->maxCount) return MB_ERR_COUNT;
  if (dataAreaBytes(framing, *rule, request) > MB_DATA_AREA_BYTES) return MB_ERR_COUNT;
  if (requestByteCount(framing, *rule, request) > kLargestByteCount) return MB_ERR_COUNT;
  return MB_OK;
}

}  // namespace brennix::codec
