/*
 * Implements a small set of digit patterns. ParsePattern splits a pattern into a literal prefix
 * and suffix around the span of placeholders, points and commas, and counts its digits.
 * RoundedDigits turns the magnitude into 15 significant decimal digits and rounds them as text.
 * FormatNumber then builds the sign, the integer part, the grouping and the fraction. The parsing
 * helpers refuse non-finite values.
 */
#include "tool/values/number_format.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kSignificantDigits = 15;

bool IsPlaceholder(QChar c) { return c == QLatin1Char('#') || c == QLatin1Char('0'); }
bool IsNumberPart(QChar c) {
  return IsPlaceholder(c) || c == QLatin1Char('.') || c == QLatin1Char(',');
}

struct Pattern {
  QString prefix;
  QString suffix;
  int minIntegerDigits = 0;
  int fixedDecimals = 0;     // "0" after the point
  int optionalDecimals = 0;  // "#" after the point
  bool grouping = false;
};

Pattern ParsePattern(const QString& text) {
  Pattern p;
  qsizetype first = 0;
  while (first < text.size() && !IsNumberPart(text[first])) ++first;
  qsizetype last = text.size() - 1;
  while (last >= first && !IsNumberPart(text[last])) --last;
  p.prefix = text.left(first);
  p.suffix = text.mid(last + 1);
  bool afterPoint = false;
  for (qsizetype i = first; i <= last; ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('.')) {
      afterPoint = true;
    } else if (c == QLatin1Char(',')) {
      // A comma after the point is ignored; any comma before it turns grouping on, wherever it
      // stands.
      if (!afterPoint) p.grouping = true;
    } else if (afterPoint) {
      if (c == QLatin1Char('0')) ++p.fixedDecimals;
      if (c == QLatin1Char('#')) ++p.optionalDecimals;
    } else if (c == QLatin1Char('0')) {
      ++p.minIntegerDigits;
    }
  }
  return p;
}

// The magnitude as decimal digits with `pointPos` of them before the decimal point, rounded to
// `decimals` places, halves away from zero.
struct Digits {
  std::string digits;
  int pointPos = 0;
};

Digits RoundedDigits(double magnitude, int decimals) {
  char buffer[40];
  // "%.*e" with 14 decimals puts the first digit at index 0, the other 14 at indexes 2..15, and
  // the signed exponent from index 17; 1234.5 gives pointPos 4.
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, magnitude);
  Digits d;
  d.digits.push_back(buffer[0]);
  d.digits.append(buffer + 2, static_cast<size_t>(kSignificantDigits - 1));
  d.pointPos = std::atoi(buffer + kSignificantDigits + 2) + 1;

  const int keep = d.pointPos + decimals;
  // keep < 0 means the value rounds to zero: 0.0006 with 2 decimals has pointPos -3 and keep -1.
  if (keep < 0) return Digits{std::string(), d.pointPos};
  // When too few digits are held, they are padded with zeros and no rounding is needed.
  if (keep >= static_cast<int>(d.digits.size())) {
    d.digits.resize(static_cast<size_t>(keep), '0');
    return d;
  }
  // Only the first dropped digit decides: 2.5 with 0 decimals keeps "2", sees '5', and becomes 3.
  const bool roundUp = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (!roundUp) return d;
  int i = keep - 1;
  for (; i >= 0; --i) {
    if (d.digits[static_cast<size_t>(i)] != '9') {
      ++d.digits[static_cast<size_t>(i)];
      break;
    }
    d.digits[static_cast<size_t>(i)] = '0';
  }
  // When every kept digit was 9: 99.96 with one decimal becomes "1000" with pointPos 3, which
  // reads as 100.0.
  if (i < 0) {
    d.digits.insert(d.digits.begin(), '1');
    ++d.pointPos;
  }
  return d;
}

QString GroupThousands(const QString& digits) {
  QString grouped;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    // A comma goes before each digit that starts a group of three counted from the right, so
    // "1234567" gives "1,234,567".
    if (i > 0 && (n - i) % 3 == 0) grouped += QLatin1Char(',');
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

QString FormatNumber(double value, const QString& patternText) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

  const Pattern p = ParsePattern(patternText);
  const int decimals = p.fixedDecimals + p.optionalDecimals;
  const Digits d = RoundedDigits(std::fabs(value), decimals);

  // Digit k of the rounded magnitude; the first pointPos digits stand before the point, and
  // places outside the digits held are zeros.
  auto digitAt = [&d](int k) {
    return (k >= 0 && k < static_cast<int>(d.digits.size()))
               ? QLatin1Char(d.digits[static_cast<size_t>(k)])
               : QLatin1Char('0');
  };

  QString integer;
  for (int k = 0; k < d.pointPos; ++k) integer += digitAt(k);
  while (integer.startsWith(QLatin1Char('0'))) integer.remove(0, 1);
  while (integer.size() < p.minIntegerDigits) integer.prepend(QLatin1Char('0'));
  if (p.grouping) integer = GroupThousands(integer);

  QString fraction;
  for (int k = d.pointPos; k < d.pointPos + decimals; ++k) fraction += digitAt(k);
  while (fraction.size() > p.fixedDecimals && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);

  // The sign is judged on the rounded digits, so -0.004 with "0.00" prints "0.00", not "-0.00".
  const bool nonZero = d.digits.find_first_not_of('0') != std::string::npos;
  QString text = p.prefix;
  // The sign follows the prefix, so -3 with "$0" gives "$-3".
  if (value < 0 && nonZero) text += QLatin1Char('-');
  text += integer;
  if (!fraction.isEmpty()) text += QLatin1Char('.') + fraction;
  return text + p.suffix;
}

double RoundHalfEven(double value) {
  const double below = std::floor(value);
  const double rest = value - below;
  if (rest > 0.5) return below + 1;
  if (rest < 0.5) return below;
  // At exactly half the even neighbour wins: 2.5 gives 2, and -2.5 (floor -3, odd) gives -2.
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1;
}

std::optional<double> NumericValue(const QString& text) {
  bool numeric = false;
  const double value = text.trimmed().toDouble(&numeric);
  // Non-finite results are refused, so every caller gets a finite value.
  if (!numeric || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int64_t> WholeNumberIn(const QString& text, int64_t lowest, int64_t highest) {
  const std::optional<double> value = NumericValue(text);
  if (!value) return std::nullopt;
  const double rounded = RoundHalfEven(*value);
  // The range test uses the rounded value, so 2.5 with the range 0..2 passes as 2.
  if (rounded < static_cast<double>(lowest) || rounded > static_cast<double>(highest)) return std::nullopt;
  return static_cast<int64_t>(rounded);
}
