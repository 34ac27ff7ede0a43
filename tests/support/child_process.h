// A helper program run by a test: its stdin and stdout are pipes, it dies with the test process
// (parent-death signal), and it is reaped when the object goes: asked to stop by the end of its
// input, killed if it does not.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  // Starts argv[0] with the given arguments. Null with `error` set on failure.
  static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv,
                                             std::string& error);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool writeLine(const std::string& line);
  // Next stdout line, or nothing when the time-out passes or the output ends.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);
  void closeStdin();
  // Exit status (the exit code, or 128 + the signal that ended it) once the child has ended
  // within `timeout`; nothing while it still runs.
  std::optional<int> waitExit(std::chrono::milliseconds timeout);
  // The same, but a child still running after `timeout` is killed and the result is nothing.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void signal(int signo);

 private:
  ChildProcess(pid_t pid, int in, int out) : pid_(pid), in_(in), out_(out) {}
  pid_t pid_;
  int in_;
  int out_;
  std::string buffer_;
  std::optional<int> exitStatus_;
};

// A program run to its end with nothing on its standard input: its standard output line by line,
// and its exit status (nothing when it did not end within `timeout` and was killed).
struct ProgramRun {
  std::optional<int> exitStatus;
  std::vector<std::string> lines;
};
ProgramRun runToEnd(const std::vector<std::string>& argv,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace testsupport
