/*
 * Runs governor-sim as a child process and talks to it one line at a time. start launches it and
 * waits up to 10 s for its ready line. command writes one line and reads one answer. stop closes
 * its input and waits for it to exit.
 */
#include "sim_process.h"

#include <sstream>

namespace testsupport {

using namespace std::chrono_literals;

std::string SimProcess::binary() { return GOVERNOR_SIM_BINARY; }

std::unique_ptr<SimProcess> SimProcess::start(const std::vector<std::string>& args,
                                              std::string& error) {
  std::vector<std::string> argv{binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto sim = std::make_unique<SimProcess>();
  sim->process_ = ChildProcess::start(argv, error);
  if (!sim->process_) return nullptr;
  const auto line = sim->process_->readLine(10s);
  std::istringstream words(line.value_or(""));
  std::string ready;
  // The ready line is read as three words: the word ready, the COM name and the device path; start
  // fails unless the first is ready and a device path follows.
  words >> ready >> sim->comName_ >> sim->device_;
  if (ready != "ready" || sim->device_.empty()) {
    error = "no ready line (got '" + line.value_or("<nothing>") + "')";
    return nullptr;
  }
  return sim;
}

std::string SimProcess::command(const std::string& line) {
  // A failed write answers "", the same as an answer that never came.
  if (!process_->writeLine(line)) return "";
  return process_->readLine(10s).value_or("");
}

std::optional<int> SimProcess::stop() {
  process_->closeStdin();
  return process_->wait(10s);
}

}  // namespace testsupport
