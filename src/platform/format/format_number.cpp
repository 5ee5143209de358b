// Number formatting (masks, float formats) and number parsing.
#include <QByteArray>
#include <QHash>
#include <QVector>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/format/decimal.h"
#include "platform/format/format.h"

namespace corvanta_format {

// Produces the magnitude's significant digits, at most 15 and with trailing zeros removed, and an
// exponent counting the digits before the point, so the value is 0.digits times ten to the
// exponent; the sign goes in negative. Example: 123.45 gives digits "12345" and exponent 3, and
// 0.005 gives "5" and -2.
Decimal toDecimal(double value) {
  Decimal d;
  // signbit also catches -0.0, which the zero branch below turns back to unsigned.
  d.negative = std::signbit(value);
  double a = std::fabs(value);
  if (a == 0) {
    d.negative = false;
    // Zero keeps an empty digit string.
    return d;
  }
  // d.dddddddddddddde[+-]xx, the digits printf("%.14e") gives (reports
  // format every amount, so the faster conversion matters).
  char buf[64];
  // Precision 14 in scientific form yields one digit before the point and 14 after, 15 significant
  // digits in all.
  const char* end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14).ptr;
  char digits[24];
  int n = 0;
  const char* p = buf;
  for (; p < end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9' && n < int(sizeof digits)) digits[n++] = *p;
  int exp = 0;
  // After the 'e' come an optional sign and the exponent's digits.
  if (p < end) {
    ++p;
    const bool neg = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) exp = exp * 10 + (*p - '0');
    if (neg) exp = -exp;
  }
  while (n > 0 && digits[n - 1] == '0') --n;
  d.digits = QString::fromLatin1(digits, n);
  // Scientific text puts the point after the first digit, while Decimal counts digits before the
  // point, hence the +1: "1.2345e+02" gives exponent 3.
  d.exponent = exp + 1;
  return d;
}

namespace {

// Keeps the first keep digits and rounds half up on the next digit alone; a carry through nines
// can add a leading digit and raise the exponent. Example: "995" with exponent 3 and keep 2
// becomes "100", then "1" with exponent 4, that is 1000.
Decimal roundAt(Decimal d, int keep) {
  // keep = how many leading digits survive.
  if (d.isZero() || keep >= d.digits.size()) return d;
  // A negative keep puts the rounding position left of the first digit, so the value is below half
  // a unit there and becomes zero.
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return d;
  }
  // With keep 0 the first digit decides alone: 0.6 (digits "6", exponent 0) rounded to 0 decimals
  // becomes "1" with exponent 1.
  const bool up = d.digits[keep].unicode() >= '5';
  QString kept = d.digits.left(keep);
  if (up) {
    int i = kept.size() - 1;
    while (i >= 0 && kept[i] == QLatin1Char('9')) {
      kept[i] = QLatin1Char('0');
      --i;
    }
    if (i >= 0) {
      kept[i] = QChar(kept[i].unicode() + 1);
    } else {
      // Every kept digit was 9, or none was kept, so the value grows by one place.
      kept.prepend(QLatin1Char('1'));
      d.exponent += 1;
    }
  }
  while (kept.endsWith(QLatin1Char('0'))) kept.chop(1);
  d.digits = kept;
  // An empty digit string is zero; resetting the exponent holds every zero the same way.
  if (d.digits.isEmpty()) d.exponent = 0;
  return d;
}

}  // namespace

// Decimals become a digit count by adding the exponent: 123.456 (exponent 3) with 2 decimals keeps
// 5 digits, giving 123.46; negative decimals round to tens, hundreds and so on.
Decimal roundDecimals(Decimal d, int decimals) { return roundAt(d, d.exponent + decimals); }

// At least one significant digit is always kept.
Decimal roundSignificant(Decimal d, int count) { return roundAt(d, std::max(count, 1)); }

// Adds sep after each digit that is followed by a positive multiple of three digits: "1234567"
// becomes "1,234,567".
QString groupThousands(const QString& intDigits, QChar sep) {
  QString out;
  const int n = intDigits.size();
  for (int k = 0; k < n; ++k) {
    out += intDigits[k];
    int p = n - 1 - k;
    if (p > 0 && p % 3 == 0) out += sep;
  }
  return out;
}

}  // namespace corvanta_format

using namespace corvanta_format;

