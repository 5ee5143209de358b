/*
 * Maps between declared SQL column types and TFieldType, and converts a field's values between
 * stored form, typed accessors and shown text; it also keeps the field and index definition lists.
 * A field holds no value of its own: Value and setValue go through its dataset, and Normalize
 * turns each incoming value into the column's canonical form or refuses it. The As... accessors
 * first read the current row's stored cell through StoredCell and fall back to Value() when the
 * cell is missing or of another type. DisplayTextOf and Text make the text a grid shows or an
 * editor starts from.
 */
#include "platform/db/field.h"

#include <QLocale>
#include <array>
#include <cmath>
#include <limits>

#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/internal/dataset_p.h"
#include "platform/db/internal/values.h"
#include "platform/format/format.h"

namespace {
// A time of day on the zero date, as a time field gives it. Made through the
// local time zone (a mktime each), while a list reads the same few times of
// day row after row: each minute's value is kept once made. A local
// date-time holds its wall-clock time, not an offset, so a kept one is the
// one made anew.
QDateTime onZeroDate(const QTime& t) {
  // One cache slot. ms is the exact milliseconds since midnight the slot was made for, -1 while
  // empty, so a slot only serves that very time.
  struct Kept {
    int ms = -1;
    QDateTime value;
  };
  // thread_local gives each thread its own 128 slots, so threads share no slot and need no
  // locking.
  thread_local std::array<Kept, 128> kept;
  const int ms = t.isValid() ? t.msecsSinceStartOfDay() : -1;
  // An invalid time has no millisecond count: it is built afresh on each call and never kept.
  if (ms < 0) return QDateTime(QDate(1899, 12, 30), t);
  Kept& k = kept[size_t(ms / 60000) % kept.size()];  // every quarter hour of a day has its own
  // Slots are picked by whole minute modulo 128. 09:30 is minute 570, slot 58, and 11:38 (minute
  // 698) lands in slot 58 too. The exact ms check makes the later time replace the earlier one, so
  // neither is ever returned for the other.
  if (k.ms != ms) {
    k.value = QDateTime(QDate(1899, 12, 30), t);
    k.ms = ms;
  }
  return k.value;
}
}  // namespace

// The zero date at midnight, which the accessors return for null values.
QDateTime ZeroDateTime() { return onZeroDate(QTime(0, 0)); }

// These are the types whose content DisplayTextOf replaces by a placeholder. ftBytes and
// ftVarBytes are not among them; Normalize handles them beside the blob types.
bool IsBlobType(TFieldType t) {
  switch (t) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftTypedBinary:
      return true;
    default:
      return false;
  }
}

// ftAutoInc counts as numeric and ftBoolean does not. Text uses this test to decide whether an
// edit format applies.
bool IsNumericType(TFieldType t) {
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
      return true;
    default:
      return false;
  }
}

QString FieldTypeName(TFieldType t) {
  static const char* names[] = {"Unknown", "String",  "SmallInt", "Integer", "Word",      "Boolean",
                                "Float",   "Currency", "BCD",     "Date",    "Time",      "DateTime",
                                "Bytes",   "VarBytes", "AutoInc", "Blob",    "Memo",      "Graphic",
                                "FmtMemo", "ParadoxOle", "TypedBinary", "LargeInt"};
  // The table is indexed by the enum's integer value, so a value outside it gives "Unknown" and
  // nothing beyond the array is read.
  int i = int(t);
  if (i < 0 || i >= int(sizeof(names) / sizeof(names[0]))) return QStringLiteral("Unknown");
  return QString::fromLatin1(names[i]);
}

