// Figures of one path in a side-by-side comparison: the latency of each call, and the CPU time
// per call of this process (all threads) and, optionally, of a server process the path runs
// through. Calls are measured in blocks, so that the work a thread of the path still does after
// a call has returned counts for the path and not for the next one.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Time the calling process has spent on a CPU, all threads, in seconds.
double processCpuSeconds();
// Time process `pid` has spent on a CPU, all threads, in seconds (from its scheduler statistics);
// 0 when it cannot be read.
double processCpuSeconds(pid_t pid);

class PathFigures {
 public:
  explicit PathFigures(std::string name, pid_t server = 0) : name_(std::move(name)), server_(server) {}

  const std::string& name() const { return name_; }

  // Times `calls` calls of `call` in a row; `pause` (untimed, its CPU time counted) follows
  // each. False as soon as a call fails.
  bool measureBlock(int calls, const std::function<bool()>& call,
                    std::chrono::steady_clock::duration pause = {});

  double medianUs() const;
  double cpuUs() const;        // this process, per call
  double serverCpuUs() const;  // the server's, per call

  // Counters "<name>_us" (median latency) and "<name>_cpu_us".
  void report(benchmark::State& state) const;
  // report(), and "<name>_latency_ratio" and "<name>_cpu_ratio" against `base`; with a server,
  // also "<name>_server_cpu_us", and the CPU ratio counts both processes.
  void reportAgainst(benchmark::State& state, const PathFigures& base) const;

 private:
  std::string name_;
  pid_t server_;
  std::vector<double> latenciesUs_;
  double cpuSeconds_ = 0;
  double serverCpuSeconds_ = 0;
};

// A path of a comparison: its figures and one call through it.
using Path = std::pair<PathFigures*, std::function<bool()>>;

// `rounds` rounds in which each path makes one block of `calls` calls (`pause` as in
// measureBlock), the paths taking the lead in turn so that none always follows the same one.
// False, with the benchmark skipped ("<name> read failed"), as soon as a call fails.
bool measureInTurns(benchmark::State& state, std::span<const Path> paths, int rounds, int calls,
                    std::chrono::steady_clock::duration pause = {});

}  // namespace bench
