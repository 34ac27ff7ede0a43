// The governor builds the simulator can impersonate: identity, counts, setup-parameter tables
// and what each monitored register reports.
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

// Setup parameters the engine simulation reads, by index; -1 when the build has none.
struct ParameterRoles {
  int gearTeeth = -1;   // speeds are reported in rpm (Hz x 60 / teeth) when set, else in Hz
  int ratedSpeed = -1;  // set point in Hz; without it the build runs at fixedRatedHz
  int overspeed = -1;   // trip speed in Hz (default: 115 % of the set point)
  int gain = -1;
  int stability = -1;
  int derivative = -1;
  int maxFuel = -1;     // per cent
  int startSpeed = -1;  // Hz at which the engine counts as running (default 150 Hz)
};

// What a monitored register reports. The register holds the quantity times the row's scale.
enum class Quantity : uint8_t {
  speed,               // engine speed (rpm or Hz, see ParameterRoles::gearTeeth)
  setPoint,            // speed set point, same unit
  speedError,          // set point minus speed, signed
  fuelDemand,          // fraction of full fuel, 0..1
  actuatorCurrent,     // A
  actuatorFeedback,    // position feedback counts, 512 at mid travel
  supplyVoltage,       // V
  boostPressure,       // bar
  oilPressure,         // bar
  coolantTemperature,  // deg C, signed
  loadShareError,      // per cent, signed
  droopOutput,         // per cent
  speedBias,           // fraction, 0..1
  runHours,
  startCount,
  alarmCode,           // 0 none, 1 overspeed
  statusWord,          // kStatus* bits (readings.h)
  firmwareChecksum,
};

struct MonitoredRow {
  Quantity quantity;
  double scale;
};

struct GovernorBuild {
  std::string_view name;  // --model / `model` name
  uint16_t model;
  uint16_t hardware;
  uint16_t software;
  uint16_t menuCount;
  uint16_t configCount;
  // Legacy builds answer a signature at 40021..40024 (the first word doubles as the last setup
  // parameter), keep the function code at 40025 and have no defaults or limit blocks.
  bool legacy;
  uint16_t functionCode;
  double fixedRatedHz;
  int chartDivisor;  // chart samples are hertz divided by this (the 7630 keeps a quarter)
  ParameterRoles roles;
  std::vector<SetupParameter> parameters;
  std::vector<MonitoredRow> monitored;

  uint16_t monitoredCount() const { return static_cast<uint16_t>(monitored.size()); }
};

// The build named `name` ("current", "basic", "7710", "7630"), or null.
const GovernorBuild* findBuild(std::string_view name);

// Names accepted by findBuild, separated by '|', for usage texts.
std::string_view buildNames();

}  // namespace sim
