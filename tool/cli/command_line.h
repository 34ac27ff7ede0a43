// kelmora's command line: identify, read, write and monitor over the same model, link controls
// and torvex as the window, without a window.
#pragma once

#include <QStringList>

// Exit statuses of the commands.
enum CliExit : int {
  kExitOk = 0,
  kExitFailed = 1,   // no governor, link error, identification mismatch, parameters not written
  kExitUsage = 2,    // bad command line, or a file that cannot be used
};

// Runs the command the arguments (without the program name) name; a QCoreApplication must
// exist. Results go to standard output, messages to standard error. The exit status.
int RunCommandLine(const QStringList& args);
