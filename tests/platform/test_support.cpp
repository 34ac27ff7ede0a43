/*
 * Test helpers: per-test temporary roots named in two environment variables, fork-and-wait for
 * child processes, a pipe that passes bytes or 32-bit words under a poll timeout, and mode and
 * ownership helpers for paths. A StepPipe made before runChild is shared by both processes through
 * the descriptors the fork copies.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace platform::testing {

void PrivateRuntime::SetUp() {
  char pattern[] = "/tmp/platform-test-XXXXXX";
  // mkdtemp rewrites the XXXXXX in pattern in place, so pattern then holds the created folder's
  // path.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  runtime_ = root_ + "/run";
  comDir_ = root_ + "/com";
  setenv("KELMORA_RUNTIME_DIR", runtime_.c_str(), 1);
  setenv("KELMORA_COM_DIR", comDir_.c_str(), 1);
}

void PrivateRuntime::TearDown() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of teardown.
  std::filesystem::remove_all(root_, ignored);
}

pid_t runChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  // _exit ends the child without running atexit handlers or flushing the stdio buffers it
  // inherited from the parent.
  if (pid == 0) _exit(body());
  return pid;
}

int waitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // Only an interrupted wait is retried; -1000 lies outside both the exit-status range and the
    // negated signal numbers.
    if (errno != EINTR) return -1000;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
}

StepPipe::StepPipe() {
  if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
}

StepPipe::~StepPipe() {
  close(fds_[0]);
  close(fds_[1]);
}

void StepPipe::send(char value) const { (void)!write(fds_[1], &value, 1); }

char StepPipe::receive(int timeoutMs) const {
  pollfd watch{fds_[0], POLLIN, 0};
  char value = '\0';
  if (poll(&watch, 1, timeoutMs) == 1 && read(fds_[0], &value, 1) == 1) return value;
  return '\0';
}

void StepPipe::sendWord(uint32_t value) const { (void)!write(fds_[1], &value, sizeof value); }

uint32_t StepPipe::receiveWord(int timeoutMs) const {
  pollfd watch{fds_[0], POLLIN, 0};
  uint32_t value = 0;
  if (poll(&watch, 1, timeoutMs) == 1 && read(fds_[0], &value, sizeof value) == sizeof value) {
    return value;
  }
  return 0;
}

int modeOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

bool makeForeign(const std::string& path, mode_t mode, bool folder) {
  if (geteuid() != 0) return false;
  if (folder) {
    if (mkdir(path.c_str(), mode) != 0) return false;
  } else {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0) return false;
    close(fd);
  }
  return chmod(path.c_str(), mode) == 0 && chown(path.c_str(), kForeignUid, kForeignUid) == 0;
}

}  // namespace platform::testing
