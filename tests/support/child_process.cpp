/*
 * Runs a helper program as a child whose stdin and stdout are pipes, and reaps it. start makes
 * both pipes close-on-exec, forks, and in the child puts the pipe ends on stdin and stdout before
 * execv; the parent keeps the write end toward the child and the read end from it. readLine
 * collects stdout in buffer_ and splits it at newlines, so bytes past one line wait for the next
 * call. waitExit polls waitpid and caches the result in exitStatus_, which wait and signal check;
 * the destructor closes stdin first so that a child reading to the end of its input can exit
 * before wait kills it.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace testsupport {

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                                  std::string& error) {
  int toChild[2];
  int fromChild[2];
  // With O_CLOEXEC, exec'd programs inherit no pipe end except the copies that dup2 installs, so
  // another child cannot hold a pipe open and keep its end-of-input from arriving.
  if (pipe2(toChild, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    close(toChild[0]);
    close(toChild[1]);
    return nullptr;
  }
  std::vector<char*> args;
  // execv needs a null-terminated char* array; the c_str pointers stay valid because argv outlives
  // both the fork and the exec.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // Taken before fork so that the child can tell whether its parent has already changed.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test died before the line above
    // Copies made by dup2 do not carry the close-on-exec flag, so stdin and stdout survive execv
    // while the original descriptors close.
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    // execv does not search PATH, so argv[0] must be a path; it returns only on failure, which
    // ends in exit code 127.
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent closes the child's ends whether or not fork worked; if fromChild[1] stayed open
  // here, read would never see end of output after the child exits.
  close(toChild[0]);
  close(fromChild[1]);
  if (pid < 0) {
    error = std::strerror(errno);
    close(toChild[1]);
    close(fromChild[0]);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, toChild[1], fromChild[0]));
}

// Closing stdin gives a child that runs until the end of its input up to 10 s to leave; after that
// wait kills and reaps it.
ChildProcess::~ChildProcess() {
  closeStdin();
  wait(std::chrono::seconds(10));
  close(out_);
}

bool ChildProcess::writeLine(const std::string& line) {
  if (in_ < 0) return false;
  const std::string text = line + "\n";
  std::size_t sent = 0;
  while (sent < text.size()) {
    // write may accept fewer bytes than asked, so the loop resumes at `sent`; EINTR retries, while
    // 0 or another error fails. After closeStdin, in_ is -1 and the call fails at once.
    const ssize_t n = ::write(in_, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Complete lines already buffered are served before reading again. Example: buffer "ready\nok
    // 1\n" gives "ready" and keeps "ok 1\n" for the next call.
    const std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    // Recomputed each round, so the timeout bounds the whole call rather than each poll.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{out_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[1024];
    const ssize_t n = ::read(out_, chunk, sizeof chunk);
    // 0 means the child closed its stdout; a trailing partial line without a newline stays in
    // buffer_ and is never returned.
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void ChildProcess::closeStdin() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds timeout) {
  // A pid can be reaped only once, so the cached status answers every later call.
  if (exitStatus_) return exitStatus_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Example: exit(3) gives 3; death by SIGKILL (9) gives 137.
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exitStatus_;
    }
    // A negative result means waitpid failed; no status can come, so the call stops waiting.
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (const std::optional<int> status = waitExit(timeout)) return status;
  // The blocking waitpid after kill reaps the child and records 128 + SIGKILL for later calls, yet
  // this call still returns nothing.
  kill(pid_, SIGKILL);
  int status = 0;
  if (waitpid(pid_, &status, 0) == pid_) exitStatus_ = 128 + SIGKILL;
  return std::nullopt;
}

void ChildProcess::signal(int signo) {
  // Once reaped, the pid may belong to another process, so it is not signalled.
  if (!exitStatus_) kill(pid_, signo);
}

ProgramRun runToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  ProgramRun run;
  std::string error;
  auto process = ChildProcess::start(argv, error);
  if (!process) {
    run.lines.push_back("cannot start " + argv.at(0) + ": " + error);
    return run;
  }
  // With stdin closed at once, a program that reads its input sees the end immediately.
  process->closeStdin();
  while (auto line = process->readLine(timeout)) run.lines.push_back(*line);
  // Each readLine has its own timeout, so the whole run can take longer than `timeout`.
  run.exitStatus = process->wait(timeout);
  return run;
}

}  // namespace testsupport
