// What every command does first: the headless session on the chosen port with the window's
// messages going to standard error, the start-up Read All waited for, and its failures told.
#pragma once

#include <QString>
#include <atomic>

#include "tool/cli/cli_options.h"
#include "tool/cli/headless_session.h"

// Starts `session` as `options` say and waits for the start-up Read All.
ReadOutcome StartSession(HeadlessSession& session, const CliOptions& options);

// Tells on standard error why a Read All did not give a complete table (nothing for Read).
void ReportReadOutcome(const HeadlessSession& session, const CliOptions& options, ReadOutcome outcome);

// Starts the session and reads the governor; a governor not read in full is reported.
bool ReadWholeGovernor(HeadlessSession& session, const CliOptions& options);

// The setup data file's name ends in "txt" (File > Open refuses any other); else says so.
bool SetupFileNameUsable(const QString& path);
// The same, and the file exists and can be read.
bool SetupFileReadable(const QString& path);

// From now on SIGINT and SIGTERM set the flag returned instead of ending the program, so that a
// command can stop cleanly.
const std::atomic<bool>& CatchStopSignals();

// Writes one line "kelmora: <text>" to standard error.
void Complain(const QString& text);
