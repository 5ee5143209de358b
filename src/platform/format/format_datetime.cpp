// Date and time formatting and parsing under the fixed US settings.
#include <QTime>
#include <atomic>
#include <cmath>
#include <ctime>

#include "platform/format/format.h"

namespace {

// Milliseconds in a day: the fraction of a TDateTime times this gives the time of day.
constexpr qint64 kMSecsPerDay = 86400000;
// Day 0 of TDateTime, also used for invalid dates and for a time that stands alone.
const QDate kDayZero(1899, 12, 30);

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
// Indexed by QDate::dayOfWeek() % 7 (0 = Sunday).
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A value of 0 means the current year; only SetReferenceYearForTesting writes it.
std::atomic<int> gReferenceYear{0};

// The defaults are day 0 at midnight; dayOfWeek 6 is the Saturday that day 0 falls on.
struct Parts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, min = 0, sec = 0, msec = 0;
  int dayOfWeek = 6;  // 0 = Sunday
};

// An invalid date becomes day 0 and an invalid time leaves midnight. QDate numbers Monday 1 to
// Sunday 7, so % 7 turns Sunday into 0 for the day-name tables.
Parts partsOf(const QDate& d, const QTime& t) {
  Parts p;
  QDate date = d.isValid() ? d : kDayZero;
  p.year = date.year();
  p.month = date.month();
  p.day = date.day();
  p.dayOfWeek = date.dayOfWeek() % 7;
  if (t.isValid()) {
    p.hour = t.hour();
    p.min = t.minute();
    p.sec = t.second();
    p.msec = t.msec();
  }
  return p;
}

