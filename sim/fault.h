// Line faults the simulated governor can be told to show.
#pragma once

#include <cstdint>

namespace sim {

enum class FaultKind {
  none,        // answer normally
  silent,      // ignore requests (an unplugged governor)
  late,        // answer after the configured delay
  badCrc,      // answer with a corrupted CRC
  exception,   // answer every request with exceptionCode
  wrongSlave,  // answer from another slave address (with a valid CRC)
  lagging,     // answer each write with the echo of the write before it (answers one write late)
};

struct Fault {
  FaultKind kind = FaultKind::none;
  uint8_t exceptionCode = 0;
};

}  // namespace sim
