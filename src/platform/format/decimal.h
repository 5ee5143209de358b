// Decimal digits of a double, the common ground of the number formatters.
#pragma once

#include <QString>

namespace corvanta_format {

// |value| = 0.d1d2d3... x 10^exponent; digits holds no trailing zeros and is
// empty for zero (exponent 0 then).
struct Decimal {
  QString digits;
  int exponent = 0;
  bool negative = false;
  bool isZero() const { return digits.isEmpty(); }
};

// Up to 15 significant digits, the precision a double holds reliably; this
// makes 1.005 round to 1.01 as a person expects.
Decimal toDecimal(double value);
// Rounds half away from zero to `decimals` places after the decimal point.
Decimal roundDecimals(Decimal d, int decimals);
// Rounds half away from zero to `count` significant digits.
Decimal roundSignificant(Decimal d, int count);
// Inserts the thousands separator into a string of integer digits.
QString groupThousands(const QString& intDigits, QChar sep);

}  // namespace corvanta_format
