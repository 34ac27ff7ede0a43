// The chart block of the governor (30 speed registers, oldest first) turned into filtered
// samples, and the test of a sample against the chart's vertical limits.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

inline constexpr int kChartBlockSamples = 30;
using ChartRegisters = std::array<int16_t, kChartBlockSamples>;
using ChartSamples = std::array<double, kChartBlockSamples>;

// Filter weight W in per cent of the filter option `index` (0..7): 0 (no filter), 100, 50, 25,
// 10, 5, 2, 1. Any other index (no option selected) gives 0.
int FilterWeight(int index);

// How a governor's speed registers are read.
enum class ChartDecoding {
  // The register is the speed; the chosen filter weight applies.
  Filtered,
  // The register is a quarter of the speed, with a fixed filter of 16000/65536 per sample: the
  // governor with model "7630", hardware "0" and software "0".
  QuarterSpeed,
};

// The decoding for the identification texts as the governor reported them.
ChartDecoding ChartDecodingFor(const QString& model, const QString& hardware,
                               const QString& software);

// Runs the filter over one block. `state` is the filter output carried from the previous sample
// (and block); it ends as the output of the newest sample. samples[i] is the output after
// register i. The quarter-speed product is formed in 32 bits, so no register value wraps into a
// wrong speed (a register of 9000 gives 36000, not a negative number).
void FilterChartBlock(const ChartRegisters& registers, ChartDecoding decoding, int weightPercent,
                      double& state, ChartSamples& samples);

// True when `sample` lies outside low..high (both ends belong to the range). A sample that is no
// number lies outside.
bool BeyondLimits(double sample, double low, double high);
