// Date, time and number formatting and parsing with Windows rules under
// fixed US settings, whatever the Linux locale says:
// short date "m/d/yyyy", long date "dddd, mmmm d, yyyy", short time
// "h:mm AMPM", long time "h:mm:ss AMPM", AM/PM texts "AM"/"PM", "." decimal
// point, "," thousands separator, "$" currency.
//
// Dates travel either as QDateTime/QDate or as a TDateTime: a double whose
// whole part counts days from 12/30/1899 (day 0) and whose fraction is the
// time of day. An invalid (empty) QDate/QDateTime formats as day 0, the way
// an empty date field reads as 0 where a window formats it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <stdexcept>

using TDateTime = double;

// A text that cannot be converted, or a Format() argument that does not
// match its specifier.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const QString& msg)
      : std::runtime_error(msg.toStdString()), message_(msg) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The fixed regional settings every routine here uses.
struct TFormatSettings {
  QString ShortDateFormat = QStringLiteral("m/d/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
  QString ShortTimeFormat = QStringLiteral("h:mm AMPM");
  QString LongTimeFormat = QStringLiteral("h:mm:ss AMPM");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  QChar DateSeparator = QLatin1Char('/');
  QChar TimeSeparator = QLatin1Char(':');
  QChar DecimalSeparator = QLatin1Char('.');
  QChar ThousandSeparator = QLatin1Char(',');
  QString CurrencyString = QStringLiteral("$");
  int CurrencyDecimals = 2;
  // Two-digit years are placed within the 100 years that start this many
  // years before the current year.
  int TwoDigitYearCenturyWindow = 50;
};
const TFormatSettings& FormatSettings();

// ---- TDateTime conversions ----
TDateTime QDateTimeToDateTime(const QDateTime& dt);  // invalid -> 0
TDateTime QDateToDateTime(const QDate& d);           // invalid -> 0
QDateTime DateTimeToQDateTime(TDateTime value);      // local time, no zone arithmetic
QDate DateTimeToQDate(TDateTime value);
TDateTime EncodeDate(int year, int month, int day);  // throws EConvertError when invalid
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
TDateTime Now();
TDateTime Date();
TDateTime Time();
// Local-time conversions ask the C library, which checks the zone file again
// on every call while TZ is unset (a file system call per date shown in a
// list or report). Called once at start, this names the zone the system uses
// so that the file is read once; a TZ the user set is kept. A change of the
// system's zone is seen by the next start.
void NameLocalTimeZone();
// Whether a year is a leap year in the Gregorian calendar.
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
// Adds months keeping the time of day; a day past the new month's end
// becomes its last day (1/31 + 1 month = 2/29 in a leap year).
TDateTime IncMonth(TDateTime value, int months = 1);

// ---- Date and time formatting ----
// Specifiers: c d dd ddd dddd ddddd dddddd m mm mmm mmmm (m/mm right after
// an hour means minutes) yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm,
// "/" and ":" separators, text in double or single quotes; any other
// character is copied. An empty format means "c".
QString FormatDateTime(const QString& fmt, const QDateTime& dt);
QString FormatDateTime(const QString& fmt, const QDate& d);
QString FormatDateTime(const QString& fmt, TDateTime value);

QString DateToStr(const QDate& d);              // short date
QString DateToStr(TDateTime value);
QString TimeToStr(const QTime& t);              // long time
QString TimeToStr(TDateTime value);
QString DateTimeToStr(const QDateTime& dt);     // "c"
QString DateTimeToStr(TDateTime value);

// Short-date parsing: month/day[/year] with "/" separators, blanks around
// allowed; a missing year is the current year; a year of one or two digits is
// placed by the century window. Throws EConvertError ("'x' is not a valid
// date").
QDate StrToDate(const QString& s);
QDate StrToDateDef(const QString& s, const QDate& def);
bool TryStrToDate(const QString& s, QDate& out);
// A time "h[:mm[:ss[.zzz]]]" with an optional AM/PM (or A/P) marker.
QTime StrToTime(const QString& s);
bool TryStrToTime(const QString& s, QTime& out);
// A date, optionally followed by a blank and a time.
QDateTime StrToDateTime(const QString& s);
QDateTime StrToDateTimeDef(const QString& s, const QDateTime& def);
bool TryStrToDateTime(const QString& s, QDateTime& out);
// The year two-digit years are placed around; tests fix it. 0 restores the
// current year.
void SetReferenceYearForTesting(int year);

// ---- Numbers ----
// Number masks: "#" a digit shown only when significant, "0" a digit always
// shown, "," anywhere groups the integer part in thousands, "." the decimal
// point, "E+"/"E-" scientific, quoted text and any other character copied,
// up to three sections "positive;negative;zero". Rounds half away from zero.
QString FormatFloat(const QString& mask, double value);

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// Shortest text with up to 15 significant digits ("1.5", "0.1", "1E20").
QString FloatToStr(double value);
// Currency text with the currency sign and thousands: "$1,234.56",
// negative "($1,234.56)".
QString CurrToStrF(double value, TFloatFormat format = TFloatFormat::ffCurrency, int digits = 2);

QString IntToStr(qint64 value);
QString IntToHex(qint64 value, int digits);
// Whole numbers: optional blanks before, optional sign, decimal digits or
// hexadecimal after "$" or "0x". Anything else (or a value outside 32 bits)
// throws EConvertError ("'abc' is not a valid integer value").
int StrToInt(const QString& s);
int StrToIntDef(const QString& s, int def);
bool TryStrToInt(const QString& s, int& out);
qint64 StrToInt64(const QString& s);
qint64 StrToInt64Def(const QString& s, qint64 def);
// Decimal numbers with "." as the decimal point and an optional exponent,
// blanks around allowed, no thousands separators.
double StrToFloat(const QString& s);
double StrToFloatDef(const QString& s, double def);
bool TryStrToFloat(const QString& s, double& out);

// ---- Format ----
// printf-like formatting with Delphi's Format rules: %[index:][-][width][.prec]
// followed by d u x e f g n m s (and %% for a percent sign). Width pads with
// blanks on the left ("-" on the right); precision is the minimum digits of
// d/u/x, the decimals of f/n/m, the significant digits of e/g and the
// maximum length of s; "*" takes the width or precision from the arguments.
// An argument that does not fit its specifier, or a missing one, throws
// EConvertError.
QString Format(const QString& fmt, std::initializer_list<QVariant> args);
QString Format(const QString& fmt, const QVariantList& args);
