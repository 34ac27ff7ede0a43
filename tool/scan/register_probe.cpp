/*
 * Reads holding registers by building the request through the codec for the chosen framing,
 * purging the port, writing the frame and then reading the reply in two stages under one deadline.
 * The first read asks only for as many bytes as a whole exception reply. If those arrive and are
 * not an exception, the rest of the expected reply is read with the time left. The codec's reply
 * check sets the result, and the registers are copied out of its data area only on success.
 */
#include "tool/scan/register_probe.h"

#include <chrono>
#include <cstring>

#include "codec/codec.h"
#include "codec/framing_ops.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kReadHoldingRegisters = 3;
// Five-digit register numbers are turned into protocol addresses by subtracting this; for example,
// register 40010 is sent as address 10.
constexpr int32_t kRegisterBase = 40000;
constexpr uint16_t kMaxCount = 8;
constexpr uint8_t kExceptionFlag = 0x80;
// Whole exception replies: address, function, code and the checksum.
constexpr size_t kRtuExceptionBytes = 5;
constexpr size_t kAsciiExceptionBytes = 11;

uint16_t FramingCode(ScanFraming framing) { return framing == ScanFraming::Rtu ? MB_FRAMING_RTU : MB_FRAMING_ASCII; }

// Clamps to 0 once the deadline has passed, so a late read gets no time rather than a negative
// one.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Byte 1 of the ADU is the function code; the framing's own accessor reads it, and a reply too
// short to hold it counts as no exception.
bool IsException(uint16_t framing, const uint8_t* reply, size_t received) {
  uint8_t function = 0;
  return brennix::codec::detail::framingOps(framing).aduByteAt(reply, received, 1, function) &&
         (function & kExceptionFlag) != 0;
}

}  // namespace

int ReadRegisters(platform::SerialPort& port, ScanFraming framing, int slave, int32_t first, uint16_t count,
                  int timeoutMs, int16_t* values) {
  if (count == 0 || count > kMaxCount) return MB_ERR_COUNT;
  const uint16_t code = FramingCode(framing);
  const ModbusRequest request{static_cast<uint8_t>(slave), kReadHoldingRegisters,
                              static_cast<uint16_t>(first - kRegisterBase), count};
  uint8_t frame[brennix::codec::kFrameBufferSize];
  uint8_t area[MB_DATA_AREA_BYTES] = {};
  const brennix::codec::BuiltFrame built = brennix::codec::buildRequest(code, request, area, frame, sizeof frame);
  if (built.status != MB_OK) return built.status;

  // One deadline covers both reads, so a reply split over two reads never waits longer than
  // timeoutMs in all.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Bytes left in the port before the request could otherwise be taken as the start of the reply.
  port.purge();
  if (port.write(frame, built.length, timeoutMs) != built.length) return MB_ERR_TIMEOUT;
  uint8_t reply[brennix::codec::kFrameBufferSize];
  const size_t head = framing == ScanFraming::Rtu ? kRtuExceptionBytes : kAsciiExceptionBytes;
  size_t received = port.read(reply, head, MsLeft(deadline));
  // A short first read, an exception, or a reply no longer than the head skips the second read and
  // leaves checkReply to judge what came.
  if (received == head && !IsException(code, reply, received) && built.expectedReply > head) {
    received += port.read(reply + received, built.expectedReply - head, MsLeft(deadline));
  }
  const int result = brennix::codec::checkReply(code, request, reply, received, built.expectedReply, area);
  if (result == MB_OK) std::memcpy(values, area, count * sizeof(int16_t));
  return result;
}
