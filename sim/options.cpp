#include "sim/options.h"

#include "sim/program_setup.h"

#include <string_view>

namespace sim {
std::string usageText() {
  return "usage: governor-sim [--model " + std::string(buildNames()) +
         "] [--port 1..9] [--late-ms N]\n"
         "Serves a simulated governor (Modbus RTU slave 1) on a pseudo-terminal published as\n"
         "COM<port>, prints \"ready COM<port> <device>\" and takes commands on stdin:\n"
         "  get <register> [count] | set <register> <value>... | model <name>\n"
         "  fault none|silent|late|badcrc|exception <code>|wrongslave | quit\n"
         "End of input stops the simulator.\n";
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  options.build = findBuild("current");
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    const bool takesValue = option == "--model" || option == "--port" || option == "--late-ms" ||
                            option == "--baud" || option == "--parity" ||
                            option == "--data-bits" || option == "--stop-bits";
    if (!takesValue) {
      error = "unknown option " + std::string(option);
      return false;
    }
    if (i + 1 >= argc) {
      error = std::string(option) + " needs a value";
      return false;
    }
    const std::string_view value = argv[++i];
    if (option == "--model") {
      options.build = findBuild(value);
      if (!options.build) {
        error = "unknown model " + std::string(value);
        return false;
      }
    } else if (option == "--port") {
      if (!parseInt(value, 1, 9, options.port)) {
        error = "--port takes 1..9";
        return false;
      }
    } else if (option == "--late-ms") {
      int ms = 0;
      if (!parseInt(value, 0, 600000, ms)) {
        error = "--late-ms takes 0..600000";
        return false;
      }
      options.lateDelay = std::chrono::milliseconds(ms);
    }
  }
  return true;
}

}  // namespace sim
