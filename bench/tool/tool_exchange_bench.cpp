// The tool's exchanges with a governor through the real chain: the tool's logic and link controls,
// torvex, brennix, a pseudo-terminal and the governor simulator (current model: 40 parameters,
// 38 of them present).
//   ReadAllToFilledGrids  Read All pressed until the last block has filled its cells;
//   WriteAll              Write All pressed until the last write is confirmed;
//   MonitoringPolls       status polls per second with monitoring on;
//   IdleCpu               the tool's CPU time while nothing is queued (Timer1 still ticking).
// The floor of an exchange of N requests is N ticks of 300 ms: one request starts per tick, the
// first on the tick after the button, and the exchange ends with the answer to the last. On a
// 9600 baud line (10 bits a character) that answer comes line_ms later still; the
// pseudo-terminal takes no line time. "ratio" is the time measured over the tick floor.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

#include "link_test_env.h"
#include "tool/app/kelmora_app.h"
#include "tool/model/monitoring.h"
#include "tool/model/read_all.h"
#include "tool/model/write_all.h"

namespace {

constexpr double kTickSeconds = 0.3;
constexpr double kSecondsPerCharacter = 10.0 / 9600.0;
constexpr int kTimeoutMs = 120000;

// Line time of a read of `count` registers (request 8 bytes, answer 5 + 2 x count) or of a
// one-register write (8 bytes each way).
double ReadLineSeconds(int count) { return (8 + 5 + 2 * count) * kSecondsPerCharacter; }
double WriteLineSeconds() { return 16 * kSecondsPerCharacter; }

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The simulator, torvex and the tool, started on first use; the tool has identified the governor.
struct Setup {
  linktest::LinkTestEnv env;
  std::unique_ptr<KelmoraApp> app;
  int transactions = 0;  // ends of transactions seen on Ostrel1
  bool ready = false;

  Setup() {
    std::string error;
    if (!env.startSim(error, {"--model", "current"}) || !env.startServer()) return;
    QDir::setCurrent(QString::fromStdString(env.root()));
    app = std::make_unique<KelmoraApp>();
    Form1Model& f = app->model();
    f.messageBox = [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
    for (auto signal : {&Ostrel::ReadDone, &Ostrel::WriteDone, &Ostrel::CommError}) {
      QObject::connect(f.Ostrel1, signal, [this] { ++transactions; });
    }
    app->start();
    ready = waitFinished();
  }

  Form1Model& f() { return app->model(); }
  bool waitFinished() {
    return linktest::waitUntil([this] { return f().exchange.readAll.phase == ReadAllPhase::Finished; }, kTimeoutMs);
  }
  bool waitIdle() {
    return linktest::waitUntil([this] { return f().transmitRing.Empty() && f().RequestState == 0; }, kTimeoutMs);
  }
  // Runs the event loop for about `seconds`, sleeping while no event comes; the seconds it ran.
  static double run(double seconds) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
  }
};

// Made on first use; released in main() while the application still exists, because the tool's
// widgets must go before it.
std::unique_ptr<Setup> shared;

Setup& setup() {
  if (!shared) shared = std::make_unique<Setup>();
  return *shared;
}

// Presses a button once per iteration and times it (manual time) until `ended` holds; then
// reports the mean against the tick floor of the last exchange's requests, the last answer
// `lineSeconds` on the line. False, with the benchmark skipped with `failure`, when an exchange
// did not end.
template <typename Press, typename Ended>
bool MeasureExchange(benchmark::State& state, Setup& s, Press press, Ended ended, const char* failure,
                     double lineSeconds) {
  double total = 0;
  int requests = 0;
  for (auto _ : state) {
    const int before = s.transactions;
    QElapsedTimer clock;
    clock.start();
    press();
    if (!ended()) {
      state.SkipWithError(failure);
      return false;
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    requests = s.transactions - before;
  }
  const double floor = requests * kTickSeconds;
  state.counters["requests"] = requests;
  state.counters["floor_ms"] = floor * 1000;
  state.counters["line_ms"] = lineSeconds * 1000;
  state.counters["ratio"] = total / static_cast<double>(state.iterations()) / floor;
  return true;
}

void ReadAllToFilledGrids(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready || !s.waitIdle()) return state.SkipWithError("the chain did not start");
  // 7, 6, 8, then values, defaults, minimums, maximums and the function code (one register).
  MeasureExchange(
      state, s, [&] { cmdReadAll_Click(s.f()); },
      [&] { return s.waitFinished() && s.f().exchange.readAll.blocksFailed == 0; }, "Read All failed",
      ReadLineSeconds(1));
}
BENCHMARK(ReadAllToFilledGrids)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void WriteAll(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready || !s.waitIdle()) return state.SkipWithError("the chain did not start");
  const bool measured = MeasureExchange(
      state, s, [&] { cmdWriteAll_Click(s.f()); },
      [&] {
        return linktest::waitUntil(
            [&] { return !s.f().writeVerifyPending && !s.f().writeAllActive && s.f().cmdReadAll.enabled; },
            kTimeoutMs);
      },
      "Write All did not end", WriteLineSeconds());
  if (measured) state.counters["writes"] = static_cast<double>(s.f().barWriteAll.max);
}
BENCHMARK(WriteAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void MonitoringPolls(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready || !s.waitIdle()) return state.SkipWithError("the chain did not start");
  constexpr double kSeconds = 6;
  cmdStartStopMonitoring_Click(s.f());
  s.run(1);  // the first poll is under way
  for (auto _ : state) {
    const int before = s.transactions;
    const double cpuBefore = CpuSeconds();
    const double seconds = s.run(kSeconds);
    state.counters["polls_per_s"] = (s.transactions - before) / seconds;
    state.counters["limit_per_s"] = 1 / kTickSeconds;
    state.counters["cpu_pct"] = (CpuSeconds() - cpuBefore) / seconds * 100;
  }
  cmdStartStopMonitoring_Click(s.f());
  s.waitIdle();
}
BENCHMARK(MonitoringPolls)->Unit(benchmark::kMillisecond)->Iterations(1);

void IdleCpu(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ready || !s.waitIdle()) return state.SkipWithError("the chain did not start");
  constexpr double kSeconds = 5;
  for (auto _ : state) {
    const int before = s.transactions;
    const double cpuBefore = CpuSeconds();
    const double seconds = s.run(kSeconds);
    const double cpu = CpuSeconds() - cpuBefore;
    state.counters["cpu_ms"] = cpu * 1000;
    state.counters["cpu_pct"] = cpu / seconds * 100;
    state.counters["transactions"] = s.transactions - before;
  }
}
BENCHMARK(IdleCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  shared.reset();
  return 0;
}
