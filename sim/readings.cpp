/*
 * Derives the governor's reported readings from the simulated engine and its setup parameters.
 * snapshot gathers speed, set point, unit factor, fuel demand, elapsed time and status bits once.
 * quantityValue maps each quantity onto that snapshot in physical units, and monitoredValues
 * scales each row and packs it into a 16-bit register. chartBlock samples the engine's speed on a
 * fixed 10 ms grid. Parameters are read as signed 16-bit values, and a build without a given
 * parameter role falls back to a fixed default.
 */
#include "sim/readings.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr auto kSamplePeriod = std::chrono::milliseconds(10);
constexpr uint16_t kFirmwareChecksum = 0x5A3C;
constexpr uint16_t kStartCount = 57;
constexpr double kRunHoursAtStart = 1234.0;

// Value of the parameter in `role` (signed register), or `fallback` when the build has none.
double parameter(const ReadingsInput& in, int role, double fallback) {
  // A negative role, or one beyond the parameter block, means the build has no such parameter.
  if (role < 0 || static_cast<std::size_t>(role) >= in.parameters.size()) return fallback;
  return static_cast<int16_t>(in.parameters[static_cast<std::size_t>(role)]);
}

uint16_t toRegister(double value, bool isSigned) {
  if (isSigned) {
    // The value is rounded, then clamped: -40000.4 becomes -40000, then -32768, and is stored as
    // 0x8000.
    const long v = std::clamp(std::lround(value), -32768L, 32767L);
    return static_cast<uint16_t>(static_cast<int16_t>(v));
  }
  // Unsigned values clamp at both ends: -3 is stored as 0, 70000 as 65535.
  return static_cast<uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

bool isSignedQuantity(Quantity q) {
  return q == Quantity::speedError || q == Quantity::coolantTemperature ||
         q == Quantity::loadShareError;
}

// The engine at one instant, in physical units.
struct Snapshot {
  double speedHz;
  double setPointHz;
  double hzToReported;  // factor from Hz to the build's speed unit (rpm or Hz)
  double fuel;          // 0..1
  double seconds;       // since the governor was plugged in
  uint16_t status;
};

Snapshot snapshot(const ReadingsInput& in) {
  Snapshot s{};
  s.speedHz = in.engine.speedAt(in.now);
  s.setPointHz = in.engine.setPoint();
  const double teeth = parameter(in, in.build.roles.gearTeeth, 0.0);
  // With gearTeeth 120 the factor is 60/120 = 0.5. With no teeth parameter, or fewer than 1,
  // speeds are reported unchanged.
  s.hzToReported = teeth >= 1.0 ? 60.0 / teeth : 1.0;
  const double relativeError = s.setPointHz > 0.0 ? (s.setPointHz - s.speedHz) / s.setPointHz : 0.0;
  const double maxFuel = parameter(in, in.build.roles.maxFuel, 100.0) / 100.0;
  // Fuel rises 3 points per unit of relative speed error above a base of 0.40. For a set point of
  // 50 Hz and a speed of 49 Hz: 0.40 + 3 × 0.02 = 0.46, clamped to 0..maxFuel. A stopped engine
  // demands 0.
  s.fuel = s.speedHz > 0.0 ? std::clamp(0.40 + 3.0 * relativeError, 0.0, maxFuel) : 0.0;
  s.seconds = in.engine.secondsSinceStart(in.now);
  s.status = statusBits(in);
  return s;
}

double quantityValue(Quantity q, const Snapshot& s) {
  const bool running = (s.status & kStatusRunning) != 0;
  // sin(0.5 t) has a period of about 12.6 s and gives a small ripple to the supply, load-share and
  // bias readings.
  const double slow = std::sin(s.seconds * 0.5);
  switch (q) {
    case Quantity::speed: return s.speedHz * s.hzToReported;
    case Quantity::setPoint: return s.setPointHz * s.hzToReported;
    case Quantity::speedError: return (s.setPointHz - s.speedHz) * s.hzToReported;
    case Quantity::fuelDemand: return s.fuel;
    case Quantity::actuatorCurrent: return running ? 0.2 + 1.2 * s.fuel : 0.0;
    case Quantity::actuatorFeedback: return 512.0 - (s.fuel - 0.40) * 400.0;
    case Quantity::supplyVoltage: return 24.0 + 0.1 * slow;
    case Quantity::boostPressure: return running ? 0.2 + 1.8 * s.fuel : 0.0;
    case Quantity::oilPressure:
      return s.setPointHz > 0.0 ? 4.5 * std::min(1.0, s.speedHz / s.setPointHz) : 0.0;
    // Coolant warms from 25 toward 85 with a 600 s time constant. After 600 s it reads about 62.9.
    case Quantity::coolantTemperature: return 25.0 + 60.0 * (1.0 - std::exp(-s.seconds / 600.0));
    case Quantity::loadShareError: return running ? 0.3 * slow : 0.0;
    case Quantity::droopOutput: return 4.0 * s.fuel;
    case Quantity::speedBias: return 0.5 + 0.02 * slow;
    case Quantity::runHours: return kRunHoursAtStart + s.seconds / 3600.0;
    case Quantity::startCount: return kStartCount;
    case Quantity::alarmCode: return (s.status & kStatusOverspeed) ? 1 : 0;
    case Quantity::statusWord: return s.status;
    case Quantity::firmwareChecksum: return kFirmwareChecksum;
  }
  // Reached only for a value outside the listed enumerators.
  return 0.0;
}

}  // namespace