// Writes n in decimal, zero-padded on the left to at least digits characters: number(5, 2) is
// "05".
QString number(int n, int digits) { return QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0')); }

// Matches what at pos without regard to case, and gives false when it would run past the end.
bool startsWithCI(const QString& s, int pos, const char* what) {
  int n = int(strlen(what));
  if (pos + n > s.size()) return false;
  return QStringView(s).mid(pos, n).compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// Expands a format over one Parts into out_. lastToken_ is a member, so it carries across nested
// expansions.
class DateTimeFormatter {
 public:
  explicit DateTimeFormatter(const Parts& p) : p_(p) {}

  QString run(const QString& fmt) {
    if (fmt.isEmpty())
      append(QStringLiteral("c"), 0);
    else
      append(fmt, 0);
    return out_;
  }

 private:
  // Nested formats (c, t, ddddd ...) are expanded in place; the depth guard
  // only protects against settings that refer to themselves.
  void append(const QString& f, int depth) {
    if (depth > 3) return;
    const TFormatSettings& fs = FormatSettings();
    int i = 0;
    const int n = f.size();
    while (i < n) {
      const QChar starter = f[i];
      QChar token = starter.toUpper();
      ++i;
      // Consumes repeats of the exact character as typed: "mm" counts as one double m, but "mM"
      // counts as two single ones.
      auto count = [&]() {
        int c = 1;
        while (i < n && f[i] == starter) {
          ++i;
          ++c;
        }
        return c;
      };
      // Only letters update lastToken_: in "h:mm" the colon leaves H as the last token, so mm
      // gives minutes.
      if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
        // "m" right after an hour means minutes.
        if (token == QLatin1Char('M') && lastToken_ == QLatin1Char('H')) token = QLatin1Char('N');
        lastToken_ = token;
      }
      switch (token.unicode()) {
        // One or two y give the last two digits of the year, three or more give the four-digit
        // year.
        case 'Y': {
          int c = count();
          if (c <= 2)
            out_ += number(p_.year % 100, 2);
          else
            out_ += number(p_.year, 4);
          break;
        }
        case 'M': {
          int c = count();
          if (c == 1)
            out_ += QString::number(p_.month);
          else if (c == 2)
            out_ += number(p_.month, 2);
          else if (c == 3)
            out_ += QLatin1String(kShortMonths[p_.month - 1]);
          else
            out_ += QLatin1String(kLongMonths[p_.month - 1]);
          break;
        }
        case 'D': {
          int c = count();
          // Five d give the short date and six or more the long date, both expanded in place.
          switch (c) {
            case 1: out_ += QString::number(p_.day); break;
            case 2: out_ += number(p_.day, 2); break;
            case 3: out_ += QLatin1String(kShortDays[p_.dayOfWeek]); break;
            case 4: out_ += QLatin1String(kLongDays[p_.dayOfWeek]); break;
            case 5: append(fs.ShortDateFormat, depth + 1); break;
            default: append(fs.LongDateFormat, depth + 1); break;
          }
          break;
        }
        case 'H': {
          int c = count();
          // The 12-hour clock applies when an am/pm marker follows before the
          // next hour (quoted text is skipped).
          bool twelve = false;
          bool quoted = false;
          // Example: in "h:mm AMPM" the scan finds AMPM, so hour 0 shows as 12 and hour 13 as 1.
          // An unquoted a that starts no marker, or another h, ends the scan on the 24-hour clock.
          for (int j = i; j < n; ++j) {
            QChar ch = f[j];
            if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
              quoted = !quoted;
            } else if (!quoted && (ch == QLatin1Char('a') || ch == QLatin1Char('A'))) {
              twelve = startsWithCI(f, j, "AM/PM") || startsWithCI(f, j, "A/P") || startsWithCI(f, j, "AMPM");
              break;
            } else if (!quoted && (ch == QLatin1Char('h') || ch == QLatin1Char('H'))) {
              break;
            }
          }
          int h = p_.hour;
          if (twelve) {
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          out_ += c >= 2 ? number(h, 2) : QString::number(h);
          break;
        }
        case 'N': {
          int c = count();
          out_ += c >= 2 ? number(p_.min, 2) : QString::number(p_.min);
          break;
        }
        case 'S': {
          int c = count();
          out_ += c >= 2 ? number(p_.sec, 2) : QString::number(p_.sec);
          break;
        }
        case 'Z': {
          int c = count();
          // A single z pads to one digit, zz to two, and three or more to three: 7 ms gives "7",
          // "07" or "007".
          out_ += number(p_.msec, std::min(c, 3));
          break;
        }
        case 'T': {
          int c = count();
          append(c == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, depth + 1);
          break;
        }
        case 'C': {
          count();
          append(fs.ShortDateFormat, depth + 1);
          // The time part is added only when hours, minutes or seconds are nonzero; milliseconds
          // alone leave the date alone.
          if (p_.hour != 0 || p_.min != 0 || p_.sec != 0) {
            out_ += QLatin1Char(' ');
            append(fs.LongTimeFormat, depth + 1);
          }
          break;
        }
        // i - 1 is where the a stood. i is moved past the whole marker, and an a that starts no
        // marker is copied as typed.
        case 'A': {
          const int at = i - 1;
          if (startsWithCI(f, at, "AM/PM")) {
            // Keeps the letter case of the format: "am/pm" gives "am".
            out_ += p_.hour >= 12 ? f.mid(at + 3, 2) : f.mid(at, 2);
            i = at + 5;
          } else if (startsWithCI(f, at, "A/P")) {
            out_ += p_.hour >= 12 ? f.mid(at + 2, 1) : f.mid(at, 1);
            i = at + 3;
          } else if (startsWithCI(f, at, "AMPM")) {
            out_ += p_.hour < 12 ? fs.TimeAMString : fs.TimePMString;
            i = at + 4;
          } else {
            out_ += starter;
          }
          break;
        }
        case '/': out_ += fs.DateSeparator; break;
        case ':': out_ += fs.TimeSeparator; break;
        case '"':
        case '\'': {
          // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
          // format.
          int start = i;
          while (i < n && f[i] != starter) ++i;
          out_ += f.mid(start, i - start);
          if (i < n) ++i;
          break;
        }
        // Any other character, including letters such as x, is copied as typed.
        default: out_ += starter; break;
      }
    }
  }

  Parts p_;
  QString out_;
  QChar lastToken_;
};

int referenceYear() {
  int y = gReferenceYear.load();
  return y > 0 ? y : QDate::currentDate().year();
}

// A small scanner over the text: skips blanks, reads numbers and month or
// AM/PM names one token at a time.
struct Scanner {
  const QString& s;
  int pos = 0;

  void blanks() {
    while (pos < s.size() && s[pos] == QLatin1Char(' ')) ++pos;
  }
  // Reads ASCII digits after blanks. It gives up above 1000000 so the int cannot overflow, and
  // fails when no digit is found; length reports how many digits were read.
  bool number(int& value, int& length) {
    blanks();
    int start = pos;
    qint64 v = 0;
    while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128) {
      v = v * 10 + (s[pos].unicode() - '0');
      if (v > 1000000) return false;
      ++pos;
    }
    length = pos - start;
    value = int(v);
    return length > 0;
  }
  bool ch(QChar c) {
    blanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool atEnd() {
    blanks();
    return pos >= s.size();
  }
};

bool scanDate(Scanner& sc, QDate& out) {
  const QChar sep = FormatSettings().DateSeparator;
  int m, d, y = 0, lm, ld, ly = 0;
  // The month comes first, then the day, then an optional year.
  if (!sc.number(m, lm) || !sc.ch(sep) || !sc.number(d, ld)) return false;
  if (sc.ch(sep)) {
    if (!sc.number(y, ly)) return false;
  } else {
    // A missing year counts as four digits, so the century window leaves it as it is.
    y = referenceYear();
    ly = 4;
  }
  // Only a year written with one or two digits is windowed. Example with reference year 2024 and
  // window 50: century is 1974, so 25 becomes 1925, which is below 1974 and moves to 2025, while
  // 80 stays 1980.
  if (ly <= 2 && y < 100) {
    const int window = FormatSettings().TwoDigitYearCenturyWindow;
    int current = referenceYear();
    int century = current - window;
    y += century / 100 * 100;
    if (window > 0 && y < century) y += 100;
  }
  // QDate rejects a month or day out of range, such as 2/30.
  QDate date(y, m, d);
  if (!date.isValid()) return false;
  out = date;
  return true;
}

bool scanTime(Scanner& sc, QTime& out) {
  const QChar sep = FormatSettings().TimeSeparator;
  int h, m = 0, s = 0, ms = 0, l;
  if (!sc.number(h, l)) return false;
  if (sc.ch(sep)) {
    if (!sc.number(m, l)) return false;
    if (sc.ch(sep)) {
      if (!sc.number(s, l)) return false;
      if (sc.ch(QLatin1Char('.'))) {
        if (!sc.number(ms, l)) return false;
      }
    }
  }
  sc.blanks();
  // An AM/PM marker: "AM"/"PM", "A"/"P", case ignored.
  int ampm = -1;
  const QString rest = sc.s.mid(sc.pos);
  // AM is tried before A and PM before P so that a two-letter marker is consumed whole.
  for (const auto& [text, value] : {std::pair{"AM", 0}, std::pair{"PM", 1}, std::pair{"A", 0}, std::pair{"P", 1}}) {
    if (rest.startsWith(QLatin1String(text), Qt::CaseInsensitive)) {
      ampm = value;
      sc.pos += int(strlen(text));
      break;
    }
  }
  // With a marker the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
  if (ampm >= 0) {
    if (h == 0 || h > 12) return false;
    if (h == 12) h = 0;
    if (ampm == 1) h += 12;
  }
  // Ranges are checked after the AM/PM shift; the scanner never yields negative values.
  if (h > 23 || m > 59 || s > 59 || ms > 999) return false;
  out = QTime(h, m, s, ms);
  return true;
}

}  // namespace

