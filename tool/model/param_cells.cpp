/*
 * Maps between parameter indices and the cells of MSFlexGrid1, and keeps the tuning grid
 * MSFlexGrid3 in step with the Value cells. A Value cell is turned into an index from its row and
 * whichever of the two value columns it lies in. Each write through SetParamValueText refreshes
 * every tuning row, not only rows that show p.
 */
#include "tool/model/param_cells.h"

#include <limits>

#include "tool/model/form1_model.h"
#include "tool/values/number_format.h"
#include "tool/values/value_text.h"

namespace {

constexpr int kBlockRows = 20;
constexpr int kLastAddressableRow = 40;
constexpr int kValueCol = 1;
constexpr int kSecondBlockValueCol = 7;

// Gives nullopt when ParamCell has no valid cell for p; otherwise the cell text is read as a whole
// number within the int32 range.
std::optional<int64_t> CellNumber(const Form1Model& f, int p, ParamColumn column) {
  const GridCell at = ParamCell(p, column);
  if (!at.valid()) return std::nullopt;
  return WholeNumberIn(f.MSFlexGrid1.TextMatrix(at.row, at.col),
                       std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

}  // namespace

int ParamIndexFromCell(const Form1Model& f, int row, int col) {
  if (row < 1 || row > kLastAddressableRow) return -1;
  int p = -1;
  // Example: row 3 in column 1 is index 2; row 3 in column 7 is index 22, kept only if paramCount
  // is above 22.
  if (col == kValueCol) p = row - 1;
  if (col == kSecondBlockValueCol) p = row + kBlockRows - 1;
  return p < f.paramCount ? p : -1;
}

void GetParamValueText(Form1Model& f, int p) {
  const GridCell at = ParamCell(p, ParamColumn::Value);
  f.currentValueText = at.valid() ? f.MSFlexGrid1.TextMatrix(at.row, at.col) : QString();
}

void RefreshTuningMirror(Form1Model& f) {
  for (int t = 0; t < Form1Model::kTuningRows; ++t) {
    const int number = f.tuningList[static_cast<size_t>(t)];
    QString text;
    // tuningList holds 1-based parameter numbers; a number of 0 or less, or one without a valid
    // cell, leaves that tuning row empty.
    if (number > 0) {
      const GridCell at = ParamCell(number - 1, ParamColumn::Value);
      if (at.valid()) text = f.MSFlexGrid1.TextMatrix(at.row, at.col);
    }
    // Tuning row t is written into grid row t+1.
    f.MSFlexGrid3.setTextMatrix(t + 1, kValueCol, text);
  }
}

void SetParamValueText(Form1Model& f, int p, const QString& text) {
  const GridCell at = ParamCell(p, ParamColumn::Value);
  if (!at.valid()) return;
  f.MSFlexGrid1.setTextMatrix(at.row, at.col, text);
  RefreshTuningMirror(f);
}

ParamLimits LimitsOf(const Form1Model& f, int p) {
  return {CellNumber(f, p, ParamColumn::Minimum), CellNumber(f, p, ParamColumn::Maximum)};
}
