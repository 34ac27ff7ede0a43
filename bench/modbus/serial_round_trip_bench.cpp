// CPU time the library spends per PollMODBUS round trip (caller's thread and worker together)
// over a pseudo-terminal whose peer, in a separate process, answers at once; set against the
// time the same request and reply take on a real line at the given rate (10 bits a byte, 8N1).
// The 250 ms pause after each transaction is idle time and costs no CPU.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/path_figures.h"
#include "brennix/brennix.h"
#include "codec/codec.h"
#include "platform/message_window.h"

namespace {

constexpr uint16_t kRegisters = 10;
constexpr size_t kRequestBytes = 8;
constexpr size_t kReplyBytes = 5 + 2 * kRegisters;
constexpr uint32_t kResponseMessage = 0x0466;

char privateRoot[] = "/tmp/bench-modbus-XXXXXX";

// Runs after the library has let go of the folders: registered before it is first used.
void removePrivateFolders() {
  std::error_code ignored;
  std::filesystem::remove_all(privateRoot, ignored);
}

// Private runtime and COM folders for this run.
std::string makePrivateFolders() {
  if (mkdtemp(privateRoot) == nullptr) std::abort();
  std::atexit(removePrivateFolders);
  const std::string root = privateRoot;
  std::filesystem::create_directories(root + "/com");
  setenv("KELMORA_RUNTIME_DIR", (root + "/run").c_str(), 1);
  setenv("KELMORA_COM_DIR", (root + "/com").c_str(), 1);
  return root;
}

// A device in a child process that answers every read of holding registers at once.
class AnsweringPeer {
 public:
  explicit AnsweringPeer(const std::string& comDir) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
    link_ = comDir + "/COM1";
    unlink(link_.c_str());
    if (symlink(ptsname(master), link_.c_str()) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) serve(master);
    close(master);
  }
  ~AnsweringPeer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    unlink(link_.c_str());
  }

 private:
  [[noreturn]] static void serve(int master) {
    std::vector<uint8_t> reply = {1, 3, 2 * kRegisters};
    for (uint16_t i = 0; i < kRegisters; ++i) {
      reply.push_back(0);
      reply.push_back(static_cast<uint8_t>(i));
    }
    const uint16_t crc = brennix::codec::crc16(reply.data(), reply.size());
    reply.push_back(static_cast<uint8_t>(crc & 0xFF));
    reply.push_back(static_cast<uint8_t>(crc >> 8));
    uint8_t request[kRequestBytes];
    size_t have = 0;
    for (;;) {
      const ssize_t got = read(master, request + have, sizeof request - have);
      if (got <= 0) {
        usleep(1000);  // the terminal side is not open yet
        continue;
      }
      have += static_cast<size_t>(got);
      if (have < sizeof request) continue;
      have = 0;
      if (write(master, reply.data(), reply.size()) < 0) _exit(1);
    }
  }

  pid_t pid_ = -1;
  std::string link_;
};

void BM_PollRoundTrip(benchmark::State& state) {
  static const std::string root = makePrivateFolders();
  const auto baud = static_cast<uint32_t>(state.range(0));
  AnsweringPeer peer(root + "/com");
  const auto window = platform::MessageWindow::create();
  SerialSettings settings{};
  settings.baudRate = baud;
  settings.dataBits = 8;
  const int32_t id = ConnectRTU(1, 1000, &settings);
  if (id < 0 || !window) {
    state.SkipWithError("cannot connect");
    return;
  }
  HookRspNotification(id, window->handle(), kResponseMessage, 0);
  const ModbusRequest request{1, 3, 1, kRegisters};
  uint16_t values[kRegisters];
  int failures = 0;

  const double cpuStart = bench::processCpuSeconds();
  for (auto _ : state) {
    if (PollMODBUS(id, &request) != MB_OK || !window->get(5000) ||
        MODBUSResponse(id, nullptr, values, kRegisters) != MB_OK) {
      ++failures;
    }
    benchmark::DoNotOptimize(values);
  }
  const double cpuPerTransaction =
      (bench::processCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
  CloseConnection(id);

  const double wireSeconds = static_cast<double>((kRequestBytes + kReplyBytes) * 10) / baud;
  state.counters["lib_cpu_us"] = cpuPerTransaction * 1e6;
  state.counters["wire_us"] = wireSeconds * 1e6;
  state.counters["cpu_per_wire_pct"] = 100.0 * cpuPerTransaction / wireSeconds;
  state.counters["failures"] = failures;
}

BENCHMARK(BM_PollRoundTrip)
    ->Arg(9600)
    ->Arg(38400)
    ->Arg(115200)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
