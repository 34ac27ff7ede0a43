// Test entry point: the private folders are set up before any test touches the library, and
// removed after the library has let go of them at exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/private_runtime.h"

namespace {

pid_t testProcess = 0;

// Registered before the library's state exists, so it runs after that state is gone.
void removePrivateFolders() {
  if (getpid() != testProcess) return;  // a forked child leaves them to its parent
  std::error_code ignored;
  std::filesystem::remove_all(brennix_test::privateRuntime().root, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  brennix_test::privateRuntime();
  testProcess = getpid();
  std::atexit(removePrivateFolders);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
