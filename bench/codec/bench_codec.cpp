// Frames built and replies checked per second, per framing family, for reads of 10 and 125
// registers and a write of 16 registers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "brennix/brennix.h"
#include "codec/codec.h"

namespace {

using brennix::codec::buildRequest;
using brennix::codec::checkReply;
using brennix::codec::kFrameBufferSize;

// Fields in the order slave, function, start register, count: function 3 reads holding registers
// and 16 writes several, all from register 1 of slave 1.
const ModbusRequest kRead10{1, 3, 1, 10};
const ModbusRequest kRead125{1, 3, 1, 125};
const ModbusRequest kWrite16{1, 16, 1, 16};

// Byte i holds i * 37 cut to eight bits (byte 7 is 259 - 256 = 3), so the values area varies from
// byte to byte.
std::vector<uint8_t> valuesArea() {
  std::vector<uint8_t> area(MB_DATA_AREA_BYTES);
  for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<uint8_t>(i * 37);
  return area;
}

// The slave's answer to the request: registers counting up for a read, the echo for a write.
std::vector<uint8_t> replyTo(uint16_t framing, const ModbusRequest& request) {
  // Each reply begins with the request's slave address and function code, as the slave echoes
  // them.
  std::vector<uint8_t> adu{request.slave, request.function};
  if (request.function == 16) {
    // A write's echo carries the zero-based address, startRegister - 1, then the count, both high
    // byte first; kWrite16 gives 00 00 00 10.
    const uint16_t address = static_cast<uint16_t>(request.startRegister - 1);
    adu.insert(adu.end(), {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                           static_cast<uint8_t>(request.count >> 8),
                           static_cast<uint8_t>(request.count)});
  } else {
    // A read reply has a byte count of two per register, then register i as value i, high byte
    // first; 125 registers give 250, which still fits the count byte.
    adu.push_back(static_cast<uint8_t>(2 * request.count));
    for (uint16_t i = 0; i < request.count; ++i) {
      adu.push_back(static_cast<uint8_t>(i >> 8));
      adu.push_back(static_cast<uint8_t>(i));
    }
  }
  std::vector<uint8_t> frame;
  // ASCII: the LRC goes onto the binary ADU before encoding, then ':' opens, each byte becomes two
  // uppercase hex digits and CR LF closes; kRead10's 23-byte ADU plus LRC makes 3 + 48 = 51 bytes.
  if (framing == MB_FRAMING_ASCII) {
    static const char kDigits[] = "0123456789ABCDEF";
    adu.push_back(brennix::codec::lrc(adu.data(), adu.size()));
    frame.push_back(':');
    for (uint8_t b : adu) {
      frame.push_back(static_cast<uint8_t>(kDigits[b >> 4]));
      frame.push_back(static_cast<uint8_t>(kDigits[b & 15]));
    }
    frame.insert(frame.end(), {'\r', '\n'});
  } else {
    // RTU: the ADU as is, with its CRC low byte first; kRead10 makes 23 + 2 = 25 bytes.
    frame = adu;
    const uint16_t crc = brennix::codec::crc16(adu.data(), adu.size());
    frame.insert(frame.end(), {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)});
  }
  return frame;
}

// Times buildRequest alone, one frame per iteration; DoNotOptimize on the result and the buffer
// keeps the compiler from dropping a call whose effects go unused.
void buildFrames(benchmark::State& state, uint16_t framing, ModbusRequest request) {
  const std::vector<uint8_t> area = valuesArea();
  std::vector<uint8_t> frame(kFrameBufferSize);
  for (auto _ : state) {
    auto built = buildRequest(framing, request, area.data(), frame.data(), frame.size());
    benchmark::DoNotOptimize(built);
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// The reference reply is checked once, untimed: a failed build, a length other than expectedReply
// or a rejected reply skips the benchmark, so the loop times only the accepting path.
void checkReplies(benchmark::State& state, uint16_t framing, ModbusRequest request) {
  std::vector<uint8_t> frame(kFrameBufferSize);
  std::vector<uint8_t> area = valuesArea();
  const auto built = buildRequest(framing, request, area.data(), frame.data(), frame.size());
  const std::vector<uint8_t> reply = replyTo(framing, request);
  if (built.status != MB_OK || reply.size() != built.expectedReply ||
      checkReply(framing, request, reply.data(), reply.size(), built.expectedReply,
                 area.data()) != MB_OK) {
    state.SkipWithError("reference reply does not pass");
    return;
  }
  for (auto _ : state) {
    int status = checkReply(framing, request, reply.data(), reply.size(), built.expectedReply,
                            area.data());
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(area.data());
  }
  state.SetItemsProcessed(state.iterations());
  // Bytes per iteration are the reply's length, which differs by framing: RTU read 125 is 255
  // bytes, ASCII read 125 is 3 + 2 × 254 = 511.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.size()));
}

// Each framing with each of the three requests.
BENCHMARK_CAPTURE(buildFrames, RtuRead10, MB_FRAMING_RTU, kRead10);
BENCHMARK_CAPTURE(buildFrames, RtuRead125, MB_FRAMING_RTU, kRead125);
BENCHMARK_CAPTURE(buildFrames, RtuWrite16, MB_FRAMING_RTU, kWrite16);
BENCHMARK_CAPTURE(buildFrames, AsciiRead10, MB_FRAMING_ASCII, kRead10);
BENCHMARK_CAPTURE(buildFrames, AsciiRead125, MB_FRAMING_ASCII, kRead125);
BENCHMARK_CAPTURE(buildFrames, AsciiWrite16, MB_FRAMING_ASCII, kWrite16);

BENCHMARK_CAPTURE(checkReplies, RtuRead10, MB_FRAMING_RTU, kRead10);
BENCHMARK_CAPTURE(checkReplies, RtuRead125, MB_FRAMING_RTU, kRead125);
BENCHMARK_CAPTURE(checkReplies, RtuWrite16, MB_FRAMING_RTU, kWrite16);
BENCHMARK_CAPTURE(checkReplies, AsciiRead10, MB_FRAMING_ASCII, kRead10);
BENCHMARK_CAPTURE(checkReplies, AsciiRead125, MB_FRAMING_ASCII, kRead125);
BENCHMARK_CAPTURE(checkReplies, AsciiWrite16, MB_FRAMING_ASCII, kWrite16);

}  // namespace
