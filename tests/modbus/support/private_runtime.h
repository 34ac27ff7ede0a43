// Gives the test process its own runtime and COM-port folders, so that suites running side by
// side never share a connection table, a message window or a port. Must run before the first
// library call.
#pragma once

#include <string>

namespace brennix_test {

struct PrivateRuntime {
  std::string root;
  std::string comDir;
};

// Creates the folders under a fresh temporary folder and points KELMORA_RUNTIME_DIR and
// KELMORA_COM_DIR at them.
const PrivateRuntime& privateRuntime();

}  // namespace brennix_test
