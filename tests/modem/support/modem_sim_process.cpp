/*
 * Starts modem-sim for tests and writes the modem list in the test process's private COM folder.
 * start puts the built binary before the given arguments and returns null when launch fails.
 * waitForState polls "state" every 25 ms until the answer matches or time runs out.
 */
#include "support/modem_sim_process.h"

#include <filesystem>
#include <fstream>

#include "poll_until.h"
#include "private_dirs.h"

namespace modem_test {

std::unique_ptr<ModemSimProcess> ModemSimProcess::start(const std::vector<std::string>& args,
                                                        std::string& error) {
  std::vector<std::string> argv{MODEM_SIM_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  auto modem = std::make_unique<ModemSimProcess>();
  // launch fills `error` when it fails.
  if (!modem->launch(argv, error)) return nullptr;
  return modem;
}

bool ModemSimProcess::waitForState(const std::string& answer, std::chrono::milliseconds timeout) {
  return testsupport::PollUntil([&] { return command("state") == answer; }, timeout,
                                std::chrono::milliseconds(25));
}

const std::string& privateComDir() {
  // Both statics are made on the first call and kept until the process ends, so the folder is
  // created once and every call returns the same path.
  static const testsupport::PrivateDirs dirs;
  static const std::string comDir = [] {
    std::filesystem::create_directories(dirs.comDir());
    return dirs.comDir();
  }();
  return comDir;
}

void writeModemList(const std::vector<std::string>& lines) {
  // Truncation replaces any earlier list.
  std::ofstream file(privateComDir() + "/modems.conf", std::ios::trunc);
  for (const std::string& line : lines) file << line << "\n";
}

}  // namespace modem_test
