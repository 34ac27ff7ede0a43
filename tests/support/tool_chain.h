// The whole chain for a test of the tool: its window and model (KelmoraApp) over the link
// controls, torvex, brennix and a pseudo-terminal to the governor simulator on COM1, in private
// folders. While it lives the current folder is the private one, so that "CommPort.txt", speed
// logs and saved files stay there.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "link_test_env.h"
#include "tool/app/kelmora_app.h"

namespace testsupport {

class ToolChain {
 public:
  // Generous bound for anything that starts programs or goes over the link on a loaded machine.
  static constexpr int kLinkTimeoutMs = 60000;

  ToolChain();
  ~ToolChain();
  ToolChain(const ToolChain&) = delete;
  ToolChain& operator=(const ToolChain&) = delete;

  // The simulator on COM1 (with `simArgs`, e.g. {"--model", "basic"}) and a torvex server; then
  // the private folder becomes the current one. False with `error` set.
  bool startGovernor(std::string& error, const std::vector<std::string>& simArgs = {});
  // A new window and model, not started yet (the one before goes first); its message boxes are
  // collected in `messages`.
  void createApp();
  // A new window and model, started: the identification at start-up begins by itself.
  void startApp();
  // The window and model go, as when the technician closes the tool.
  void closeApp() { app_.reset(); }

  KelmoraApp& app() { return *app_; }
  Form1Model& model() { return app_->model(); }
  linktest::LinkTestEnv& env() { return env_; }
  std::string folder() const { return env_.root(); }

  QStringList messages;

 private:
  linktest::LinkTestEnv env_;
  QString previousDir_;
  std::unique_ptr<KelmoraApp> app_;
};

}  // namespace testsupport
