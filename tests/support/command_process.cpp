/*
 * Starts a simulator through ChildProcess and reads its first line, split into words: "ready", the
 * COM name and the device path. A missing word leaves the field empty, which fails the check.
 * command writes one line and reads one answer; stop closes input, then waits, killing after 10 s.
 */
#include "command_process.h"

#include <sstream>

namespace testsupport {

using namespace std::chrono_literals;

bool CommandProcess::launch(const std::vector<std::string>& argv, std::string& error) {
  process_ = ChildProcess::start(argv, error);
  if (!process_) return false;
  const auto line = process_->readLine(10s);
  std::istringstream words(line.value_or(""));
  std::string ready;
  words >> ready >> comName_ >> device_;
  if (ready != "ready" || device_.empty()) {
    error = "no ready line (got '" + line.value_or("<nothing>") + "')";
    return false;
  }
  return true;
}

std::string CommandProcess::command(const std::string& line) {
  if (!process_->writeLine(line)) return "";
  return process_->readLine(10s).value_or("");
}

std::optional<int> CommandProcess::stop() {
  process_->closeStdin();
  return process_->wait(10s);
}

}  // namespace testsupport
