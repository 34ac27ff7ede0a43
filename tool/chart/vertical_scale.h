// The vertical limits of the chart from the scale choice and its boxes. Entries that are no
// number take their defaults, entries out of range are clamped, and the boxes get the whole
// numbers back.
#pragma once

#include <QString>

struct VerticalLimits {
  double low = 0.0;
  double high = 12000.0;
};

inline constexpr double kVerticalScaleCeiling = 12000.0;

// Option 0: from the bottom and top boxes ("0" and "12000" stand in for entries that are no
// number). The low limit is at least 0, the high limit at most 12000, and the low limit at most
// the high one. Both boxes are rewritten as whole numbers (halves to even).
VerticalLimits LimitsFromBottomTop(QString& bottom, QString& top);

// Option 1: ten per cent either side of the middle box ("1000" stands in for an entry that is no
// number), the middle clamped to 5..10000. Each limit carries the precision of a number written
// as text with 15 significant digits. The box is rewritten as a whole number.
VerticalLimits LimitsAroundMiddle(QString& middle);

// No option, or option 2: 0 to 12000.
VerticalLimits FullRangeLimits();
