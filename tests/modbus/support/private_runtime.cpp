/*
 * Makes one fresh temporary folder per process, with a com subfolder, and points the two runtime
 * environment variables at its run and com paths.
 */
#include "support/private_runtime.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace brennix_test {
namespace {

PrivateRuntime makeRuntime() {
  char pattern[] = "/tmp/brennix-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  PrivateRuntime runtime{pattern, std::string(pattern) + "/com"};
  std::filesystem::create_directories(runtime.comDir);
  setenv("KELMORA_RUNTIME_DIR", (runtime.root + "/run").c_str(), 1);
  setenv("KELMORA_COM_DIR", runtime.comDir.c_str(), 1);
  return runtime;
}

}  // namespace

const PrivateRuntime& privateRuntime() {
  // The record is built on the first call only, and every later call returns that same record.
  static const PrivateRuntime runtime = makeRuntime();
  return runtime;
}

}  // namespace brennix_test
