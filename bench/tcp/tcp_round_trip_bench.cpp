// Reads of 10 holding registers over Modbus TCP on loopback, one at a time:
//   ReadLibmodbus   a plain libmodbus client (modbus_read_registers), the yardstick;
//   ReadLibrary     libbrennix called directly: ConnectTCP, PollMODBUS, the response message,
//                   MODBUSResponse;
//   ReadViaServer   a client process's read on torvex's channel 10 (message protocol, queue,
//                   library, reply).
// Each path has its own libmodbus server thread, all alike. Each benchmark reports transactions
// per second (items_per_second), the median and 99th percentile latency, and the two later ones
// their median's ratio to libmodbus's.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/latency.h"
#include "brennix/brennix.h"
#include "platform/message_window.h"
#include "server/core/modbus_channel.h"
#include "server_process.h"
#include "support/libmodbus_tcp_server.h"

namespace {

namespace code = torvex::protocol::code;
using torvex::protocol::MessageRecord;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kRegisters = 10;
constexpr int kReplyTimeoutMs = 5000;

// The servers and torvex, started on first use and stopped at exit.
struct Setup {
  torvex::test::PrivateDirs dirs;
  tcp_test::LibmodbusTcpServer forLibmodbus;
  tcp_test::LibmodbusTcpServer forLibrary;
  tcp_test::LibmodbusTcpServer forServer;
  std::unique_ptr<torvex::test::ChildProcess> server = start(forServer.port());
  std::unique_ptr<torvex::client::TorvexClient> client = torvex::client::TorvexClient::open();
  bool ready = client && torvex::test::waitForServer(*client);

  static std::unique_ptr<torvex::test::ChildProcess> start(uint16_t port) {
    setenv("BRENNIX_TCP_PORT", std::to_string(port).c_str(), 1);
    return torvex::test::startServer();
  }

  ~Setup() {
    if (client && server) torvex::test::closeServer(*client, *server);
  }
};

Setup& setup() {
  static Setup shared;
  return shared;
}

double libmodbusMedianUs = 0;


void reportRatio(benchmark::State& state, double medianUs) {
  if (libmodbusMedianUs > 0 && medianUs > 0) {
    state.counters["over_libmodbus"] = medianUs / libmodbusMedianUs;
  }
}

void ReadLibmodbus(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready) return state.SkipWithError("torvex did not start");
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", s.forLibmodbus.port());
  if (ctx == nullptr || modbus_connect(ctx) != 0) {
    if (ctx != nullptr) modbus_free(ctx);
    return state.SkipWithError("libmodbus cannot connect");
  }
  uint16_t values[kRegisters];
  libmodbusMedianUs =
      bench::measureLatency(state, [&] { return modbus_read_registers(ctx, 0, kRegisters, values) == kRegisters; });
  modbus_close(ctx);
  modbus_free(ctx);
}

void ReadLibrary(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready) return state.SkipWithError("torvex did not start");
  setenv("BRENNIX_TCP_PORT", std::to_string(s.forLibrary.port()).c_str(), 1);
  auto window = platform::MessageWindow::create();
  const uint32_t responseMessage = torvex::kResponseMessageBase + 10;
  TcpConnectParams params{};
  params.window = window ? window->handle() : 0;
  params.responseMessage = responseMessage;
  params.connectionMessage = torvex::kConnectionMessage;
  params.framing = MB_FRAMING_RTU;
  params.timeoutMs = 2000;
  const int32_t id = window ? ConnectTCP(htonl(INADDR_LOOPBACK), &params) : -1;
  if (id < 0) return state.SkipWithError("ConnectTCP failed");
  const ModbusRequest request{1, 3, 1, kRegisters};
  uint16_t values[kRegisters];
  const double medianUs = bench::measureLatency(state, [&] {
    if (PollMODBUS(id, &request) != MB_OK) return false;
    for (;;) {
      const auto message = window->get(kReplyTimeoutMs);
      if (!message) return false;
      if (message->message != responseMessage) continue;
      return MODBUSResponse(id, nullptr, values, kRegisters) == MB_OK;
    }
  });
  CloseConnection(id);
  reportRatio(state, medianUs);
}

void ReadViaServer(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready) return state.SkipWithError("torvex did not start");
  MessageRecord request{};
  request.header.channel = torvex::protocol::kTcpChannel;
  request.header.code = code::kRead;
  const uint8_t loopback[4] = {127, 0, 0, 1};
  std::memcpy(request.header.deviceAddress, loopback, sizeof loopback);
  request.data.node = 1;
  request.data.registerNumber = 40001;
  request.data.count = kRegisters;
  MessageRecord reply{};
  const double medianUs = bench::measureLatency(state, [&] {
    return s.client->transact(request, reply, kReplyTimeoutMs) == torvex::client::Status::Ok &&
           reply.header.code == code::kReadDone;
  });
  reportRatio(state, medianUs);
}

BENCHMARK(ReadLibmodbus)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadLibrary)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadViaServer)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
