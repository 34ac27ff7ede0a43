// The filter over one chart block, the two decodings and the limit test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tool/chart/chart_filter.h"

namespace {

// A block whose registers all hold `value`, a step input for the filter.
ChartRegisters Constant(int16_t value) {
  ChartRegisters registers;
  registers.fill(value);
  return registers;
}

TEST(FilterWeight, FollowsTheOptionTableAndIsZeroWithoutAnOption) {
  // Index 0 has weight 0 and index 1 has full weight 100; indexes outside 0..7 also give 0.
  const int expected[] = {0, 100, 50, 25, 10, 5, 2, 1};
  for (int index = 0; index < 8; ++index) EXPECT_EQ(FilterWeight(index), expected[index]) << index;
  EXPECT_EQ(FilterWeight(-1), 0);
  EXPECT_EQ(FilterWeight(8), 0);
}

// Weight 25 from state 0 towards 1000: 0 + 0.25 x 1000 = 250, then 250 + 0.25 x 750 = 437.5, then
// 437.5 + 0.25 x 562.5 = 578.125.
TEST(ChartFilter, QuarterWeightRisesTowardsAConstantAndCarriesIntoTheNextBlock) {
  double state = 0.0;
  ChartSamples samples{};
  FilterChartBlock(Constant(1000), ChartDecoding::Filtered, FilterWeight(3), state, samples);
  EXPECT_DOUBLE_EQ(samples[0], 250.0);
  EXPECT_DOUBLE_EQ(samples[1], 437.5);
  EXPECT_DOUBLE_EQ(samples[2], 578.125);
  EXPECT_DOUBLE_EQ(state, samples[29]);
  EXPECT_NEAR(samples[29], 1000.0 * (1.0 - std::pow(0.75, 30)), 1e-9);

  // The state left by one block is the last sample, so the next block continues the curve instead
  // of restarting at 0.
  const double carried = state;
  FilterChartBlock(Constant(1000), ChartDecoding::Filtered, FilterWeight(3), state, samples);
  EXPECT_DOUBLE_EQ(samples[0], carried + 0.25 * (1000.0 - carried));
}

// Registers step by 997 from -15000, covering negative and positive values.
TEST(ChartFilter, NoFilterAndFullWeightBothGiveTheRawValues) {
  ChartRegisters registers{};
  for (size_t i = 0; i < registers.size(); ++i) {
    registers[i] = static_cast<int16_t>(static_cast<int>(i) * 997 - 15000);
  }
  for (int index : {0, 1, -1}) {
    // A nonzero starting state shows that weights 0 and 100 ignore any carried state.
    double state = 123.0;
    ChartSamples samples{};
    FilterChartBlock(registers, ChartDecoding::Filtered, FilterWeight(index), state, samples);
    for (size_t i = 0; i < registers.size(); ++i) {
      EXPECT_EQ(samples[i], registers[i]) << "option " << index << " sample " << i;
    }
  }
}

// With weight 0 the register is passed straight through, so -2 must come out as -2.0, read as
// signed.
TEST(ChartFilter, RegistersAreSigned) {
  double state = 0.0;
  ChartSamples samples{};
  FilterChartBlock(Constant(-2), ChartDecoding::Filtered, 0, state, samples);
  EXPECT_EQ(samples[29], -2.0);
}

TEST(ChartFilter, QuarterSpeedIsFourTimesTheRegisterWithoutWrapping) {
  // 9000 x 4 = 36000 does not fit 16 bits; it must not come out as -29536.
  for (int16_t reg : {int16_t{300}, int16_t{8191}, int16_t{9000}, int16_t{32767}, int16_t{-32768}}) {
    double state = 4.0 * reg;  // already settled: the fixed filter keeps it
    ChartSamples samples{};
    // Option 7 is given but ignored by this decoding; a state already at 4 x reg stays there
    // across the whole block.
    FilterChartBlock(Constant(reg), ChartDecoding::QuarterSpeed, FilterWeight(7), state, samples);
    EXPECT_EQ(samples[0], 4.0 * reg) << reg;
    EXPECT_EQ(samples[29], 4.0 * reg) << reg;
  }
}

// The fixed gain is 16000/65536; from state 0 towards 4 x 1000 = 4000 the first sample is 4000 x
// 16000 / 65536 = 976.5625, the same for weights 0, 100 and 1.
TEST(ChartFilter, QuarterSpeedHasItsOwnFixedFilterWhateverTheOption) {
  for (int weight : {0, 100, 1}) {
    double state = 0.0;
    ChartSamples samples{};
    FilterChartBlock(Constant(1000), ChartDecoding::QuarterSpeed, weight, state, samples);
    EXPECT_DOUBLE_EQ(samples[0], 4000.0 * 16000.0 / 65536.0);
    const double second = samples[0] + (4000.0 - samples[0]) * 16000.0 / 65536.0;
    EXPECT_DOUBLE_EQ(samples[1], second);
  }
}

// Only model "7630" with hardware "0" and software "0", as exact strings, selects the quarter
// speed reading; "00", "31", another model or empty texts all read filtered.
TEST(ChartDecoding, OnlyTheExactLegacyTextsReadQuarterSpeed) {
  EXPECT_EQ(ChartDecodingFor("7630", "0", "0"), ChartDecoding::QuarterSpeed);
  EXPECT_EQ(ChartDecodingFor("7630", "0", "31"), ChartDecoding::Filtered);
  EXPECT_EQ(ChartDecodingFor("7630", "00", "0"), ChartDecoding::Filtered);
  EXPECT_EQ(ChartDecodingFor("7710", "0", "0"), ChartDecoding::Filtered);
  EXPECT_EQ(ChartDecodingFor("", "", ""), ChartDecoding::Filtered);
}

// The limits 0 and 6000 themselves are within range; 0.1 past either end is beyond, and NaN counts
// as beyond.
TEST(LimitTest, BothEndsBelongToTheRange) {
  struct Case {
    double sample;
    bool beyond;
  };
  const Case cases[] = {{6000.0, false}, {6000.1, true}, {0.0, false}, {-0.1, true},
                        {3000.0, false}, {std::numeric_limits<double>::quiet_NaN(), true}};
  for (const Case& c : cases) EXPECT_EQ(BeyondLimits(c.sample, 0.0, 6000.0), c.beyond) << c.sample;
}

}  // namespace
