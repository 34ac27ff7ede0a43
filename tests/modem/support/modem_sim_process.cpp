#include "support/modem_sim_process.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace modem_test {

using namespace std::chrono_literals;

std::unique_ptr<ModemSimProcess> ModemSimProcess::start(const std::vector<std::string>& args,
                                                        std::string& error) {
  std::vector<std::string> argv{MODEM_SIM_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  auto modem = std::make_unique<ModemSimProcess>();
  modem->process_ = testsupport::ChildProcess::start(argv, error);
  if (!modem->process_) return nullptr;
  const auto line = modem->process_->readLine(10s);
  std::istringstream words(line.value_or(""));
  std::string ready;
  words >> ready >> modem->comName_ >> modem->device_;
  if (ready != "ready" || modem->device_.empty()) {
    error = "no ready line (got '" + line.value_or("<nothing>") + "')";
    return nullptr;
  }
  return modem;
}

std::string ModemSimProcess::command(const std::string& line) {
  if (!process_->writeLine(line)) return "";
  return process_->readLine(10s).value_or("");
}

std::optional<int> ModemSimProcess::stop() {
  process_->closeStdin();
  return process_->wait(10s);
}

const std::string& privateComDir() {
  static const testsupport::PrivateDirs dirs;
  static const std::string comDir = [] {
    std::filesystem::create_directories(dirs.comDir());
    return dirs.comDir();
  }();
  return comDir;
}

void writeModemList(const std::vector<std::string>& lines) {
  std::ofstream file(privateComDir() + "/modems.conf", std::ios::trunc);
  for (const std::string& line : lines) file << line << "\n";
}

}  // namespace modem_test
