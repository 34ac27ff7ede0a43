/*
 * Maps five-digit register numbers to Modbus function codes and builds the library's request from
 * them.
 */
#include "server/core/function_codes.h"

namespace torvex {

uint8_t functionCode(Access access, uint32_t registerNumber, uint16_t count) {
  if (access == Access::Read) {
    if (registerNumber < 10000) return 1;
    if (registerNumber < 20000) return 2;
    if (registerNumber < 40000) return 4;
    return 3;
  }
  if (registerNumber < 10000) return count == 1 ? 5 : 15;
  // Exactly 40000 also gives 0 for writes, whereas a read of 40000 is a holding register.
  if (registerNumber <= 40000) return 0;
  return count == 1 ? 6 : 16;
}

ModbusRequest modbusRequest(Access access, uint16_t node, uint32_t registerNumber,
                            uint16_t count) {
  ModbusRequest request{};
  request.slave = static_cast<uint8_t>(node & 0xFF);
  request.function = functionCode(access, registerNumber, count);
  request.startRegister =
      static_cast<uint16_t>(registerNumber < 10000 ? registerNumber : registerNumber % 10000);
  request.count = count;
  return request;
}

}  // namespace torvex
