// Test entry point: the private folders are set up before any test touches the library.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/private_runtime.h"

int main(int argc, char** argv) {
  const brennix_test::PrivateRuntime& runtime = brennix_test::privateRuntime();
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(runtime.comDir, ignored);
  return result;
}
