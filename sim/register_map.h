// Modbus data tables and the five-digit register numbers that name their entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim {

enum class Table : uint8_t { coils, discreteInputs, inputRegisters, holdingRegisters };

struct RegisterRef {
  Table table;
  uint16_t address;  // 0-based, as on the wire
};

// "1".."9999" coils, "10001".."19999" discrete inputs, "30001".."39999" input registers,
// "40001".."49999" holding registers. Nothing else.
std::optional<RegisterRef> parseRegisterNumber(std::string_view text);

// Holding-register addresses of the governor's blocks (register number 40001 + address).
namespace holding {
constexpr uint16_t kParameters = 0;
constexpr uint16_t kLegacySignature = 20;
constexpr uint16_t kLegacySignatureCount = 4;
constexpr uint16_t kLegacyFunctionCode = 24;
constexpr uint16_t kMonitored = 100;
constexpr uint16_t kChart = 200;
constexpr uint16_t kChartCount = 30;
constexpr uint16_t kDefaults = 300;
constexpr uint16_t kMinimums = 400;
constexpr uint16_t kMaximums = 500;
constexpr uint16_t kFunctionCode = 700;
constexpr uint16_t kIdentification = 900;
constexpr uint16_t kIdentificationCount = 5;
constexpr uint16_t kHardwareIdentification = 905;
constexpr uint16_t kHardwareIdentificationCount = 2;
constexpr uint16_t kSize = 1000;  // every block lies below this address
}  // namespace holding

}  // namespace sim
