/*
 * Checks the order in which runtimeDir, comPortDir and resolveComPort take their folders and
 * device paths from the environment. RuntimeTest saves the three variables the tests change and
 * restores them afterwards, so one test's setenv calls do not leak into the next.
 */
#include "platform/runtime.h"

#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

class RuntimeTest : public testing::PrivateRuntime {
 protected:
  void SetUp() override {
    PrivateRuntime::SetUp();
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      // A variable that was unset is stored as nullopt, so TearDown unsets it again instead of
      // setting it empty.
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // The base teardown runs last, after the variables are back, the reverse of SetUp's order.
    PrivateRuntime::TearDown();
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(RuntimeTest, RuntimeDirPrefersTheOverrideThenXdgThenDevShm) {
  setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
  // The fixture's override is still set here, so it wins over XDG_RUNTIME_DIR.
  EXPECT_EQ(runtimeDir(), runtime_);
  unsetenv("KELMORA_RUNTIME_DIR");
  EXPECT_EQ(runtimeDir(), "/run/user/1234/kelmora");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(runtimeDir(), "/dev/shm/kelmora-" + std::to_string(getuid()));
  setenv("KELMORA_RUNTIME_DIR", "", 1);  // empty counts as unset
  EXPECT_EQ(runtimeDir(), "/dev/shm/kelmora-" + std::to_string(getuid()));
}

TEST_F(RuntimeTest, ComPortDirPrefersTheOverrideThenXdgConfigThenHome) {
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  setenv("HOME", "/home/tech", 1);
  EXPECT_EQ(comPortDir(), comDir_);
  unsetenv("KELMORA_COM_DIR");
  EXPECT_EQ(comPortDir(), "/cfg/kelmora/ports");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(comPortDir(), "/home/tech/.config/kelmora/ports");
}

TEST_F(RuntimeTest, ComPortsResolveThroughTheFolderOrToSerialDevices) {
  ASSERT_EQ(mkdir(comDir_.c_str(), 0700), 0);
  ASSERT_EQ(symlink("/dev/pts/7", (comDir_ + "/COM3").c_str()), 0);  // need not exist yet
  struct Case {
    int port;
    std::string expected;
  };
  // A port with no entry in the folder maps to /dev/ttyS with one less, e.g. 9 gives ttyS8; 0, 10
  // and -1 are out of range and give an empty path.
  const Case cases[] = {
      {1, "/dev/ttyS0"},          {3, comDir_ + "/COM3"}, {9, "/dev/ttyS8"},
      {0, ""},                    {10, ""},               {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveComPort(c.port), c.expected) << c.port;

  unsetenv("KELMORA_COM_DIR");
  setenv("XDG_CONFIG_HOME", (root_ + "/cfg").c_str(), 1);
  // The config home moved to a folder with no COM3 entry, so port 3 falls back to /dev/ttyS2.
  EXPECT_EQ(resolveComPort(3), "/dev/ttyS2");
}

}  // namespace
}  // namespace platform
