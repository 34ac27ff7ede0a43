/*
 * Start-up helpers for the simulators: stop signals become a readable descriptor, and integers are
 * parsed strictly within bounds.
 */
#include "sim/program_setup.h"

#include <sys/signalfd.h>

#include <charconv>
#include <csignal>

namespace sim {

int blockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  // The signals are blocked before signalfd so that they queue for the descriptor instead of
  // taking their default action.
  sigprocmask(SIG_BLOCK, &set, nullptr);
  return signalfd(-1, &set, SFD_CLOEXEC);
}

bool parseInt(std::string_view text, int minimum, int maximum, int& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= minimum &&
         out <= maximum;
}

}  // namespace sim
