/*
 * Maps parameter indices to cells of the parameter table, which holds two side-by-side blocks of
 * 20 rows, and converts between register values and value text. SetParamValueText keeps the tuning
 * grid in step by rebuilding every mirror row from the table after each write.
 */
#include "tool/ui/value_text.h"

#include <limits>

#include "tool/model/form1_model.h"

namespace {

constexpr int kBlockRows = 20;
constexpr int kSecondBlockFirstCol = 6;
constexpr int kLastAddressableRow = 40;
constexpr int kValueCol = 1;
constexpr int kSecondBlockValueCol = kSecondBlockFirstCol + kValueCol;

}  // namespace

GridCell ParamCell(int p, ParamColumn column) {
  const int offset = static_cast<int>(column);
  // Parameters 0..19 sit in rows 1..20 of the first block; from 20 on they start again at row 1,
  // shifted right by kSecondBlockFirstCol, so parameter 25 is in row 6.
  if (p >= 0 && p < kBlockRows) return {p + 1, offset};
  if (p >= kBlockRows && p < Form1Model::kMaxParams) {
    return {p - kBlockRows + 1, kSecondBlockFirstCol + offset};
  }
  return {};
}

int ParamIndexFromCell(const Form1Model& f, int row, int col) {
  if (row < 1 || row > kLastAddressableRow) return -1;
  int p = -1;
  // Column 1 maps row r to r-1 and column 7 to r+19; any other column, or an index at or beyond
  // paramCount, gives -1.
  if (col == kValueCol) p = row - 1;
  if (col == kSecondBlockValueCol) p = row + kBlockRows - 1;
  return p < f.paramCount ? p : -1;
}

int TuningRowFromCell(int row, int col) {
  return (col == kValueCol && row >= 1 && row <= kLastAddressableRow) ? row - 1 : -1;
}

void GetParamValueText(Form1Model& f, int p) {
  const GridCell at = ParamCell(p, ParamColumn::Value);
  // An index with no cell clears currentValueText, so a caller never reads the text of an earlier
  // call.
  f.currentValueText = at.valid() ? f.MSFlexGrid1.TextMatrix(at.row, at.col) : QString();
}

void RefreshTuningMirror(Form1Model& f) {
  for (int t = 0; t < Form1Model::kTuningRows; ++t) {
    const int number = f.tuningList[static_cast<size_t>(t)];
    QString text;
    // An empty entry (0), or a number outside the table, leaves the mirror cell empty.
    if (number > 0) {
      const GridCell at = ParamCell(number - 1, ParamColumn::Value);
      if (at.valid()) text = f.MSFlexGrid1.TextMatrix(at.row, at.col);
    }
    f.MSFlexGrid3.setTextMatrix(t + 1, kValueCol, text);
  }
}

void SetParamValueText(Form1Model& f, int p, const QString& text) {
  const GridCell at = ParamCell(p, ParamColumn::Value);
  if (!at.valid()) return;
  f.MSFlexGrid1.setTextMatrix(at.row, at.col, text);
  RefreshTuningMirror(f);
}

bool UsesValueOffset(const QString& governorKey, int p) {
  return (p == 1 || p == 2) && governorKey == QLatin1String(kOffsetGovernorKey);
}

QString RegisterToValueText(const QString& governorKey, int p, bool present, int16_t reg) {
  if (!present) return QStringLiteral("-");
  // The offset is subtracted in 32-bit arithmetic, so int16 extremes cannot overflow.
  const int32_t shown = UsesValueOffset(governorKey, p) ? int32_t{reg} - kValueOffset : reg;
  return QString::number(shown);
}

std::optional<int16_t> ValueTextToRegister(const QString& governorKey, int p,
                                           const QString& text) {
  bool numeric = false;
  // Only plain decimal integers count: "12.5" or an empty text give no register.
  const qlonglong shown = text.trimmed().toLongLong(&numeric, 10);
  if (!numeric) return std::nullopt;
  const qlonglong reg = UsesValueOffset(governorKey, p) ? shown + kValueOffset : shown;
  // The range is checked after the offset is added, so a shown value is accepted only when shown +
  // kValueOffset fits in int16.
  if (reg < std::numeric_limits<int16_t>::min() || reg > std::numeric_limits<int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int16_t>(reg);
}
