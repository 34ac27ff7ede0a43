/*
 * Turns governor-sim's argv into Options. parseOptions walks the arguments in order: --help or -h
 * is a bare flag, and every other recognised option takes the next argument as its value. The
 * line-setting options go to parseLineOption, which writes into options.slave. The first bad
 * option stops parsing with a message in `error`, and a repeated option overwrites the earlier
 * value. usageText builds the help text around the model names from buildNames().
 */
#include "sim/options.h"

#include "sim/program_setup.h"

#include <string_view>

namespace sim {
namespace {

// --baud, --parity, --stop(-bits), --framing, --address and --data-bits.
bool parseLineOption(std::string_view option, std::string_view value, SlaveSetup& slave, std::string& error) {
  // Scratch value for options that are range-checked before they are converted or stored.
  int number = 0;
  if (option == "--baud") {
    // The range check comes first, so a value such as "abc" or "0" fails before knownBaudRate is
    // asked. Only a rate that knownBaudRate accepts is stored.
    if (!parseInt(value, 1, 4000000, number) || !knownBaudRate(static_cast<uint32_t>(number))) {
      error = "--baud takes a rate such as 9600 or 19200, not " + std::string(value);
      return false;
    }
    slave.line.baudRate = static_cast<uint32_t>(number);
  } else if (option == "--parity") {
    slave.line.parity = parseParity(value);
    if (!slave.line.parity) {
      error = "--parity takes none, even or odd";
      return false;
    }
  } else if (option == "--stop" || option == "--stop-bits") {
    // The error text echoes whichever spelling was given, so "--stop-bits 3" reports "--stop-bits
    // takes 1 or 2".
    if (!parseInt(value, 1, 2, number)) {
      error = std::string(option) + " takes 1 or 2";
      return false;
    }
    slave.line.stopBits = number;
  } else if (option == "--framing") {
    if (value != "rtu" && value != "ascii") {
      error = "--framing takes rtu or ascii";
      return false;
    }
    slave.framing = value == "rtu" ? Framing::rtu : Framing::ascii;
  } else if (option == "--address") {
    if (!parseInt(value, 1, 247, slave.address)) {
      error = "--address takes 1..247";
      return false;
    }
  } else if (option == "--data-bits" && !parseInt(value, 5, 8, number)) {
    error = "--data-bits takes 5..8";
    return false;
  }
  // A name matching no branch counts as success. parseOptions passes only the names in its
  // takesValue list, and each of those is handled here or there.
  return true;
}

}  // namespace

std::string usageText() {
  return "usage: governor-sim [--model " + std::string(buildNames()) +
         "] [--port 1..9] [--late-ms N]\n"
         "       [--baud N] [--parity none|even|odd] [--stop 1|2] [--framing rtu|ascii] [--address N]\n"
         "Serves a simulated governor (Modbus slave 1, RTU, unless told otherwise) on a\n"
         "pseudo-terminal published as COM<port>, prints \"ready COM<port> <device>\" and takes\n"
         "commands on stdin. Given line settings, it answers only a master whose side of the line\n"
         "is set to the same (others get no answer, as on a mismatched line):\n"
         "  get <register> [count] | set <register> <value>... | model <name>\n"
         "  fault none|silent|late|badcrc|exception <code>|wrongslave|lagging | quit\n"
         "End of input stops the simulator.\n";
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  // The default build is set before the loop, so a later --model replaces it.
  options.build = findBuild("current");
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    // This list must stay in step with the branches below. An option left out of it is reported as
    // unknown even if a branch handles it.
    const bool takesValue = option == "--model" || option == "--port" || option == "--late-ms" ||
                            option == "--baud" || option == "--parity" || option == "--data-bits" ||
                            option == "--stop-bits" || option == "--stop" || option == "--framing" ||
                            option == "--address";
    if (!takesValue) {
      error = "unknown option " + std::string(option);
      return false;
    }
    // A value-taking option given last, e.g. "--port" alone, fails here and nothing is read past
    // argv.
    if (i + 1 >= argc) {
      error = std::string(option) + " needs a value";
      return false;
    }
    // ++i consumes the value so it is not parsed again as an option. A value that starts with "--"
    // is still taken as the value.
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
      // 0 is allowed, so the late fault can be set to add no delay.
      if (!parseInt(value, 0, 600000, ms)) {
        error = "--late-ms takes 0..600000";
        return false;
      }
      options.lateDelay = std::chrono::milliseconds(ms);
    } else if (!parseLineOption(option, value, options.slave, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace sim
