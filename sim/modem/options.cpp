/*
 * Builds modem-sim's usage text and reads its command-line options into an Options value, stopping
 * at the first bad option with a message in error. Options not given keep whatever values options
 * held on entry.
 */
#include "sim/modem/options.h"

#include "sim/program_setup.h"

#include <string_view>

namespace modem_sim {
std::string usageText() {
  return "usage: modem-sim [--port 1..9] [--line 1..9]\n"
         "                 [--answer connect|busy|noanswer|nocarrier|nodialtone|error]\n"
         "                 [--dial-ms N]\n"
         "Plays a data modem on a pseudo-terminal published as COM<port> (default COM8): it\n"
         "answers Hayes commands and, once a dial connects, joins the line to COM<line> (default\n"
         "COM1, where the governor simulator serves). Prints \"ready COM<port> <device>\" and takes\n"
         "commands on stdin:\n"
         "  answer <outcome>   how later dials end\n"
         "  drop               ends the call in progress with NO CARRIER\n"
         "  state              \"ok command\", \"ok dialing <number>\" or \"ok online <number>\"\n"
         "  quit\n"
         "Closing the port (DTR dropped) hangs up. End of input stops the simulator.\n";
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    // --help only sets a flag, and parsing goes on, so a later bad option still fails.
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    // Every other option takes the next argument as its value, and the check that it exists comes
    // before any is read.
    if (option != "--port" && option != "--line" && option != "--answer" && option != "--dial-ms") {
      error = "unknown option " + std::string(option);
      return false;
    }
    if (i + 1 >= argc) {
      error = std::string(option) + " needs a value";
      return false;
    }
    const std::string_view value = argv[++i];
    // Each value is checked against its option's range; a value out of range or not a number
    // reports that range.
    if (option == "--port" && !sim::parseInt(value, 1, 9, options.port)) {
      error = "--port takes 1..9";
      return false;
    }
    if (option == "--line" && !sim::parseInt(value, 1, 9, options.line)) {
      error = "--line takes 1..9";
      return false;
    }
    if (option == "--answer") {
      const auto outcome = outcomeNamed(value);
      if (!outcome) {
        error = "unknown answer " + std::string(value);
        return false;
      }
      options.answer = *outcome;
    }
    if (option == "--dial-ms") {
      int ms = 0;
      if (!sim::parseInt(value, 0, 600000, ms)) {
        error = "--dial-ms takes 0..600000";
        return false;
      }
      // A delay of 0 makes the dial due at once, so it is answered on the next pass of the loop.
      options.dialDelay = std::chrono::milliseconds(ms);
    }
  }
  if (options.port == options.line) {
    error = "--port and --line must differ";
    return false;
  }
  return true;
}

}  // namespace modem_sim
