// The library request for a read or write message: function code and start address derived
// from the five-digit register number.
#pragma once

#include <cstdint>

#include "brennix/brennix.h"

namespace torvex {

enum class Access { Read, Write };

// Read: below 10000 coils (1), 1xxxx inputs (2), 2xxxx and 3xxxx input registers (4), 40000 and
// up holding registers (3). Write: below 10000 coils (5 for one, else 15), 10000..40000 none (0,
// which the library refuses), above 40000 registers (6 for one, else 16).
uint8_t functionCode(Access access, uint32_t registerNumber, uint16_t count);

// slave = low byte of the node; startRegister = the register number below 10000, else its last
// four digits (40001 gives 1).
ModbusRequest modbusRequest(Access access, uint16_t node, uint32_t registerNumber, uint16_t count);

}  // namespace torvex
