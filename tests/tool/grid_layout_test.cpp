/*
 * Checks that LayoutGrids builds the parameter grid (MSFlexGrid1) and the two small grids
 * (MSFlexGrid3, MSFlexGrid2) with their column widths, headers and row colours. It also checks
 * that ShowStatusColumns and ShowMinMaxColumns hide and restore the Minimum/Maximum columns and
 * resize the frame, and that ClearGrids empties the data cells but keeps the headers. The fixture
 * lays out a fresh Form1Model before each test. The last three tests use FlexGrid on its own:
 * cells outside the grid are refused, resizing keeps only cells that never fell outside, and
 * colours and alignments reach the Qt view roles.
 */
#include <gtest/gtest.h>

#include "tool/model/form1_model.h"
#include "tool/model/grid_layout.h"

namespace {

class Layout : public testing::Test {
 protected:
  void SetUp() override { LayoutGrids(f); }
  Form1Model f;
};

TEST_F(Layout, ParameterTableColumnsHeadersAndColours) {
  const FlexGrid& g = f.MSFlexGrid1;
  ASSERT_EQ(g.Rows(), 21);
  ASSERT_EQ(g.Cols(), 11);
  // Columns 0–4 and 6–10 are two identical halves, and the 200-twip column 5 separates them.
  const int widths[] = {2100, 810, 810, 810, 810, 200, 2100, 810, 810, 810, 810};
  const int aligns[] = {0, 3, 3, 3, 3, 0, 0, 3, 3, 3, 3};
  const char* headers[] = {"Name", "Value", "Default", "Minimum", "Maximum", "",
                           "Name", "Value", "Default", "Minimum", "Maximum"};
  for (int col = 0; col < 11; ++col) {
    EXPECT_EQ(g.ColWidth(col), widths[col]) << col;
    EXPECT_EQ(g.ColAlignment(col), aligns[col]) << col;
    EXPECT_EQ(g.TextMatrix(0, col), headers[col]) << col;
    EXPECT_EQ(g.CellAlignment(0, col), 3) << col;
  }
  EXPECT_EQ(g.Top(), 840);
  EXPECT_EQ(g.Left(), 240);
  // The grid width is the sum of the column widths: 2·2100 + 8·810 + 200 = 10880.
  EXPECT_EQ(g.Width(), 2 * 2100 + 8 * 810 + 200);
  EXPECT_EQ(g.Height(), 21 * g.RowHeight(0));
  EXPECT_EQ(f.frmParmSetup.width, g.Width() + 540);

  // The separator column has one colour in every row, header row included.
  for (int row = 0; row <= 20; ++row) EXPECT_EQ(g.CellBackColor(row, 5), 0xC0C0C0u);
  // Data rows alternate in both halves: odd rows get 0xE0E0E0 and even rows get 0xFFFFFF, up to
  // row 20.
  EXPECT_EQ(g.CellBackColor(1, 0), 0xE0E0E0u);
  EXPECT_EQ(g.CellBackColor(2, 0), 0xFFFFFFu);
  EXPECT_EQ(g.CellBackColor(19, 10), 0xE0E0E0u);
  EXPECT_EQ(g.CellBackColor(20, 10), 0xFFFFFFu);
  // Only the data cells of the Default columns (3 and 9) get the 0x808080 foreground; the Value
  // column and the header row keep 0x000000.
  EXPECT_EQ(g.CellForeColor(5, 3), 0x808080u);
  EXPECT_EQ(g.CellForeColor(5, 9), 0x808080u);
  EXPECT_EQ(g.CellForeColor(5, 1), 0x000000u);
  EXPECT_EQ(g.CellForeColor(0, 3), 0x000000u);
}

TEST_F(Layout, TuningAndStatusViews) {
  // Both small grids share the same columns and colouring and differ only in row count (21 and
  // 18).
  for (const FlexGrid* g : {&f.MSFlexGrid3, &f.MSFlexGrid2}) {
    EXPECT_EQ(g->Cols(), 2);
    EXPECT_EQ(g->ColWidth(0), 1900);
    EXPECT_EQ(g->ColWidth(1), 810);
    EXPECT_EQ(g->Width(), 2710);
    EXPECT_EQ(g->TextMatrix(0, 0), "Name");
    EXPECT_EQ(g->TextMatrix(0, 1), "Value");
    EXPECT_EQ(g->CellBackColor(1, 1), 0xE0E0E0u);
    EXPECT_EQ(g->CellBackColor(2, 1), 0xFFFFFFu);
  }
  EXPECT_EQ(f.MSFlexGrid3.Rows(), 21);
  EXPECT_EQ(f.MSFlexGrid2.Rows(), 18);
  EXPECT_EQ(f.MSFlexGrid2.CellBackColor(17, 0), 0xE0E0E0u);
}

TEST_F(Layout, StatusLayoutHidesMinimumAndMaximum) {
  // The status layout sets the Min/Max widths to 0 instead of removing the columns, so every
  // column index keeps its meaning; the width becomes 2·2100 + 4·810 + 200 = 7640.
  ShowStatusColumns(f);
  EXPECT_FALSE(f.minMaxShown);
  EXPECT_EQ(f.Command1.caption, "View Min/Max");
  EXPECT_TRUE(f.frmParmView.visible);
  for (int col : {3, 4, 9, 10}) EXPECT_EQ(f.MSFlexGrid1.ColWidth(col), 0) << col;
  EXPECT_EQ(f.MSFlexGrid1.ColWidth(2), 810);
  EXPECT_EQ(f.MSFlexGrid1.Width(), 2 * 2100 + 4 * 810 + 200);
  EXPECT_EQ(f.frmParmSetup.width, f.MSFlexGrid1.Width() + 540);

  f.MSFlexGrid1.setTextMatrix(0, 3, "x");
  ShowMinMaxColumns(f);
  EXPECT_TRUE(f.minMaxShown);
  EXPECT_EQ(f.Command1.caption, "View Status");
  EXPECT_FALSE(f.frmParmView.visible);
  EXPECT_EQ(f.MSFlexGrid1.ColWidth(9), 810);
  EXPECT_EQ(f.MSFlexGrid1.TextMatrix(0, 3), "Minimum");
  EXPECT_EQ(f.MSFlexGrid1.Width(), 10880);
}

TEST_F(Layout, ClearingKeepsHeadersAndSeparator) {
  // The last row is filled in every column, the separator included.
  for (int col = 0; col < 11; ++col) f.MSFlexGrid1.setTextMatrix(20, col, "v");
  f.MSFlexGrid2.setTextMatrix(17, 1, "v");
  f.MSFlexGrid3.setTextMatrix(20, 0, "v");
  ClearGrids(f);
  for (int col = 0; col < 11; ++col) {
    // ClearGrids skips the separator column, so only column 5 keeps its text.
    EXPECT_EQ(f.MSFlexGrid1.TextMatrix(20, col), col == 5 ? "v" : "") << col;
  }
  EXPECT_EQ(f.MSFlexGrid2.TextMatrix(17, 1), "");
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(20, 0), "");
  EXPECT_EQ(f.MSFlexGrid1.TextMatrix(0, 0), "Name");
}

