// modem-sim run by a test, like governor-sim (sim_process.h): started on a COM port of the
// test's private folder, driven through its command lines, stopped by closing its input. Also
// writes the modem list that names it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace modem_test {

class ModemSimProcess {
 public:
  // Starts modem-sim with `args` (e.g. {"--port", "8", "--answer", "busy"}) and waits for its
  // ready line. Null with `error` set.
  static std::unique_ptr<ModemSimProcess> start(const std::vector<std::string>& args,
                                                std::string& error);

  // Sends one command and returns its answer line ("" when none came within 10 s).
  std::string command(const std::string& line);
  const std::string& comName() const { return comName_; }  // "COM8"
  const std::string& device() const { return device_; }
  std::optional<int> stop();

 private:
  std::unique_ptr<testsupport::ChildProcess> process_;
  std::string comName_;
  std::string device_;
};

// The COM folder of the test process's private folders (made on first use, for the whole
// process: the library keeps the runtime folder it first saw).
const std::string& privateComDir();

// Writes <privateComDir()>/modems.conf with one line per entry (the text as given).
void writeModemList(const std::vector<std::string>& lines);

}  // namespace modem_test