// Parses a declared column type, ignoring case and outer spaces. The text before "(" picks the
// type, and the comma-separated numbers inside give size, precision or scale. "VARCHAR(40)" gives
// ftString of size 40, "numeric(10,2)" gives ftFloat with precision 10 and scale 2, "BLOB(0,5)"
// gives ftGraphic and "BLOB(100)" gives ftMemo.
TDeclaredType ParseDeclaredType(const QString& declared) {
  TDeclaredType r;
  QString d = declared.trimmed().toUpper();
  QString base = d;
  QList<int> args;
  int p = int(d.indexOf(QLatin1Char('(')));
  if (p >= 0) {
    base = d.left(p).trimmed();
    QString inner = d.mid(p + 1);
    // A missing closing parenthesis is accepted, and a number that does not parse counts as 0.
    inner.chop(inner.endsWith(QLatin1Char(')')) ? 1 : 0);
    for (const QString& a : inner.split(QLatin1Char(','))) args << a.trimmed().toInt();
  }
  // Arguments that are absent read as 0.
  auto arg = [&](int i) { return i < args.size() ? args[i] : 0; };
  if (base == QLatin1String("CHAR") || base == QLatin1String("VARCHAR") || base == QLatin1String("CHARACTER") ||
      base == QLatin1String("ALPHA") || base == QLatin1String("NCHAR") || base == QLatin1String("NVARCHAR")) {
    r.type = ftString;
    // A string type with no size, or with 0, gets 255 characters.
    r.size = arg(0) > 0 ? arg(0) : 255;
  } else if (base == QLatin1String("SMALLINT") || base == QLatin1String("SHORT")) {
    r.type = ftSmallint;
  } else if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("LONG")) {
    r.type = ftInteger;
  } else if (base == QLatin1String("BIGINT")) {
    r.type = ftLargeint;
  } else if (base == QLatin1String("AUTOINC")) {
    r.type = ftAutoInc;
  } else if (base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL") || base == QLatin1String("FLOAT") ||
             base == QLatin1String("REAL") || base == QLatin1String("DOUBLE") || base == QLatin1String("NUMBER") ||
             base == QLatin1String("DOUBLE PRECISION")) {
    r.type = ftFloat;
    r.precision = arg(0);
    r.scale = arg(1);
  } else if (base == QLatin1String("MONEY") || base == QLatin1String("CURRENCY")) {
    r.type = ftCurrency;
  } else if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL") || base == QLatin1String("LOGICAL")) {
    r.type = ftBoolean;
  } else if (base == QLatin1String("DATE")) {
    r.type = ftDate;
  } else if (base == QLatin1String("TIME")) {
    r.type = ftTime;
  } else if (base == QLatin1String("TIMESTAMP") || base == QLatin1String("DATETIME")) {
    r.type = ftDateTime;
  } else if (base == QLatin1String("BLOB")) {
    r.size = arg(0);
    // The second BLOB argument is the subtype, in the same codes DeclaredTypeText writes. A lone
    // size or an unknown subtype means memo.
    switch (args.size() >= 2 ? arg(1) : 1) {
      case 2: r.type = ftBlob; break;
      case 3: r.type = ftFmtMemo; break;
      case 4: r.type = ftParadoxOle; break;
      case 5: r.type = ftGraphic; break;
      default: r.type = ftMemo; break;
    }
  } else if (base == QLatin1String("TEXT") || base == QLatin1String("MEMO") || base == QLatin1String("CLOB")) {
    r.type = ftMemo;
  } else if (base.isEmpty()) {
    // An empty declaration gives ftUnknown, while any other name not listed above is read as a
    // 255-character string.
    r.type = ftUnknown;
  } else {
    r.type = ftString;
    r.size = 255;
  }
  return r;
}

