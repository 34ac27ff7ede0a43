#include "support/modem_sim_process.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "private_dirs.h"

namespace modem_test {

std::unique_ptr<ModemSimProcess> ModemSimProcess::start(const std::vector<std::string>& args,
                                                        std::string& error) {
  std::vector<std::string> argv{MODEM_SIM_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  auto modem = std::make_unique<ModemSimProcess>();
  if (!modem->launch(argv, error)) return nullptr;
  return modem;
}

bool ModemSimProcess::waitForState(const std::string& answer, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (command("state") != answer) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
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
