/*
 * Checks a transaction field by field against the 5-digit register numbering and returns the code
 * of the first field out of range.
 */
#include "control/control_errors.h"

namespace {

constexpr int16_t kLastPort = 9;
constexpr int16_t kLastNode = 247;
constexpr int32_t kLastRegister = 49999;
constexpr int32_t kBlockSize = 10000;
constexpr int32_t kFirstInputRegister = 10000;
constexpr int32_t kLastInputRegister = 40000;

bool IsRegisterNumber(int32_t address) {
  // Multiples of 10000 are block boundaries that hold no register, so 40001 passes and 40000
  // fails.
  return address >= 1 && address <= kLastRegister && address % kBlockSize != 0;
}

bool IsWritable(int32_t address) {
  // Because 40000 was already refused, writes pass only for 1..9999 and 40001..49999.
  return address < kFirstInputRegister || address > kLastInputRegister;
}

}  // namespace

int16_t CheckTransaction(const TransactionRequest& request) {
  if (request.port < 1 || request.port > kLastPort) return control_error::kInvalidSerialPort;
  if (request.node < 1 || request.node > kLastNode) return control_error::kInvalidNodeAddress;
  if (!IsRegisterNumber(request.pointAddress)) return control_error::kInvalidPointAddress;
  // A write returns here, so its dataLength is never checked.
  if (request.kind == TransactionKind::Write) {
    return IsWritable(request.pointAddress) ? control_error::kNone
                                            : control_error::kInvalidPointAddress;
  }
  if (request.dataLength < 1 || request.dataLength > kMaxReadLength) {
    return control_error::kInvalidDataLength;
  }
  return control_error::kNone;
}
