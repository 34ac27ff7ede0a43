/*
 * Converts a hertz parameter to rpm from the pulses per revolution N, clamped to rpm limits
 * derived from N.
 */
#include "tool/values/rpm_conversion.h"

#include <algorithm>

#include "tool/values/number_format.h"

namespace {

constexpr double kLowestRpmTimesN = 1200.0;
constexpr double kHighestRpmTimesN = 1966020.0;  // 32767 × 60
constexpr int32_t kRpmCeiling = 32767;

int32_t LimitFor(double rpmTimesN, int32_t pulsesPerRev) {
  const double rounded = RoundHalfEven(rpmTimesN / pulsesPerRev);
  // A limit of 32768 or more is capped at 32767; e.g. N = 1 gives 1966020, shown as 32767.
  return rounded >= kRpmCeiling + 1 ? kRpmCeiling : static_cast<int32_t>(rounded);
}

}  // namespace

RpmLimits RpmLimitsFor(int32_t pulsesPerRev) {
  return {LimitFor(kLowestRpmTimesN, pulsesPerRev), LimitFor(kHighestRpmTimesN, pulsesPerRev)};
}

int32_t RpmFromHz(int32_t hz, int32_t pulsesPerRev) {
  const RpmLimits limits = RpmLimitsFor(pulsesPerRev);
  // e.g. 50 Hz with N = 4 gives 750, inside the limits 300..32767.
  const double rpm = RoundHalfEven(static_cast<double>(hz) * 60.0 / pulsesPerRev);
  return static_cast<int32_t>(
      std::clamp(rpm, static_cast<double>(limits.lower), static_cast<double>(limits.upper)));
}

QString RpmText(int32_t rpm) { return QString::number(rpm) + QStringLiteral(" rpm "); }
