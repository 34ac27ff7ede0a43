// The search for a governor: every port at every line setting with slave address 1 first, then,
// when asked, addresses 2..247 at each setting. It stops at the first governor that identifies,
// or, asked for all, goes on (a port whose governor was found is then tried only at that
// governor's setting, for other addresses on the same line). Progress is reported before each
// try; a stop request is honoured between tries.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "tool/scan/governor_probe.h"
#include "tool/scan/scan_lines.h"
#include "tool/scan/scan_ports.h"

struct FoundGovernor {
  ScanPort port;
  ScanLine line;
  int address = 1;
  ScanIdentity identity;
};

struct ScanProgress {
  int done = 0;   // tries made
  int total = 0;  // tries planned (fewer remain once a port is skipped or a governor found)
  int msLeft = 0; // at most this long until the plan is through
  std::string trying;  // "COM3 (/dev/ttyUSB0) 19200 8E1 RTU, address 1"
  std::string port;    // "COM3 (/dev/ttyUSB0)"
  uint32_t baudRate = 0;
};

// "1:05" for 65 000 ms (rounded up to whole seconds): the time left as progress shows it.
std::string DurationText(int ms);

struct ScanRequest {
  std::vector<ScanPort> ports;
  ScanFilter filter;
  bool allAddresses = false;
  bool all = false;  // every governor, not only the first
  int answerMs = kDefaultAnswerMs;
};

inline constexpr int kFirstSlave = 1;
inline constexpr int kLastSlave = 247;

class GovernorScan {
 public:
  explicit GovernorScan(ScanRequest request);

  std::function<void(const ScanProgress&)> onProgress;
  // A port that cannot be used, or a slave that answered but is no governor.
  std::function<void(const std::string&)> onNote;

  // Runs the plan; the governors found, in the order found.
  std::vector<FoundGovernor> run(const std::atomic<bool>& stop);
  bool stopped() const { return stopped_; }
  int tries() const { return done_; }

 private:
  struct Try {
    size_t port;
    size_t line;
    int address;
    int timeoutMs;
  };
  std::vector<Try> plan() const;
  bool skip(const Try& t) const;
  void report(const Try& t, size_t index, const std::vector<Try>& tries) const;

  ScanRequest request_;
  std::vector<ScanLine> lines_;
  std::vector<FoundGovernor> found_;
  std::vector<bool> portFailed_;
  bool stopped_ = false;
  int done_ = 0;
};
