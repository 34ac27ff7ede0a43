// Cost of the operations on the path of every client request: posting to a window and taking
// the message off it, and one turn of the slot-table lock.
#include "platform/message_window.h"
#include "platform/named_lock.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A private runtime folder for the run, removed afterwards.
class ScratchRuntime {
 public:
  ScratchRuntime() {
    char pattern[] = "/tmp/platform-bench-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
    setenv("KELMORA_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~ScratchRuntime() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

void BM_PostAndTake(benchmark::State& state) {
  const ScratchRuntime runtime;
  auto window = platform::MessageWindow::create();
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  for (auto _ : state) {
    platform::postMessage(window->handle(), platform::WM_USER, 1, 0);
    benchmark::DoNotOptimize(window->tryGet());
  }
}
BENCHMARK(BM_PostAndTake);

void BM_IsWindow(benchmark::State& state) {
  const ScratchRuntime runtime;
  auto window = platform::MessageWindow::create();
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(platform::isWindow(window->handle()));
}
BENCHMARK(BM_IsWindow);

void BM_NamedLockTurn(benchmark::State& state) {
  const ScratchRuntime runtime;
  auto lock = platform::NamedLock::open("OCXMsgLock");
  if (!lock) {
    state.SkipWithError("no lock");
    return;
  }
  for (auto _ : state) {
    lock->wait();
    lock->signal();
  }
}
BENCHMARK(BM_NamedLockTurn);

}  // namespace
