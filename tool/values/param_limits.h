// The limit rule for parameter values that are typed or opened from a file: the register range,
// then the Minimum and Maximum the parameter's row shows.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The register range a typed value is limited to before the table's limits apply.
inline constexpr int64_t kLowestTypedValue = 0;
inline constexpr int64_t kHighestTypedValue = 32767;

// A limit is missing while its cell holds no number ("-", empty before the limits are read).
struct ParamLimits {
  std::optional<int64_t> minimum;
  std::optional<int64_t> maximum;
};

// Raised to the Minimum, then lowered to the Maximum (a missing limit does not apply).
int64_t ClampToLimits(int64_t value, const ParamLimits& limits);

// The whole number a typed text holds (a fraction rounded half to even; huge numbers saturate
// far outside the register range); empty when the text holds no number.
std::optional<int64_t> TypedWholeNumber(const QString& text);

// Limited to 0 .. 32767, then to the limits.
int64_t LimitTypedValue(int64_t value, const ParamLimits& limits);
