// governor-sim run by a test: started on a COM port of the test's private folder, driven through
// its command lines (registers, faults, the traffic on its line), stopped by closing its input.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_process.h"

namespace testsupport {

// The command that reads `count` registers from `first` (five-digit numbering).
std::string GetCommand(int first, int count);

// The values of the simulator's answer to "get" ("ok 12000 65535"), which it prints as 0 to
// 65535, each as a `T` (int16_t for the signed view); empty when the answer is not "ok".
template <typename T = uint16_t>
std::vector<T> RegisterValues(const std::string& answer) {
  std::istringstream words(answer);
  std::string ok;
  words >> ok;
  std::vector<T> values;
  if (ok != "ok") return values;
  for (long value = 0; words >> value;) values.push_back(static_cast<T>(value));
  return values;
}

class SimProcess : public CommandProcess {
 public:
  // Path of the governor-sim program (compiled in by CMake).
  static std::string binary();
  // Starts the simulator with `args` (e.g. {"--model", "basic"}) and waits for its ready line.
  // Null with `error` set (the line it printed instead, or why it could not start).
  static std::unique_ptr<SimProcess> start(const std::vector<std::string>& args, std::string& error);

  // The simulator's registers from `first` (see RegisterValues); empty when it answers an error.
  template <typename T = uint16_t>
  std::vector<T> registers(int first, int count) {
    return RegisterValues<T>(command(GetCommand(first, count)));
  }

  // What has passed on the governor's line (command "traffic").
  struct Traffic {
    uint64_t requestsHeard = 0;
    uint64_t repliesHeld = 0;
  };
  std::optional<Traffic> traffic();
  // Waits until the governor has heard `requests` requests in all; false when time runs out.
  bool waitForRequestsHeard(uint64_t requests, std::chrono::milliseconds timeout);
  // Waits until every reply held back by the late fault is on the line; false when time runs out.
  bool waitForHeldRepliesSent(std::chrono::milliseconds timeout);

 private:
  bool waitForTraffic(const std::function<bool(const Traffic&)>& done, std::chrono::milliseconds timeout);
};

}  // namespace testsupport
