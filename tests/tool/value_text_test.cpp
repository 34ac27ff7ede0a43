/*
 * Tests how parameter indices map to grid cells and back, and how register values turn into text
 * and back. The register conversion depends on a model key. Parameters fill two blocks of twenty
 * rows: indices 0 to 19 use columns from 0, and 20 to 39 use columns from 6, with the row being
 * the place in the block plus one. The ValueCells fixture checks that value texts written through
 * the model land in both the parameter grid and the tuning grid.
 */
#include <gtest/gtest.h>

#include "tool/model/form1_model.h"
#include "tool/model/grid_layout.h"
#include "tool/model/param_cells.h"
#include "tool/values/value_text.h"

namespace {

// Each block has Name at its base column, Value at base+1, Default at base+2 and Maximum at
// base+4. For example, parameter 25 Maximum is row 25-20+1 = 6, column 6+4 = 10. An index outside
// 0 to 39 gives (-1, -1).
TEST(ParamCell, TwoBlocksOfTwenty) {
  struct Case {
    int p;
    ParamColumn column;
    int row;
    int col;
  };
  const Case cases[] = {{0, ParamColumn::Value, 1, 1},    {19, ParamColumn::Value, 20, 1},
                        {20, ParamColumn::Value, 1, 7},   {39, ParamColumn::Value, 20, 7},
                        {0, ParamColumn::Name, 1, 0},     {20, ParamColumn::Name, 1, 6},
                        {5, ParamColumn::Default, 6, 2},  {25, ParamColumn::Maximum, 6, 10},
                        {-1, ParamColumn::Value, -1, -1}, {40, ParamColumn::Value, -1, -1}};
  for (const Case& c : cases) {
    const GridCell at = ParamCell(c.p, c.column);
    EXPECT_EQ(at.row, c.row) << "p " << c.p;
    EXPECT_EQ(at.col, c.col) << "p " << c.p;
  }
}

// Only value columns 1 and 7 on rows 1 to 20 map back, and only to an index below paramCount. Row
// 1, column 7 is index 20, so it needs a count of 21. Header row 0, row 41, and the name and
// default columns give -1.
TEST(ParamIndexFromCell, ValueColumnsUpToParamCount) {
  Form1Model f;
  struct Case {
    int paramCount;
    int row;
    int col;
    int expected;
  };
  const Case cases[] = {{21, 1, 7, 20},  {20, 1, 7, -1}, {40, 20, 7, 39}, {40, 1, 1, 0},
                        {40, 20, 1, 19}, {5, 5, 1, 4},   {5, 6, 1, -1},   {40, 0, 1, -1},
                        {40, 41, 1, -1}, {40, 3, 0, -1}, {40, 3, 2, -1},  {40, -1, 7, -1},
                        {40, 40, 7, -1}};
  for (const Case& c : cases) {
    f.paramCount = static_cast<int16_t>(c.paramCount);
    EXPECT_EQ(ParamIndexFromCell(f, c.row, c.col), c.expected)
        << "count " << c.paramCount << " row " << c.row << " col " << c.col;
  }
}

// Only column 1 counts, and rows 1 to 40 become tuning rows 0 to 39.
TEST(TuningRowFromCell, ValueColumnOnly) {
  EXPECT_EQ(TuningRowFromCell(1, 1), 0);
  EXPECT_EQ(TuningRowFromCell(40, 1), 39);
  EXPECT_EQ(TuningRowFromCell(41, 1), -1);
  EXPECT_EQ(TuningRowFromCell(0, 1), -1);
  EXPECT_EQ(TuningRowFromCell(3, 0), -1);
}

// key is the model key, p the parameter index, present whether the register was read, reg the raw
// register, and text the expected display.
struct RegisterCase {
  const char* key;
  int p;
  bool present;
  int16_t reg;
  const char* text;
};

class RegisterToText : public testing::TestWithParam<RegisterCase> {};

TEST_P(RegisterToText, ShowsTheValue) {
  const RegisterCase& c = GetParam();
  EXPECT_EQ(RegisterToValueText(c.key, c.p, c.present, c.reg).toStdString(), c.text);
}

// With key 763000000, parameters 1 and 2 are shown 1000 lower: 1025 shows 25 and 0 shows -1000.
// Parameters 0 and 3 are not offset, and neither is parameter 1 under key 771000000. A register
// that was not read shows "-". For example, -32768 - 1000 = -33768 is shown as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterToText,
    testing::Values(RegisterCase{"763000000", 1, true, 1000, "0"},
                    RegisterCase{"763000000", 1, true, 0, "-1000"},
                    RegisterCase{"763000000", 2, true, 1025, "25"},
                    RegisterCase{"763000000", 3, true, 1025, "1025"},
                    RegisterCase{"763000000", 0, true, 1025, "1025"},
                    RegisterCase{"771000000", 1, true, 1025, "1025"},
                    RegisterCase{"840001223", 4, true, -5, "-5"},
                    RegisterCase{"840001223", 4, true, 32767, "32767"},
                    RegisterCase{"840001223", 4, false, 12, "-"},
                    // Below -32768 after the offset: shown as it is, not wrapped.
                    RegisterCase{"763000000", 1, true, -32768, "-33768"},
                    RegisterCase{"763000000", 2, true, -31769, "-32769"}));

