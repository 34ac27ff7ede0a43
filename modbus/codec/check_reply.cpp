// Reply checks: slave address, function (exception), length, checksum, then whether the reply
// answers this very request (byte count, write echo); only then are the values unpacked.
#include "codec/adu.h"
#include "codec/codec.h"
#include "codec/framing_ops.h"

namespace brennix::codec {
namespace {

constexpr uint8_t kExceptionFlag = 0x80;

// The exception code of an exception reply; 263 when the code has not arrived or is 0 (which
// would read as success).
int exceptionResult(const detail::FramingOps& ops, const uint8_t* reply, size_t received) {
  uint8_t code = 0;
  if (!ops.aduByteAt(reply, received, 2, code) || code == 0) return MB_ERR_TIMEOUT;
  return code;
}

}  // namespace

namespace detail {

int checkFrame(const FramingOps& ops, uint16_t framing, const ModbusRequest& request,
               const uint8_t* reply, size_t received, size_t expectedReply, uint8_t* dataArea) {
  if (dataArea == nullptr) return MB_ERR_NO_DATA_AREA;
  const detail::FunctionRule* rule = detail::findRule(request.function);
  if (expectedReply == 0 && rule != nullptr && rule->kind == Kind::Write && request.slave == 0) {
    return MB_OK;  // broadcast: no reply is awaited
  }
  if (reply == nullptr) received = 0;

  uint8_t slave = 0;
  if (!ops.aduByteAt(reply, received, 0, slave)) return MB_ERR_TIMEOUT;
  if (slave != request.slave) return MB_ERR_WRONG_SLAVE;
  uint8_t function = 0;
  if (ops.aduByteAt(reply, received, 1, function) && (function & kExceptionFlag) != 0) {
    // An exception to another function answers another request.
    if (function != (request.function | kExceptionFlag)) return MB_ERR_REPLY_MISMATCH;
    return exceptionResult(ops, reply, received);
  }
  if (received != expectedReply) return MB_ERR_TIMEOUT;
  if (const int code = ops.checkIntegrity(reply, received); code != MB_OK) return code;

  if (rule == nullptr) return MB_ERR_FUNCTION;
  if (const int code = checkRequest(framing, rule->kind, request); code != MB_OK) return code;
  if (function != request.function) return MB_ERR_REPLY_MISMATCH;
  // Unpacking follows the request's count, so the reply must have exactly the request's length
  // even when the caller's expected length says otherwise.
  const size_t valueBytes = detail::wireValueBytes(framing, request);
  uint8_t adu[detail::kMaxAduBytes];
  const size_t aduLength = ops.decode(reply, received, adu, sizeof adu);
  if (aduLength != detail::replyAduLength(*rule, valueBytes, request)) return MB_ERR_TIMEOUT;
  if (!detail::replyAnswersRequest(*rule, valueBytes, request, dataArea, adu)) {
    return MB_ERR_REPLY_MISMATCH;
  }
  detail::unpackReplyAdu(*rule, valueBytes, request, adu, dataArea);
  return MB_OK;
}

}  // namespace detail

int checkReply(uint16_t framing, const ModbusRequest& request, const uint8_t* reply,
               size_t received, size_t expectedReply, uint8_t* dataArea) {
  return detail::checkFrame(detail::framingOps(framing), framing, request, reply, received,
                            expectedReply, dataArea);
}

}  // namespace brennix::codec
