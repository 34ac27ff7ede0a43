// Command line of governor-sim.
#pragma once

#include <chrono>
#include <string>

#include "sim/governor_builds.h"

namespace sim {

struct Options {
  const GovernorBuild* build = nullptr;
  int port = 1;
  std::chrono::milliseconds lateDelay{1500};
  bool help = false;
};

// Parses argv; false with `error` set on a bad option. Line settings (--baud, --parity,
// --data-bits, --stop-bits) are accepted and ignored: a pseudo-terminal has no line speed.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

std::string usageText();

}  // namespace sim