// The text is trimmed, parsed and the offset added back. The sum must fit in 16 bits, so "-33768"
// + 1000 = -32768 is accepted.
TEST(ValueTextToRegister, ParsesAndAddsTheOffsetBack) {
  EXPECT_EQ(ValueTextToRegister("763000000", 1, "25"), 1025);
  EXPECT_EQ(ValueTextToRegister("763000000", 2, "-1000"), 0);
  EXPECT_EQ(ValueTextToRegister("763000000", 3, "25"), 25);
  EXPECT_EQ(ValueTextToRegister("840001223", 1, " -32768 "), -32768);
  EXPECT_EQ(ValueTextToRegister("840001223", 1, "32767"), 32767);
  // What the read showed for a value below -32768 goes back to the same register.
  EXPECT_EQ(ValueTextToRegister("763000000", 1, "-33768"), -32768);
}

// Empty text, a sign alone, letters, decimals, exponents and values outside -32768 to 32767 are
// refused. "31768" is refused too, because adding the offset of 1000 makes 32768.
TEST(ValueTextToRegister, RefusesWhatIsNoRegisterValue) {
  for (const char* text : {"", "-", "abc", "12.5", "1e3", "32768", "-32769"}) {
    EXPECT_FALSE(ValueTextToRegister("840001223", 0, text)) << text;
  }
  EXPECT_FALSE(ValueTextToRegister("763000000", 1, "31768"));
}

// Grids are laid out first so their cells exist, and paramCount 40 makes every index from 0 to 39
// valid.
class ValueCells : public testing::Test {
 protected:
  void SetUp() override {
    LayoutGrids(f);
    f.paramCount = 40;
  }
  Form1Model f;
};

// GetParamValueText puts the cell text into currentValueText, and index 40 yields an empty text.
// Out-of-range writes are checked by scanning every cell for "x".
TEST_F(ValueCells, SetAndGetUseTheParametersCell) {
  SetParamValueText(f, 0, "7");
  SetParamValueText(f, 20, "21");
  SetParamValueText(f, 39, "40");
  EXPECT_EQ(f.MSFlexGrid1.TextMatrix(1, 1), "7");
  EXPECT_EQ(f.MSFlexGrid1.TextMatrix(1, 7), "21");
  EXPECT_EQ(f.MSFlexGrid1.TextMatrix(20, 7), "40");
  GetParamValueText(f, 20);
  EXPECT_EQ(f.currentValueText, "21");
  GetParamValueText(f, 40);
  EXPECT_EQ(f.currentValueText, "");
  SetParamValueText(f, -1, "x");  // ignored, nothing written anywhere
  SetParamValueText(f, 40, "x");
  for (int row = 0; row < f.MSFlexGrid1.Rows(); ++row) {
    for (int col = 0; col < f.MSFlexGrid1.Cols(); ++col) EXPECT_NE(f.MSFlexGrid1.TextMatrix(row, col), "x");
  }
}

// Each tuningList entry is a one-based parameter number shown on MSFlexGrid3 row i+1, column 1.
// For example, 3 shows parameter index 2 and 22 shows index 21. The number 41 has no parameter, so
// its row is empty, and row 2 loses "stale" when values are set.
TEST_F(ValueCells, TuningViewMirrorsItsParametersOnAllTwentyRows) {
  f.tuningList[0] = 3;
  f.tuningList[16] = 22;   // a row past the sixteenth is refreshed as well
  f.tuningList[19] = 41;   // no such parameter: empty
  f.MSFlexGrid3.setTextMatrix(2, 1, "stale");
  SetParamValueText(f, 2, "30");
  SetParamValueText(f, 21, "220");
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(1, 1), "30");
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(17, 1), "220");
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(2, 1), "");
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(20, 1), "");
}

}  // namespace
