// Shared start-up pieces of the simulator programs.
#pragma once

#include <string_view>

namespace sim {

// Blocks SIGINT, SIGTERM and SIGHUP and returns a signalfd that becomes readable when one
// arrives, so a program's poll loop can end cleanly (-1 on failure).
int blockStopSignals();

// Whole number in [minimum, maximum] filling all of `text`; false otherwise.
bool parseInt(std::string_view text, int minimum, int maximum, int& out);

}  // namespace sim