// Writes the declaration that ParseDeclaredType reads back. Most types round-trip, but ftWord
// returns as ftInteger, ftBCD as ftFloat, and byte and typed-binary fields as ftBlob.
QString DeclaredTypeText(TFieldType type, int size, int precision, int scale) {
  auto blob = [&](int sub) {
    // A blob size of 0 or less is written as 1, so the declaration always carries a number.
    int n = size > 0 ? size : 1;
    return sub == 1 ? QStringLiteral("BLOB(%1)").arg(n) : QStringLiteral("BLOB(%1,%2)").arg(n).arg(sub);
  };
  switch (type) {
    case ftString: return QStringLiteral("CHAR(%1)").arg(size > 0 ? size : 255);
    case ftSmallint: return QStringLiteral("SMALLINT");
    case ftInteger:
    case ftWord: return QStringLiteral("INTEGER");
    case ftLargeint: return QStringLiteral("BIGINT");
    case ftAutoInc: return QStringLiteral("AUTOINC");
    case ftFloat:
    case ftBCD:
      // Without a precision, plain NUMERIC is written and the scale is left out. Precision 10 with
      // scale 2 gives NUMERIC(10,2).
      return precision > 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(precision).arg(scale) : QStringLiteral("NUMERIC");
    case ftCurrency: return QStringLiteral("MONEY");
    case ftBoolean: return QStringLiteral("BOOLEAN");
    case ftDate: return QStringLiteral("DATE");
    case ftTime: return QStringLiteral("TIME");
    case ftDateTime: return QStringLiteral("TIMESTAMP");
    case ftMemo: return blob(1);
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary: return blob(2);
    case ftFmtMemo: return blob(3);
    case ftParadoxOle: return blob(4);
    case ftGraphic: return blob(5);
    default: return QStringLiteral("CHAR(255)");
  }
}

