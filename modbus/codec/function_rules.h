// The function codes the library carries: direction, count limits and frame layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/codec.h"

namespace brennix::codec::detail {

enum class Layout : uint8_t {
  ReadBits,        // 1, 2: address, count; reply: byte count, coils packed eight to a byte
  ReadRegisters,   // 3, 4: address, count; reply: byte count, 16-bit (or long) values
  ReadItems,       // 65: address, count; reply: byte count, count 4-byte items
  WriteCoil,       // 5: address, FF00 or 0000; reply: echo
  WriteRegister,   // 6: address, value; reply: echo
  WriteCoils,      // 15: address, count, byte count, packed coils; reply: address, count
  WriteRegisters,  // 16: address, count, byte count, values; reply: address, count
  MaskWrite,       // 22: address, AND mask, OR mask; reply: echo
};

struct FunctionRule {
  uint8_t function;
  Kind kind;
  Layout layout;
  uint16_t minCount;
  uint16_t maxCount;
};

// The rule of `function`, or null when the library does not carry it.
const FunctionRule* findRule(uint8_t function);

bool isDanielsFraming(uint16_t framing);

// Bytes per register value on the wire: 4 for long registers, else 2.
size_t wireValueBytes(uint16_t framing, const ModbusRequest& request);

}  // namespace brennix::codec::detail
