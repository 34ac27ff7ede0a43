// The tool's window over the real chain (torvex, the link controls, the governor simulator on a
// private COM1) in a private current folder, with its first Read All finished.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "link_test_env.h"
#include "tool/app/kelmora_app.h"

namespace simwin {

// Generous bound for anything that goes over the link on a loaded machine.
inline constexpr int kLinkTimeoutMs = 60000;

class SimWindow {
 public:
  SimWindow();
  ~SimWindow();
  SimWindow(const SimWindow&) = delete;
  SimWindow& operator=(const SimWindow&) = delete;

  // Starts the simulator and torvex, then the tool, and waits until the parameter table and
  // its limits show what the simulator holds. False with `error` set otherwise.
  bool start(std::string& error);

  KelmoraApp& app() { return *app_; }
  Form1Model& model() { return app_->model(); }
  linktest::LinkTestEnv& env() { return env_; }
  std::string folder() const { return env_.root(); }

  // Holding registers of the simulator from `first` (5-digit numbering); empty on failure.
  std::vector<int> simRegisters(int first, int count);
  // The Value cells as the table would show the simulator's registers.
  QStringList expectedValueCells();
  QStringList valueCells();
  // Waits until the Value cells show the simulator's registers.
  bool waitForTableToMatchSim();
  // Waits until nothing is queued or outstanding.
  bool waitForIdleLink();

  std::vector<QString> messages;

 private:
  linktest::LinkTestEnv env_;
  QString previousDir_;
  std::unique_ptr<KelmoraApp> app_;
};

}  // namespace simwin
