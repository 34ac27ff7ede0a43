// Round trips through torvex, a real process in private folders:
//   RefusedRequest  the message protocol alone: a channel-11 request and its 0x9831 reply;
//   ReadViaServer   a read of 10 holding registers through torvex to the governor simulator;
//   ReadDirect      the same read through the library called directly, on a second simulator,
//                   at the same line settings (9600 8N1; a pseudo-terminal takes no line time).
// Each reports the median and 99th percentile of its latencies; ReadDirect also the ratio of the
// two reads' medians. The library pauses 250 ms after each transaction of a connection; the reads
// wait that out untimed before each round trip, so that they measure the transaction itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "bench/latency.h"
#include "bench/support/library_read.h"
#include "bench/support/server_read.h"
#include "brennix/brennix.h"
#include "platform/message_window.h"
#include "server/core/modbus_channel.h"
#include "server_process.h"

namespace {

namespace code = torvex::protocol::code;
using torvex::protocol::MessageRecord;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kRegisters = 10;
constexpr auto kConnectionIdle = std::chrono::milliseconds(300);  // past the library's pause

// The processes every benchmark shares, started on first use and stopped at exit.
struct Setup {
  testsupport::PrivateDirs dirs;
  std::unique_ptr<testsupport::SimProcess> viaServer = torvex::test::startSimulator(1);
  std::unique_ptr<testsupport::SimProcess> direct = torvex::test::startSimulator(2);
  bench::ServerRun torvex;
  bool ready = viaServer && direct && torvex.start();
};

Setup& setup() {
  static Setup shared;
  return shared;
}

double serverReadMedianUs = 0;


void RefusedRequest(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready) return state.SkipWithError("torvex or the simulators did not start");
  MessageRecord request = bench::readRequest(11, kRegisters);
  MessageRecord reply{};
  bench::measureLatency(state, [&] {
    return s.torvex.client().transact(request, reply, torvex::test::kReplyTimeoutMs) ==
               torvex::client::Status::Ok &&
           reply.header.code == code::kBadChannel;
  });
}

void ReadViaServer(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready) return state.SkipWithError("torvex or the simulators did not start");
  const MessageRecord request = bench::readRequest(1, kRegisters);
  MessageRecord reply{};
  serverReadMedianUs = bench::measureLatency(state, [&] {
    return bench::readThroughServer(s.torvex.client(), request, reply,
                                    torvex::test::kReplyTimeoutMs);
  }, kConnectionIdle);
}

void ReadDirect(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready) return state.SkipWithError("torvex or the simulators did not start");
  auto window = platform::MessageWindow::create();
  SerialSettings settings{};
  settings.baudRate = 9600;
  settings.dataBits = 8;
  const int32_t id = ConnectRTU(2, 1000, &settings);
  const uint32_t responseMessage = torvex::kResponseMessageBase + 2;
  if (!window || id < 0 || HookRspNotification(id, window->handle(), responseMessage, 0) != 0) {
    return state.SkipWithError("cannot connect to COM2");
  }
  uint16_t values[kRegisters];
  const double medianUs = bench::measureLatency(state, [&] {
    return bench::readThroughLibrary(id, *window, responseMessage, kRegisters, values,
                                     torvex::test::kReplyTimeoutMs);
  }, kConnectionIdle);
  CloseConnection(id);
  if (serverReadMedianUs > 0 && medianUs > 0) {
    state.counters["server_over_direct"] = serverReadMedianUs / medianUs;
  }
}

BENCHMARK(RefusedRequest)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadViaServer)->Iterations(30)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadDirect)->Iterations(30)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
