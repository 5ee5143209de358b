/*
 * Tests date arithmetic on day-count values whose whole part is the day and whose fraction is the
 * time of day. It covers whole years of age, leap years and leap-free day counts between two
 * dates, age in 365-day years, and adding minutes. Parameterized suites label each row, so a
 * failure names its case.
 */
#include "core/helpers/date_helpers.h"

#include <gtest/gtest.h>

namespace {

// Day number of a date at midnight.
double D(int y, int m, int d) { return QDateToDateTime(QDate(y, m, d)); }
// Minutes since midnight over 1440 give the fraction of a day.
double T(int h, int n) { return (h * 60 + n) / 1440.0; }

struct AgeCase {
  const char* what;
  QDate birth;
  QDate today;
  int years;
};

class YearsOfAgeTest : public ::testing::TestWithParam<AgeCase> {};

TEST_P(YearsOfAgeTest, WholeYears) {
  const AgeCase& c = GetParam();
  EXPECT_EQ(YearsOfAge(QDateToDateTime(c.birth), QDateToDateTime(c.today)), c.years) << c.what;
}

// A 29 February birthday counts on 1 March in common years, so 28 February 2023 gives 22 and 1
// March gives 23. A birth after today gives 0, not a negative age.
INSTANTIATE_TEST_SUITE_P(
    Cases, YearsOfAgeTest,
    ::testing::Values(
        AgeCase{"birthday today", QDate(1980, 6, 15), QDate(2024, 6, 15), 44},
        AgeCase{"birthday tomorrow", QDate(1980, 6, 16), QDate(2024, 6, 15), 43},
        AgeCase{"birthday yesterday", QDate(1980, 6, 14), QDate(2024, 6, 15), 44},
        AgeCase{"later month", QDate(1980, 7, 1), QDate(2024, 6, 30), 43},
        AgeCase{"earlier month", QDate(1980, 5, 31), QDate(2024, 6, 1), 44},
        AgeCase{"29 Feb born, 28 Feb common year", QDate(2000, 2, 29), QDate(2023, 2, 28), 22},
        AgeCase{"29 Feb born, 1 Mar common year", QDate(2000, 2, 29), QDate(2023, 3, 1), 23},
        AgeCase{"29 Feb born, 29 Feb leap year", QDate(2000, 2, 29), QDate(2024, 2, 29), 24},
        AgeCase{"born this year", QDate(2024, 1, 1), QDate(2024, 12, 31), 0},
        AgeCase{"born in the future", QDate(2030, 1, 1), QDate(2024, 12, 31), 0},
        AgeCase{"born last year, birthday ahead", QDate(2023, 12, 31), QDate(2024, 12, 30), 0},
        AgeCase{"empty date counts from 1899", QDate(1899, 12, 30), QDate(2024, 12, 30), 125}));

TEST(YearsOfAge, TodayFormUsesTheClock) {
  const QDate today = QDate::currentDate();
  EXPECT_EQ(YearsOfAge(QDateToDateTime(today.addYears(-30))), 30);
  // One day short of the 30th birthday still counts 29.
  EXPECT_EQ(YearsOfAge(QDateToDateTime(today.addYears(-30).addDays(1))), 29);
}

struct SpanCase {
  const char* what;
  double later;
  double earlier;
  int leapYears;
  int daysLessLeap;
};

class DaySpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(DaySpanTest, LeapYearsAndDays) {
  const SpanCase& c = GetParam();
  EXPECT_EQ(LeapYearsBetween(c.later, c.earlier), c.leapYears) << c.what;
  EXPECT_EQ(DaysBetweenLessLeapDays(c.later, c.earlier), c.daysLessLeap) << c.what;
}

// Day counts drop fractions and subtract the leap years found. 2001-01-01 + 0.9 less 2000-01-01 +
// 0.1 is 366 whole days; less the 2000 leap day, that gives 365. Reversed dates give a negative
// span and no leap years.
INSTANTIATE_TEST_SUITE_P(
    Cases, DaySpanTest,
    ::testing::Values(
        // 1461 days, leap years 2000 and 2004 both counted.
        SpanCase{"2000-03-01..2004-03-01", D(2004, 3, 1), D(2000, 3, 1), 2, 1459},
        SpanCase{"same year counts no leap year", D(2024, 12, 31), D(2024, 1, 1), 0, 365},
        SpanCase{"1900 is not a leap year", D(1901, 1, 1), D(1899, 12, 31), 0, 366},
        SpanCase{"2100 is not, 2096 is", D(2100, 6, 1), D(2095, 6, 1), 1, 1825},
        SpanCase{"fraction cut off", D(2001, 1, 1) + 0.9, D(2000, 1, 1) + 0.1, 1, 365},
        SpanCase{"later before earlier", D(2000, 1, 1), D(2004, 1, 1), 0, -1461}));

struct AgeInYearsCase {
  const char* what;
  double later;
  double earlier;
  double years;
};

class AgeInYearsTest : public ::testing::TestWithParam<AgeInYearsCase> {};

TEST_P(AgeInYearsTest, RealYears) {
  const AgeInYearsCase& c = GetParam();
  EXPECT_DOUBLE_EQ(AgeInYears(c.later, c.earlier), c.years) << c.what;
}

// A time of day on the birth date shortens the span: 9132 days less 0.5, cut to 9131, less 7 leap
// days (2000 to 2024), give 9124, over 365. A zero date on either side gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgeInYearsTest,
    ::testing::Values(AgeInYearsCase{"four years over two leap days", D(2004, 3, 1), D(2000, 3, 1), 1459 / 365.0},
                      AgeInYearsCase{"empty birth date", D(2024, 5, 1), 0, 0},
                      AgeInYearsCase{"empty today", 0, D(1950, 5, 1), 0},
                      AgeInYearsCase{"birth date with time of day", D(2024, 5, 1), D(1999, 5, 1) + 0.5,
                                     9124 / 365.0}));

TEST(AddMinutes, AddsAndCrossesMidnight) {
  const double day = D(2024, 3, 10);
  EXPECT_NEAR(AddMinutes(-60, day + T(0, 30)), D(2024, 3, 9) + T(23, 30), 1e-9);
  EXPECT_NEAR(AddMinutes(90, day + T(23, 0)), D(2024, 3, 11) + T(0, 30), 1e-9);
  EXPECT_NEAR(AddMinutes(0, day + T(9, 0)), day + T(9, 0), 1e-12);
  // A negative moment gives 0, while moment 0 still takes the minutes.
  EXPECT_EQ(AddMinutes(10, -1), 0.0);
  EXPECT_NEAR(AddMinutes(10, 0), T(0, 10), 1e-12);
}

}  // namespace
