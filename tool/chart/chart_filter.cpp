/*
 * Filters governor speed blocks for the chart and tests samples against its limits;
 * ChartDecodingFor picks the decoding that FilterChartBlock runs, with the weight from
 * FilterWeight.
 */
#include "tool/chart/chart_filter.h"

namespace {

constexpr std::array<int, 8> kFilterWeights = {0, 100, 50, 25, 10, 5, 2, 1};
constexpr double kQuarterSpeedGain = 16000.0 / 65536.0;
constexpr int32_t kQuarterSpeedFactor = 4;

}  // namespace

int FilterWeight(int index) {
  if (index < 0 || index >= static_cast<int>(kFilterWeights.size())) return 0;
  return kFilterWeights[static_cast<size_t>(index)];
}

ChartDecoding ChartDecodingFor(const QString& model, const QString& hardware,
                               const QString& software) {
  const bool quarter = model == QLatin1String("7630") && hardware == QLatin1String("0") &&
                       software == QLatin1String("0");
  return quarter ? ChartDecoding::QuarterSpeed : ChartDecoding::Filtered;
}

void FilterChartBlock(const ChartRegisters& registers, ChartDecoding decoding, int weightPercent,
                      double& state, ChartSamples& samples) {
  for (size_t i = 0; i < registers.size(); ++i) {
    if (decoding == ChartDecoding::QuarterSpeed) {
      const double x = static_cast<double>(kQuarterSpeedFactor * int32_t{registers[i]});
      // Each sample moves the state 16000/65536 of the way to four times the register: state 0 and
      // register 100 give about 97.66.
      state += (x - state) * kQuarterSpeedGain;
    } else {
      const double x = registers[i];
      // A weight of 0 or less passes the register straight through; weight 50 with state 100 and
      // register 200 gives 150.
      state = weightPercent >= 1 ? state + weightPercent * (x - state) / 100.0 : x;
    }
    samples[i] = state;
  }
}

bool BeyondLimits(double sample, double low, double high) {
  // The negated test is true for NaN, which fails every comparison.
  return !(high >= sample) || low > sample;
}
