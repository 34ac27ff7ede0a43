// Helpers shared by the platform tests: a private runtime folder per test, child processes and
// a pipe to step them.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace platform::testing {

// Points KELMORA_RUNTIME_DIR and KELMORA_COM_DIR at a fresh temporary folder for each test, so
// tests can run side by side.
class PrivateRuntime : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string root_;
  std::string runtime_;
  std::string comDir_;
};

// Runs `body` in a forked child that exits with its return value.
pid_t runChild(const std::function<int()>& body);
// Waits for the child; its exit status, or -signal when a signal ended it.
int waitChild(pid_t pid);

// A one-way pipe for passing single bytes between a parent and its child.
class StepPipe {
 public:
  StepPipe();
  ~StepPipe();
  StepPipe(const StepPipe&) = delete;
  StepPipe& operator=(const StepPipe&) = delete;

  void send(char value = '.') const;
  // The next byte, or '\0' when none came within timeoutMs.
  char receive(int timeoutMs) const;
  void sendWord(uint32_t value) const;
  uint32_t receiveWord(int timeoutMs) const;

 private:
  int fds_[2];
};

// File mode bits (permissions only) of a path, or -1.
int modeOf(const std::string& path);

// A user id no account has, standing for another local user.
constexpr uid_t kForeignUid = 54321;
// Makes `path` (a folder, or a file when `folder` is false) with `mode`, owned by kForeignUid.
// False when this process may not give files away (not root): the caller skips its test.
bool makeForeign(const std::string& path, mode_t mode, bool folder = true);

}  // namespace platform::testing
