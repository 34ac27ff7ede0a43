// Reads of 1, 40 and 125 holding registers over Modbus TCP on loopback, one at a time, by three
// clients of the same libmodbus server:
//   libmodbus  a plain libmodbus client (modbus_read_registers), the yardstick;
//   library    libbrennix called directly: PollMODBUS, the response message, MODBUSResponse;
//   torvex     a client process's read on torvex's channel 10 (message protocol, queue, library,
//              reply).
// The three take turns in blocks of reads, round after round, so that whatever else the machine
// does weighs on all of them alike. Each path reports its median latency and its CPU time per
// read (this process's, all threads; for torvex also the server's own), and the ratios of the
// library's and torvex's figures to libmodbus's (counters ending in "_ratio").
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/support/libmodbus_peer.h"
#include "bench/support/library_read.h"
#include "bench/support/path_figures.h"
#include "bench/support/server_read.h"
#include "brennix/brennix.h"
#include "platform/message_window.h"
#include "server/core/modbus_channel.h"
#include "server_process.h"

namespace {

using torvex::protocol::MessageRecord;

constexpr int kReplyTimeoutMs = 5000;
constexpr int kRounds = 20;
constexpr int kReadsPerBlock = 50;

// The device, torvex and the three clients, made on first use (the device first, before any
// thread) and ended at exit.
struct Setup {
  bench::LibmodbusPeer peer{0};
  testsupport::PrivateDirs dirs;
  bench::ServerRun torvex;
  bool serverUp = startServer(torvex, peer.tcpPort());
  modbus_t* libmodbus = connectLibmodbus(peer.tcpPort());
  std::unique_ptr<platform::MessageWindow> window = platform::MessageWindow::create();
  int32_t library = connectLibrary();
  bool ready = peer.ok() && serverUp && libmodbus && library > 0;

  static bool startServer(bench::ServerRun& torvex, uint16_t port) {
    // torvex and this process's library both reach the device through this port.
    setenv("BRENNIX_TCP_PORT", std::to_string(port).c_str(), 1);
    return torvex.start();
  }
  static modbus_t* connectLibmodbus(uint16_t port) {
    modbus_t* context = modbus_new_tcp("127.0.0.1", port);
    if (context != nullptr && modbus_connect(context) == 0) return context;
    if (context != nullptr) modbus_free(context);
    return nullptr;
  }
  int32_t connectLibrary() {
    if (!window) return -1;
    TcpConnectParams params{};
    params.window = window->handle();
    params.responseMessage = kResponseMessage;
    params.connectionMessage = torvex::kConnectionMessage;
    params.framing = MB_FRAMING_RTU;
    params.timeoutMs = 2000;
    return ConnectTCP(htonl(INADDR_LOOPBACK), &params);
  }

  ~Setup() {
    if (library > 0) CloseConnection(library);
    if (libmodbus != nullptr) {
      modbus_close(libmodbus);
      modbus_free(libmodbus);
    }
  }

  static constexpr uint32_t kResponseMessage = torvex::kResponseMessageBase + 10;
};

Setup& setup() {
  static Setup shared;
  return shared;
}

void TcpRead(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready) return state.SkipWithError("the device, torvex or a client did not start");
  const auto count = static_cast<uint16_t>(state.range(0));
  uint16_t values[MODBUS_MAX_READ_REGISTERS];
  MessageRecord request = bench::readRequest(torvex::protocol::kTcpChannel, count);
  const uint8_t loopback[4] = {127, 0, 0, 1};
  std::memcpy(request.header.deviceAddress, loopback, sizeof loopback);
  MessageRecord reply{};

  bench::PathFigures libmodbus("libmodbus");
  bench::PathFigures library("library");
  bench::PathFigures torvex("torvex", s.torvex.pid());
  const bench::Path paths[] = {
      {&libmodbus, [&] { return modbus_read_registers(s.libmodbus, 0, count, values) == count; }},
      {&library, [&] {
         return bench::readThroughLibrary(s.library, *s.window, Setup::kResponseMessage, count,
                                          values, kReplyTimeoutMs);
       }},
      {&torvex, [&] {
         return bench::readThroughServer(s.torvex.client(), request, reply, kReplyTimeoutMs);
       }},
  };
  for (auto _ : state) {
    if (!bench::measureInTurns(state, paths, kRounds, kReadsPerBlock)) return;
  }
  libmodbus.report(state);
  library.reportAgainst(state, libmodbus);
  torvex.reportAgainst(state, libmodbus);
}

BENCHMARK(TcpRead)->Arg(1)->Arg(40)->Arg(125)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
