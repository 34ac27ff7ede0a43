// One transaction through libbrennix, carried out the way the server does it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poll_request.h"

namespace poller {

struct PollOutcome {
  bool connected = false;
  std::string failure;    // why there is no connection
  bool notified = false;  // the library posted the end of the transaction
  int32_t result = -1;    // refusal of the starting call, else the transaction's status
  std::vector<int64_t> values;
  std::vector<uint16_t> conversation;  // debug ring entries: sent bytes, received bytes + 256
};

PollOutcome runPoll(const PollRequest& request);

}  // namespace poller