namespace {

// Integer and fraction digit strings of a rounded decimal.
void split(const Decimal& d, QString& intPart, QString& fracPart) {
  intPart.clear();
  fracPart.clear();
  // Both parts stay empty for zero; callers add a "0" where they need one.
  if (d.isZero()) return;
  if (d.exponent > 0) {
    // When the digits end before the point, zeros fill the integer part: digits "12" with exponent
    // 4 give "1200" and no fraction.
    intPart = d.digits.left(d.exponent);
    while (intPart.size() < d.exponent) intPart += QLatin1Char('0');
    fracPart = d.digits.mid(d.exponent);
  } else {
    // Values below one get -exponent leading zeros in the fraction and an empty integer part: "5"
    // with exponent -2 gives "005", that is 0.005.
    fracPart = QString(-d.exponent, QLatin1Char('0')) + d.digits;
  }
}

// ---- masks ----

struct SectionInfo {
  int digitCount = 0;     // "0" and "#" placeholders (mantissa only when scientific)
  int decimalIndex = -1;  // placeholders before the decimal point
  int requiredInt = 0;    // integer digits always shown
  int requiredDec = 0;    // decimals always shown
  bool thousands = false;
  bool scientific = false;
};

// An E or e counts as an exponent only when a sign follows; otherwise it is literal text. Requires
// i to lie inside s.
bool isExponentAt(const QString& s, int i) {
  return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size() &&
         (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

// Counts placeholders and notes where the first '.', the first '0' and the last '0' fall, stopping
// at the exponent. Example "#,##0.00": 6 placeholders, point after 4, first zero at 3, last at 5,
// so 1 required integer digit and 2 required decimals.
SectionInfo scanSection(const QString& s) {
  SectionInfo info;
  int firstZero = -1, lastZero = -1;
  for (int i = 0; i < s.size(); ++i) {
    QChar c = s[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      // Quoted text is literal; a quote with no closing one swallows the rest of the section.
      int j = s.indexOf(c, i + 1);
      i = j < 0 ? s.size() : j;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      if (c == QLatin1Char('0')) {
        if (firstZero < 0) firstZero = info.digitCount;
        lastZero = info.digitCount;
      }
      ++info.digitCount;
    } else if (c == QLatin1Char('.')) {
      // Only the first point counts.
      if (info.decimalIndex < 0) info.decimalIndex = info.digitCount;
    } else if (c == QLatin1Char(',')) {
      info.thousands = true;
    } else if (isExponentAt(s, i)) {
      info.scientific = true;
      break;  // exponent digits are not mantissa placeholders
    }
  }
  // Without a point every placeholder is an integer placeholder.
  if (info.decimalIndex < 0) info.decimalIndex = info.digitCount;
  // A section without '0' requires no digits, so "#" prints nothing for zero.
  if (firstZero >= 0) {
    info.requiredInt = std::max(0, info.decimalIndex - firstZero);
    info.requiredDec = std::max(0, lastZero + 1 - info.decimalIndex);
  }
  return info;
}

// Splits at ';' outside quotes, keeping the quote characters for scanSection and applySection; the
// result always has at least one entry and may hold empty ones, as in "0;;0".
QStringList splitSections(const QString& mask) {
  QStringList out;
  QString cur;
  QChar quote;
  for (QChar c : mask) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      cur += c;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
      cur += c;
    } else if (c == QLatin1Char(';')) {
      out << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  out << cur;
  return out;
}

// d: the digits of the value without its sign (toDecimal).
QString applySection(const QString& s, const SectionInfo& info, Decimal d) {
  const TFormatSettings& fs = FormatSettings();
  QString intStr, fracStr;
  int exp10 = 0;
  // Scientific sections round to as many significant digits as the mantissa has placeholders and
  // move the point so decimalIndex digits stand before it; exp10 takes the rest. Example
  // "0.00E+00" with 12345: digits "123", exponent 5, exp10 4, printed "1.23E+04".
  if (info.scientific) {
    d = roundSignificant(d, std::max(info.digitCount, 1));
    if (!d.isZero()) {
      exp10 = d.exponent - info.decimalIndex;
      d.exponent = info.decimalIndex;
    }
  } else {
    // Otherwise the value is rounded to the number of fraction placeholders.
    d = roundDecimals(d, info.digitCount - info.decimalIndex);
  }
  // After splitting, the parts are padded with zeros up to the required counts.
  split(d, intStr, fracStr);
  while (intStr.size() < info.requiredInt) intStr.prepend(QLatin1Char('0'));
  while (fracStr.size() < info.requiredDec) fracStr += QLatin1Char('0');

  QString out;
  out.reserve(s.size() + intStr.size() + fracStr.size() + 8);
  // intPlace and fracPlace count the integer and fraction placeholders met so far.
  int intPlace = 0, fracPlace = 0;
  bool leadDone = false, pointDone = false;
  const int len = intStr.size();
  auto putLead = [&]() {
    // Integer digits beyond the mask's integer placeholders come out in
    // front of the first one.
    if (leadDone) return;
    leadDone = true;
    // Example: mask "0" with 1234 has decimalIndex 1 and excess 3, so "123" comes first and the
    // placeholder adds "4"; with no excess nothing is written.
    int excess = len - info.decimalIndex;
    for (int k = 0; k < excess; ++k) {
      out += intStr[k];
      int p = len - 1 - k;
      if (info.thousands && p > 0 && p % 3 == 0) out += fs.ThousandSeparator;
    }
  };
  for (int i = 0; i < s.size(); ++i) {
    QChar c = s[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      int j = s.indexOf(c, i + 1);
      if (j < 0) j = s.size();
      out += QStringView(s).mid(i + 1, j - i - 1);
      i = j;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      putLead();
      if (intPlace < info.decimalIndex) {
        // p counts the digit's position from the right of the integer part, so placeholders align
        // right: "##0" with "5" leaves the first two empty.
        int p = info.decimalIndex - 1 - intPlace;
        if (p < len) {
          out += intStr[len - 1 - p];
          if (info.thousands && p > 0 && p % 3 == 0) out += fs.ThousandSeparator;
        }
        ++intPlace;
      } else {
        // Fraction placeholders beyond the rounded digits print nothing; zeros come only from the
        // required padding above.
        if (fracPlace < fracStr.size()) out += fracStr[fracPlace];
        ++fracPlace;
      }
    } else if (c == QLatin1Char('.')) {
      if (!pointDone) {
        putLead();
        pointDone = true;
        // The separator appears only when fraction digits follow: "0.##" with 5 gives "5".
        if (!fracStr.isEmpty()) out += fs.DecimalSeparator;
      }
    } else if (c == QLatin1Char(',')) {
      // only a flag
    } else if (info.scientific && isExponentAt(s, i)) {
      putLead();
      out += c;
      // The zeros after the sign set the exponent's minimum width, kept between 1 and 4.
      const bool alwaysSign = s[i + 1] == QLatin1Char('+');
      i += 2;
      int expDigits = 0;
      while (i < s.size() && s[i] == QLatin1Char('0')) {
        ++expDigits;
        ++i;
      }
      // Steps back so the loop's ++i lands on the character after the exponent's zeros.
      --i;
      if (exp10 < 0)
        out += QLatin1Char('-');
      else if (alwaysSign)
        out += QLatin1Char('+');
      out += QStringLiteral("%1").arg(std::abs(exp10), std::min(std::max(expDigits, 1), 4), 10, QLatin1Char('0'));
    } else {
      // Any other character is copied as is.
      out += c;
    }
  }
  return out;
}

// Uses the same rounding as applySection; a scientific section shows every nonzero value.
bool roundsToZero(const SectionInfo& info, const Decimal& d) {
  if (info.scientific) return d.isZero();
  return roundDecimals(d, info.digitCount - info.decimalIndex).isZero();
}

QString withSign(bool negative, const QString& s) { return negative ? QLatin1Char('-') + s : s; }

// Expects a value already rounded to decimals; uses "0" as the integer part below one and pads the
// fraction with zeros.
QString fixedText(const Decimal& rounded, int decimals, bool thousands) {
  QString intStr, fracStr;
  split(rounded, intStr, fracStr);
  if (intStr.isEmpty()) intStr = QStringLiteral("0");
  while (fracStr.size() < decimals) fracStr += QLatin1Char('0');
  QString out = thousands ? groupThousands(intStr, FormatSettings().ThousandSeparator) : intStr;
  if (decimals > 0) out += FormatSettings().DecimalSeparator + fracStr.left(decimals);
  return out;
}

// The minimum digit count is clamped to 0..4: exp 5 with 3 digits and alwaysSign gives "E+005".
QString exponentText(int exp, int minDigits, bool alwaysSign) {
  QString sign = exp < 0 ? QStringLiteral("-") : (alwaysSign ? QStringLiteral("+") : QString());
  return QLatin1Char('E') + sign + QStringLiteral("%1").arg(std::abs(exp), std::clamp(minDigits, 0, 4), 10, QLatin1Char('0'));
}

QString specialText(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

}  // namespace

namespace {

// A mask split into its sections, each scanned: reports format thousands of
// values with the same few masks.
struct ParsedMask {
  QStringList sections;
  std::vector<SectionInfo> infos;
};

// Per-thread cache keyed by the whole mask, emptied at once past 256 entries; a later insertion
// can invalidate the returned reference, so callers use it before parsing another mask.
const ParsedMask& parsedMask(const QString& mask) {
  thread_local QHash<QString, ParsedMask> cache;
  auto it = cache.constFind(mask);
  if (it != cache.constEnd()) return *it;
  if (cache.size() > 256) cache.clear();
  ParsedMask p;
  p.sections = splitSections(mask);
  for (const QString& section : p.sections) p.infos.push_back(scanSection(section));
  return *cache.insert(mask, p);
}

}  // namespace

// Sections are positive;negative;zero. Values are formatted by magnitude, so a negative section
// supplies its own sign text: "0.00;(0.00)" gives "(1.50)" for -1.5.
QString FormatFloat(const QString& mask, double value) {
  if (!std::isfinite(value)) return specialText(value);
  if (mask.isEmpty()) return FloatToStr(value);
  const ParsedMask& parsed = parsedMask(mask);
  const QStringList& sections = parsed.sections;
  const double a = std::fabs(value);
  auto usable = [&](int idx) { return idx < sections.size() && !sections[idx].isEmpty(); };
  int idx = value > 0 ? 0 : (value < 0 ? 1 : 2);
  bool sign = false;
  // A missing or empty section falls back to the first, which then gets a '-' for negative values.
  if (!usable(idx)) {
    sign = value < 0;
    idx = 0;
  }
  const SectionInfo* info = &parsed.infos[size_t(idx)];
  Decimal d = toDecimal(a);
  // A nonzero value that rounds away, such as -0.001 under "0.00", goes through the zero section
  // if present, else the first, always unsigned.
  if (value != 0 && roundsToZero(*info, d)) {
    // A value that rounds to nothing is shown as zero, without a sign.
    idx = usable(2) ? 2 : 0;
    return applySection(sections[idx], parsed.infos[size_t(idx)], Decimal());
  }
  return withSign(sign, applySection(sections[idx], *info, std::move(d)));
}

// precision counts significant digits; digits counts decimals, or the minimum exponent width for
// the exponent formats.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  if (!std::isfinite(value)) return specialText(value);
  precision = std::clamp(precision, 1, 18);
  digits = std::clamp(digits, 0, 18);
  const bool neg = value < 0;
  Decimal d = toDecimal(value);
  switch (format) {
    case TFloatFormat::ffGeneral: {
      d = roundSignificant(d, precision);
      if (d.isZero()) return QStringLiteral("0");
      // Exponent form is used when integer digits outnumber precision or more than three zeros
      // follow the point: 0.0001 prints "0.0001", 0.00001 prints "1E-5".
      if (d.exponent > precision || d.exponent < -3) {
        QString m = d.digits.left(1);
        if (d.digits.size() > 1) m += FormatSettings().DecimalSeparator + d.digits.mid(1);
        return withSign(neg, m + exponentText(d.exponent - 1, digits, false));
      }
      QString intStr, fracStr;
      split(d, intStr, fracStr);
      if (intStr.isEmpty()) intStr = QStringLiteral("0");
      return withSign(neg, fracStr.isEmpty() ? intStr : intStr + FormatSettings().DecimalSeparator + fracStr);
    }
    case TFloatFormat::ffExponent: {
      d = roundSignificant(d, precision);
      QString m = d.digits;
      while (m.size() < precision) m += QLatin1Char('0');
      QString text = m.left(1);
      if (precision > 1) text += FormatSettings().DecimalSeparator + m.mid(1, precision - 1);
      int exp = d.isZero() ? 0 : d.exponent - 1;
      // A zero result prints without sign and with exponent 0.
      return withSign(neg && !d.isZero(), text + exponentText(exp, digits, true));
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      // Fixed falls back to general when the integer digits outnumber precision.
      if (d.exponent > precision && format == TFloatFormat::ffFixed)
        return FloatToStrF(value, TFloatFormat::ffGeneral, precision, 0);
      Decimal r = roundDecimals(d, digits);
      QString text = fixedText(r, digits, format != TFloatFormat::ffFixed);
      // A negative value that rounds to zero loses its sign.
      const bool showNeg = neg && !r.isZero();
      if (format == TFloatFormat::ffCurrency) {
        text = FormatSettings().CurrencyString + text;
        // Negative currency is put in parentheses instead of signed.
        return showNeg ? QLatin1Char('(') + text + QLatin1Char(')') : text;
      }
      return withSign(showNeg, text);
    }
  }
  // Reached only for a format value outside the cases above.
  return QString();
}

// 15 significant digits, the most toDecimal supplies.
QString FloatToStr(double value) { return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0); }

// Precision 18 gives the general format's cutoff its widest setting for the fixed-point formats.
QString CurrToStrF(double value, TFloatFormat format, int digits) { return FloatToStrF(value, format, 18, digits); }

QString IntToStr(qint64 value) { return QString::number(value); }

QString IntToHex(qint64 value, int digits) {
  // A negative value shows as its 64-bit two's complement, 16 digits; digits is a minimum width.
  return QStringLiteral("%1").arg(quint64(value), digits, 16, QLatin1Char('0')).toUpper();
}

namespace {

// Accepts leading spaces and tabs, an optional sign, then decimal digits, or hex after "$" or
// "0x"; any other character, trailing spaces included, fails.
bool parseInt64(const QString& text, qint64& out) {
  int i = 0;
  const int n = text.size();
  while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  bool neg = false;
  if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    neg = text[i] == QLatin1Char('-');
    ++i;
  }
  int base = 10;
  if (i < n && text[i] == QLatin1Char('$')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == QLatin1Char('0') && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digits after it fails.
  if (i >= n) return false;
  quint64 v = 0;
  // Negatives may reach 2^63 in magnitude so that the int64 minimum parses.
  const quint64 limit = neg ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
  for (; i < n; ++i) {
    ushort c = text[i].unicode();
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    // Tests v * base + digit > limit without overflow: "9223372036854775808" fails,
    // "-9223372036854775808" passes.
    if (v > (limit - quint64(digit)) / quint64(base)) return false;
    v = v * quint64(base) + quint64(digit);
  }
  // Unsigned negation wraps 2^63 to the int64 minimum.
  out = neg ? qint64(0 - v) : qint64(v);
  return true;
}

}  // namespace

bool TryStrToInt(const QString& s, int& out) {
  qint64 v;
  // Values outside int range fail like malformed text.
  if (!parseInt64(s, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = int(v);
  return true;
}

int StrToInt(const QString& s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
  return v;
}

int StrToIntDef(const QString& s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

qint64 StrToInt64(const QString& s) {
  qint64 v;
  if (!parseInt64(s, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
  return v;
}

qint64 StrToInt64Def(const QString& s, qint64 def) {
  qint64 v;
  return parseInt64(s, v) ? v : def;
}

bool TryStrToFloat(const QString& s, double& out) {
  const QString t = s.trimmed();
  if (t.isEmpty()) return false;
  // Only plain decimal syntax: sign, digits, one point, optional exponent.
  int i = 0;
  const int n = t.size();
  if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')) ++i;
  int mantDigits = 0;
  while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9') ++i, ++mantDigits;
  if (i < n && t[i] == FormatSettings().DecimalSeparator) {
    ++i;
    while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9') ++i, ++mantDigits;
  }
  // ".5" passes on its fraction digit; "." and "+" fail.
  if (mantDigits == 0) return false;
  if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
    ++i;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    int expDigits = 0;
    while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  // Anything left after the number fails.
  if (i != n) return false;
  bool ok = false;
  double v = t.toDouble(&ok);  // QString::toDouble is locale-independent
  // Out-of-range input such as "1e999" fails here.
  if (!ok || !std::isfinite(v)) return false;
  out = v;
  return true;
}

double StrToFloat(const QString& s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
  return v;
}

double StrToFloatDef(const QString& s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}
