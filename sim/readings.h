// What the governor reports about its engine at one instant: the monitored values (40101 and
// up), the chart block (40201..40230) and the status bits.
//
// Monitored rows (raw 16-bit registers; the first monitoredCount of them are served):
//    0 engine speed, Hz                      9 status word (kStatus* bits)
//    1 speed set point, Hz                  10 alarm code (0 none, 1 overspeed)
//    2 speed error, Hz, signed              11 running hours
//    3 actuator output, 0..1023 (512 mid)   12 engine starts
//    4 fuel limit, 0..1023                  13 load, 0..1023
//    5 supply voltage, 0..1023 (600 = 24 V) 14 proportional term, signed
//    6 speed trim input, 0..1023            15 integral term, signed
//    7 remote speed input, 0..1023          16 derivative term, signed
//    8 controller temperature, deg C, signed
// Chart block: 30 speed samples 10 ms apart, oldest first, the last one the newest, in hertz
// divided by the build's chart divisor.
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

constexpr std::size_t kMonitoredRows = 17;
constexpr std::size_t kChartSamples = 30;

struct ReadingsInput {
  const GovernorBuild& build;
  std::span<const uint16_t> parameters;  // current setup-parameter registers
  const Engine& engine;
  Clock::time_point now;
};

std::array<uint16_t, kMonitoredRows> monitoredValues(const ReadingsInput& in);
std::array<uint16_t, kChartSamples> chartBlock(const ReadingsInput& in);
uint16_t statusBits(const ReadingsInput& in);

// Set point in hertz that the build's parameters ask for.
double ratedSpeedHz(const GovernorBuild& build, std::span<const uint16_t> parameters);

}  // namespace sim
