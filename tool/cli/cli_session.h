// What every command does first: the headless session on the chosen port with the window's
// messages going to standard error, the start-up Read All waited for, and its failures told.
#pragma once

#include <QString>

#include "tool/cli/cli_options.h"
#include "tool/cli/headless_session.h"

// Starts `session` as `options` say and waits for the start-up Read All.
ReadOutcome StartSession(HeadlessSession& session, const CliOptions& options);

// Tells on standard error why a Read All did not give a complete table (nothing for Read).
void ReportReadOutcome(const HeadlessSession& session, const CliOptions& options, ReadOutcome outcome);

// Writes one line "kelmora: <text>" to standard error.
void Complain(const QString& text);
