/*
 * Checks the conversion from Hz to rpm and the rpm text boxes drawn beside the parameter grid.
 * RpmLimitsFor and RpmFromHz are tested on their own. The RpmBoxes fixture then lays out the
 * grids, fills parameter 0 with N = 60 and exercises rpm_update. rpm_update reads N from parameter
 * 0, turns the cells named in rpmList into rpm text, places each box by its row and by whether
 * Min/Max is shown, and lets the software version decide whether Check1 is offered.
 */
#include <gtest/gtest.h>

#include "tool/model/form1_model.h"
#include "tool/model/grid_layout.h"
#include "tool/model/param_cells.h"
#include "tool/model/rpm_boxes.h"
#include "tool/values/rpm_conversion.h"

namespace {

TEST(RpmConversion, LimitsRoundHalfToEvenAndStopAt32767) {
  struct Case {
    int32_t n;
    int32_t lower;
    int32_t upper;
  };
  // The expected values fit lower = 1200/N and upper = 32767·60/N, each rounded half to even and
  // capped at 32767. For N = 96: lower 12.5 → 12, upper 20479.375 → 20479.
  const Case cases[] = {{1, 1200, 32767},  {7, 171, 32767},   {32, 38, 32767},
                        {96, 12, 20479},   {120, 10, 16384},  {60, 20, 32767},
                        {2000, 1, 983},    {5000, 0, 393}};
  for (const Case& c : cases) {
    const RpmLimits limits = RpmLimitsFor(c.n);
    EXPECT_EQ(limits.lower, c.lower) << "N " << c.n;
    EXPECT_EQ(limits.upper, c.upper) << "N " << c.n;
  }
}

TEST(RpmConversion, HertzToRpmRoundedAndClamped) {
  struct Case {
    int32_t hz;
    int32_t n;
    int32_t rpm;
  };
  // The cases fit rpm = Hz·60/N, kept within those limits. 301·60/120 = 150.5 rounds to 150, and
  // 303·60/120 = 151.5 rounds to 152. 2 Hz at N = 1 gives 120, which is below the lower limit, so
  // the result is 1200. Negative Hz and INT32_MAX also end at the limits.
  const Case cases[] = {{25, 60, 25},       {2, 1, 1200},      {1000, 60, 1000},
                        {301, 120, 150},    {303, 120, 152},   {40000, 1, 32767},
                        {-50, 60, 20},      {2147483647, 1, 32767}};
  for (const Case& c : cases) EXPECT_EQ(RpmFromHz(c.hz, c.n), c.rpm) << c.hz << " Hz, N " << c.n;
  // The rpm text ends with a trailing space.
  EXPECT_EQ(RpmText(25), "25 rpm ");
}

class RpmBoxes : public testing::Test {
 protected:
  // All 40 parameters exist and the box is ticked; version "12" allows the rpm boxes, and
  // parameter 0 holds N = 60.
  void SetUp() override {
    LayoutGrids(f);
    f.paramCount = 40;
    f.paramPresent.fill(true);
    f.Check1.value = 1;
    f.txtrd_version_num = "12";
    SetParamValueText(f, 0, "60");
  }
  Form1Model f;
};

TEST_F(RpmBoxes, ShowsConvertedValuesBesideTheirRows) {
  // rpmList holds 1-based parameter numbers: 2 names parameter index 1 and 25 names index 24.
  f.rpmList[0] = 2;
  f.rpmList[1] = 25;
  SetParamValueText(f, 1, "25");
  SetParamValueText(f, 24, "1000");
  rpm_update(f);

  const TextBoxState& first = f.txt_rpm[0];
  EXPECT_EQ(first.text, "25 rpm ");
  EXPECT_TRUE(first.visible);
  const int rowHeight = f.MSFlexGrid1.RowHeight(1);
  // The box ends 100 twips before the right edge of its row's Value column: 2100 + 810 − 100 =
  // 2810.
  EXPECT_EQ(first.left, GridLayout::kGridLeft + 2810);
  // Parameter index 1 sits in grid row 2, because row 0 holds the headers.
  EXPECT_EQ(first.top, GridLayout::kGridTop + 2 * rowHeight);
  EXPECT_EQ(first.width, 810 + 200);
  EXPECT_EQ(first.height, rowHeight);

  const TextBoxState& second = f.txt_rpm[1];
  EXPECT_EQ(second.text, "1000 rpm ");
  // Index 24 is in the right half at row 5: 2100 + 4·810 + 200 + 2100 + 810 − 100 = 8350.
  EXPECT_EQ(second.left, GridLayout::kGridLeft + 8350);
  EXPECT_EQ(second.top, GridLayout::kGridTop + 5 * rowHeight);

  f.minMaxShown = false;
  rpm_update(f);
  // With Min/Max hidden, two 810 columns drop out of the left half: 8350 − 1620 = 6730.
  EXPECT_EQ(f.txt_rpm[1].left, GridLayout::kGridLeft + 6730);
  EXPECT_FALSE(f.txt_rpm[2].visible);  // entry 0: no box
}

TEST_F(RpmBoxes, PulsesBelowOneHideEverything) {
  f.rpmList[0] = 2;
  SetParamValueText(f, 1, "25");
  rpm_update(f);
  ASSERT_TRUE(f.txt_rpm[0].visible);
  // N below 1 hides Check1 and every rpm box.
  SetParamValueText(f, 0, "0");
  rpm_update(f);
  EXPECT_FALSE(f.Check1.visible);
  EXPECT_FALSE(f.Check1.enabled);
  for (const TextBoxState& box : f.txt_rpm) EXPECT_FALSE(box.visible);
}

TEST_F(RpmBoxes, NonNumericFirstParameterChangesNothing) {
  f.rpmList[0] = 2;
  SetParamValueText(f, 1, "25");
  rpm_update(f);
  // Parameter 0 is not a number, so rpm_update changes nothing, even though parameter 1 changed.
  SetParamValueText(f, 0, "-");
  SetParamValueText(f, 1, "50");
  rpm_update(f);
  EXPECT_EQ(f.txt_rpm[0].text, "25 rpm ");
  EXPECT_TRUE(f.txt_rpm[0].visible);
}

TEST_F(RpmBoxes, NonNumericSourceCellHidesOnlyItsBox) {
  f.rpmList[0] = 2;
  f.rpmList[1] = 3;
  f.rpmList[2] = 45;  // beyond the table: no cell, no box
  SetParamValueText(f, 1, "-");
  SetParamValueText(f, 2, "30");
  rpm_update(f);
  EXPECT_FALSE(f.txt_rpm[0].visible);
  EXPECT_EQ(f.txt_rpm[0].text, "");
  EXPECT_TRUE(f.txt_rpm[1].visible);
  EXPECT_EQ(f.txt_rpm[1].text, "30 rpm ");
  EXPECT_FALSE(f.txt_rpm[2].visible);
}

TEST_F(RpmBoxes, SoftwareVersionDrivesTheCheckBox) {
  f.rpmList[0] = 2;
  SetParamValueText(f, 1, "25");

  // Version 31 switches the feature off and clears Check1; the versions "12" and "30" leave it on.
  f.txtrd_version_num = "31";
  rpm_update(f);
  EXPECT_EQ(f.Check1.value, 0);
  EXPECT_FALSE(f.Check1.enabled);
  EXPECT_FALSE(f.Check1.visible);
  EXPECT_FALSE(f.txt_rpm[0].visible);

  f.txtrd_version_num = "30";
  rpm_update(f);
  EXPECT_EQ(f.Check1.value, 1);
  EXPECT_TRUE(f.Check1.enabled);
  EXPECT_TRUE(f.Check1.visible);
  EXPECT_TRUE(f.txt_rpm[0].visible);

  // An enabled box keeps the user's choice.
  f.Check1.value = 0;
  rpm_update(f);
  EXPECT_EQ(f.Check1.value, 0);
  EXPECT_FALSE(f.txt_rpm[0].visible);
}

}  // namespace
