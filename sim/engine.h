// The engine the governor controls: speed over time after a start, and after set-point changes.
#pragma once

#include <chrono>
#include <cstdint>

namespace sim {

using Clock = std::chrono::steady_clock;

// Pick-up frequency of a simulated engine. It rests for a moment after start(), then rises
// towards the set point on a first-order curve, holds there and wobbles a little (two slow
// oscillations and a small deterministic noise). A new set point bends the curve from where
// the speed stands. Everything is a function of time, so any instant can be sampled.
class Engine {
 public:
  static constexpr std::chrono::milliseconds kRestTime{1000};
  static constexpr double kTimeConstantSeconds = 1.5;

  void start(double setPointHz, Clock::time_point now);
  void retarget(double setPointHz, Clock::time_point now);

  double setPoint() const { return setPointHz_; }
  // Speed without the wobble (what the governor steers along).
  double trendAt(Clock::time_point t) const;
  // Speed as measured, with the wobble; never negative.
  double speedAt(Clock::time_point t) const;
  Clock::time_point startedAt() const { return started_; }
  // Seconds since start(), not below zero.
  double secondsSinceStart(Clock::time_point t) const;

 private:
  Clock::time_point started_{};
  Clock::time_point segmentStart_{};  // when the current approach began
  double segmentFromHz_ = 0.0;        // trend at segmentStart_
  double setPointHz_ = 0.0;
};

}  // namespace sim
