// Identity of a process that survives pid reuse: pid plus the kernel's start time.
#pragma once

#include "core/shared_table.h"

namespace brennix {

// The calling process.
ProcessToken currentProcess();

// The calling process's id without a system call: read once, and again in a forked child.
int32_t currentPid();

// True while the process named by `token` runs (not a zombie, not a later process that got the
// same pid).
bool isRunning(const ProcessToken& token);

}  // namespace brennix
