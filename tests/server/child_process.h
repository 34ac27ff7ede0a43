// A program started by a test, with its stdin and stdout on pipes. It is killed when the test
// process dies, and killed and reaped when the object goes, so no test leaves one behind.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace torvex::test {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  bool writeLine(const std::string& line);
  // The next line of its output (without the newline); empty after timeoutMs or at its end.
  std::optional<std::string> readLine(int timeoutMs);
  void closeInput();

  // Waits up to timeoutMs for it to end: its exit status, or empty while it still runs.
  std::optional<int> waitExit(int timeoutMs);
  void kill(int signal);

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffered_;
  std::optional<int> status_;
};

}  // namespace torvex::test
