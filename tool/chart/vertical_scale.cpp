/*
 * Turns the scale boxes into chart limits: NumericValue reads each entry, defaults replace entries
 * that are no number, clamps apply, and each box is rewritten from the clamped value as a whole
 * number with halves rounded to even.
 */
#include "tool/chart/vertical_scale.h"

#include <algorithm>

#include "tool/chart/number_text.h"
#include "tool/values/number_format.h"

namespace {

constexpr double kMiddleDefault = 1000.0;
constexpr double kMiddleLowest = 5.0;
constexpr double kMiddleHighest = 10000.0;
constexpr double kBelowMiddle = 0.9;
constexpr double kAboveMiddle = 1.1;

QString WholeNumberText(double value) { return FormatNumber(RoundHalfEven(value), "0"); }

// A number as it comes back from its text: 15 significant digits.
double ThroughText(double value) { return DefaultNumberText(value).toDouble(); }

}  // namespace

VerticalLimits LimitsFromBottomTop(QString& bottom, QString& top) {
  VerticalLimits limits;
  limits.low = std::max(NumericValue(bottom).value_or(0.0), 0.0);
  limits.high = std::min(NumericValue(top).value_or(kVerticalScaleCeiling), kVerticalScaleCeiling);
  // A bottom of 500 and a top of 300 give low and high both 300, and both boxes read "300".
  limits.low = std::min(limits.low, limits.high);
  bottom = WholeNumberText(limits.low);
  top = WholeNumberText(limits.high);
  return limits;
}

VerticalLimits LimitsAroundMiddle(QString& middle) {
  const double m =
      std::clamp(NumericValue(middle).value_or(kMiddleDefault), kMiddleLowest, kMiddleHighest);
  middle = WholeNumberText(m);
  // The limits come from the clamped, unrounded middle: "7.5" gives the box "8" but limits of 6.75
  // and 8.25; "1000" gives 900 and 1100.
  return {ThroughText(m * kBelowMiddle), ThroughText(m * kAboveMiddle)};
}

VerticalLimits FullRangeLimits() { return {}; }
