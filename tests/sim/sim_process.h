// governor-sim run by a test: started on a COM port of the test's private folder, driven through
// its command lines, stopped by closing its input.
#pragma once

#include <memory>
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
  const std::string& comName() const { return comName_; }  // "COM1"
  const std::string& device() const { return device_; }    // "/dev/pts/N"
  ChildProcess& process() { return *process_; }
  // Closes the input and returns the exit status (nothing when it had to be killed).
  std::optional<int> stop();

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string comName_;
  std::string device_;
};

}  // namespace testsupport
