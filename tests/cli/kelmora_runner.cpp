#include "kelmora_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace clitest {

namespace {

void RedirectTo(const std::string& path, int fd) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file >= 0) ::dup2(file, fd);
}

std::string OutPath(const std::string& folder) { return folder + "/kelmora.out"; }
std::string ErrPath(const std::string& folder) { return folder + "/kelmora.err"; }

}  // namespace

KelmoraRun RunKelmora(const std::vector<std::string>& args, const std::string& folder, int timeoutMs) {
  return WaitKelmora(StartKelmora(args, folder), folder, timeoutMs);
}

int StartKelmora(const std::vector<std::string>& args, const std::string& folder) {
  const std::string outPath = OutPath(folder);
  const std::string errPath = ErrPath(folder);
  std::vector<std::string> argv{KELMORA_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    RedirectTo(outPath, STDOUT_FILENO);
    RedirectTo(errPath, STDERR_FILENO);
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
    // No display of any kind: the command line must not need one.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  return pid;
}

KelmoraRun WaitKelmora(int pid, const std::string& folder, int timeoutMs) {
  KelmoraRun run;
  if (pid <= 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  } else if (ended == pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.out = ReadWholeFile(OutPath(folder));
  run.err = ReadWholeFile(ErrPath(folder));
  return run;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace clitest
