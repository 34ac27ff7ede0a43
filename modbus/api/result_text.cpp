// Plain-language text for every result code.
#include <array>
#include <cstdio>

#include "brennix/brennix.h"

namespace {

// One entry for each value a one-byte exception code can take; entry 0 stays empty.
constexpr int kExceptionCodes = 256;
// Enough for the longest text, the gateway-target one with its code, which needs 55 bytes with its
// terminator.
constexpr size_t kExceptionTextSize = 64;

// The exception codes the Modbus application protocol names.
const char* exceptionName(int code) {
  switch (code) {
    case 1: return "Illegal function";
    case 2: return "Illegal data address";
    case 3: return "Illegal data value";
    case 4: return "Slave device failure";
    case 5: return "Acknowledge";
    case 6: return "Slave device busy";
    case 8: return "Memory parity error";
    case 10: return "Gateway path unavailable";
    case 11: return "Gateway target device failed to respond";
    default: return nullptr;
  }
}

// "Illegal data address (exception 2)" for the named codes, "slave exception 7" for the others;
// built once.
const std::array<std::array<char, kExceptionTextSize>, kExceptionCodes>& exceptionTexts() {
  // A function-local static is built once, even when threads race on the first call, and lives to
  // program end, so the returned pointers stay valid.
  static const auto texts = [] {
    std::array<std::array<char, kExceptionTextSize>, kExceptionCodes> built{};
    // Code 0 is skipped, since 0 is no exception; the range check in BrennixResultText never
    // reaches it.
    for (int code = 1; code < kExceptionCodes; ++code) {
      char* text = built[static_cast<size_t>(code)].data();
      const char* name = exceptionName(code);
      if (name != nullptr) {
        std::snprintf(text, kExceptionTextSize, "%s (exception %d)", name, code);
      } else {
        std::snprintf(text, kExceptionTextSize, "slave exception %d", code);
      }
    }
    return built;
  }();
  return texts;
}

}  // namespace

const char* BrennixResultText(int32_t code) {
  switch (code) {
    case MB_OK: return "success";
    case MB_ERR_INVALID_ID: return "invalid connection id";
    case MB_ERR_BUSY: return "connection busy";
    case MB_ERR_START_ZERO: return "start register is 0";
    case MB_ERR_READ_BROADCAST: return "read from slave 0";
    case MB_ERR_COUNT: return "count out of range";
    case MB_ERR_FUNCTION: return "function code not supported";
    case MB_ERR_NO_DATA_AREA: return "no data area";
    case MB_ERR_TIMEOUT: return "time-out";
    case MB_ERR_CHECKSUM: return "checksum error";
    case MB_ERR_WRONG_SLAVE: return "reply from another slave";
    case MB_ERR_TCP_SEND: return "TCP send failed";
    case MB_ERR_TCP_FUNCTION: return "function not supported over TCP";
    case MB_ERR_PORT_LOST: return "port lost (adapter unplugged?)";
    case MB_ERR_REPLY_MISMATCH: return "reply does not answer the request";
    default: break;
  }
  // Codes the switch did not name that fit one byte are read as slave exceptions: 2 gives "Illegal
  // data address (exception 2)", 7 gives "slave exception 7".
  if (code > 0 && code < kExceptionCodes) {
    return exceptionTexts()[static_cast<size_t>(code)].data();
  }
  // Negative codes and codes from 256 up that the switch did not name end here.
  return "unknown result";
}
