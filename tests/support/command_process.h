// A simulator program run by a test (governor-sim, modem-sim): it prints "ready COMn /dev/pts/N"
// once its port is published in the test's private folder, answers each command line on its
// input with one line, and ends when its input closes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace testsupport {

class CommandProcess {
 public:
  // Sends one command and returns its answer line ("" when none came within 10 s).
  std::string command(const std::string& line);
  const std::string& comName() const { return comName_; }  // "COM1"
  const std::string& device() const { return device_; }    // "/dev/pts/N"
  ChildProcess& process() { return *process_; }
  // Closes the input and returns the exit status (nothing when it had to be killed).
  std::optional<int> stop();

 protected:
  // Starts `argv` and waits for its ready line. False with `error` set (the line it printed
  // instead, or why it could not start).
  bool launch(const std::vector<std::string>& argv, std::string& error);

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string comName_;
  std::string device_;
};

}  // namespace testsupport