TEST(FlexGridModel, CellsOutsideTheGridAreRefused) {
  FlexGrid g(3, 2);
  // Rows must lie in [0, Rows) and columns in [0, Cols); a write outside that range returns false,
  // and a read outside it gives an empty string.
  EXPECT_FALSE(g.setTextMatrix(-1, 0, "x"));
  EXPECT_FALSE(g.setTextMatrix(3, 0, "x"));
  EXPECT_FALSE(g.setTextMatrix(0, 2, "x"));
  EXPECT_EQ(g.TextMatrix(-1, 0), "");
  EXPECT_EQ(g.TextMatrix(9, 9), "");
  // Setters given out-of-range cells have no result to check; the test only needs them to return
  // without touching anything, and an absent column reads as width 0.
  g.setCellBackColor(7, 7, 0x123456);
  g.setColWidth(5, 100);
  EXPECT_EQ(g.ColWidth(5), 0);
  g.clearText(-5, 50, -5, 50);
}

TEST(FlexGridModel, ResizeKeepsWhatStillFits) {
  FlexGrid g(2, 2);
  g.setTextMatrix(1, 1, "kept");
  g.setTextMatrix(0, 1, "gone");
  // Shrinking to one column drops column 1's text, so growing back brings empty cells, not the old
  // ones.
  g.setCols(1);
  g.setRows(4);
  g.setCols(3);
  EXPECT_EQ(g.TextMatrix(1, 1), "");
  EXPECT_EQ(g.TextMatrix(0, 1), "");
  g.setTextMatrix(3, 2, "new");
  // rowCount, columnCount and data(index) are the model-view side of the same cells.
  EXPECT_EQ(g.rowCount(), 4);
  EXPECT_EQ(g.columnCount(), 3);
  EXPECT_EQ(g.data(g.index(3, 2)).toString(), "new");

  FlexGrid h(3, 3);
  h.setTextMatrix(1, 1, "kept");
  // When the grid only grows, existing text stays in place.
  h.setRows(5);
  h.setCols(4);
  EXPECT_EQ(h.TextMatrix(1, 1), "kept");
}

TEST(FlexGridModel, ShowsColoursAndAlignmentsToTheView) {
  FlexGrid g(2, 2);
  g.setCellBackColor(1, 1, 0x0000FF);  // 0xBBGGRR: red
  g.setColAlignment(1, 3);
  EXPECT_EQ(g.data(g.index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(g.data(g.index(1, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignTop));
  g.setCellAlignment(1, 1, 7);
  EXPECT_EQ(g.data(g.index(1, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
  // 810 twips map to 54 pixels, which is 15 twips per pixel.
  EXPECT_EQ(FlexGrid::twipsToPixels(810), 54);
}

}  // namespace
