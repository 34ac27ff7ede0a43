// One function per command; each takes parsed options and gives the exit status.
#pragma once

#include "tool/cli/cli_options.h"

int RunIdentify(const CliOptions& options);
int RunRead(const CliOptions& options);
int RunWrite(const CliOptions& options);
int RunMonitor(const CliOptions& options);
