// Runs the kelmora program as a technician's script would: in a given folder, with no display,
// its standard output and error kept, its exit status returned (killed after a generous limit).
#pragma once

#include <string>
#include <vector>

namespace clitest {

struct KelmoraRun {
  int status = -1;  // exit status; -1 when it had to be killed or did not end normally
  std::string out;
  std::string err;
};

// Generous bound for a command on a loaded two-core machine (torvex may start first).
inline constexpr int kRunTimeoutMs = 180000;

KelmoraRun RunKelmora(const std::vector<std::string>& args, const std::string& folder,
                      int timeoutMs = kRunTimeoutMs);

// The same in two steps, for a run that is stopped by a signal: the process id (-1 on failure),
// then its result.
int StartKelmora(const std::vector<std::string>& args, const std::string& folder);
KelmoraRun WaitKelmora(int pid, const std::string& folder, int timeoutMs = kRunTimeoutMs);

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace clitest
