// The plain text of a double as the speed log and the scale boxes use it.
#pragma once

#include <QChar>
#include <QString>

// Up to 15 significant digits, no grouping, `decimalPoint` as the decimal separator, and an
// exponent ("1E+16", "1E-05") only where the number needs one; zero has no sign.
QString DefaultNumberText(double value, QChar decimalPoint = QLatin1Char('.'));
