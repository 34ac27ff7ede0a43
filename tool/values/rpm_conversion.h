// Engine speed from a frequency parameter: a value in hertz as rpm, from the pulses per
// revolution in parameter 1.
#pragma once

#include <QString>
#include <cstdint>

struct RpmLimits {
  int32_t lower = 0;
  int32_t upper = 0;
};

// Limits for `pulsesPerRev` (>= 1): 1200 / N and 1966020 / N, rounded half to even, at most
// 32767.
RpmLimits RpmLimitsFor(int32_t pulsesPerRev);

// hz × 60 / N rounded half to even, clamped to the limits.
int32_t RpmFromHz(int32_t hz, int32_t pulsesPerRev);

// The box text of an rpm value: "<rpm> rpm ".
QString RpmText(int32_t rpm);
