/*
 * Reads a parameter's Minimum and Maximum cells from the table and applies them to typed values. A
 * limit cell that holds no number, or a number outside int32, gives no limit on that side. A typed
 * value is first kept within kLowestTypedValue..kHighestTypedValue and is then clamped to the
 * limits.
 */
#include "tool/ui/param_limits.h"

#include <algorithm>
#include <limits>

#include "tool/model/form1_model.h"
#include "tool/ui/number_format.h"
#include "tool/ui/value_text.h"

namespace {

std::optional<int64_t> CellNumber(const Form1Model& f, int p, ParamColumn column) {
  const GridCell at = ParamCell(p, column);
  if (!at.valid()) return std::nullopt;
  return WholeNumberIn(f.MSFlexGrid1.TextMatrix(at.row, at.col),
                       std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

}  // namespace

ParamLimits LimitsOf(const Form1Model& f, int p) {
  return {CellNumber(f, p, ParamColumn::Minimum), CellNumber(f, p, ParamColumn::Maximum)};
}

int64_t ClampToLimits(int64_t value, const ParamLimits& limits) {
  // The minimum is applied first, so with minimum 10 and maximum 5 a value of 7 becomes 10 and
  // then 5.
  if (limits.minimum && value < *limits.minimum) value = *limits.minimum;
  if (limits.maximum && value > *limits.maximum) value = *limits.maximum;
  return value;
}

std::optional<int64_t> TypedWholeNumber(const QString& text) {
  constexpr double kSaturation = 1e12;
  const std::optional<double> number = NumericValue(text);
  if (!number) return std::nullopt;
  return static_cast<int64_t>(std::clamp(RoundHalfEven(*number), -kSaturation, kSaturation));
}

int64_t LimitTypedValue(int64_t value, const ParamLimits& limits) {
  return ClampToLimits(std::clamp(value, kLowestTypedValue, kHighestTypedValue), limits);
}
