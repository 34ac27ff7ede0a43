// Request frames: the core builds the ADU, the connection's framing family wraps it.
#include "codec/adu.h"
#include "codec/codec.h"
#include "codec/framing_ops.h"

namespace brennix::codec {

// ASCII doubles every ADU byte and adds ':', the LRC digits and CR LF; its longest frame is the
// longest of all.
static_assert(5 + 2 * detail::kMaxAduBytes <= kFrameBufferSize);

namespace detail {

BuiltFrame buildFrame(const FramingOps& ops, uint16_t framing, const ModbusRequest& request,
                      const uint8_t* dataArea, uint8_t* out, size_t outSize) {
  if (dataArea == nullptr) return {MB_ERR_NO_DATA_AREA, 0, 0};
  const FunctionRule* rule = findRule(request.function);
  if (rule == nullptr) return {MB_ERR_FUNCTION, 0, 0};
  if (const int code = checkRequest(framing, rule->kind, request); code != MB_OK) {
    return {code, 0, 0};
  }

  const size_t valueBytes = wireValueBytes(framing, request);
  uint8_t adu[kMaxAduBytes];
  const size_t aduLength = buildRequestAdu(*rule, valueBytes, request, dataArea, adu);
  const size_t length = ops.frameLength(aduLength);
  if (out == nullptr || length > outSize) return {MB_ERR_COUNT, 0, 0};
  ops.encode(adu, aduLength, out);

  const bool broadcast = rule->kind == Kind::Write && request.slave == 0;
  const size_t expected =
      broadcast ? 0 : ops.frameLength(replyAduLength(*rule, valueBytes, request));
  return {MB_OK, length, expected};
}

}  // namespace detail

BuiltFrame buildRequest(uint16_t framing, const ModbusRequest& request, const uint8_t* dataArea,
                        uint8_t* out, size_t outSize) {
  return detail::buildFrame(detail::framingOps(framing), framing, request, dataArea, out, outSize);
}

}  // namespace brennix::codec
