// The link controls' own error codes (ErrorCode), as the tool's status line names them, and the
// checks a transaction must pass before it is sent to the server.
#pragma once

#include <cstdint>

namespace control_error {
constexpr int16_t kNone = 0;
constexpr int16_t kOcxFailure = 301;           // no server, or the server does not answer
constexpr int16_t kMsgOverrun = 302;           // all message slots are taken
constexpr int16_t kInvalidDataLength = 303;    // DataLength outside 1..kMaxReadLength
constexpr int16_t kInvalidPointAddress = 304;  // no register in 5-digit numbering
constexpr int16_t kInvalidSerialPort = 305;    // Port outside 1..9, or its channel cannot open
constexpr int16_t kInvalidNodeAddress = 306;   // Node outside 1..247
}  // namespace control_error

enum class TransactionKind { Read, Write };

struct TransactionRequest {
  TransactionKind kind = TransactionKind::Read;
  int16_t port = 1;
  int16_t node = 1;
  int32_t pointAddress = 40001;
  int16_t dataLength = 1;
};

// Registers one read may ask for (the most a Modbus register read carries).
constexpr int16_t kMaxReadLength = 125;

// kNone when the request can be sent; otherwise the error code of the first property that is out
// of range, checked in the order port, node, point address, data length. Point addresses are
// 1..9999 (coils), 10001..19999 (inputs), 20001..39999 (input registers) and 40001..49999
// (holding registers); a write needs a coil or a holding register. A write always carries one
// register, so its DataLength is not checked.
int16_t CheckTransaction(const TransactionRequest& request);
