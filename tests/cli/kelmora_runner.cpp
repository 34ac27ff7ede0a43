/*
 * Starts kelmora as a child process and collects what it left behind. StartKelmora forks; the
 * child moves into the folder, sends standard output into a pipe, standard error into kelmora.err
 * in that folder and standard input from /dev/null, drops the display variables, then execs the
 * program. WaitKelmora reads the pipe to its end, then polls the child until it exits, killing it
 * if the deadline passes, and finally reads the error file. Reading and waiting share one
 * deadline, so time spent reading is taken from the wait. RunKelmora chains the two; a test calls
 * them separately to signal the child in between.
 */
#include "kelmora_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace clitest {

namespace {

using Clock = std::chrono::steady_clock;

// The file sits in the run folder and each start truncates it, so it holds only the latest run's
// standard error.
std::string ErrPath(const std::string& folder) { return folder + "/kelmora.err"; }

// Clamped to zero so that a passed deadline makes poll return at once; a negative timeout would
// make poll wait with no limit.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads `fd` until its end or the deadline; true at its end.
bool ReadToEnd(int fd, std::string& bytes, Clock::time_point deadline) {
  char buffer[4096];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, MillisecondsUntil(deadline));
    if (polled == 0) return false;
    if (polled < 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

KelmoraRun RunKelmora(const std::vector<std::string>& args, const std::string& folder, int timeoutMs,
                      const std::string& program) {
  return WaitKelmora(StartKelmora(args, folder, program), folder, timeoutMs);
}

// The argv strings are not changed after their pointers are taken, so those pointers stay valid up
// to execv, whose list must end in nullptr.
StartedKelmora StartKelmora(const std::vector<std::string>& args, const std::string& folder,
                            const std::string& program) {
  const std::string errPath = ErrPath(folder);
  std::vector<std::string> argv{program.empty() ? std::string(KELMORA_BINARY) : program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  int out[2];
  // Both ends are close-on-exec so the program inherits neither; only the dup2 copy on standard
  // output, which has no close-on-exec flag, survives the exec. A pipe failure returns pid -1.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  // Child side: a failed chdir or execv exits with 127, which WaitKelmora reports as that status.
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(out[1], STDOUT_FILENO);
    // If the error file cannot be opened, standard error stays the one inherited from the test.
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
    // No display of any kind: the command line must not need one.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent drops its write end before anything else, so the pipe reaches end-of-file once the
  // child, and anything it started with that end, closes standard output.
  if (pid < 0) {
    ::close(out[0]);
    return {};
  }
  // The caller owns the read end; WaitKelmora closes it.
  return {pid, out[0]};
}

KelmoraRun WaitKelmora(const StartedKelmora& started, const std::string& folder, int timeoutMs) {
  KelmoraRun run;
  // A failed start gives status -1 and empty output, without waiting.
  if (started.pid <= 0) return run;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Output is drained before waiting, because a child blocked on a full pipe would never exit.
  run.outputEnded = ReadToEnd(started.out, run.out, deadline);
  ::close(started.out);
  int status = 0;
  pid_t ended = 0;
  // WNOHANG is polled every 20 ms so that the wait stops at the deadline.
  while ((ended = ::waitpid(started.pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Still running at the deadline: the child is killed and reaped, and status stays -1. An end by
  // signal also leaves -1, because only WIFEXITED sets it.
  if (ended == 0) {
    ::kill(started.pid, SIGKILL);
    ::waitpid(started.pid, &status, 0);
  } else if (ended == started.pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  // The file is read after the child has ended, so it holds everything the child wrote to standard
  // error.
  run.err = ReadWholeFile(ErrPath(folder));
  return run;
}

// Binary mode returns the bytes unaltered, so a test can compare line endings such as "\r\n"
// exactly.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The temporary stream truncates the file, writes, and closes at the end of the statement.
void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace clitest
