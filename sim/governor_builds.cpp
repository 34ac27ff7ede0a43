#include "sim/governor_builds.h"

#include <array>

namespace sim {
namespace {

using Q = Quantity;

// Model 8400, hardware 12, software 23. Speeds are pick-up frequencies in hertz.
const std::vector<SetupParameter> kCurrentParameters = {
    {100, 100, 1, 572},        // 1 gear teeth
    {3000, 3000, 100, 11000},  // 2 rated speed
    {1500, 1500, 100, 11000},  // 3 idle speed
    {30, 30, 1, 100},          // 4 gain
    {20, 20, 0, 100},          // 5 stability
    {10, 10, 0, 100},          // 6 derivative
    {10, 10, 1, 100},          // 7 gain ratio
    {0, 0, 0, 10},             // 8 droop, %
    {10, 10, 0, 600},          // 9 acceleration time, s
    {10, 10, 0, 600},          // 10 deceleration time, s
    {60, 60, 0, 100},          // 11 start fuel limit, %
    {100, 100, 0, 100},        // 12 maximum fuel limit, %
    {0, 0, 0, 100},            // 13 minimum fuel limit, %
    {3450, 3450, 100, 12000},  // 14 overspeed
    {150, 150, 0, 1000},       // 15 speed trim range
    {20, 20, 1, 100},          // 16 idle gain
    {0, 0, 0, 0},              // 17 unused
    {80, 80, 0, 100},          // 18 boost fuel limit, %
    {25, 25, 0, 100},          // 19 boost limit gain
    {4, 4, 0, 16},             // 20 speed filter
    {500, 500, 100, 3000},     // 21 start speed
    {40, 40, 0, 100},          // 22 crank fuel, %
    {10, 10, 1, 60},           // 23 crank time, s
    {25, 25, 0, 100},          // 24 load share gain
    {4, 4, 0, 10},             // 25 load share droop, %
    {3030, 3030, 100, 11000},  // 26 synchronising speed
    {25, 25, 1, 100},          // 27 alternate dynamics gain
    {20, 20, 0, 100},          // 28 alternate dynamics stability
    {10, 10, 0, 100},          // 29 alternate dynamics derivative
    {1, 1, 0, 3},              // 30 actuator type
    {0, 0, 0, 10},             // 31 actuator dither, %
    {0, 0, 0, 0},              // 32 unused
    {0, 0, 0, 3},              // 33 analogue input 1 mode
    {1, 1, 0, 2},              // 34 analogue input 1 range
    {0, 0, 0, 3},              // 35 analogue output mode
    {1, 1, 0, 8},              // 36 relay 1 function
    {2, 2, 0, 8},              // 37 relay 2 function
    {1, 1, 1, 247},            // 38 Modbus address
    {3, 3, 0, 5},              // 39 baud rate code
    {0, 0, 0, 3},              // 40 password level
};

// Model 5200, software 12.
const std::vector<SetupParameter> kBasicParameters = {
    {100, 100, 1, 572},        // 1 gear teeth
    {3000, 3000, 100, 11000},  // 2 rated speed
    {1500, 1500, 100, 11000},  // 3 idle speed
    {30, 30, 1, 100},          // 4 gain
    {20, 20, 0, 100},          // 5 stability
    {10, 10, 0, 100},          // 6 derivative
    {0, 0, 0, 10},             // 7 droop, %
    {10, 10, 0, 600},          // 8 acceleration time, s
    {10, 10, 0, 600},          // 9 deceleration time, s
    {60, 60, 0, 100},          // 10 start fuel limit, %
    {100, 100, 0, 100},        // 11 maximum fuel limit, %
    {0, 0, 0, 100},            // 12 minimum fuel limit, %
    {3450, 3450, 100, 12000},  // 13 overspeed
    {150, 150, 0, 1000},       // 14 speed trim range
    {0, 0, 0, 0},              // 15 unused
    {20, 20, 1, 100},          // 16 idle gain
    {4, 4, 0, 16},             // 17 speed filter
    {500, 500, 100, 3000},     // 18 start speed
    {10, 10, 1, 60},           // 19 crank time, s
    {1, 1, 0, 3},              // 20 actuator type
    {0, 0, 0, 10},             // 21 actuator dither, %
    {1, 1, 0, 8},              // 22 relay function
    {1, 1, 1, 247},            // 23 Modbus address
    {3, 3, 0, 5},              // 24 baud rate code
};

// Legacy builds: limits as the tool's built-in tables give them, and every value inside them, so
// that a setup file read from the governor can be written back. Register 40021 (parameter 21)
// carries the signature word; its range stays on the build's side of 301 so that a write never
// turns one legacy model into the other.
const std::vector<SetupParameter> k7710Parameters = {
    {100, 0, 0, 572},       {1000, 1000, 1000, 11000}, {3000, 1000, 1000, 11000},
    {50, 50, 1, 100},       {20, 20, 0, 100},          {10, 10, 0, 100},
    {10, 10, 1, 100},       {1, 1, 0, 1},              {2, 2, 1, 5},
    {10, 10, 1, 6000},      {50, 50, 1, 6000},         {100, 100, 0, 100},
    {100, 100, 0, 100},     {0, 0, 0, 100},            {100, 100, 0, 100},
    {0, 0, 0, 10},          {0, 0, 0, 95},             {100, 100, 5, 100},
    {0, 0, 0, 99},          {95, 95, 0, 95},           {1200, 11000, 1100, 11000},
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

// Monitored rows; scales put each quantity into the raw range its status row expects
// (for example 0.05 V per count for a 51.2 V full scale over 1024 counts).
const std::vector<MonitoredRow> kCurrentRows = {
    {Q::speed, 1},           {Q::setPoint, 1},        {Q::speedError, 1},
    {Q::fuelDemand, 1000},   {Q::fuelDemand, 4095},   {Q::actuatorCurrent, 1000},
    {Q::supplyVoltage, 20},  {Q::boostPressure, 200}, {Q::coolantTemperature, 1},
    {Q::loadShareError, 100}, {Q::droopOutput, 1},    {Q::speedBias, 32767},
    {Q::runHours, 1},        {Q::startCount, 1},      {Q::alarmCode, 1},
    {Q::statusWord, 1},      {Q::firmwareChecksum, 1},
};

const std::vector<MonitoredRow> kBasicRows = {
    {Q::speed, 1},          {Q::setPoint, 1},         {Q::speedError, 1},
    {Q::fuelDemand, 1000},  {Q::actuatorCurrent, 1000}, {Q::supplyVoltage, 20},
    {Q::oilPressure, 100},  {Q::loadShareError, 10},  {Q::droopOutput, 1},
    {Q::speedBias, 32767},  {Q::runHours, 1},         {Q::alarmCode, 1},
};

const std::vector<MonitoredRow> k7710Rows = {
    {Q::speed, 1},           {Q::setPoint, 1},        {Q::fuelDemand, 1024},
    {Q::actuatorFeedback, 1}, {Q::supplyVoltage, 25}, {Q::speedError, 1},
    {Q::statusWord, 1},      {Q::alarmCode, 1},
};

const std::vector<MonitoredRow> k7630Rows = {
    {Q::speed, 1},          {Q::setPoint, 1},           {Q::fuelDemand, 1000},
    {Q::actuatorCurrent, 1000}, {Q::supplyVoltage, 20}, {Q::speedError, 1},
    {Q::runHours, 1},       {Q::statusWord, 1},
};

const std::array<GovernorBuild, 4>& builds() {
  static const std::array<GovernorBuild, 4> all = {{
      {"current", 8400, 12, 23, 30, 6, false, 12, 0.0, 1,
       {.gearTeeth = 0, .ratedSpeed = 1, .overspeed = 13, .gain = 3, .stability = 4,
        .derivative = 5, .maxFuel = 11, .startSpeed = 20},
       kCurrentParameters, kCurrentRows},
      {"basic", 5200, 0, 12, 18, 5, false, 5, 0.0, 1,
       {.gearTeeth = 0, .ratedSpeed = 1, .overspeed = 12, .gain = 3, .stability = 4,
        .derivative = 5, .maxFuel = 10, .startSpeed = 17},
       kBasicParameters, kBasicRows},
      {"7710", 7710, 0, 0, 19, 5, true, 3, 0.0, 1,
       {.gearTeeth = 0, .ratedSpeed = 2, .gain = 3, .stability = 4, .derivative = 5,
        .maxFuel = 11},
       k7710Parameters, k7710Rows},
      {"7630", 7630, 0, 0, 19, 5, true, 3, 1200.0, 4,
       {.gain = 3, .stability = 4, .derivative = 5, .maxFuel = 14},
       k7630Parameters, k7630Rows},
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