// Commas and semicolons both separate names, and empty or blank entries are dropped: "Last,
// First;;Zip" gives Last, First, Zip.
QStringList SplitFieldNames(const QString& fields) {
  QStringList out;
  QString f = fields;
  f.replace(QLatin1Char(','), QLatin1Char(';'));
  for (const QString& p : f.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    QString t = p.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// ---------------------------------------------------------------- TField

TField::TField(TDataSet* dataSet, const QString& name, TFieldType type, int size, TFieldKind kind)
    : dataSet_(dataSet), name_(name), type_(type), size_(size), kind_(kind) {}

// An explicit display width wins. Otherwise the width in characters comes from the type, and a
// sized string uses its size.
int TField::DisplayWidth() const {
  if (displayWidth_ > 0) return displayWidth_;
  switch (type_) {
    case ftString: return size_ > 0 ? size_ : 20;
    case ftDate: return 10;
    case ftTime: return 10;
    case ftDateTime: return 18;
    case ftBoolean: return 5;
    case ftSmallint: return 6;
    case ftInteger:
    case ftAutoInc: return 11;
    default: return 10;
  }
}

// An invalid variant and a null variant both count as null.
bool TField::IsNull() const {
  QVariant v = Value();
  return !v.isValid() || v.isNull();
}

// A field with no dataset reads as null and ignores writes.
QVariant TField::Value() const { return dataSet_ ? dataSet_->fieldValue(this) : QVariant(); }

void TField::setValue(QVariant v) {
  if (dataSet_) dataSet_->setFieldValue(this, std::move(v));
}

namespace {

// badValue never returns, so a case of Normalize can end in it with no return after it.
[[noreturn]] void badValue(const char* fmt, const QString& text) { DatabaseErrorFmt(fmt, text); }

double parseNumber(const QString& text, bool* ok) {
  QString t = text.trimmed();
  t.remove(QLatin1Char(','));
  t.remove(QLatin1Char('$'));
  bool neg = false;
  if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
    neg = true;
    t = t.mid(1, t.size() - 2);
  }
  double d = t.toDouble(ok);
  return neg ? -d : d;
}

}  // namespace

// Null or invalid in gives null out. Empty text gives null for most types, and blank text for the
// number, boolean and date types; a key string field keeps an empty string. Text is parsed by
// type, and a value that cannot be converted or does not fit raises EDatabaseError with a kMsg
// text.
QVariant TField::Normalize(const QVariant& v) const {
  if (!v.isValid() || v.isNull()) return QVariant();
  const bool isText = v.typeId() == QMetaType::QString;
  switch (type_) {
    case ftString: {
      if (isText) {
        // Text that fits as it is (calculated fields set one per row).
        const QString& t = *static_cast<const QString*>(v.constData());
        if (!t.isEmpty() && (size_ <= 0 || t.size() <= size_)) return v;
      }
      // Doubles go through floatText and booleans become "True" or "False", as AsString shows
      // them. Text longer than the size is cut, so "ABCDEF" in a CHAR(4) stores "ABCD".
      QString s = v.typeId() == QMetaType::Double ? dbi::floatText(v.toDouble()) : v.toString();
      if (v.typeId() == QMetaType::Bool) s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
      if (size_ > 0 && s.size() > size_) s.truncate(size_);
      // An empty string is stored as null unless isKey_ is set.
      if (s.isEmpty() && !isKey_) return QVariant();
      return s;
    }
    case ftMemo:
    case ftFmtMemo: {
      QString s = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
      if (s.isEmpty()) return QVariant();
      return s;
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      qint64 n;
      if (isText) {
        QString t = v.toString().trimmed();
        if (t.isEmpty()) return QVariant();
        bool ok = false;
        n = t.toLongLong(&ok);
        if (!ok) badValue(kMsgInvalidInteger, v.toString());
      } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // Doubles round half away from zero: 2.5 gives 3 and -2.5 gives -3. Values beyond 9e18
        // either way are pinned to the 64-bit limits, so llround never gets a value outside its
        // range.
        n = std::fabs(d) < 9.0e18 ? qint64(std::llround(d))
                                  : (d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min());
      } else if (v.typeId() == QMetaType::Bool) {
        n = v.toBool() ? 1 : 0;
      } else {
        bool ok = false;
        n = v.toLongLong(&ok);
        if (!ok) badValue(kMsgInvalidInteger, v.toString());
      }
      // Large integers keep the full 64-bit value, with no range check.
      if (type_ == ftLargeint) return QVariant(n);
      // What the column type holds: a number beyond it is refused, never
      // wrapped around into another value.
      const qint64 lo = type_ == ftSmallint ? -32768 : type_ == ftWord ? 0 : std::numeric_limits<int>::min();
      const qint64 hi = type_ == ftSmallint ? 32767 : type_ == ftWord ? 65535 : std::numeric_limits<int>::max();
      // AutoInc takes the int range. For example, 40000 in a SMALLINT field named Qty raises
      // "40000 is not a valid value for field 'Qty'. The allowed range is -32768 to 32767". Text
      // input is quoted back trimmed, and other input as the rounded number.
      if (n < lo || n > hi)
        DatabaseError(QString::fromLatin1(kMsgFieldOutOfRange)
                          .arg(isText ? v.toString().trimmed() : QString::number(n), name_)
                          .arg(lo)
                          .arg(hi));
      return QVariant(int(n));
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
      if (isText) {
        if (v.toString().trimmed().isEmpty()) return QVariant();
        bool ok = false;
        double d = parseNumber(v.toString(), &ok);
        if (!ok) badValue(kMsgInvalidFloat, v.toString());
        return d;
      }
      bool ok = false;
      double d = v.toDouble(&ok);
      if (!ok) badValue(kMsgInvalidFloat, v.toString());
      return d;
    }
    case ftBoolean: {
      if (isText) {
        QString t = v.toString().trimmed().toLower();
        if (t.isEmpty()) return QVariant();
        // The accepted spellings, in any case, are true, t, yes, y, 1 and false, f, no, n, 0. Any
        // other text is refused with the field's name in the message.
        if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("yes") ||
            t == QLatin1String("y") || t == QLatin1String("1"))
          return true;
        if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("no") ||
            t == QLatin1String("n") || t == QLatin1String("0"))
          return false;
        DatabaseErrorFmt(kMsgInvalidBoolean, v.toString(), name_);
      }
      // Values that are not text use QVariant's own boolean conversion.
      return v.toBool();
    }
    case ftDate: {
      if (v.typeId() == QMetaType::QDate) return v.toDate();
      if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
      if (isText) {
        if (v.toString().trimmed().isEmpty()) return QVariant();
        // A short date is tried first, then a full date and time whose time part is dropped.
        auto d = dbi::parseShortDate(v.toString());
        if (!d) {
          auto dt = dbi::parseDateTime(v.toString());
          if (!dt) badValue(kMsgInvalidDate, v.toString());
          return dt->date();
        }
        return *d;
      }
      // Any other variant type, numbers included, is refused.
      badValue(kMsgInvalidDate, v.toString());
    }
    case ftTime: {
      if (v.typeId() == QMetaType::QTime) return v.toTime();
      if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time();
      if (isText) {
        if (v.toString().trimmed().isEmpty()) return QVariant();
        auto t = dbi::parseTime(v.toString());
        if (!t) badValue(kMsgInvalidTime, v.toString());
        return *t;
      }
      badValue(kMsgInvalidTime, v.toString());
    }
    case ftDateTime: {
      if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
      // A bare date becomes that day at midnight, and a bare time is placed on the zero date.
      if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
      if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
      if (isText) {
        if (v.toString().trimmed().isEmpty()) return QVariant();
        auto d = dbi::parseDateTime(v.toString());
        if (!d) badValue(kMsgInvalidDateTime, v.toString());
        return *d;
      }
      badValue(kMsgInvalidDateTime, v.toString());
    }
    default:
      // Text given to a blob or bytes field is stored as its UTF-8 bytes, and an empty result is
      // stored as null.
      if (IsBlobType(type_) || type_ == ftBytes || type_ == ftVarBytes) {
        QByteArray b = v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
        if (b.isEmpty()) return QVariant();
        return b;
      }
      // Values of other types pass through unchanged.
      return v;
  }
}

