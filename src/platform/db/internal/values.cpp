#include "platform/db/internal/values.h"

#include <QRegularExpression>
#include <cmath>

namespace dbi {

std::optional<QDate> parseShortDate(const QString& text) {
  QString t = text.trimmed();
  static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})"));
  static const QRegularExpression us(QStringLiteral("^(\\d{1,2})[/\\-.](\\d{1,2})(?:[/\\-.](\\d{1,4}))?$"));
  auto m = iso.match(t);
  if (m.hasMatch()) {
    QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (d.isValid()) return d;
    return std::nullopt;
  }
  m = us.match(t);
  if (!m.hasMatch()) return std::nullopt;
  int month = m.captured(1).toInt(), day = m.captured(2).toInt();
  int year;
  if (m.captured(3).isEmpty()) {
    year = QDate::currentDate().year();
  } else {
    year = m.captured(3).toInt();
    if (m.captured(3).size() <= 2) {
      // Two-digit years: the century that puts the year within 50 years of now.
      int now = QDate::currentDate().year();
      int century = now / 100 * 100;
      year += century;
      if (year > now + 50) year -= 100;
      else if (year <= now - 50) year += 100;
    }
  }
  QDate d(year, month, day);
  if (!d.isValid()) return std::nullopt;
  return d;
}

std::optional<QTime> parseTime(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral("^(\\d{1,2})(?::(\\d{1,2}))?(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?\\s*([AaPp][Mm]?)?$"));
  auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  int h = m.captured(1).toInt(), mi = m.captured(2).toInt(), s = m.captured(3).toInt();
  int ms = m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, QLatin1Char('0')).toInt();
  QString ap = m.captured(5).toUpper();
  if (!ap.isEmpty()) {
    if (h < 1 || h > 12) return std::nullopt;
    if (ap.startsWith(QLatin1Char('A'))) h = h == 12 ? 0 : h;
    else h = h == 12 ? 12 : h + 12;
  } else if (m.captured(2).isEmpty()) {
    return std::nullopt;
  }
  QTime t(h, mi, s, ms);
  if (!t.isValid()) return std::nullopt;
  return t;
}

std::optional<QDateTime> parseDateTime(const QString& text) {
  QString t = text.trimmed();
  // ISO with 'T' or blank.
  int split = -1;
  static const QRegularExpression isoSplit(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}[T ]"));
  if (isoSplit.match(t).hasMatch()) split = int(t.indexOf(QRegularExpression(QStringLiteral("[T ]"))));
  else split = int(t.indexOf(QLatin1Char(' ')));
  if (split < 0) {
    auto d = parseShortDate(t);
    if (!d) return std::nullopt;
    return QDateTime(*d, QTime(0, 0));
  }
  auto d = parseShortDate(t.left(split));
  auto tm = parseTime(t.mid(split + 1));
  if (!d || !tm) return std::nullopt;
  return QDateTime(*d, *tm);
}

QVariant fromStorage(const QVariant& v, TFieldType type) {
  if (!v.isValid() || v.isNull()) return QVariant();
  switch (type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
      if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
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
      return QVariant(qint64(v.toBool() ? 1 : 0));
    case ftDate:
      return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case ftTime:
      return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case ftDateTime:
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

QString shortDateText(const QDate& d) { return d.toString(QStringLiteral("M/d/yyyy")); }

QString longTimeText(const QTime& t) { return t.toString(QStringLiteral("h:mm:ss AP")); }

QString floatText(double v) {
  if (std::isnan(v) || std::isinf(v)) return QString::number(v);
  QString s = QString::number(v, 'g', 15);
  if (s.contains(QLatin1Char('e'))) {
    // Like the usual float-to-text: "1E15" style for large exponents.
    s = s.toUpper();
    s.replace(QStringLiteral("E+"), QStringLiteral("E+"));
  }
  return s;
}

}  // namespace dbi
