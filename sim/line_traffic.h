// What has passed on the simulated line: kept by the slave server, told by the control channel,
// so that a test can wait for a request to reach the governor or a held-back reply to go out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

struct LineTraffic {
  uint64_t requestsHeard = 0;  // requests the governor heard (answered or not)
  std::size_t repliesHeld = 0;  // replies held back by the late fault, not yet on the line
};

}  // namespace sim
