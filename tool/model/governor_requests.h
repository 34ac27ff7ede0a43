// The governor's holding-register map and the start of each numbered request on Ostrel1.
#pragma once

#include <cstdint>

class Form1Model;

namespace governor_registers {
inline constexpr int32_t kParameterValues = 40001;
inline constexpr int32_t kLegacyIdentification = 40021;
inline constexpr int16_t kLegacyIdentificationCount = 4;
inline constexpr int32_t kLegacyFunctionCode = 40025;
inline constexpr int32_t kMonitoredValues = 40101;
inline constexpr int32_t kChartBlock = 40201;
inline constexpr int16_t kChartBlockCount = 30;
inline constexpr int32_t kDefaults = 40301;
inline constexpr int32_t kMinimums = 40401;
inline constexpr int32_t kMaximums = 40501;
inline constexpr int32_t kFunctionCode = 40701;
inline constexpr int32_t kIdentification = 40901;
inline constexpr int16_t kIdentificationCount = 5;
inline constexpr int32_t kHardwareIdentification = 40906;
inline constexpr int16_t kHardwareIdentificationCount = 2;
}  // namespace governor_registers

// The legacy signature in the four registers at 40021: r1 = 5, r2 = 1, r3 = 1. With it, r0 from
// 301 on is the 7710, below that the 7630.
inline bool HasLegacySignature(int16_t r1, int16_t r2, int16_t r3) { return r1 == 5 && r2 == 1 && r3 == 1; }
inline bool IsLegacy7710(int16_t r0) { return r0 >= 301; }

// A read of the register map: first register, count, and whether ResultCode is cleared before it
// (the monitoring, chart and hardware reads leave it).
struct ReadRequest {
  int32_t address = 0;
  int16_t count = 0;
  bool clearResultCode = true;
};

// The read of request code `code` (2..11, 13) with argument `arg`; false for any other code.
bool ReadRequestFor(const Form1Model& f, int32_t code, int16_t arg, ReadRequest& read);

// The function-code register: 40025 when the model, software and hardware texts joined as they
// stand give "763000" or "771000" (the legacy governors), 40701 for all others.
int32_t FunctionCodeRegister(const Form1Model& f);

// Starts request `code` with `arg` (the parameter index of codes 1 and 2) and, when it went out,
// records it in RequestState and RequestArg. True when a transaction was started. Nothing starts
// for an unknown code, a read of no registers, or a write whose text gives no register value.
bool StartRequest(Form1Model& f, int32_t code, int16_t arg);
