// Plain-language text for every result code.
#include <array>
#include <cstdio>

#include "brennix/brennix.h"

namespace {

constexpr int kExceptionCodes = 256;
constexpr size_t kExceptionTextSize = 24;

// "slave exception 1" .. "slave exception 255", built once.
const std::array<std::array<char, kExceptionTextSize>, kExceptionCodes>& exceptionTexts() {
  static const auto texts = [] {
    std::array<std::array<char, kExceptionTextSize>, kExceptionCodes> built{};
    for (int code = 1; code < kExceptionCodes; ++code) {
      std::snprintf(built[static_cast<size_t>(code)].data(), kExceptionTextSize,
                    "slave exception %d", code);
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
  if (code > 0 && code < kExceptionCodes) {
    return exceptionTexts()[static_cast<size_t>(code)].data();
  }
  return "unknown result";
}
