// The tool's model over the real chain (link controls, torvex, brennix, pseudo-terminal, the
// governor simulator on COM1) in a private folder, with the governor identified and the chart
// recorder view open; the speed log goes into the private folder.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "control/server_ostrel.h"
#include "control/server_serial.h"
#include "control/torvex_link.h"
#include "link_test_env.h"
#include "tool/model/form1_model.h"

namespace charttest {

class SimChartSession {
 public:
  // Generous bounds for a loaded machine.
  static constexpr int kIdentifyTimeoutMs = 60000;
  static constexpr int kFollowTimeoutMs = 40000;

  SimChartSession();
  ~SimChartSession();

  // Starts the simulator (`simArgs`, e.g. {"--model", "7630"}) and torvex, loads the form, waits
  // until the governor with `key` is identified and its configuration loaded, then opens the
  // recorder view. False with `error` set on failure.
  bool open(const std::vector<std::string>& simArgs, const QString& key, std::string& error);

  // A simulator command ("set 40002 2000"); its answer.
  std::string sim(const std::string& line) { return env_.simCommand(line); }
  // Runs the event loop (the tick, the link) until `done` or the time-out; the last `done`.
  static bool waitUntil(const std::function<bool()>& done, int timeoutMs);
  // The newest filtered sample once `blocks` more chart blocks have come in.
  std::optional<double> newestAfter(int blocks, int timeoutMs = kFollowTimeoutMs);

  Form1Model& form() { return f_; }
  QString logFile(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  linktest::LinkTestEnv env_;
  TorvexLink link_;
  ServerOstrel ostrel_{link_};
  ServerSerial serial_{link_};
  Form1Model f_;
};

}  // namespace charttest
