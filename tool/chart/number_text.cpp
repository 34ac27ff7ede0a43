/*
 * Formats a double as plain text with a chosen decimal point.
 */
#include "tool/chart/number_text.h"

namespace {

constexpr int kSignificantDigits = 15;

}  // namespace

QString DefaultNumberText(double value, QChar decimalPoint) {
  // -0.0 compares equal to 0.0, so this stores positive zero in its place.
  if (value == 0.0) value = 0.0;  // no "-0"
  QString text = QString::number(value, 'g', kSignificantDigits).toUpper();
  if (decimalPoint != QLatin1Char('.')) text.replace(QLatin1Char('.'), decimalPoint);
  return text;
}