// The typed accessors read a stored cell of the current row directly where
// the field's type takes it as stored (text for text, integers for whole
// numbers, numbers for floats, ISO text for dates); any other case goes
// through Value() as before.
namespace {
// Holds the current row's stored cell for a field. cell stays null when there is no dataset or
// storedCell gives none; then both is() and null() are false, and callers fall back to Value().
struct StoredCell {
  const dbi::Cell* cell = nullptr;
  const char* bytes = nullptr;
  StoredCell(const TDataSet* ds, const TField* f) {
    if (ds) cell = ds->storedCell(f, &bytes);
  }
  bool is(int type) const { return cell && cell->type == type; }
  bool null() const { return is(SQLITE_NULL); }
};
}  // namespace

QString TField::AsString() const {
  if (type_ == ftString || type_ == ftMemo || type_ == ftFmtMemo) {
    const StoredCell c(dataSet_, this);
    if (c.null()) return QString();
    // The cell's bytes are decoded as UTF-8 using the length the cell stores.
    if (c.is(SQLITE_TEXT)) return QString::fromUtf8(c.bytes, c.cell->len);
  }
  QVariant v = Value();
  if (!v.isValid() || v.isNull()) return QString();
  switch (type_) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return dbi::floatText(v.toDouble());
    case ftBoolean:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate:
      return dbi::shortDateText(v.toDate());
    case ftTime:
      // A time of day is the fraction of day 0 ("h:mm a/p", "hh:nnam/pm").
      if (!displayFormat_.isEmpty()) return FormatDateTime(displayFormat_, QDateTime(QDate(1899, 12, 30), v.toTime()));
      return dbi::longTimeText(v.toTime());
    case ftDateTime: {
      QDateTime d = v.toDateTime();
      if (!displayFormat_.isEmpty()) return FormatDateTime(displayFormat_, d);
      // Without a display format, a date-time at exactly midnight shows the date alone.
      if (d.time() == QTime(0, 0)) return dbi::shortDateText(d.date());
      return dbi::shortDateText(d.date()) + QLatin1Char(' ') + dbi::longTimeText(d.time());
    }
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
    case ftParadoxOle:
    case ftTypedBinary:
      return QString::fromUtf8(v.toByteArray());
    default:
      // Text (calculated fields) is taken out of the copy already made.
      if (v.typeId() == QMetaType::QString) return std::move(*static_cast<QString*>(v.data()));
      return v.toString();
  }
}

void TField::setAsString(const QString& s) { setValue(QVariant(s)); }

