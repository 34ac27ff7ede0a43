/*
 * Reads a typed whole number and limits it first to the register range, then to the row's Minimum
 * and Maximum.
 */
#include "tool/values/param_limits.h"

#include <algorithm>

#include "tool/values/number_format.h"

int64_t ClampToLimits(int64_t value, const ParamLimits& limits) {
  if (limits.minimum && value < *limits.minimum) value = *limits.minimum;
  // If Minimum exceeds Maximum, Maximum wins.
  if (limits.maximum && value > *limits.maximum) value = *limits.maximum;
  return value;
}

std::optional<int64_t> TypedWholeNumber(const QString& text) {
  constexpr double kSaturation = 1e12;
  const std::optional<double> number = NumericValue(text);
  if (!number) return std::nullopt;
  // Clamping to ±1e12 first keeps the cast within int64_t range; 2.5 rounds to 2.
  return static_cast<int64_t>(std::clamp(RoundHalfEven(*number), -kSaturation, kSaturation));
}

int64_t LimitTypedValue(int64_t value, const ParamLimits& limits) {
  return ClampToLimits(std::clamp(value, kLowestTypedValue, kHighestTypedValue), limits);
}
