// "cannot open" says why: each kind of path that is no usable serial port gives its reason, a
// port held elsewhere names its holder, and a port the user may not open says how to get the
// right.
#include "platform/port_trouble.h"
#include "platform/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

class PortTroubleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/port-trouble-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The reason SerialPort gives for `path`.
  static std::string reasonFor(const std::string& path) {
    SerialPort port;
    EXPECT_FALSE(port.open(path)) << path;
    return port.failure();
  }

  // A pseudo-terminal whose terminal side is `path`; its controlling side stays open.
  struct Pty {
    Pty() {
      master = posix_openpt(O_RDWR | O_NOCTTY);
      if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
    }
    ~Pty() {
      if (master >= 0) close(master);
    }
    int master = -1;
    std::string path;
  };

  std::string folder_;
};

TEST_F(PortTroubleTest, PathsThatAreNoSerialPortSayWhatTheyAre) {
  const std::string missing = folder_ + "/ttyUSB7";
  const std::string plain = folder_ + "/plain";
  std::ofstream(plain) << "text";
  const std::string fifo = folder_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string loop = folder_ + "/loop";
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  const std::string dangling = folder_ + "/dangling";
  ASSERT_EQ(symlink(missing.c_str(), dangling.c_str()), 0);
  struct Case {
    std::string path;
    std::string reason;
  } const cases[] = {
      {missing, "no such device (" + missing + ")"},
      {dangling, "no such device (" + dangling + " -> " + missing + ")"},
      {"/dev/null", "not a serial device (/dev/null: a device that is no terminal)"},
      {folder_, "not a serial device (" + folder_ + ": a folder)"},
      {plain, "not a serial device (" + plain + ": a plain file)"},
      {fifo, "not a serial device (" + fifo + ": a FIFO)"},
      {loop, "not a serial device (" + loop + " -> " + loop + ": a symbolic link loop)"},
  };
  for (const Case& c : cases) EXPECT_EQ(reasonFor(c.path), c.reason);
}

TEST_F(PortTroubleTest, ABusyPortNamesTheProcessThatHoldsIt) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  SerialPort holder;
  ASSERT_TRUE(holder.open(pty.path));
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  const std::string expected =
      "busy (held by " + name + ", process " + std::to_string(getpid()) + ")";
  EXPECT_EQ(reasonFor(pty.path), expected);
  EXPECT_EQ(portHolder(pty.path), name + ", process " + std::to_string(getpid()));
  holder.close();
  EXPECT_EQ(portHolder(pty.path), "");
  SerialPort next;
  EXPECT_TRUE(next.open(pty.path));
  EXPECT_EQ(next.failure(), "");
}

// Root may open anything, so a child that has given up root tries the port root keeps to itself.
TEST_F(PortTroubleTest, APortTheUserMayNotOpenGivesTheDialoutHint) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  ASSERT_EQ(chmod(pty.path.c_str(), 0600), 0);
  int answer[2];
  ASSERT_EQ(pipe(answer), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(answer[0]);
    if (getuid() != 0) {
      chmod(pty.path.c_str(), 0);  // even its owner may not open it now
    } else if (setgid(65534) != 0 || setuid(65534) != 0) {
      _exit(2);
    }
    SerialPort port;
    const bool opened = port.open(pty.path);
    const std::string reason = port.failure();
    const ssize_t written = write(answer[1], reason.data(), reason.size());
    _exit(!opened && written == static_cast<ssize_t>(reason.size()) ? 0 : 1);
  }
  close(answer[1]);
  std::string reason;
  char buffer[512];
  for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;) reason.append(buffer, n);
  close(answer[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << reason;
  EXPECT_EQ(reason.rfind("permission denied on " + pty.path + " (join the dialout group: sudo adduser ", 0), 0u)
      << reason;
  EXPECT_NE(reason.find(" dialout, then log in again)"), std::string::npos) << reason;
}

}  // namespace
}  // namespace platform
