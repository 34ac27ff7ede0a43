// The rpm companions of frequency parameters: boxes beside the table that show a value in hertz
// as engine speed, from the pulses per revolution in parameter 1.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class Form1Model;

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

// Recomputes the rpm boxes from the table and places them. A table value that is no number (for
// example "-" of a slot not present) hides its box.
void rpm_update(Form1Model& f);
