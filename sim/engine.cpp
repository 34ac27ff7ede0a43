/*
 * Models engine speed as a pure function of time, built from one exponential approach segment.
 * start opens a segment from 0 Hz that begins after the rest time. retarget opens a new segment
 * from the current trend. speedAt adds a small wobble on top of the trend.
 */
#include "sim/engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Repeatable noise in [-1, 1] for one 10 ms sample slot.
double sampleNoise(int64_t slot) {
  auto x = static_cast<uint64_t>(slot) * 0x9E3779B97F4A7C15ULL;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 32;
  // The modulo gives 0..2000, so the noise moves in steps of 0.001 across [-1, 1].
  return static_cast<double>(x % 2001) / 1000.0 - 1.0;
}

}  // namespace

void Engine::start(double setPointHz, Clock::time_point now) {
  started_ = now;
  segmentStart_ = now + kRestTime;
  segmentFromHz_ = 0.0;
  setPointHz_ = setPointHz;
}

void Engine::retarget(double setPointHz, Clock::time_point now) {
  if (setPointHz == setPointHz_) return;
  // A retarget during the rest time keeps the delayed start from 0 Hz and changes only the goal.
  if (now > segmentStart_) {
    segmentFromHz_ = trendAt(now);
    segmentStart_ = now;
  }
  setPointHz_ = setPointHz;
}

double Engine::trendAt(Clock::time_point t) const {
  if (t <= segmentStart_) return segmentFromHz_;
  const double elapsed = seconds(t - segmentStart_);
  // For example, going from 0 toward 3000 Hz, after 1.5 s the trend is 3000 - 3000·e^-1, about
  // 1896 Hz.
  return setPointHz_ + (segmentFromHz_ - setPointHz_) * std::exp(-elapsed / kTimeConstantSeconds);
}

double Engine::speedAt(Clock::time_point t) const {
  const double trend = trendAt(t);
  // While the engine is resting there is no wobble, so the speed reads exactly 0.
  if (trend <= 0.0) return 0.0;
  const double s = secondsSinceStart(t);
  const auto slot = static_cast<int64_t>(s * 100.0);
  const double wobble = 0.004 * std::sin(2.0 * std::numbers::pi * 0.7 * s) +
                        0.0015 * std::sin(2.0 * std::numbers::pi * 3.1 * s + 1.0) +
                        0.0005 * sampleNoise(slot);
  return std::max(0.0, trend * (1.0 + wobble));
}

double Engine::secondsSinceStart(Clock::time_point t) const {
  return t > started_ ? seconds(t - started_) : 0.0;
}

}  // namespace sim
