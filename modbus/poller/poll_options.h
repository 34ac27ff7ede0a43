// Command line of brennix-poll.
#pragma once

#include <string>

#include "poll_request.h"

namespace poller {

enum class ParseResult { ok, help, error };

// Fills `request` from argv; on ParseResult::error, `error` says what is wrong.
ParseResult parseOptions(int argc, char** argv, PollRequest& request, std::string& error);

std::string usageText();

}  // namespace poller
