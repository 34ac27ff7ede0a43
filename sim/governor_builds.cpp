#include "sim/governor_builds.h"

#include <array>

namespace sim {
namespace {

// Setup parameters of the current family (speeds are pick-up frequencies in hertz). The basic
// build has the first 24 of them.
const std::vector<SetupParameter> kFamilyParameters = {
    {3000, 3000, 100, 11000},  // 1 rated speed
    {1000, 1000, 100, 11000},  // 2 idle speed
    {3450, 3450, 100, 12000},  // 3 overspeed trip
    {30, 30, 1, 100},          // 4 proportional gain
    {20, 20, 0, 100},          // 5 integral gain
    {10, 10, 0, 100},          // 6 derivative gain
    {10, 10, 1, 100},          // 7 gain multiplier
    {300, 300, 1, 6000},       // 8 acceleration ramp, Hz/s
    {300, 300, 1, 6000},       // 9 deceleration ramp, Hz/s
    {60, 60, 0, 100},          // 10 start fuel limit, %
    {100, 100, 0, 100},        // 11 maximum fuel, %
    {0, 0, 0, 100},            // 12 minimum fuel, %
    {0, 0, 0, 100},            // 13 droop, tenths of %
    {5, 5, 0, 20},             // 14 speed trim range, %
    {500, 500, 100, 3000},     // 15 crank termination speed
    {100, 100, 1, 572},        // 16 flywheel teeth
    {1, 1, 0, 3},              // 17 actuator type
    {0, 0, 0, 10},             // 18 actuator dither, %
    {50, 50, 1, 100},          // 19 actuator gain, %
    {4, 4, 0, 16},             // 20 speed filter
    {2, 2, 0, 60},             // 21 start delay, s
    {10, 10, 0, 600},          // 22 idle hold time, s
    {0, 0, 0, 1},              // 23 fail-safe mode
    {0, 0, 0, 1},              // 24 overspeed test enable
    {50, 50, 0, 100},          // 25 auxiliary input gain
    {1000, 1000, 100, 11000},  // 26 remote speed low
    {3300, 3300, 100, 11000},  // 27 remote speed high
    {25, 25, 0, 100},          // 28 load sharing gain
    {25, 25, 0, 100},          // 29 synchroniser gain
    {20, 20, 1, 1000},         // 30 speed trim rate, Hz/s
    {80, 80, 0, 100},          // 31 boost fuel limit, %
    {512, 512, 0, 1023},       // 32 boost reference
    {100, 100, 0, 100},        // 33 torque limit, %
    {5, 5, 0, 60},             // 34 alarm delay, s
    {2700, 2700, 100, 11000},  // 35 low speed alarm
    {3300, 3300, 100, 12000},  // 36 high speed alarm
    {1000, 1000, 1, 6000},     // 37 analogue output scale
    {3, 3, 0, 5},              // 38 baud rate code
    {1, 1, 1, 247},            // 39 node address
    {0, 0, 0, 9999},           // 40 password
};

std::vector<SetupParameter> familyPrefix(std::size_t count) {
  return {kFamilyParameters.begin(), kFamilyParameters.begin() + static_cast<long>(count)};
}

// Legacy builds: values are the factory defaults. Register 40021 (parameter 21) carries the
// signature word: its range is kept on the build's side of 301 so that a write never turns one
// legacy model into the other.
const std::vector<SetupParameter> k7710Parameters = {
    {0, 0, 0, 572},        {1000, 1000, 1000, 11000}, {1000, 1000, 1000, 11000},
    {50, 50, 1, 100},      {20, 20, 0, 100},          {10, 10, 0, 100},
    {10, 10, 1, 100},      {1, 1, 0, 1},              {2, 2, 1, 5},
    {10, 10, 1, 6000},     {50, 50, 1, 6000},         {100, 100, 0, 100},
    {100, 100, 0, 100},    {0, 0, 0, 100},            {100, 100, 0, 100},
    {0, 0, 0, 10},         {0, 0, 0, 95},             {100, 100, 5, 100},
    {0, 0, 0, 99},         {95, 95, 0, 95},           {400, 11000, 301, 11000},
};

// The 7630 stores parameters 2 and 3 with 1000 added; slots it does not have hold 0.
const std::vector<SetupParameter> k7630Parameters = {
    {0, 0, 0, 0},          {1025, 1025, 1020, 1300}, {1025, 1025, 1020, 1300},
    {25, 25, 1, 100},      {50, 50, 0, 100},         {25, 25, 0, 100},
    {0, 0, 0, 0},          {1, 1, 0, 1},             {2, 2, 0, 16},
    {10, 10, 1, 6000},     {50, 50, 1, 6000},        {0, 0, 0, 0},
    {0, 0, 0, 0},          {5, 5, 5, 90},            {95, 95, 10, 95},
    {0, 0, 0, 0},          {0, 0, 0, 0},             {0, 0, 0, 0},
    {0, 0, 0, 99},         {95, 95, 10, 95},         {300, 300, 20, 300},
};

const std::array<GovernorBuild, 4>& builds() {
  static const std::array<GovernorBuild, 4> all = {{
      {"current", 8400, 12, 23, 17, 30, 6, false, 12, 0, 0.0, 1, kFamilyParameters},
      {"basic", 5200, 0, 12, 12, 18, 5, false, 5, 0, 0.0, 1, familyPrefix(24)},
      {"7710", 7710, 0, 0, 8, 19, 5, true, 3, 1, 0.0, 1, k7710Parameters},
      {"7630", 7630, 0, 0, 8, 19, 5, true, 3, -1, 1200.0, 4, k7630Parameters},
  }};
  return all;
}

}  // namespace

const GovernorBuild* findBuild(std::string_view name) {
  for (const GovernorBuild& build : builds()) {
    if (build.name == name) return &build;
  }
  return nullptr;
}

std::string_view buildNames() { return "current|basic|7710|7630"; }

}  // namespace sim
