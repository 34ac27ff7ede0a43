// Command line of governor-sim.
#pragma once

#include <chrono>
#include <string>

#include "sim/governor_builds.h"
#include "sim/slave_server.h"

namespace sim {

struct Options {
  const GovernorBuild* build = nullptr;
  int port = 1;
  std::chrono::milliseconds lateDelay{1500};
  SlaveSetup slave;
  bool help = false;
};

// Parses argv; false with `error` set on a bad option. --baud, --parity and --stop (or
// --stop-bits) set the line settings the governor answers on (without them: any); --data-bits is
// accepted and ignored (a pseudo-terminal always carries 8).
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

std::string usageText();

}  // namespace sim