int TField::AsInteger() const {
  if (type_ == ftSmallint || type_ == ftInteger || type_ == ftWord || type_ == ftAutoInc || type_ == ftLargeint) {
    const StoredCell c(dataSet_, this);
    if (c.null()) return 0;
    // A stored integer is converted to int. A text, float or missing cell goes through Value()
    // instead.
    if (c.is(SQLITE_INTEGER)) return int(c.cell->i);
  }
  QVariant v = Value();
  if (!v.isValid() || v.isNull()) return 0;
  switch (type_) {
    case ftString:
    case ftMemo:
    case ftFmtMemo: {
      bool ok = false;
      int n = v.toString().trimmed().toInt(&ok);
      // Text must be a whole number once trimmed, so "12.5" raises kMsgInvalidInteger.
      if (!ok) DatabaseErrorFmt(kMsgInvalidInteger, v.toString());
      return n;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      // Floats round half away from zero, so 2.5 gives 3.
      return int(std::llround(v.toDouble()));
    case ftBoolean:
      return v.toBool() ? 1 : 0;
    default:
      return v.toInt();
  }
}

qint64 TField::AsLargeInt() const {
  QVariant v = Value();
  if (!v.isValid() || v.isNull()) return 0;
  // Only float and currency values are rounded; every other type uses QVariant's own conversion.
  if (type_ == ftFloat || type_ == ftCurrency) return std::llround(v.toDouble());
  return v.toLongLong();
}

double TField::AsFloat() const {
  if (type_ == ftFloat || type_ == ftCurrency || type_ == ftBCD) {
    const StoredCell c(dataSet_, this);
    if (c.null()) return 0;
    if (c.is(SQLITE_FLOAT)) return c.cell->d;
    // An integer cell in a float column is widened, so a stored 3 reads as 3.0 without a call to
    // Value().
    if (c.is(SQLITE_INTEGER)) return double(c.cell->i);
  }
  QVariant v = Value();
  if (!v.isValid() || v.isNull()) return 0;
  switch (type_) {
    case ftString:
    case ftMemo: {
      bool ok = false;
      double d = parseNumber(v.toString(), &ok);
      if (!ok) DatabaseErrorFmt(kMsgInvalidFloat, v.toString());
      return d;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      QDateTime d = AsDateTime();
      // A date becomes the days since the zero date plus the fraction of the day, so noon on the
      // day after the zero date gives 1.5.
      return double(ZeroDateTime().date().daysTo(d.date())) + d.time().msecsSinceStartOfDay() / 86400000.0;
    }
    default:
      return v.toDouble();
  }
}

bool TField::AsBoolean() const {
  QVariant v = Value();
  if (!v.isValid() || v.isNull()) return false;
  if (type_ == ftString) {
    QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("yes") ||
           t == QLatin1String("y") || t == QLatin1String("1");
  }
  return v.toBool();
}

QDateTime TField::AsDateTime() const {
  // Dates and times stored as ISO text: straight from the cell.
  if (type_ == ftDate || type_ == ftTime || type_ == ftDateTime) {
    const StoredCell c(dataSet_, this);
    // A null date or time reads as the zero date at midnight, never as an invalid QDateTime.
    if (c.null()) return ZeroDateTime();
    if (c.is(SQLITE_TEXT)) {
      QDate d;
      QTime t;
      if (type_ == ftTime) {
        // fastTime and fastIso parse the stored ISO text. When they fail, the value goes through
        // Value() below.
        if (dbi::fastTime(c.bytes, c.cell->len, &t)) return onZeroDate(t);
      } else if (dbi::fastIso(c.bytes, c.cell->len, &d, &t)) {
        // A date field drops any time part the text carries.
        return QDateTime(d, type_ == ftDate ? QTime(0, 0) : t);
      }
    }
  }
  QVariant v = Value();
  if (!v.isValid() || v.isNull()) return ZeroDateTime();
  switch (type_) {
    case ftDate:
      return QDateTime(v.toDate(), QTime(0, 0));
    case ftTime:
      return onZeroDate(v.toTime());
    case ftDateTime:
      return v.toDateTime();
    case ftString:
    case ftMemo: {
      auto d = dbi::parseDateTime(v.toString());
      if (!d) DatabaseErrorFmt(kMsgInvalidDateTime, v.toString());
      // Text that parseDateTime rejects raises kMsgInvalidDateTime. The dereference is reached
      // only on success, because DatabaseErrorFmt never returns.
      return *d;
    }
    case ftFloat:
    case ftCurrency: {
      double x = v.toDouble();
      // This is the inverse of AsFloat. 1.25 gives the day after the zero date at 06:00, and -0.5
      // floors to day -1 at 12:00.
      double days = std::floor(x);
      QDate d = ZeroDateTime().date().addDays(qint64(days));
      return QDateTime(d, QTime(0, 0).addMSecs(int(std::llround((x - days) * 86400000.0))));
    }
    default:
      return ZeroDateTime();
  }
}

QDate TField::AsDate() const {
  // Straight from a date value: no time-zone work for plain dates.
  if (type_ == ftDate) {
    const StoredCell c(dataSet_, this);
    if (c.null()) return ZeroDateTime().date();
    if (c.is(SQLITE_TEXT)) {
      QDate d;
      QTime t;
      if (dbi::fastIso(c.bytes, c.cell->len, &d, &t)) return d;
    }
    QVariant v = Value();
    if (!v.isValid() || v.isNull()) return ZeroDateTime().date();
    return v.toDate();
  }
  // Other types take the date part of AsDateTime, so a null still gives the zero date.
  return AsDateTime().date();
}

QByteArray TField::AsBlob() const {
  QVariant v = Value();
  if (!v.isValid() || v.isNull()) return QByteArray();
  // Text comes back as its UTF-8 bytes.
  if (v.typeId() == QMetaType::QString) return v.toString().toUtf8();
  return v.toByteArray();
}

namespace {
QString withThousands(double v, int decimals) {
  // Uses a fixed US English locale, so grouping is a comma and the decimal mark a point whatever
  // the system locale: 1234.5 with 2 decimals gives "1,234.50".
  QLocale c(QLocale::English, QLocale::UnitedStates);
  return c.toString(v, 'f', decimals);
}
}  // namespace

QString TField::DisplayTextOf(const QVariant& v) const {
  // Stored text shows as it is stored: the value's own string, shared (a
  // grid asks for cell after cell of it).
  if (type_ == ftString && v.typeId() == QMetaType::QString) return *static_cast<const QString*>(v.constData());
  // Blob types never show their content. The placeholder is lower case when the value is null and
  // upper case when it holds data.
  if (IsBlobType(type_)) {
    const bool empty = !v.isValid() || v.isNull();
    if (type_ == ftMemo) return empty ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
    if (type_ == ftFmtMemo) return empty ? QStringLiteral("(fmtmemo)") : QStringLiteral("(FMTMEMO)");
    if (type_ == ftGraphic) return empty ? QStringLiteral("(graphic)") : QStringLiteral("(GRAPHIC)");
    return empty ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
  }
  if (!v.isValid() || v.isNull()) return QString();
  switch (type_) {
    // A display format is a FormatFloat mask, literal text included: "%"
    // and "$" (quoted or not) are printed as they stand, "%" without any
    // scaling ("###.####%" shows 5.5 as "5.5%").
    case ftCurrency: {
      if (!displayFormat_.isEmpty()) return FormatFloat(displayFormat_, v.toDouble());
      double d = v.toDouble();
      // Without a format, currency shows a dollar sign, thousands separators and two decimals,
      // with negatives in parentheses: -1234.5 gives "($1,234.50)".
      QString s = QLatin1Char('$') + withThousands(std::fabs(d), 2);
      return d < 0 ? QLatin1Char('(') + s + QLatin1Char(')') : s;
    }
    case ftFloat:
    case ftBCD:
      if (!displayFormat_.isEmpty()) return FormatFloat(displayFormat_, v.toDouble());
      return dbi::floatText(v.toDouble());
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
      // Display formats are the FormatFloat masks of the table layouts
      // ("### lbs.").
      if (!displayFormat_.isEmpty()) return FormatFloat(displayFormat_, v.toDouble());
      // Stored integers straight to digits (a grid shows many of them); a
      // text a file holds in such a column shows as it is.
      if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return QString::number(v.toLongLong());
      return v.toString();
    case ftBoolean:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate:
      // FormatDateTime masks ("mmm d, yyyy", "mm/dd/yyyy").
      if (!displayFormat_.isEmpty()) return FormatDateTime(displayFormat_, v.toDate());
      return dbi::shortDateText(v.toDate());
    case ftTime:
      // A time of day is the fraction of day 0 ("h:mm a/p", "hh:nnam/pm").
      if (!displayFormat_.isEmpty()) return FormatDateTime(displayFormat_, QDateTime(QDate(1899, 12, 30), v.toTime()));
      return dbi::longTimeText(v.toTime());
    case ftDateTime: {
      QDateTime d = v.toDateTime();
      if (!displayFormat_.isEmpty()) return FormatDateTime(displayFormat_, d);
      if (d.time() == QTime(0, 0)) return dbi::shortDateText(d.date());
      return dbi::shortDateText(d.date()) + QLatin1Char(' ') + dbi::longTimeText(d.time());
    }
    default:
      return v.toString();
  }
}

// DisplayText is DisplayTextOf applied to the current value, so any other value can be formatted
// the same way by calling DisplayTextOf directly.
QString TField::DisplayText() const { return DisplayTextOf(Value()); }

QString TField::Text() const {
  // An edit format applies only to numeric types and always formats through FormatFloat, integer
  // fields included.
  if (!editFormat_.isEmpty() && IsNumericType(type_)) {
    const QVariant v = Value();
    return !v.isValid() || v.isNull() ? QString() : FormatFloat(editFormat_, v.toDouble());
  }
  if (type_ == ftCurrency) {
    QVariant v = Value();
    if (!v.isValid() || v.isNull()) return QString();
    // Currency edits as a plain number with two decimals, no dollar sign and no grouping: 1234.5
    // gives "1234.50", while DisplayText gives "$1,234.50".
    return QString::number(v.toDouble(), 'f', 2);
  }
  return AsString();
}

// ---------------------------------------------------------------- defs

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
  // Only name, type, size and required are set; the other members keep their defaults. Names are
  // not checked for duplicates, so IndexOf then finds the first one.
  TFieldDef d;
  d.Name = name;
  d.DataType = type;
  d.Size = size;
  d.Required = required;
  defs_.push_back(d);
  return defs_.back();
}

