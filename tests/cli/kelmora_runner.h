// Runs the kelmora program as a technician's script would: in a given folder, with no display,
// its standard output read through a pipe to its end (as $(kelmora ...) does), its standard error
// kept in a file, its exit status returned (killed after a generous limit).
#pragma once

#include <string>
#include <vector>

namespace clitest {

struct KelmoraRun {
  int status = -1;  // exit status; -1 when it had to be killed or did not end normally
  bool outputEnded = false;  // its standard output reached its end (no process kept it open)
  std::string out;
  std::string err;
};

// Generous bound for a command on a loaded two-core machine (torvex may start first).
inline constexpr int kRunTimeoutMs = 180000;

// `program` is the kelmora built beside torvex unless given.
KelmoraRun RunKelmora(const std::vector<std::string>& args, const std::string& folder,
                      int timeoutMs = kRunTimeoutMs, const std::string& program = {});

// The same in two steps, for a run that is stopped by a signal.
struct StartedKelmora {
  int pid = -1;  // -1 when it could not be started
  int out = -1;  // read end of its standard output
};
StartedKelmora StartKelmora(const std::vector<std::string>& args, const std::string& folder,
                            const std::string& program = {});
KelmoraRun WaitKelmora(const StartedKelmora& started, const std::string& folder, int timeoutMs = kRunTimeoutMs);

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace clitest
