// The governor builds the simulator can impersonate: identity, counts and setup-parameter tables.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sim {

// One setup parameter as the governor stores it (raw register values).
struct SetupParameter {
  int16_t value;
  int16_t defaultValue;
  int16_t minimum;
  int16_t maximum;
};

struct GovernorBuild {
  std::string_view name;  // --model / `model` name
  uint16_t model;
  uint16_t hardware;
  uint16_t software;
  uint16_t monitoredCount;
  uint16_t menuCount;
  uint16_t configCount;
  // Legacy builds answer a signature at 40021..40024 (the first word doubles as the last setup
  // parameter), keep the function code at 40025 and have no defaults or limit blocks.
  bool legacy;
  uint16_t functionCode;
  // Setup parameter whose value is the rated speed, and the register value per hertz of it;
  // -1 when the build has no such parameter and runs at fixedRatedHz.
  int ratedSpeedParameter;
  double fixedRatedHz;
  // Chart samples are stored as hertz divided by this (the 7630 keeps a quarter of the speed).
  int chartDivisor;
  std::vector<SetupParameter> parameters;
};

// The build named `name` ("current", "basic", "7710", "7630"), or null.
const GovernorBuild* findBuild(std::string_view name);

// Names accepted by findBuild, separated by '|', for usage texts.
std::string_view buildNames();

}  // namespace sim
