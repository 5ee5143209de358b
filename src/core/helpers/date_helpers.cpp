/*
 * Does age and date-span arithmetic on day-number moments. YearsOfAge compares calendar year,
 * month and day. The span functions work in whole days, and DaysBetweenLessLeapDays subtracts the
 * LeapYearsBetween count so that AgeInYears can divide by a plain 365. AddMinutes converts minutes
 * into a day fraction.
 */
#include "core/helpers/date_helpers.h"

#include <cmath>

int YearsOfAge(TDateTime birthDate) { return YearsOfAge(birthDate, Date()); }

int YearsOfAge(TDateTime birthDate, TDateTime today) {
  const QDate birth = DateTimeToQDate(birthDate);
  const QDate now = DateTimeToQDate(today);
  if (birth.year() >= now.year()) return 0;
  // For someone born 15 June 1990, on 14 June 2024 this starts at 34, and the birthday check below
  // lowers it to 33.
  int years = now.year() - birth.year();
  // Birthday still ahead this year. A 29 February birthday in a common year
  // counts as reached on 1 March, not on 28 February.
  if (birth.month() > now.month() || (birth.month() == now.month() && birth.day() > now.day()))
    --years;
  return years;
}

int LeapYearsBetween(TDateTime later, TDateTime earlier) {
  const int from = DateTimeToQDate(earlier).year();
  const int to = DateTimeToQDate(later).year();
  if (from >= to) return 0;
  int count = 0;
  for (int y = from; y <= to; ++y)
    if (IsLeapYear(y)) ++count;
  return count;
}

int DaysBetweenLessLeapDays(TDateTime later, TDateTime earlier) {
  return static_cast<int>(std::trunc(later - earlier)) - LeapYearsBetween(later, earlier);
}

double AgeInYears(TDateTime later, TDateTime earlier) {
  if (later == 0.0 || earlier == 0.0) return 0.0;
  return DaysBetweenLessLeapDays(later, earlier) / 365.0;
}

TDateTime AddMinutes(int minutes, TDateTime moment) {
  if (moment < 0.0) return 0.0;
  // For example, 90 minutes adds 0.0625 of a day. A moment of exactly 0 is not negative, so it is
  // shifted like any other.
  return moment + minutes / 1440.0;
}
