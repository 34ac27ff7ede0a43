/*
 * Runs a program as a child with its stdin and stdout on pipes, and gives the test line-by-line
 * access to them. writeLine feeds the child's stdin. readLine gathers stdout chunks in buffered_
 * and hands back one line at a time. waitExit reaps the child and keeps its status in status_,
 * which kill checks so that a reaped pid is never signalled. The destructor closes stdin first, so
 * a child reading to end of input can exit, then reaps it, killing it if it still runs.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace torvex::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  int toChild[2];
  int fromChild[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0) return;
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    return;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, the death signal will never come, so the child
    // quits.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  input_ = toChild[1];
  output_ = fromChild[0];
  // When fork fails, pid_ stays negative and both kept ends are closed, so writeLine and readLine
  // fail at once.
  if (pid_ < 0) {
    closeInput();
    ::close(output_);
    output_ = -1;
  }
}

ChildProcess::~ChildProcess() {
  closeInput();
  if (pid_ > 0 && !waitExit(0)) {
    kill(SIGKILL);
    waitExit(-1);
  }
  if (output_ >= 0) ::close(output_);
}

bool ChildProcess::writeLine(const std::string& line) {
  if (input_ < 0) return false;
  const std::string text = line + "\n";
  return ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::optional<std::string> ChildProcess::readLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || output_ < 0) return std::nullopt;
    pollfd fd{output_, POLLIN, 0};
    // On a timeout or an interrupted poll, the loop goes round again, and the remaining-time check
    // then ends the wait.
    if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[512];
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    // A read of 0 means the child closed stdout; a final part with no newline stays in buffered_
    // and is never returned.
    if (got <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<size_t>(got));
  }
}

void ChildProcess::closeInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

std::optional<int> ChildProcess::waitExit(int timeoutMs) {
  if (status_ || pid_ <= 0) return status_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    // A negative timeout blocks in waitpid; otherwise WNOHANG is retried every 10 ms until the
    // deadline, so 0 checks just once.
    const pid_t done = ::waitpid(pid_, &status, timeoutMs < 0 ? 0 : WNOHANG);
    if (done == pid_) {
      status_ = status;
      return status_;
    }
    if (done < 0 || (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ChildProcess::kill(int signal) {
  if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

}  // namespace torvex::test
