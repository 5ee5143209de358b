// Format(): printf-like text formatting with Delphi's specifiers.
#include <cmath>
#include <limits>

#include "platform/format/format.h"

namespace {

// Every rejected spec throws the same EConvertError quoting the spec text.
[[noreturn]] void badFormat(const QString& fmt) {
  throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}

// Bool and string values are not integers here.
bool isIntegerType(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

bool isFloatType(const QVariant& v) {
  return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

qint64 integerArg(const QVariant& v, const QString& fmt) {
  if (isIntegerType(v)) return v.toLongLong();
  if (isFloatType(v)) {
    // A whole number held in a floating value (a numeric field) is accepted.
    double d = v.toDouble();
    // Only finite whole values below 9.2e18 in magnitude pass, so 3.0 gives 3 and 3.5 throws.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) return qint64(d);
  }
  badFormat(fmt);
}

double floatArg(const QVariant& v, const QString& fmt) {
  // Integer arguments are accepted and widened to double.
  if (isFloatType(v) || isIntegerType(v)) return v.toDouble();
  badFormat(fmt);
}

}  // namespace

// Specs take arguments in order; an "index:" prefix moves the position and later specs continue
// from it.
QString Format(const QString& fmt, const QVariantList& args) {
  QString out;
  int argIndex = 0;
  const int n = fmt.size();
  int i = 0;
  auto nextArg = [&](const QString& spec) -> const QVariant& {
    // Running past the arguments, or a negative index taken from "*", throws.
    if (argIndex < 0 || argIndex >= args.size()) badFormat(spec);
    return args[argIndex++];
  };
  while (i < n) {
    QChar c = fmt[i];
    if (c != QLatin1Char('%')) {
      out += c;
      ++i;
      continue;
    }
    const int specStart = i;
    ++i;
    if (i < n && fmt[i] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    auto specText = [&]() { return fmt.mid(specStart, i - specStart + 1); };
    // [index:] [-] [width] [.prec] type
    auto readNumber = [&](int& value) -> bool {
      // '*' takes the number from the next argument.
      if (i < n && fmt[i] == QLatin1Char('*')) {
        ++i;
        value = int(integerArg(nextArg(specText()), specText()));
        return true;
      }
      bool any = false;
      value = 0;
      while (i < n && fmt[i].unicode() >= '0' && fmt[i].unicode() <= '9') {
        // Literal numbers are capped at 100000.
        value = std::min(value * 10 + (fmt[i].unicode() - '0'), 100000);
        any = true;
        ++i;
      }
      return any;
    };
    int first = 0;
    bool haveFirst = readNumber(first);
    int width = -1, prec = -1;
    bool left = false;
    if (haveFirst && i < n && fmt[i] == QLatin1Char(':')) {
      argIndex = first;
      ++i;
      haveFirst = false;
    }
    // Without an index, the first number is the width, so '-' is recognized only before it.
    if (!haveFirst) {
      if (i < n && fmt[i] == QLatin1Char('-')) {
        left = true;
        ++i;
      }
      int w;
      if (readNumber(w)) width = w;
    } else {
      width = first;
    }
    if (i < n && fmt[i] == QLatin1Char('.')) {
      ++i;
      int p;
      // A point without digits means precision 0.
      if (readNumber(p)) prec = p;
      else prec = 0;
    }
    if (i >= n) badFormat(fmt.mid(specStart));
    // Type letters are case-insensitive.
    const QChar type = fmt[i].toLower();
    const QString spec = specText();
    QString text;
    switch (type.unicode()) {
      case 'd': {
        qint64 v = integerArg(nextArg(spec), spec);
        // The magnitude is computed in unsigned arithmetic so the int64 minimum does not overflow;
        // precision pads the digits and the sign stays in front: "%.4d" with -7 gives "-0007".
        QString digits = QString::number(v < 0 ? -(v + 1) + quint64(1) : quint64(v));
        if (prec > 0) digits = digits.rightJustified(prec, QLatin1Char('0'));
        text = v < 0 ? QLatin1Char('-') + digits : digits;
        break;
      }
      case 'u': {
        qint64 v = integerArg(nextArg(spec), spec);
        // Negative values print as 32-bit unsigned: -1 gives 4294967295.
        QString digits = QString::number(v < 0 ? quint64(quint32(v)) : quint64(v));
        text = prec > 0 ? digits.rightJustified(prec, QLatin1Char('0')) : digits;
        break;
      }
      case 'x': {
        qint64 v = integerArg(nextArg(spec), spec);
        // Negatives within int range print as 32-bit, -1 giving "FFFFFFFF"; lower ones print as
        // 64-bit.
        quint64 u = (v < 0 && v >= std::numeric_limits<int>::min()) ? quint64(quint32(v)) : quint64(v);
        QString digits = QString::number(u, 16).toUpper();
        text = prec > 0 ? digits.rightJustified(prec, QLatin1Char('0')) : digits;
        break;
      }
      case 'e':
        // precision counts significant digits, default 15, and the exponent has at least 3 digits:
        // "%.3e" of 1234.5 gives "1.23E+003".
        text = FloatToStrF(floatArg(nextArg(spec), spec), TFloatFormat::ffExponent, prec < 0 ? 15 : prec, 3);
        break;
      case 'f':
        // Two decimals by default.
        text = FloatToStrF(floatArg(nextArg(spec), spec), TFloatFormat::ffFixed, 18, prec < 0 ? 2 : prec);
        break;
      case 'g':
        text = FloatToStrF(floatArg(nextArg(spec), spec), TFloatFormat::ffGeneral, prec < 0 ? 15 : prec, 0);
        break;
      case 'n':
        text = FloatToStrF(floatArg(nextArg(spec), spec), TFloatFormat::ffNumber, 18, prec < 0 ? 2 : prec);
        break;
      case 'm':
        text = FloatToStrF(floatArg(nextArg(spec), spec), TFloatFormat::ffCurrency, 18,
                           prec < 0 ? FormatSettings().CurrencyDecimals : prec);
        break;
      case 's': {
        const QVariant& v = nextArg(spec);
        if (isFloatType(v))
          text = FloatToStr(v.toDouble());
        else if (v.canConvert<QString>())
          text = v.toString();
        else
          badFormat(spec);
        // precision cuts strings to that many characters.
        if (prec >= 0 && text.size() > prec) text.truncate(prec);
        break;
      }
      default:
        badFormat(spec);
    }
    ++i;
    // Width pads with spaces, on the right when '-' was given; longer text is never cut.
    if (width > text.size()) text = left ? text.leftJustified(width) : text.rightJustified(width);
    out += text;
  }
  return out;
}

QString Format(const QString& fmt, std::initializer_list<QVariant> args) { return Format(fmt, QVariantList(args)); }