namespace {
// Date and time of day of a TDateTime, without any time-zone arithmetic.
void splitDateTime(TDateTime value, QDate& date, QTime& time) {
  // NaN and infinities read as day 0 at midnight.
  if (!std::isfinite(value)) {
    date = kDayZero;
    time = QTime(0, 0);
    return;
  }
  // Round to the millisecond first so 0.99999999999 becomes the next day.
  qint64 ms = qint64(std::llround(value * double(kMSecsPerDay)));
  // Division truncates toward zero and the time comes from the absolute remainder, so a negative
  // value still counts its time forward: -1.25 is day -1 at 6:00.
  date = kDayZero.addDays(ms / kMSecsPerDay);
  time = QTime::fromMSecsSinceStartOfDay(int(std::llabs(ms) % kMSecsPerDay));
}
}  // namespace

// Built once on first use and shared by every caller.
const TFormatSettings& FormatSettings() {
  static const TFormatSettings settings;
  return settings;
}

void SetReferenceYearForTesting(int year) { gReferenceYear.store(year); }

bool IsLeapYear(int year) { return QDate::isLeapYear(year); }

int DaysInMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

// Shifts QDate's Monday-1 numbering to Sunday 1 through Saturday 7.
int DayOfWeek(TDateTime value) { return DateTimeToQDate(value).dayOfWeek() % 7 + 1; }

