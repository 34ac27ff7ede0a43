// The whole chain for one test: the tool's model and window (KelmoraApp) over its link controls,
// torvex, brennix and a pseudo-terminal to the governor simulator on COM1, in private folders
// and a temporary current directory.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link_test_env.h"
#include "tool/app/kelmora_app.h"
#include "tool/ui/value_text.h"

class ToolChainTest : public testing::Test {
 protected:
  // Anything that involves programs starting, or a governor that stops answering, on a loaded
  // two-core machine.
  static constexpr int kReadAllTimeoutMs = 60000;
  static constexpr int kWriteAllTimeoutMs = 120000;

  // The simulator with `model` and a torvex server; then the tool starts and identifies it.
  void startTool(const std::string& model);
  // The simulator with `model` and a torvex server, without the tool (the test may set the
  // governor up before the tool meets it).
  void startGovernor(const std::string& model);
  // The tool's window and model started; the identification at start-up begins by itself.
  void startApp();
  // Waits until a Read All (or the identification at start-up) has ended either way.
  bool waitForReadEnd();
  void TearDown() override;

  Form1Model& f() { return app->model(); }
  // Presses Read All and waits for its end; false when it did not end in time.
  bool readAll();
  // Presses Write All and waits until the window is unlocked again.
  bool writeAll();
  bool waitFor(const std::function<bool()>& done, int timeoutMs) { return linktest::waitUntil(done, timeoutMs); }

  // Registers of the simulator as the tool reads them (signed 16-bit).
  std::vector<int16_t> simRegisters(int first, int count);
  void simCommand(const std::string& line);

  QString cell(int p, ParamColumn column) const;

  linktest::LinkTestEnv env;
  std::unique_ptr<KelmoraApp> app;
  QStringList messages;

 private:
  QString previousDir_;
};
