#include "sim/readings.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// Family parameter indexes the readings depend on (legacy builds use the fallbacks).
constexpr std::size_t kOverspeedTripParam = 2;
constexpr std::size_t kProportionalGainParam = 3;
constexpr std::size_t kIntegralGainParam = 4;
constexpr std::size_t kDerivativeGainParam = 5;
constexpr std::size_t kMaxFuelParam = 10;
constexpr std::size_t kCrankEndParam = 14;

constexpr auto kSamplePeriod = std::chrono::milliseconds(10);

double familyParameter(const ReadingsInput& in, std::size_t index, double fallback) {
  if (in.build.legacy || index >= in.parameters.size()) return fallback;
  return static_cast<int16_t>(in.parameters[index]);
}

uint16_t signedRegister(double value) {
  const long v = std::clamp(std::lround(value), -32768L, 32767L);
  return static_cast<uint16_t>(static_cast<int16_t>(v));
}

uint16_t unsignedRegister(double value) {
  return static_cast<uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

uint16_t tenBit(double fraction) { return unsignedRegister(std::clamp(fraction, 0.0, 1.0) * 1023.0); }

struct Snapshot {
  double speed;
  double setPoint;
  double error;
  double acceleration;  // Hz per second over the last sample period
  uint16_t status;
};

Snapshot snapshot(const ReadingsInput& in) {
  Snapshot s{};
  s.speed = in.engine.speedAt(in.now);
  s.setPoint = in.engine.setPoint();
  s.error = s.setPoint - s.speed;
  s.acceleration = (s.speed - in.engine.speedAt(in.now - kSamplePeriod)) * 100.0;
  s.status = statusBits(in);
  return s;
}

}  // namespace

double ratedSpeedHz(const GovernorBuild& build, std::span<const uint16_t> parameters) {
  if (build.ratedSpeedParameter < 0 ||
      static_cast<std::size_t>(build.ratedSpeedParameter) >= parameters.size()) {
    return build.fixedRatedHz;
  }
  return std::max(0, static_cast<int>(static_cast<int16_t>(parameters[build.ratedSpeedParameter])));
}

uint16_t statusBits(const ReadingsInput& in) {
  const double speed = in.engine.speedAt(in.now);
  const double setPoint = in.engine.setPoint();
  const double crankEnd = familyParameter(in, kCrankEndParam, 150.0);
  const double trip = familyParameter(in, kOverspeedTripParam, setPoint * 1.15);
  uint16_t bits = 0;
  if (speed >= crankEnd && speed > 0.0) {
    bits |= kStatusRunning;
    bits |= std::abs(setPoint - speed) <= 0.02 * setPoint ? kStatusInControl : kStatusRamping;
  }
  if (speed > trip) bits |= kStatusOverspeed;
  return bits;
}

std::array<uint16_t, kMonitoredRows> monitoredValues(const ReadingsInput& in) {
  const Snapshot s = snapshot(in);
  const bool running = (s.status & kStatusRunning) != 0;
  const double seconds = in.engine.secondsSinceStart(in.now);
  const double relativeError = s.setPoint > 0.0 ? s.error / s.setPoint : 0.0;
  const double kp = familyParameter(in, kProportionalGainParam, 30.0);
  const double ki = familyParameter(in, kIntegralGainParam, 20.0);
  const double kd = familyParameter(in, kDerivativeGainParam, 10.0);
  const double maxFuel = familyParameter(in, kMaxFuelParam, 100.0) / 100.0;
  const double actuator = s.speed > 0.0 ? std::min(maxFuel, 0.40 + 3.0 * relativeError) : 0.0;
  const double wobble = std::sin(seconds * 1.3);

  return {
      unsignedRegister(s.speed),
      unsignedRegister(s.setPoint),
      signedRegister(s.error),
      tenBit(actuator),
      tenBit(maxFuel),
      unsignedRegister(600.0 + 2.0 * wobble),
      512,
      205,
      signedRegister(25.0 + 20.0 * (1.0 - std::exp(-seconds / 600.0))),
      s.status,
      static_cast<uint16_t>((s.status & kStatusOverspeed) ? 1 : 0),
      unsignedRegister(1234.0 + seconds / 3600.0),
      57,
      running ? tenBit(0.30 + 0.02 * wobble) : uint16_t{0},
      signedRegister(kp * relativeError * 1000.0),
      signedRegister(ki * (actuator - 0.40) * 100.0),
      signedRegister(-kd * s.acceleration / 10.0),
  };
}

std::array<uint16_t, kChartSamples> chartBlock(const ReadingsInput& in) {
  const Clock::time_point start = in.engine.startedAt();
  const long newestSlot = in.now > start ? static_cast<long>((in.now - start) / kSamplePeriod) : 0;
  std::array<uint16_t, kChartSamples> block{};
  for (std::size_t i = 0; i < kChartSamples; ++i) {
    const long slot = std::max(0L, newestSlot - static_cast<long>(kChartSamples - 1 - i));
    const double hz = in.engine.speedAt(start + slot * kSamplePeriod);
    block[i] = signedRegister(hz / in.build.chartDivisor);
  }
  return block;
}

}  // namespace sim
