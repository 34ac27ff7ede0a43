// modem-sim run by a test, like governor-sim: started on a COM port of the test's private
// folder, driven through its command lines, stopped by closing its input. Also writes the modem
// list that names it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "command_process.h"

namespace modem_test {

class ModemSimProcess : public testsupport::CommandProcess {
 public:
  // Starts modem-sim with `args` (e.g. {"--port", "8", "--answer", "busy"}) and waits for its
  // ready line. Null with `error` set.
  static std::unique_ptr<ModemSimProcess> start(const std::vector<std::string>& args,
                                                std::string& error);
  // Waits until the modem answers `answer` to "state" ("ok command", "ok online 5550100");
  // false when time runs out.
  bool waitForState(const std::string& answer, std::chrono::milliseconds timeout);
};

// The COM folder of the test process's private folders (made on first use, for the whole
// process: the library keeps the runtime folder it first saw).
const std::string& privateComDir();

// Writes <privateComDir()>/modems.conf with one line per entry (the text as given).
void writeModemList(const std::vector<std::string>& lines);

}  // namespace modem_test
