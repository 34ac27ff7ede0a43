// Command line of modem-sim.
#pragma once

#include <chrono>
#include <string>

#include "sim/modem/modem.h"

namespace modem_sim {

struct Options {
  int port = 8;   // published as COM<port>
  int line = 1;   // COM port of the far end (the governor) that a connected call reaches
  DialOutcome answer = DialOutcome::Connect;
  std::chrono::milliseconds dialDelay{200};
  bool help = false;
};

// Parses argv; false with `error` set on a bad option.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

std::string usageText();

}  // namespace modem_sim
