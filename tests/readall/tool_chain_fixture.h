// The whole chain for one test of Read All and Write All (the tool over torvex and the governor
// simulator, see tool_chain.h), with the simulator's model chosen by the test.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "tool/values/value_text.h"
#include "tool_chain.h"

class ToolChainTest : public testing::Test, protected testsupport::ToolChain {
 protected:
  // Anything that involves programs starting, or a governor that stops answering, on a loaded
  // two-core machine.
  static constexpr int kReadAllTimeoutMs = 60000;
  static constexpr int kWriteAllTimeoutMs = 120000;

  // The simulator with `simModel` and a torvex server; then the tool starts and identifies it.
  void startTool(const std::string& simModel);
  // The simulator with `simModel` and a torvex server, without the tool (the test may set the
  // governor up before the tool meets it).
  void startGovernor(const std::string& simModel);
  // Waits until a Read All (or the identification at start-up) has ended either way.
  bool waitForReadEnd();

  Form1Model& f() { return model(); }
  // Presses Read All and waits for its end; false when it did not end in time.
  bool readAll();
  // Presses Write All and waits until the window is unlocked again.
  bool writeAll();
  bool waitFor(const std::function<bool()>& done, int timeoutMs) { return linktest::waitUntil(done, timeoutMs); }

  // Registers of the simulator as the tool reads them (signed 16-bit).
  std::vector<int16_t> simRegisters(int first, int count);
  void simCommand(const std::string& line);

  QString cell(int p, ParamColumn column);
};