int TFieldDefs::IndexOf(const QString& name) const {
  // Names compare case-insensitively and the first match wins; the result is -1 when none matches.
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

const TFieldDef* TFieldDefs::Find(const QString& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[size_t(i)];
}

QStringList TIndexDef::FieldList() const { return SplitFieldNames(Fields); }

TIndexDef& TIndexDefs::Add(const QString& name, const QString& fields, TIndexOptions options) {
  TIndexDef d;
  d.Name = name;
  d.Fields = fields;
  d.Options = options;
  defs_.push_back(d);
  return defs_.back();
}

const TIndexDef* TIndexDefs::Find(const QString& name) const {
  for (const auto& d : defs_) {
    // The primary index answers to an empty name, to "PRIMARY" in any case, or to its own name.
    // Other indexes answer only to their own names, case-insensitively. The first definition that
    // matches is returned.
    if (d.Options & ixPrimary) {
      if (name.isEmpty() || name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0 ||
          (!d.Name.isEmpty() && d.Name.compare(name, Qt::CaseInsensitive) == 0))
        return &d;
    } else if (d.Name.compare(name, Qt::CaseInsensitive) == 0) {
      return &d;
    }
  }
  return nullptr;
}

// Finds an index whose leading fields are the wanted ones in order. An index on Last;First serves
// "last" and "Last,First" but not "First". The primary index is preferred, and an empty field list
// matches any index.
const TIndexDef* TIndexDefs::FindForFields(const QString& fields) const {
  QStringList want = SplitFieldNames(fields);
  auto matches = [&](const TIndexDef& d) {
    QStringList have = d.FieldList();
    if (have.size() < want.size()) return false;
    for (int i = 0; i < want.size(); ++i)
      if (have[i].compare(want[i], Qt::CaseInsensitive) != 0) return false;
    return true;
  };
  if (const TIndexDef* p = Primary(); p && matches(*p)) return p;
  for (const auto& d : defs_)
    if (matches(d)) return &d;
  return nullptr;
}

// Returns the first definition flagged ixPrimary, or nullptr when none is.
const TIndexDef* TIndexDefs::Primary() const {
  for (const auto& d : defs_)
    if (d.Options & ixPrimary) return &d;
  return nullptr;
}
