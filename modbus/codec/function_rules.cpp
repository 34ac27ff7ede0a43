/*
 * Keeps the table of function codes the library carries and answers lookups against it, and
 * decides whether a Daniels request moves its registers as 2 or 4 bytes.
 */
#include "codec/function_rules.h"

namespace brennix::codec::detail {
namespace {

// Each code appears once, so findRule's first match is the only one; checkRequest applies these
// count limits before its data-area and byte-count checks.
constexpr FunctionRule kRules[] = {
    {1, Kind::Read, Layout::ReadBits, 1, 960},
    {2, Kind::Read, Layout::ReadBits, 1, 960},
    {3, Kind::Read, Layout::ReadRegisters, 1, 128},
    {4, Kind::Read, Layout::ReadRegisters, 1, 128},
    {65, Kind::Read, Layout::ReadItems, 1, 64},
    {5, Kind::Write, Layout::WriteCoil, 1, 1},
    {6, Kind::Write, Layout::WriteRegister, 1, 1},
    {15, Kind::Write, Layout::WriteCoils, 1, 960},
    {16, Kind::Write, Layout::WriteRegisters, 1, 128},
    {22, Kind::Write, Layout::MaskWrite, 2, 2},
};

// Registers up to 5000 stay 16-bit in the Daniels framings; from 5001 on they are long, so
// function 3 starting at 5001 reads 4 bytes per value.
constexpr uint16_t kLastShortRegister = 5000;

}  // namespace

const FunctionRule* findRule(uint8_t function) {
  for (const FunctionRule& rule : kRules) {
    if (rule.function == function) return &rule;
  }
  // checkRequest turns this null into MB_ERR_FUNCTION.
  return nullptr;
}

bool isDanielsFraming(uint16_t framing) {
  return framing == MB_FRAMING_DANIELS_ASCII || framing == MB_FRAMING_DANIELS_RTU;
}

size_t wireValueBytes(uint16_t framing, const ModbusRequest& request) {
  return isLongRegister(framing, request) ? 4 : 2;
}

}  // namespace brennix::codec::detail

namespace brennix::codec {

bool isLongRegister(uint16_t framing, const ModbusRequest& request) {
  const bool registerFunction =
      request.function == 3 || request.function == 4 || request.function == 16;
  // Only the start register is tested: a read of 10 registers from 4999 stays at 2 bytes per
  // value, even past 5001.
  return detail::isDanielsFraming(framing) && registerFunction &&
         request.startRegister > detail::kLastShortRegister;
}

}  // namespace brennix::codec
