// governor-sim run by a test: started on a COM port of the test's private folder, driven through
// its command lines, stopped by closing its input.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace testsupport {

class SimProcess {
 public:
  // Path of the governor-sim program (compiled in by CMake).
  static std::string binary();
  // Starts the simulator with `args` (e.g. {"--model", "basic"}) and waits for its ready line.
  // Null with `error` set (the line it printed instead, or why it could not start).
  static std::unique_ptr<SimProcess> start(const std::vector<std::string>& args, std::string& error);

  // Sends one command and returns its answer line ("" when none came within 10 s).
  std::string command(const std::string& line);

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
  const std::string& comName() const { return comName_; }  // "COM1"
  const std::string& device() const { return device_; }    // "/dev/pts/N"
  ChildProcess& process() { return *process_; }
  // Closes the input and returns the exit status (nothing when it had to be killed).
  std::optional<int> stop();

 private:
  bool waitForTraffic(const std::function<bool(const Traffic&)>& done, std::chrono::milliseconds timeout);

  std::unique_ptr<ChildProcess> process_;
  std::string comName_;
  std::string device_;
};

}  // namespace testsupport
