/*
 * Checks FormatNumber against patterns built from '#' (optional digit), '0' (forced digit), '.',
 * ',' grouping and literal text, with rounding half away from zero on the decimal form of the
 * value. It also checks RoundHalfEven, NumericValue's strict decimal parsing, and WholeNumberIn,
 * which rounds half to even before checking the range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tool/values/number_format.h"

namespace {

struct FormatCase {
  double value;
  const char* pattern;
  const char* expected;
};

// Each FormatCase below becomes its own test instance.
class FormatNumberTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTest, GivesTheText) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatNumber(c.value, QString::fromLatin1(c.pattern)).toStdString(), c.expected)
      << c.value << " with " << c.pattern;
}

// Examples: (512 − 100)·0.000725 + 2.5 = 2.7987, which gives "2.799". 1.005 is held in binary just
// below 1.005 yet still gives "1.01". 99999.95 grows past the pattern to "100000.0", -0.0001 loses
// its minus sign at "0.0", 12345 with "0000" keeps all five digits, and 0 with "##" gives an empty
// string.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatNumberTest,
    testing::Values(
        // Status view patterns.
        FormatCase{65535, "####0", "65535"}, FormatCase{-1, "####0", "-1"},
        FormatCase{25, "###0.0", "25.0"}, FormatCase{2.799, "#0.000", "2.799"},
        FormatCase{(512 - 100) * 0.000725 + 2.5, "#0.000", "2.799"},
        FormatCase{0.5, "##0.00", "0.50"}, FormatCase{123456.789, "##0.00", "123456.79"},
        FormatCase{0, "####0", "0"}, FormatCase{0, "###0.0", "0.0"},
        // Halves away from zero on the decimal form, not the binary one.
        FormatCase{2.5, "####0", "3"}, FormatCase{-2.5, "####0", "-3"},
        FormatCase{1.005, "##0.00", "1.01"}, FormatCase{0.125, "##0.00", "0.13"},
        FormatCase{9.9996, "#0.000", "10.000"}, FormatCase{99999.95, "###0.0", "100000.0"},
        FormatCase{0.0049, "##0.00", "0.00"}, FormatCase{0.005, "##0.00", "0.01"},
        FormatCase{1e-20, "#0.000", "0.000"}, FormatCase{-0.0001, "###0.0", "0.0"},
        // Zero padding of the governor key parts; wider numbers stay whole.
        FormatCase{7630, "0000", "7630"}, FormatCase{95, "0000", "0095"},
        FormatCase{1, "000", "001"}, FormatCase{3, "00", "03"}, FormatCase{12345, "0000", "12345"},
        // Optional decimals, grouping and literal text.
        FormatCase{1.5, "0.##", "1.5"}, FormatCase{2, "0.##", "2"}, FormatCase{0.25, "#.##", ".25"},
        FormatCase{1234567, "#,##0", "1,234,567"}, FormatCase{12.34, "0.0 Hz", "12.3 Hz"},
        FormatCase{5, "##", "5"}, FormatCase{0, "##", ""}));

TEST(FormatNumber, HugeValuesKeepEveryDigit) {
  const QString text = FormatNumber(1e300, QStringLiteral("0"));
  // 1e300 comes out as 301 plain digits, with no exponent form.
  EXPECT_EQ(text.size(), 301);
  EXPECT_TRUE(text.startsWith(QStringLiteral("1000000000000000")));
}

TEST(FormatNumber, NonFiniteValuesHaveWords) {
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), "0.0"), "NaN");
  EXPECT_EQ(FormatNumber(INFINITY, "0.0"), "Infinity");
  EXPECT_EQ(FormatNumber(-INFINITY, "0.0"), "-Infinity");
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  // This rounding differs from FormatNumber's: 2.5 becomes 2 here but "3" there.
  const std::pair<double, double> cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {-0.5, 0},
                                             {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3},
                                             {32767.5, 32768}, {20.0, 20}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(RoundHalfEven(value), expected) << value;
}

TEST(NumericValue, AcceptsDecimalTextOnly) {
  // Surrounding spaces are trimmed, but a lone sign, an empty string, trailing letters and the
  // words inf and nan are all refused.
  EXPECT_EQ(NumericValue(" 12 ").value_or(-1), 12);
  EXPECT_EQ(NumericValue("-3.5").value_or(0), -3.5);
  EXPECT_FALSE(NumericValue("-"));
  EXPECT_FALSE(NumericValue(""));
  EXPECT_FALSE(NumericValue("12abc"));
  EXPECT_FALSE(NumericValue("inf"));
  EXPECT_FALSE(NumericValue("nan"));
}

}  // namespace

namespace {

// Rounding comes before the range check: 4.5 rounds to 4 and is inside, 5.5 rounds to 6 and is
// outside, and 0.4 rounds to 0 and is below 1. 1e30 is refused instead of wrapping.
TEST(WholeNumberIn, RoundsHalfToEvenAndKeepsToTheRange) {
  EXPECT_EQ(WholeNumberIn("3", 1, 4), 3);
  EXPECT_EQ(WholeNumberIn("2.5", 1, 4), 2);
  EXPECT_EQ(WholeNumberIn("3.5", 1, 4), 4);
  EXPECT_EQ(WholeNumberIn("4.5", 1, 4), 4);
  EXPECT_FALSE(WholeNumberIn("5.5", 1, 4));
  EXPECT_FALSE(WholeNumberIn("0.4", 1, 4));
  EXPECT_FALSE(WholeNumberIn("x", 1, 4));
  EXPECT_EQ(WholeNumberIn("-32768", -32768, 32767), -32768);
  EXPECT_FALSE(WholeNumberIn("1e30", -32768, 32767));
}

}  // namespace
