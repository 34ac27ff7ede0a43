/*
 * Parses the arguments and runs the chosen command, returning its exit status; a line that is not
 * understood prints the error and the usage text to standard error and returns 2.
 */
#include "tool/cli/command_line.h"

#include <cstdio>

#include "tool/cli/cli_commands.h"
#include "tool/cli/cli_options.h"

int RunCommandLine(const QStringList& args) {
  const CliParse parse = ParseCommandLine(args);
  if (!parse.error.isEmpty()) {
    std::fprintf(stderr, "kelmora: %s\n\n%s", qPrintable(parse.error), qPrintable(UsageText()));
    return kExitUsage;
  }
  const CliOptions& options = parse.options;
  switch (options.command) {
    case CliCommand::Help:
      std::fputs(qPrintable(UsageText()), stdout);
      return kExitOk;
    case CliCommand::Identify: return RunIdentify(options);
    case CliCommand::Read: return RunRead(options);
    // The dry run has its own runner, which compares without writing anything.
    case CliCommand::Write: return options.dryRun ? RunWriteDryRun(options) : RunWrite(options);
    case CliCommand::Monitor: return RunMonitor(options);
    case CliCommand::Diff: return RunDiff(options);
    case CliCommand::Scan: return RunScan(options);
  }
  // Reached only when the command holds a value outside the enum's listed values.
  return kExitUsage;
}
