// Reads of 1, 40 and 125 holding registers over RTU on pseudo-terminals (no line time), by a
// libmodbus RTU master (modbus_read_registers, the yardstick) and by libbrennix (PollMODBUS until
// its response message says the reply is available), each on its own terminal of the same
// libmodbus slave process. They take turns, round after round. The library pauses 250 ms after
// each transaction of a connection; every read waits out such a pause untimed before the next,
// its CPU time counted, so that both measure a transaction after the same idle time. Reported:
// median latency, CPU time per read (this process, all threads), and the library's ratios to
// libmodbus's (counters ending in "_ratio").
#include <benchmark/benchmark.h>
#include <modbus.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/libmodbus_peer.h"
#include "bench/support/library_read.h"
#include "bench/support/path_figures.h"
#include "brennix/brennix.h"
#include "platform/message_window.h"

namespace {

constexpr int kRounds = 16;
constexpr uint32_t kResponseMessage = 0x0466;
constexpr int kReplyTimeoutMs = 5000;
constexpr auto kPause = std::chrono::milliseconds(270);  // past the library's 250 ms

// Private runtime and COM folders, removed at exit.
class PrivateFolders {
 public:
  PrivateFolders() {
    char pattern[] = "/tmp/bench-serial-XXXXXX";
    if (mkdtemp(pattern) != nullptr) root_ = pattern;
    std::filesystem::create_directories(root_ + "/com");
    setenv("KELMORA_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    setenv("KELMORA_COM_DIR", (root_ + "/com").c_str(), 1);
  }
  ~PrivateFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;

  std::string com(int n) const { return root_ + "/com/COM" + std::to_string(n); }

 private:
  std::string root_;
};

// The slave (first, before any thread), the libmodbus master on its terminal 0 and the library's
// connection on terminal 1 as COM1; made on first use, ended at exit.
struct Setup {
  bench::LibmodbusPeer peer{2};
  PrivateFolders folders;
  modbus_t* libmodbus = connectLibmodbus();
  std::unique_ptr<platform::MessageWindow> window = platform::MessageWindow::create();
  int32_t library = connectLibrary();
  bool ready = peer.ok() && libmodbus != nullptr && library > 0;

  modbus_t* connectLibmodbus() {
    if (!peer.ok()) return nullptr;
    modbus_t* context = modbus_new_rtu(peer.terminal(0).c_str(), 9600, 'N', 8, 1);
    if (context != nullptr && modbus_set_slave(context, 1) == 0 && modbus_connect(context) == 0) {
      return context;
    }
    if (context != nullptr) modbus_free(context);
    return nullptr;
  }
  int32_t connectLibrary() {
    if (!peer.ok() || !window || symlink(peer.terminal(1).c_str(), folders.com(1).c_str()) != 0) {
      return -1;
    }
    SerialSettings settings{};
    settings.baudRate = 9600;
    settings.dataBits = 8;
    const int32_t id = ConnectRTU(1, 1000, &settings);
    if (id > 0) HookRspNotification(id, window->handle(), kResponseMessage, 0);
    return id;
  }

  ~Setup() {
    if (library > 0) CloseConnection(library);
    if (libmodbus != nullptr) {
      modbus_close(libmodbus);
      modbus_free(libmodbus);
    }
  }
};

Setup& setup() {
  static Setup shared;
  return shared;
}

void SerialRead(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready) return state.SkipWithError("the slave or a master did not start");
  const auto count = static_cast<uint16_t>(state.range(0));
  uint16_t values[MODBUS_MAX_READ_REGISTERS];
  bench::PathFigures libmodbus("libmodbus");
  bench::PathFigures library("library");
  const bench::Path paths[] = {
      {&libmodbus, [&] { return modbus_read_registers(s.libmodbus, 0, count, values) == count; }},
      {&library, [&] {
         return bench::readThroughLibrary(s.library, *s.window, kResponseMessage, count, values,
                                          kReplyTimeoutMs);
       }},
  };
  for (auto _ : state) {
    if (!bench::measureInTurns(state, paths, kRounds, 1, kPause)) return;
  }
  libmodbus.report(state);
  library.reportAgainst(state, libmodbus);
}

BENCHMARK(SerialRead)->Arg(1)->Arg(40)->Arg(125)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
