#include "core/process_token.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace brennix {
namespace {

struct ProcessStat {
  bool found = false;
  char state = '?';
  uint64_t startTime = 0;
};

// Reads the state (field 3) and start time (field 22) of /proc/<pid>/stat. The command name
// (field 2) may hold spaces and parentheses, so fields are counted from the last ')'.
ProcessStat readStat(int32_t pid) {
  ProcessStat stat;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::ifstream file(path);
  std::string line;
  if (!std::getline(file, line)) return stat;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return stat;
  std::istringstream fields(line.substr(close + 1));
  std::string skipped;
  fields >> stat.state;
  for (int field = 4; field < 22; ++field) fields >> skipped;
  fields >> stat.startTime;
  stat.found = !fields.fail();
  return stat;
}

std::atomic<int32_t> knownPid{0};  // 0 = not read yet, or forked since

void forgetPid() { knownPid.store(0, std::memory_order_relaxed); }

}  // namespace

int32_t currentPid() {
  int32_t pid = knownPid.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  static const bool watchingForks = pthread_atfork(nullptr, nullptr, forgetPid) == 0;
  pid = static_cast<int32_t>(getpid());
  // Without the fork handler a child could go on with its parent's id: read it every time.
  if (watchingForks) knownPid.store(pid, std::memory_order_relaxed);
  return pid;
}

ProcessToken currentProcess() {
  const int32_t pid = currentPid();
  return ProcessToken{pid, readStat(pid).startTime};
}

bool isRunning(const ProcessToken& token) {
  if (token.pid <= 0) return false;
  const ProcessStat stat = readStat(token.pid);
  return stat.found && stat.state != 'Z' && stat.state != 'X' && stat.startTime == token.startTime;
}

}  // namespace brennix
