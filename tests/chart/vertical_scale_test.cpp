// The vertical limits from the scale boxes: defaults, clamps, and the texts written back.
#include <gtest/gtest.h>

#include "tool/chart/number_text.h"
#include "tool/chart/vertical_scale.h"

namespace {

TEST(BottomTopScale, ClampsAndWritesWholeNumbersBack) {
  struct Case {
    const char* bottom;
    const char* top;
    double low;
    double high;
    const char* bottomBack;
    const char* topBack;
  };
  const Case cases[] = {
      {"0", "6000", 0, 6000, "0", "6000"},
      {"7000", "5000", 5000, 5000, "5000", "5000"},
      {"-5", "6000", 0, 6000, "0", "6000"},
      {"0", "20000", 0, 12000, "0", "12000"},
      {"abc", "", 0, 12000, "0", "12000"},
      {"100.5", "2500.5", 100.5, 2500.5, "100", "2500"},  // halves to even in the boxes only
      {" 101.5 ", "3000", 101.5, 3000, "102", "3000"},
  };
  for (const Case& c : cases) {
    QString bottom = c.bottom;
    QString top = c.top;
    const VerticalLimits limits = LimitsFromBottomTop(bottom, top);
    EXPECT_EQ(limits.low, c.low) << c.bottom << " " << c.top;
    EXPECT_EQ(limits.high, c.high) << c.bottom << " " << c.top;
    EXPECT_EQ(bottom, c.bottomBack);
    EXPECT_EQ(top, c.topBack);
  }
}

TEST(MiddleScale, TenPerCentEitherSideOfTheClampedMiddle) {
  struct Case {
    const char* middle;
    double low;
    double high;
    const char* back;
  };
  const Case cases[] = {
      {"1000", 900, 1100, "1000"},   {"3", 4.5, 5.5, "5"},
      {"20000", 9000, 11000, "10000"}, {"x", 900, 1100, "1000"},
      {"-40", 4.5, 5.5, "5"},         {"1000.5", 900.45, 1100.55, "1000"},
  };
  for (const Case& c : cases) {
    QString middle = c.middle;
    const VerticalLimits limits = LimitsAroundMiddle(middle);
    // Exactly the value of the 15-digit text: 5 x 1.1 is 5.5, not 5.500000000000001.
    EXPECT_EQ(limits.low, c.low) << c.middle;
    EXPECT_EQ(limits.high, c.high) << c.middle;
    EXPECT_EQ(middle, c.back);
  }
}

TEST(FullRangeScale, IsZeroTo12000) {
  const VerticalLimits limits = FullRangeLimits();
  EXPECT_EQ(limits.low, 0.0);
  EXPECT_EQ(limits.high, 12000.0);
}

TEST(DefaultNumberText, FifteenSignificantDigitsWithoutGrouping) {
  struct Case {
    double value;
    const char* text;
  };
  // Fifteen significant digits turn 0.1 + 0.2 into 0.3 and cut 1/3 after 15 threes. Negative zero
  // is written as 0.
  const Case cases[] = {{437.5, "437.5"},
                        {578.125, "578.125"},
                        {12000, "12000"},
                        {-3.25, "-3.25"},
                        {-0.0, "0"},
                        {0.1 + 0.2, "0.3"},
                        {1.0 / 3.0, "0.333333333333333"},
                        {123456789012345.0, "123456789012345"},
                        {1e16, "1E+16"},
                        {0.00001, "1E-05"},
                        {0.0001, "0.0001"}};
  for (const Case& c : cases) EXPECT_EQ(DefaultNumberText(c.value), c.text) << c.text;
  EXPECT_EQ(DefaultNumberText(437.5, QLatin1Char(',')), "437,5");
}

}  // namespace
