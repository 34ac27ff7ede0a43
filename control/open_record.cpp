/*
 * Copies a Serial control's settings into an open-channel record. Only the protocol, the timeout
 * and the RTS delays are changed on the way; the other codes are cast through as they are.
 */
#include "control/open_record.h"

#include <algorithm>

#include "control/serial.h"

namespace {

constexpr int16_t kAsciiProtocolCode = 1;
constexpr uint16_t kRtu = 0;
constexpr uint16_t kAscii = 1;
constexpr uint16_t kDefaultTimeoutMs = 1000;
constexpr int16_t kMaxDelayMs = 255;

// Clamps before narrowing to a byte: -5 becomes 0, and 300 becomes 255 instead of wrapping to 44.
uint8_t DelayByte(int16_t ms) { return static_cast<uint8_t>(std::clamp<int16_t>(ms, 0, kMaxDelayMs)); }

}  // namespace

torvex::protocol::MessageRecord OpenRecordFor(const Serial& serial) {
  torvex::protocol::MessageRecord record{};
  torvex::protocol::OpenRequest& open = record.open;
  open.header.channel = static_cast<uint16_t>(serial.Port);
  open.header.code = torvex::protocol::code::kOpen;
  // A zero or negative timeout falls back to 1000 ms; a positive int16 fits a uint16 unchanged.
  open.timeoutMs = serial.TimeoutMs > 0 ? static_cast<uint16_t>(serial.TimeoutMs) : kDefaultTimeoutMs;
  // Only code 1 selects ASCII; 2, which the tool sets, or any other code gives RTU.
  open.protocol = serial.ProtocolCode == kAsciiProtocolCode ? kAscii : kRtu;
  open.baudCode = static_cast<uint16_t>(serial.BaudCode);
  open.parityCode = static_cast<uint16_t>(serial.ParityCode);
  open.dataBits = static_cast<uint16_t>(serial.DataBits);
  open.stopBitsCode = static_cast<uint16_t>(serial.StopBitsCode);
  open.rtsCtsFlow = serial.RtsCtsFlow ? 1 : 0;
  open.dtrDsrFlow = serial.DtrDsrFlow ? 1 : 0;
  open.rtsOnDelayMs = DelayByte(serial.RtsOnDelayMs);
  open.rtsOffDelayMs = DelayByte(serial.RtsOffDelayMs);
  return record;
}
