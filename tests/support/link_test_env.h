// A private world for one test of the link: its own runtime, COM-port and server-settings
// folders, the governor simulator on COM1, and a torvex server run as a child process or found
// running (one that a link control started by itself is closed at the end).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "private_dirs.h"
#include "sim_process.h"

namespace linktest {

// Runs the event loop until `done` holds or `timeoutMs` has passed; the last value of `done`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

class LinkTestEnv {
 public:
  // Generous bound for anything that involves starting a program on a loaded machine.
  static constexpr int kStartTimeoutMs = 20000;

  LinkTestEnv() = default;
  ~LinkTestEnv();
  LinkTestEnv(const LinkTestEnv&) = delete;
  LinkTestEnv& operator=(const LinkTestEnv&) = delete;

  static std::string torvexBinary();
  const std::string& root() const { return dirs_.root(); }
  std::string comDir() const { return dirs_.comDir(); }

  // The simulator on COM1 (more arguments may follow). False with `error` set on failure.
  bool startSim(std::string& error, const std::vector<std::string>& extraArgs = {});
  testsupport::SimProcess& sim() { return *sim_; }
  // A sim command that must succeed ("ok ..."); its answer.
  std::string simCommand(const std::string& line);

  // torvex --hidden as a child of the test; true once its window is in the region.
  bool startServer();
  // Kills the child server at once (no clean exit).
  void killServer();
  // Stops or resumes the child server: a stopped server keeps its window but answers nothing.
  void pauseServer(bool paused);
  // True while a live server window is in this test's region.
  static bool serverRunning();
  // Asks the running server, whoever started it, to close, and waits until it has gone.
  bool closeServer();

 private:
  testsupport::PrivateDirs dirs_;
  std::unique_ptr<testsupport::SimProcess> sim_;
  std::unique_ptr<testsupport::ChildProcess> server_;
};

}  // namespace linktest
