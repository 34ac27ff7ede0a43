// Latency figures for round-trip benchmarks: times one round trip per iteration and reports the
// rate, the median and the 99th percentile.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace bench {

// Times `roundTrip` once per iteration, `idle` waited untimed before each one. Returns the median
// in microseconds, or 0 when a round trip failed (the benchmark is then skipped with an error).
template <typename RoundTrip>
double measureLatency(benchmark::State& state, RoundTrip roundTrip,
                      std::chrono::steady_clock::duration idle = {}) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> latenciesUs;
  for (auto _ : state) {
    if (idle > Clock::duration::zero()) {
      state.PauseTiming();
      std::this_thread::sleep_for(idle);
      state.ResumeTiming();
    }
    const auto start = Clock::now();
    if (!roundTrip()) {
      state.SkipWithError("round trip failed");
      return 0;
    }
    latenciesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  if (latenciesUs.empty()) return 0;
  std::sort(latenciesUs.begin(), latenciesUs.end());
  const auto at = [&](double fraction) {
    return latenciesUs[std::min(latenciesUs.size() - 1,
                                static_cast<size_t>(fraction * static_cast<double>(latenciesUs.size())))];
  };
  state.SetItemsProcessed(state.iterations());
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  return at(0.5);
}

}  // namespace bench