TDateTime IncMonth(TDateTime value, int months) {
  QDate d;
  QTime t;
  splitDateTime(value, d, t);
  // QDate::addMonths clamps the day to the end of a shorter month.
  const QDate moved = d.addMonths(months);
  const double frac = double(t.msecsSinceStartOfDay()) / double(kMSecsPerDay);
  const double days = QDateToDateTime(moved);
  // For a negative day the fraction is subtracted so that the time reads forward, matching
  // splitDateTime.
  return days >= 0 ? days + frac : days - frac;
}

TDateTime QDateToDateTime(const QDate& d) {
  if (!d.isValid()) return 0;
  return double(kDayZero.daysTo(d));
}

TDateTime QDateTimeToDateTime(const QDateTime& dt) {
  if (!dt.isValid()) return 0;
  double days = double(kDayZero.daysTo(dt.date()));
  double frac = double(dt.time().msecsSinceStartOfDay()) / double(kMSecsPerDay);
  // Before day 0 the time still counts forward within its day.
  return days >= 0 ? days + frac : days - frac;
}


QDateTime DateTimeToQDateTime(TDateTime value) {
  QDate d;
  QTime t;
  splitDateTime(value, d, t);
  return QDateTime(d, t);
}

QDate DateTimeToQDate(TDateTime value) {
  QDate d;
  QTime t;
  splitDateTime(value, d, t);
  return d;
}

TDateTime EncodeDate(int year, int month, int day) {
  QDate d(year, month, day);
  // QDate accepts years outside 1..9999, so those years are rejected here as well.
  if (!d.isValid() || year < 1 || year > 9999) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return QDateToDateTime(d);
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
  // Example: 12:00:00.000 gives 43200000 / 86400000 = 0.5.
  return double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / double(kMSecsPerDay);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  QDate d = DateTimeToQDate(value);
  year = d.year();
  month = d.month();
  day = d.day();
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  QDate d;
  QTime t;
  splitDateTime(value, d, t);
  hour = t.hour();
  min = t.minute();
  sec = t.second();
  msec = t.msec();
}

TDateTime Now() { return QDateTimeToDateTime(QDateTime::currentDateTime()); }
TDateTime Date() { return QDateToDateTime(QDate::currentDate()); }
TDateTime Time() { return double(QTime::currentTime().msecsSinceStartOfDay()) / double(kMSecsPerDay); }

