/*
 * Converts values between text, the form SQLite stores and typed field values. parseShortDate
 * tries an ISO prefix first and falls back to the system's short-date rules through TryStrToDate.
 * parseDateTime splits a date from its time and hands each part to parseShortDate and parseTime.
 * fromStorage turns a stored value into the QVariant a field type expects, using those parsers for
 * dates and times. toStorage goes the other way: booleans become 0/1, dates and times become
 * sortable ISO text, and binary values become byte arrays.
 */
#include "platform/db/internal/values.h"

#include <QRegularExpression>

#include "platform/format/format.h"
#include <cmath>

namespace dbi {

// The ISO pattern is anchored only at the start, so trailing text after "1960-07-04" is ignored.
// An ISO-shaped but impossible date such as "2023-02-30" gives nullopt and is not retried under
// the short-date rules.
std::optional<QDate> parseShortDate(const QString& text) {
  QString t = text.trimmed();
  static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})"));
  auto m = iso.match(t);
  if (m.hasMatch()) {
    QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (d.isValid()) return d;
    return std::nullopt;
  }
  // The system's short-date rules (month/day[/year], century window).
  QDate d;
  if (!TryStrToDate(t, d) || !d.isValid()) return std::nullopt;
  return d;
}

// Trims, then leaves the format to TryStrToTime; a failed parse or an invalid time both give
// nullopt.
std::optional<QTime> parseTime(const QString& text) {
  QTime t;
  if (!TryStrToTime(text.trimmed(), t) || !t.isValid()) return std::nullopt;
  return t;
}

std::optional<QDateTime> parseDateTime(const QString& text) {
  QString t = text.trimmed();
  // ISO with 'T' or blank.
  int split = -1;
  static const QRegularExpression isoSplit(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}[T ]"));
  // For "1960-07-04T13:05" the split falls on the 'T' at index 10. For "7/4/1960 1:05 PM" it falls
  // on the first blank, at index 8, so "1:05 PM" keeps its own blank.
  if (isoSplit.match(t).hasMatch()) split = int(t.indexOf(QRegularExpression(QStringLiteral("[T ]"))));
  else split = int(t.indexOf(QLatin1Char(' ')));
  if (split < 0) {
    auto d = parseShortDate(t);
    if (!d) return std::nullopt;
    // Text with no separator is a bare date at midnight.
    return QDateTime(*d, QTime(0, 0));
  }
  auto d = parseShortDate(t.left(split));
  auto tm = parseTime(t.mid(split + 1));
  if (!d || !tm) return std::nullopt;
  return QDateTime(*d, *tm);
}

// Null or invalid input gives a null QVariant whatever the type. Integer kinds other than
// ftLargeint are narrowed to int. A boolean stored as text counts as true only for "true", "1",
// "t" or "yes", case-insensitive.
QVariant fromStorage(const QVariant& v, TFieldType type) {
  if (!v.isValid() || v.isNull()) return QVariant();
  switch (type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
      if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
      // A REAL read for a text field goes through floatText, so 0.1 reads as "0.1".
      if (v.typeId() == QMetaType::Double) return floatText(v.toDouble());
      return v.toString();
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return QVariant(int(v.toLongLong()));
    case ftLargeint:
      return QVariant(v.toLongLong());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return QVariant(v.toDouble());
    case ftBoolean:
      if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed().toLower();
        return QVariant(s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("t") ||
                        s == QLatin1String("yes"));
      }
      return QVariant(v.toLongLong() != 0);
    case ftDate: {
      // Only the first 10 characters are parsed, so a stored "1960-07-04 00:00:00.000" still reads
      // as a date.
      auto d = parseShortDate(v.toString().left(10));
      return d ? QVariant(*d) : QVariant();
    }
    case ftTime: {
      auto t = parseTime(v.toString());
      return t ? QVariant(*t) : QVariant();
    }
    case ftDateTime: {
      auto d = parseDateTime(v.toString());
      return d ? QVariant(*d) : QVariant();
    }
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
    case ftParadoxOle:
    case ftTypedBinary:
      if (v.typeId() == QMetaType::QString) return v.toString().toUtf8();
      return v.toByteArray();
    default:
      return v;
  }
}

QVariant toStorage(const QVariant& v, TFieldType type) {
  if (!v.isValid() || v.isNull()) return QVariant();
  switch (type) {
    case ftBoolean:
      // Stored as 1/0 integers, which fromStorage's non-text branch reads back through toLongLong.
      return QVariant(qint64(v.toBool() ? 1 : 0));
    case ftDate:
      return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case ftTime:
      return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case ftDateTime:
      // Read back by parseDateTime, which splits at the blank and passes "HH:mm:ss.zzz" to
      // parseTime.
      return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return QVariant(v.toLongLong());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return QVariant(v.toDouble());
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
    case ftParadoxOle:
    case ftTypedBinary:
      return v.toByteArray();
    default:
      return v.toString();
  }
}

// 4 July 1960 gives "7/4/1960".
QString shortDateText(const QDate& d) { return d.toString(QStringLiteral("M/d/yyyy")); }

// 13:05:10 gives "1:05:10 PM".
QString longTimeText(const QTime& t) { return t.toString(QStringLiteral("h:mm:ss AP")); }

QString floatText(double v) {
  // NaN and infinities skip the 15-digit formatting.
  if (std::isnan(v) || std::isinf(v)) return QString::number(v);
  // 0.1 gives "0.1"; 1e20 gives "1e+20", which the next step uppercases to "1E+20".
  QString s = QString::number(v, 'g', 15);
  if (s.contains(QLatin1Char('e'))) {
    // Like the usual float-to-text: "1E15" style for large exponents.
    s = s.toUpper();
    s.replace(QStringLiteral("E+"), QStringLiteral("E+"));
  }
  return s;
}

}  // namespace dbi