double ratedSpeedHz(const GovernorBuild& build, std::span<const uint16_t> parameters) {
  const int role = build.roles.ratedSpeed;
  if (role < 0 || static_cast<std::size_t>(role) >= parameters.size()) return build.fixedRatedHz;
  // A negative rated-speed parameter clamps to 0 Hz.
  return std::max(0, static_cast<int>(static_cast<int16_t>(parameters[static_cast<std::size_t>(role)])));
}

uint16_t statusBits(const ReadingsInput& in) {
  const double speed = in.engine.speedAt(in.now);
  const double setPoint = in.engine.setPoint();
  const double startSpeed = parameter(in, in.build.roles.startSpeed, 150.0);
  // Missing parameters fall back to a start speed of 150 and a trip at 115 % of the set point,
  // e.g. 57.5 for a 50 Hz set point. Both are compared with the engine speed directly.
  const double trip = parameter(in, in.build.roles.overspeed, setPoint * 1.15);
  uint16_t bits = 0;
  if (speed > 0.0 && speed >= startSpeed) {
    bits |= kStatusRunning;
    // "In control" means within 2 % of the set point. At 50 Hz that is ±1 Hz, so 48.9 Hz is still
    // ramping.
    bits |= std::abs(setPoint - speed) <= 0.02 * setPoint ? kStatusInControl : kStatusRamping;
  }
  if (speed > trip) bits |= kStatusOverspeed;
  return bits;
}

std::vector<uint16_t> monitoredValues(const ReadingsInput& in) {
  const Snapshot s = snapshot(in);
  std::vector<uint16_t> values;
  values.reserve(in.build.monitored.size());
  for (const MonitoredRow& row : in.build.monitored) {
    values.push_back(toRegister(quantityValue(row.quantity, s) * row.scale,
                                isSignedQuantity(row.quantity)));
  }
  return values;
}

std::array<uint16_t, kChartSamples> chartBlock(const ReadingsInput& in) {
  const Clock::time_point start = in.engine.startedAt();
  // Index of the newest 10 ms slot: 1.234 s after start gives slot 123.
  const long newestSlot = in.now > start ? static_cast<long>((in.now - start) / kSamplePeriod) : 0;
  std::array<uint16_t, kChartSamples> block{};
  for (std::size_t i = 0; i < kChartSamples; ++i) {
    // Element 29 is the newest slot. Slots that would fall before the start clamp to slot 0, so a
    // young engine repeats its starting speed at the front of the block.
    const long slot = std::max(0L, newestSlot - static_cast<long>(kChartSamples - 1 - i));
    const double hz = in.engine.speedAt(start + slot * kSamplePeriod);
    // Samples are stored signed, after dividing by the build's chart divisor.
    block[i] = toRegister(hz / in.build.chartDivisor, true);
  }
  return block;
}

}  // namespace sim
