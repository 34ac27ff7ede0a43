// Number formatting with "#" and "0" digit patterns, and rounding helpers.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Formats `value` with a pattern such as "###0.0", "#0.000", "####0" or "0000":
//  - "0" before the point: a digit always shown (leading zeros fill); "#": a digit shown only
//    when the number has it; integer digits beyond the pattern are all shown;
//  - after the point, "0" a decimal always shown, "#" a decimal shown only when not a trailing
//    zero; the value is rounded to the pattern's decimals, halves away from zero, on its
//    15-significant-digit decimal form (so 1.005 with "0.00" gives "1.01");
//  - "," between integer placeholders groups thousands;
//  - any other character is copied as it stands (before or after the number).
// A minus sign precedes negative values; a value that rounds to zero has none. Non-finite values
// give "NaN", "Infinity" or "-Infinity".
QString FormatNumber(double value, const QString& pattern);

// Nearest integer, halves to the even neighbour.
double RoundHalfEven(double value);

// The number a text holds (decimal, optionally signed, blanks around it allowed); empty when it
// holds none or the number is not finite.
std::optional<double> NumericValue(const QString& text);

// The whole number a text holds (a fraction rounded half to even), when it lies within
// lowest..highest.
std::optional<int64_t> WholeNumberIn(const QString& text, int64_t lowest, int64_t highest);
