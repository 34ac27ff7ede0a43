// One function per command; each takes parsed options and gives the exit status.
#pragma once

#include "tool/cli/cli_options.h"

int RunIdentify(const CliOptions& options);
int RunRead(const CliOptions& options);
int RunWrite(const CliOptions& options);
int RunMonitor(const CliOptions& options);
// Exit 0 when the file holds the governor's values, 1 when some differ, 2 when not compared.
int RunDiff(const CliOptions& options);
// Every check of write, then what would change; the exit status write would give.
int RunWriteDryRun(const CliOptions& options);
// Exit 0 when a governor was found (and, with --save, remembered), 1 when none.
int RunScan(const CliOptions& options);
