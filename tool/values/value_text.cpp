/*
 * Maps parameter indices to cells of a two-block table and converts register values to shown text
 * and back, with a 1000 offset for one governor's parameters 2 and 3.
 */
#include "tool/values/value_text.h"

#include <limits>

namespace {

constexpr int kBlockRows = 20;
constexpr int kSecondBlockFirstCol = 6;
constexpr int kLastAddressableRow = 40;
constexpr int kValueCol = 1;

}  // namespace

GridCell ParamCell(int p, ParamColumn column) {
  const int offset = static_cast<int>(column);
  if (p >= 0 && p < kBlockRows) return {p + 1, offset};
  // e.g. index 25 lies in block 2: row 25 - 20 + 1 = 6, Value column 6 + 1 = 7.
  if (p >= kBlockRows && p < kParamSlots) return {p - kBlockRows + 1, kSecondBlockFirstCol + offset};
  return {};
}

int TuningRowFromCell(int row, int col) {
  return (col == kValueCol && row >= 1 && row <= kLastAddressableRow) ? row - 1 : -1;
}

bool UsesValueOffset(const QString& governorKey, int p) {
  return (p == 1 || p == 2) && governorKey == QLatin1String(kOffsetGovernorKey);
}

QString RegisterToValueText(const QString& governorKey, int p, bool present, int16_t reg) {
  if (!present) return QStringLiteral("-");
  // e.g. register 1500 for an offset parameter shows as 500.
  const int32_t shown = UsesValueOffset(governorKey, p) ? int32_t{reg} - kValueOffset : reg;
  return QString::number(shown);
}

std::optional<int16_t> ValueTextToRegister(const QString& governorKey, int p,
                                           const QString& text) {
  bool numeric = false;
  const qlonglong shown = text.trimmed().toLongLong(&numeric, 10);
  if (!numeric) return std::nullopt;
  // Kept as qlonglong so adding the offset cannot overflow before the 16-bit range check; e.g.
  // 32000 becomes 33000 and is rejected.
  const qlonglong reg = UsesValueOffset(governorKey, p) ? shown + kValueOffset : shown;
  if (reg < std::numeric_limits<int16_t>::min() || reg > std::numeric_limits<int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int16_t>(reg);
}
