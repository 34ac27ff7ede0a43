/*
 * Times calls in blocks: measureBlock takes each call's latency from the steady clock and wraps
 * the whole block in readings of this process's CPU clock and, when a server pid is set, that
 * process's CPU time. Per-call CPU is a block total divided by the number of latencies.
 * measureInTurns rotates which path leads each round, and report and reportAgainst turn the
 * figures into benchmark counters.
 */
#include "bench/support/path_figures.h"

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace bench {

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Adds up the first schedstat field of each thread under /proc/<pid>/task, read as nanoseconds on
// a CPU. The entries "." and ".." are skipped, and a thread whose file cannot be read adds
// nothing.
double processCpuSeconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* listing = opendir(tasks.c_str());
  if (listing == nullptr) return 0;
  double total = 0;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stats(tasks + "/" + entry->d_name + "/schedstat");
    double onCpuNs = 0;
    if (stats >> onCpuNs) total += onCpuNs * 1e-9;
  }
  closedir(listing);
  return total;
}

bool PathFigures::measureBlock(int calls, const std::function<bool()>& call,
                               std::chrono::steady_clock::duration pause) {
  using Clock = std::chrono::steady_clock;
  const double cpuStart = processCpuSeconds();
  const double serverStart = server_ > 0 ? processCpuSeconds(server_) : 0;
  for (int i = 0; i < calls; ++i) {
    const Clock::time_point start = Clock::now();
    // A failure returns before the CPU totals are added, so the block's CPU time is dropped while
    // the latencies it already recorded stay.
    if (!call()) return false;
    latenciesUs_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (pause > Clock::duration::zero()) std::this_thread::sleep_for(pause);
  }
  // The CPU span covers the pauses too, so work a thread finishes during a pause counts for this
  // path.
  cpuSeconds_ += processCpuSeconds() - cpuStart;
  if (server_ > 0) serverCpuSeconds_ += processCpuSeconds(server_) - serverStart;
  return true;
}

double PathFigures::medianUs() const {
  if (latenciesUs_.empty()) return 0;
  std::vector<double> sorted = latenciesUs_;
  // nth_element places the upper median at size/2; with 4 latencies that is the third smallest,
  // with no averaging of the two middle ones.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
  return sorted[sorted.size() / 2];
}

double PathFigures::cpuUs() const {
  return latenciesUs_.empty() ? 0 : cpuSeconds_ * 1e6 / static_cast<double>(latenciesUs_.size());
}

double PathFigures::serverCpuUs() const {
  return latenciesUs_.empty() ? 0 : serverCpuSeconds_ * 1e6 / static_cast<double>(latenciesUs_.size());
}

void PathFigures::report(benchmark::State& state) const {
  state.counters[name_ + "_us"] = medianUs();
  state.counters[name_ + "_cpu_us"] = cpuUs();
}

void PathFigures::reportAgainst(benchmark::State& state, const PathFigures& base) const {
  report(state);
  if (base.medianUs() > 0) state.counters[name_ + "_latency_ratio"] = medianUs() / base.medianUs();
  // Both processes' CPU per call is set against the base's own CPU; for example, 30 + 50 us
  // against 20 us gives 4.
  if (base.cpuUs() > 0) state.counters[name_ + "_cpu_ratio"] = (cpuUs() + serverCpuUs()) / base.cpuUs();
  if (server_ > 0) state.counters[name_ + "_server_cpu_us"] = serverCpuUs();
}

bool measureInTurns(benchmark::State& state, std::span<const Path> paths, int rounds, int calls,
                    std::chrono::steady_clock::duration pause) {
  for (size_t round = 0; round < static_cast<size_t>(rounds); ++round) {
    for (size_t turn = 0; turn < paths.size(); ++turn) {
      // The round offset rotates the lead: with three paths, round 0 runs 0,1,2, round 1 runs
      // 1,2,0 and round 2 runs 2,0,1.
      const auto& [figures, call] = paths[(turn + round) % paths.size()];
      if (!figures->measureBlock(calls, call, pause)) {
        state.SkipWithError((figures->name() + " read failed").c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace bench
