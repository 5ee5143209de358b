/*
 * Checks the date and time text layer against fixed US English output: FormatDateTime's format
 * letters, the serial day value in which 0 is 12/30/1899 and the fraction is the time of day, the
 * calendar helpers, the ToStr functions, and the StrTo parsers with their Try and Def forms. Most
 * format checks run as one parameter table of format, value and expected text. The parser tests
 * pin the reference year for short and missing years and reset it afterwards. The locale and TZ
 * tests change process state and restore it before returning.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <ctime>
#include <vector>

#include "platform/format/format.h"

namespace {

// One table row: the format, the value it is applied to, and the exact text expected.
struct DtCase {
  const char* fmt;
  QDateTime when;
  const char* expected;
};

// Wednesday, March 6, 2024 14:05:09.007 and a morning time in a single-digit
// month.
const QDateTime kAfternoon(QDate(2024, 3, 6), QTime(14, 5, 9, 7));
// Hour 0 prints as 12 in the 12-hour cases.
const QDateTime kMorning(QDate(2007, 11, 25), QTime(0, 30, 0));
const QDateTime kNoon(QDate(2024, 12, 1), QTime(12, 0, 0));
// Midnight, so the c case drops the time.
const QDateTime kMidnight(QDate(2024, 7, 4), QTime(0, 0, 0));

class FormatDateTimeCases : public ::testing::TestWithParam<DtCase> {};

TEST_P(FormatDateTimeCases, MatchesExpectedText) {
  const DtCase& c = GetParam();
  EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), c.when).toStdString(), c.expected) << "format: " << c.fmt;
}

// In these formats m is the month unless it follows an hour, and n is always minutes. An h with
// am/pm, AM/PM, a/p, A/P or ampm switches to 12-hour time; the marker keeps the case it is written
// in, while ampm prints upper case. z and zzz are milliseconds, unpadded and padded to three
// digits. ddddd and dddddd are the short and long date, t and tt the short and long time, and c is
// both. The empty format acts as c, which leaves out a midnight time. Text in single or double
// quotes is copied as is.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatDateTimeCases,
    ::testing::Values(
        DtCase{"mmmm d, yyyy", kAfternoon, "March 6, 2024"},
        DtCase{"mmm d, yyyy", kMorning, "Nov 25, 2007"},
        DtCase{"m/d/yyyy", kAfternoon, "3/6/2024"},
        DtCase{"mm/dd/yyyy", kAfternoon, "03/06/2024"},
        DtCase{"m/d/yyyy h:mm:ssam/pm", kAfternoon, "3/6/2024 2:05:09pm"},
        DtCase{"m/d/yyyy h:mm:ssam/pm", kMorning, "11/25/2007 12:30:00am"},
        DtCase{"m/d/yyyy h:mmAM/PM", kNoon, "12/1/2024 12:00PM"},
        DtCase{"h:mm AM/PM", kMorning, "12:30 AM"},
        DtCase{"dddd", kAfternoon, "Wednesday"},
        DtCase{"ddd", kMorning, "Sun"},
        DtCase{"hh:nn", kAfternoon, "14:05"},
        DtCase{"hh:mm", kAfternoon, "14:05"},   // "mm" after an hour is minutes
        DtCase{"hh:nn:ss.zzz", kAfternoon, "14:05:09.007"},
        DtCase{"z", kAfternoon, "7"},
        DtCase{"h:na/p", kAfternoon, "2:5p"},
        DtCase{"h:nnA/P", kMorning, "12:30A"},
        DtCase{"hh:nnampm", kAfternoon, "02:05PM"},
        DtCase{"h:nnampm", kMorning, "12:30AM"},
        DtCase{"yy", kMorning, "07"},
        DtCase{"yyyy-mmm-dd hh:mma/p", kAfternoon, "2024-Mar-06 02:05p"},
        DtCase{"mm-dd-yyyy hh-mm-ss", kAfternoon, "03-06-2024 14-05-09"},  // "mm" after "hh-" is minutes
        DtCase{"mmmm", kMorning, "November"},
        DtCase{"ddddd", kAfternoon, "3/6/2024"},
        DtCase{"dddddd", kAfternoon, "Wednesday, March 6, 2024"},
        DtCase{"t", kAfternoon, "2:05 PM"},
        DtCase{"tt", kAfternoon, "2:05:09 PM"},
        DtCase{"c", kAfternoon, "3/6/2024 2:05:09 PM"},
        DtCase{"c", kMidnight, "7/4/2024"},
        DtCase{"", kAfternoon, "3/6/2024 2:05:09 PM"},
        DtCase{"mmmm d\",\" yyyy", kAfternoon, "March 6, 2024"},
        DtCase{"'Date: 'm/d", kAfternoon, "Date: 3/6"},
        DtCase{"\"hh\" h", kAfternoon, "hh 14"},
        DtCase{"h:na/p\t", kMorning, "12:30a\t"},
        DtCase{"mm/dd/yyyy - h:nnam/pm", kNoon, "12/01/2024 - 12:00pm"},
        DtCase{"mmddyyyy.hh:nn:ss ", kMorning, "11252007.00:30:00 "}));

TEST(FormatDateTime, EmptyDateIsDayZero) {
  // An invalid QDateTime or QDate formats as serial day 0, the same as the number 0.0.
  EXPECT_EQ(FormatDateTime(QStringLiteral("m/d/yyyy"), QDateTime()), QStringLiteral("12/30/1899"));
  EXPECT_EQ(FormatDateTime(QStringLiteral("m/d/yyyy"), QDate()), QStringLiteral("12/30/1899"));
  EXPECT_EQ(DateToStr(0.0), QStringLiteral("12/30/1899"));
}

TEST(FormatDateTime, IndependentOfLinuxLocale) {
  QLocale saved;
  // Every call below must keep US names, comma grouping and a point as decimal separator while the
  // default locale is German.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(FormatDateTime(QStringLiteral("dddd, mmmm d"), kAfternoon), QStringLiteral("Wednesday, March 6"));
  EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1,234.50"));
  EXPECT_EQ(StrToFloat(QStringLiteral("1.25")), 1.25);
  QLocale::setDefault(saved);
}

TEST(DateTimeValue, DayZeroAndFractions) {
  EXPECT_EQ(QDateToDateTime(QDate(1899, 12, 30)), 0.0);
  // 1900-01-01 is day 2, not 1, because day 0 is 12/30/1899, two days before it.
  EXPECT_EQ(QDateToDateTime(QDate(1900, 1, 1)), 2.0);
  EXPECT_EQ(QDateToDateTime(QDate(2024, 3, 6)), 45357.0);
  EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime(QDate(2024, 3, 6), QTime(18, 0))), 45357.75);
  EXPECT_EQ(DateTimeToQDateTime(45357.75), QDateTime(QDate(2024, 3, 6), QTime(18, 0)));
  // Just below a whole day rounds up to midnight of the next day.
  EXPECT_EQ(DateTimeToQDateTime(45357.9999999999), QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
  // Before day 0 the fraction is still the time of day.
  EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
  // The encoding is the reverse: day -1 plus 0.25 of a day is written as -1.25, so the sign covers
  // the whole value.
  EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
  EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0.0);
  EXPECT_EQ(FormatDateTime(QStringLiteral("m/d/yyyy hh:nn"), 45357.5), QStringLiteral("3/6/2024 12:00"));
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_EQ(EncodeDate(2024, 2, 29), QDateToDateTime(QDate(2024, 2, 29)));
}

TEST(DateTimeValue, StoredTimeInADaylightSavingGapShowsAsStored) {
  // 2:30 AM on the day US clocks jump from 2:00 to 3:00 (the suite runs in
  // America/New_York).
  const TDateTime v = QDateToDateTime(QDate(2024, 3, 10)) + 2.5 / 24;
  // The fraction 2.5 / 24 must come back as 2:30, with no shift to the next valid local time.
  EXPECT_EQ(FormatDateTime(QStringLiteral("m/d/yyyy h:nn"), v), QStringLiteral("3/10/2024 2:30"));
  int h, m, s, ms;
  DecodeTime(v, h, m, s, ms);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(m, 30);
}

// The zone named at start is the one local times used before; a zone the
// user set (even an empty one, which means UTC) is left alone.
TEST(DateTimeValue, NamingTheLocalZoneKeepsLocalTimes) {
  const QByteArray suite = qgetenv("TZ");
  // The UTC offset in January and in July, so the check sees both the standard and the summer
  // offset where the zone has one.
  const auto offsets = [] {
    std::vector<long> out;
    for (const time_t t : {time_t(1767225600), time_t(1782864000)}) {  // Jan 1 and Jul 1, 2026
      tm parts{};
      localtime_r(&t, &parts);
      out.push_back(parts.tm_gmtoff);
    }
    return out;
  };
  struct Case {
    const char* tz;  // nullptr: unset
    const char* named;
  } cases[] = {{"America/Chicago", "America/Chicago"}, {"", ""}, {nullptr, ":/etc/localtime"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz ? c.tz : "(unset)");
    if (c.tz) qputenv("TZ", c.tz);
    else qunsetenv("TZ");
    // tzset makes the following localtime_r calls read the TZ just written, since POSIX does not
    // require localtime_r to reread it.
    tzset();
    const std::vector<long> before = offsets();
    NameLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(c.named));
    EXPECT_EQ(offsets(), before);
  }
  qputenv("TZ", suite);
  tzset();
}

TEST(DateTimeValue, CalendarHelpers) {
  const TDateTime jan31 = QDateTimeToDateTime(QDateTime(QDate(2024, 1, 31), QTime(9, 15)));
  // January 31 plus one month has no day 31 in February, so the day is cut to the 29th of
  // leap-year 2024 and the time is kept. The same cut gives February 28 of 2025, and November 30
  // when going back two months.
  EXPECT_EQ(DateTimeToQDateTime(IncMonth(jan31)), QDateTime(QDate(2024, 2, 29), QTime(9, 15)));
  EXPECT_EQ(DateTimeToQDate(IncMonth(jan31, 13)), QDate(2025, 2, 28));
  EXPECT_EQ(DateTimeToQDate(IncMonth(jan31, -2)), QDate(2023, 11, 30));
  EXPECT_EQ(DayOfWeek(QDateToDateTime(QDate(2024, 3, 3))), 1);  // a Sunday
  EXPECT_EQ(DayOfWeek(QDateToDateTime(QDate(2024, 3, 9))), 7);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
}

TEST(DateTimeText, ToStrUsesUsSettings) {
  EXPECT_EQ(DateToStr(QDate(2024, 1, 5)), QStringLiteral("1/5/2024"));
  EXPECT_EQ(TimeToStr(QTime(9, 3, 4)), QStringLiteral("9:03:04 AM"));
  EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 1, 5), QTime(23, 59, 59))), QStringLiteral("1/5/2024 11:59:59 PM"));
  EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 1, 5), QTime(0, 0))), QStringLiteral("1/5/2024"));
}

class ShortDateParsing : public ::testing::Test {
 protected:
  // Fixes this year at 2026 so the two-digit and missing-year cases do not depend on the clock;
  // TearDown sets it back to 0.
  void SetUp() override { SetReferenceYearForTesting(2026); }
  void TearDown() override { SetReferenceYearForTesting(0); }
};

TEST_F(ShortDateParsing, AcceptsShortDates) {
  struct Case {
    const char* text;
    QDate expected;
  } cases[] = {
      {"3/6/2024", QDate(2024, 3, 6)},
      {"03/06/2024", QDate(2024, 3, 6)},
      {"  12/30/1899 ", QDate(1899, 12, 30)},
      {"2/29/2024", QDate(2024, 2, 29)},
      {"7/4", QDate(2026, 7, 4)},          // year missing: this year
      {"1/2/76", QDate(1976, 1, 2)},       // century window of 50 years from 2026
      {"1/2/75", QDate(2075, 1, 2)},
      {"1/2/00", QDate(2000, 1, 2)},
      {"1/2/5", QDate(2005, 1, 2)},
      {"1/2/0099", QDate(99, 1, 2)},       // four digits written: taken as they are
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToDate(QString::fromLatin1(c.text)), c.expected) << c.text;
  }
}

TEST_F(ShortDateParsing, RejectsBadDates) {
  // Each bad text must fail in all three forms: Try returns false, the plain form throws
  // EConvertError, and Def returns the default. A day that does not exist, such as 2/30, is
  // refused, and only slashes separate the parts.
  for (const char* bad : {"", "abc", "2/30/2024", "13/1/2024", "1-2-2024", "1/2/2024 x", "1//2024", "2024"}) {
    QDate d;
    EXPECT_FALSE(TryStrToDate(QString::fromLatin1(bad), d)) << bad;
    EXPECT_THROW(StrToDate(QString::fromLatin1(bad)), EConvertError) << bad;
    EXPECT_EQ(StrToDateDef(QString::fromLatin1(bad), QDate(2000, 1, 1)), QDate(2000, 1, 1)) << bad;
  }
  try {
    StrToDate(QStringLiteral("abc"));
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid date"));
  }
}

TEST_F(ShortDateParsing, DateTimesAndTimes) {
  EXPECT_EQ(StrToDateTime(QStringLiteral("3/6/2024 2:05:09 PM")), QDateTime(QDate(2024, 3, 6), QTime(14, 5, 9)));
  EXPECT_EQ(StrToDateTime(QStringLiteral("3/6/2024 12:30 am")), QDateTime(QDate(2024, 3, 6), QTime(0, 30)));
  EXPECT_EQ(StrToDateTime(QStringLiteral("3/6/2024")), QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
  EXPECT_EQ(StrToDateTime(QStringLiteral("14:15")), QDateTime(QDate(1899, 12, 30), QTime(14, 15)));
  EXPECT_EQ(StrToTime(QStringLiteral("9:03:04.250")), QTime(9, 3, 4, 250));
  EXPECT_EQ(StrToTime(QStringLiteral("12 PM")), QTime(12, 0));
  // A round trip through the text form keeps the value.
  QDateTime dt(QDate(2024, 11, 3), QTime(17, 45, 1));
  EXPECT_EQ(StrToDateTime(DateTimeToStr(dt)), dt);
  // Hours past 23, 13 with PM, minutes past 59 and words in place of a time are all refused.
  for (const char* bad : {"25:00", "13:00 PM", "3/6/2024 10:61", "3/6/2024 noon"}) {
    QDateTime out;
    EXPECT_FALSE(TryStrToDateTime(QString::fromLatin1(bad), out)) << bad;
  }
  EXPECT_THROW(StrToDateTime(QStringLiteral("x")), EConvertError);
}

}  // namespace
