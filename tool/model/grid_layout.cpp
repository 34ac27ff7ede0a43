/*
 * Builds the layout of the three grids. The parameter table MSFlexGrid1 has two five-column blocks
 * (columns 0..4 and 6..10) split by a grey separator in column 5, and each column's role comes
 * from col % 6. LayoutGrids lays the table out, applies the Min/Max layout, then lays out the
 * tuning and status grids. ShowMinMaxColumns and ShowStatusColumns switch the table between its
 * two layouts by setting column widths and resizing the grid and its frame, and both end with
 * markChanged.
 */
#include "tool/model/grid_layout.h"

#include <array>

#include "tool/model/form1_model.h"

namespace {

constexpr FlexGrid::OleColor kSeparatorColor = 0xC0C0C0;
constexpr FlexGrid::OleColor kBandColor = 0xE0E0E0;
constexpr FlexGrid::OleColor kLimitTextColor = 0x808080;
constexpr int kSeparatorCol = 5;
constexpr int kBlockCols = 5;  // Name, Value, Default, Minimum, Maximum
// Default, Minimum and Maximum of both blocks; kMinMaxCols leaves out the two Default columns.
constexpr std::array<int, 6> kLimitCols = {2, 3, 4, 8, 9, 10};
constexpr std::array<int, 4> kMinMaxCols = {3, 4, 9, 10};
constexpr std::array<const char*, kBlockCols> kBlockHeaders = {"Name", "Value", "Default",
                                                               "Minimum", "Maximum"};

bool IsSeparator(int col) { return col == kSeparatorCol; }

// Header text of a table column: the block's column names, nothing over the separator.
QString HeaderText(int col) {
  if (IsSeparator(col)) return {};
  // col % 6 gives the position within a block: column 8 gives 2, which is "Default".
  return QString::fromLatin1(kBlockHeaders[static_cast<size_t>(col % (kBlockCols + 1))]);
}

void SetParameterGridWidth(Form1Model& f, int valueColsShown) {
  FlexGrid& g = f.MSFlexGrid1;
  // Every shown value column is counted at column 1's width. With all 8 shown, 2*2100 + 8*810 +
  // 200 = 10880, and the frame is 11420. With 4 shown the grid is 7640 wide.
  const int width = 2 * g.ColWidth(0) + valueColsShown * g.ColWidth(1) + g.ColWidth(kSeparatorCol);
  g.setWidth(width);
  f.frmParmSetup.width = width + GridLayout::kFrameMargin;
}

void LayoutParameterGrid(Form1Model& f) {
  FlexGrid& g = f.MSFlexGrid1;
  g.setRows(GridLayout::kParamRows);
  g.setCols(GridLayout::kParamCols);
  for (int col = 0; col < GridLayout::kParamCols; ++col) {
    // inBlock 0 is a name column (0 or 6).
    const int inBlock = col % (kBlockCols + 1);
    if (IsSeparator(col)) {
      g.setColWidth(col, GridLayout::kSeparatorWidth);
      g.setColAlignment(col, FlexGrid::kAlignLeftTop);
    } else if (inBlock == 0) {
      g.setColWidth(col, GridLayout::kNameWidth);
      g.setColAlignment(col, FlexGrid::kAlignLeftTop);
    } else {
      g.setColWidth(col, GridLayout::kValueWidth);
      g.setColAlignment(col, FlexGrid::kAlignCenterTop);
    }
  }
  g.setTop(GridLayout::kGridTop);
  g.setLeft(GridLayout::kGridLeft);
  SetParameterGridWidth(f, 8);
  g.setHeight(GridLayout::kParamRows * g.RowHeight(0));

  for (int col = 0; col < GridLayout::kParamCols; ++col) {
    g.setTextMatrix(0, col, HeaderText(col));
    g.setCellAlignment(0, col, FlexGrid::kAlignCenterTop);
    for (int row = 0; row < GridLayout::kParamRows; ++row) {
      if (IsSeparator(col)) {
        g.setCellBackColor(row, col, kSeparatorColor);
      } else if (row > 0) {
        // The header row keeps its colour, odd rows are banded and even rows are white; the
        // separator is grey on every row, header included.
        g.setCellBackColor(row, col, row % 2 == 1 ? kBandColor : FlexGrid::kWhite);
      }
    }
  }
  for (int col : kLimitCols) {
    // Limit columns get grey text on rows 1..20 only.
    for (int row = 1; row < GridLayout::kParamRows; ++row) g.setCellForeColor(row, col, kLimitTextColor);
  }
}

void LayoutNameValueGrid(FlexGrid& g, int rows) {
  g.setRows(rows);
  g.setCols(2);
  g.setColWidth(0, GridLayout::kShortNameWidth);
  g.setColAlignment(0, FlexGrid::kAlignLeftTop);
  g.setColWidth(1, GridLayout::kValueWidth);
  g.setColAlignment(1, FlexGrid::kAlignCenterTop);
  g.setTop(GridLayout::kGridTop);
  g.setLeft(GridLayout::kGridLeft);
  g.setWidth(g.ColWidth(0) + g.ColWidth(1));
  // The height uses row 1's height, whereas the parameter table uses row 0's.
  g.setHeight(rows * g.RowHeight(1));
  g.setTextMatrix(0, 0, QStringLiteral("Name"));
  g.setTextMatrix(0, 1, QStringLiteral("Value"));
  for (int row = 1; row < rows; row += 2) {
    g.setCellBackColor(row, 0, kBandColor);
    g.setCellBackColor(row, 1, kBandColor);
  }
}

}  // namespace

void ShowMinMaxColumns(Form1Model& f) {
  f.minMaxShown = true;
  f.Command1.caption = QStringLiteral("View Status");
  f.frmParmView.visible = false;
  FlexGrid& g = f.MSFlexGrid1;
  for (int col : kLimitCols) {
    // The widths of all six limit columns are restored, because the status layout zeroes the
    // Minimum and Maximum ones.
    g.setColWidth(col, GridLayout::kValueWidth);
    g.setTextMatrix(0, col, HeaderText(col));
  }
  SetParameterGridWidth(f, 8);
  f.markChanged();
}

void ShowStatusColumns(Form1Model& f) {
  f.minMaxShown = false;
  f.Command1.caption = QStringLiteral("View Min/Max");
  f.frmParmView.visible = true;
  // The Default columns 2 and 8 stay visible; only Minimum and Maximum shrink to width 0.
  for (int col : kMinMaxCols) f.MSFlexGrid1.setColWidth(col, 0);
  SetParameterGridWidth(f, 4);
  f.markChanged();
}

void LayoutGrids(Form1Model& f) {
  LayoutParameterGrid(f);
  ShowMinMaxColumns(f);
  LayoutNameValueGrid(f.MSFlexGrid3, GridLayout::kTuningRows);
  LayoutNameValueGrid(f.MSFlexGrid2, GridLayout::kStatusRows);
}

void ClearGrids(Form1Model& f) {
  // Both blocks are cleared on rows 1..20, which keeps the headers and skips the separator column.
  // Widths and colours are left as they are.
  f.MSFlexGrid1.clearText(1, GridLayout::kParamRows - 1, 0, kBlockCols - 1);
  f.MSFlexGrid1.clearText(1, GridLayout::kParamRows - 1, kSeparatorCol + 1, GridLayout::kParamCols - 1);
  f.MSFlexGrid3.clearText(1, GridLayout::kTuningRows - 1, 0, 1);
  f.MSFlexGrid2.clearText(1, GridLayout::kStatusRows - 1, 0, 1);
  f.markChanged();
}
