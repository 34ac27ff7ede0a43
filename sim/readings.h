// What the governor reports about its engine at one instant: the monitored values (40101 and
// up, laid out by the build's MonitoredRow list), the chart block (40201..40230) and the status
// bits. The chart block holds 30 speed samples 10 ms apart, oldest first, in hertz divided by
// the build's chart divisor.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/engine.h"
#include "sim/governor_builds.h"

namespace sim {

constexpr uint16_t kStatusRunning = 0x0001;
constexpr uint16_t kStatusInControl = 0x0002;
constexpr uint16_t kStatusOverspeed = 0x0004;
constexpr uint16_t kStatusRamping = 0x0008;

constexpr std::size_t kChartSamples = 30;

struct ReadingsInput {
  const GovernorBuild& build;
  std::span<const uint16_t> parameters;  // current setup-parameter registers
  const Engine& engine;
  Clock::time_point now;
};

// One register per monitored row of the build.
std::vector<uint16_t> monitoredValues(const ReadingsInput& in);
std::array<uint16_t, kChartSamples> chartBlock(const ReadingsInput& in);
uint16_t statusBits(const ReadingsInput& in);

// Set point in hertz that the build's parameters ask for.
double ratedSpeedHz(const GovernorBuild& build, std::span<const uint16_t> parameters);

}  // namespace sim