QString FormatDateTime(const QString& fmt, const QDateTime& dt) {
  // An invalid QDateTime formats as day 0 at midnight.
  Parts p = dt.isValid() ? partsOf(dt.date(), dt.time()) : partsOf(QDate(), QTime());
  return DateTimeFormatter(p).run(fmt);
}

QString FormatDateTime(const QString& fmt, const QDate& d) {
  // The time is midnight, so "c" shows the date without a time.
  return DateTimeFormatter(partsOf(d, QTime(0, 0))).run(fmt);
}

QString FormatDateTime(const QString& fmt, TDateTime value) {
  // Formatted from its parts: a local time that falls into a daylight-saving
  // gap must still show as stored.
  QDate d;
  QTime t;
  splitDateTime(value, d, t);
  return DateTimeFormatter(partsOf(d, t)).run(fmt);
}

QString DateToStr(const QDate& d) { return FormatDateTime(QStringLiteral("ddddd"), d); }
QString DateToStr(TDateTime value) { return FormatDateTime(QStringLiteral("ddddd"), value); }
QString TimeToStr(const QTime& t) {
  // The time is placed on day 0, and an invalid time formats as midnight.
  return FormatDateTime(QStringLiteral("tt"), QDateTime(kDayZero, t.isValid() ? t : QTime(0, 0)));
}
QString TimeToStr(TDateTime value) { return FormatDateTime(QStringLiteral("tt"), value); }
QString DateTimeToStr(const QDateTime& dt) { return FormatDateTime(QStringLiteral("c"), dt); }
QString DateTimeToStr(TDateTime value) { return FormatDateTime(QStringLiteral("c"), value); }

bool TryStrToDate(const QString& s, QDate& out) {
  Scanner sc{s};
  QDate d;
  // The whole text must be consumed: "1/2x" fails at the x.
  if (!scanDate(sc, d) || !sc.atEnd()) return false;
  out = d;
  return true;
}

QDate StrToDate(const QString& s) {
  QDate d;
  if (!TryStrToDate(s, d)) throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
  return d;
}

QDate StrToDateDef(const QString& s, const QDate& def) {
  QDate d;
  return TryStrToDate(s, d) ? d : def;
}

bool TryStrToTime(const QString& s, QTime& out) {
  Scanner sc{s};
  QTime t;
  if (!scanTime(sc, t) || !sc.atEnd()) return false;
  out = t;
  return true;
}

QTime StrToTime(const QString& s) {
  QTime t;
  if (!TryStrToTime(s, t)) throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(s));
  return t;
}

bool TryStrToDateTime(const QString& s, QDateTime& out) {
  Scanner sc{s};
  QDate d;
  QTime t(0, 0);
  // start lets a failed date scan, which may already have consumed a number, begin again as a
  // time: "10:30" fails as a date at the colon and then parses as a time.
  const int start = sc.pos;
  if (!scanDate(sc, d)) {
    // A time alone stands on day 0.
    sc.pos = start;
    if (!scanTime(sc, t) || !sc.atEnd()) return false;
    out = QDateTime(kDayZero, t);
    return true;
  }
  // After a date, anything else in the text must be a time that runs to its end.
  if (!sc.atEnd()) {
    if (!scanTime(sc, t) || !sc.atEnd()) return false;
  }
  out = QDateTime(d, t);
  return true;
}

QDateTime StrToDateTime(const QString& s) {
  QDateTime dt;
  if (!TryStrToDateTime(s, dt)) throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(s));
  return dt;
}

QDateTime StrToDateTimeDef(const QString& s, const QDateTime& def) {
  QDateTime dt;
  return TryStrToDateTime(s, dt) ? dt : def;
}

void NameLocalTimeZone() {
  // A TZ already in the environment is left alone, even when it is empty.
  if (qEnvironmentVariableIsSet("TZ")) return;
  // The file the C library reads when TZ is unset; with it named, a missing
  // file still means UTC, as before.
  qputenv("TZ", ":/etc/localtime");
  // tzset reads the new TZ now.
  tzset();
}
