#include "core/helpers/date_helpers.h"

#include <cmath>

namespace {

const QDate& DayZero() {
  static const QDate zero(1899, 12, 30);
  return zero;
}

}  // namespace

QDate DayNumberToDate(double moment) {
  return DayZero().addDays(static_cast<qint64>(std::trunc(moment)));
}

double DateToDayNumber(const QDate& date) {
  return static_cast<double>(DayZero().daysTo(date));
}

int YearsOfAge(double birthDate) {
  return YearsOfAge(birthDate, DateToDayNumber(QDate::currentDate()));
}

int YearsOfAge(double birthDate, double today) {
  const QDate birth = DayNumberToDate(birthDate);
  const QDate now = DayNumberToDate(today);
  if (birth.year() >= now.year()) return 0;
  int years = now.year() - birth.year();
  // Birthday still ahead this year. A 29 February birthday in a common year
  // counts as reached on 1 March, not on 28 February.
  if (birth.month() > now.month() || (birth.month() == now.month() && birth.day() > now.day()))
    --years;
  return years;
}

int LeapYearsBetween(double later, double earlier) {
  const int from = DayNumberToDate(earlier).year();
  const int to = DayNumberToDate(later).year();
  if (from >= to) return 0;
  int count = 0;
  for (int y = from; y <= to; ++y)
    if (QDate::isLeapYear(y)) ++count;
  return count;
}

int DaysBetweenLessLeapDays(double later, double earlier) {
  return static_cast<int>(std::trunc(later - earlier)) - LeapYearsBetween(later, earlier);
}

double AgeInYears(double later, double earlier) {
  if (later == 0.0 || earlier == 0.0) return 0.0;
  return DaysBetweenLessLeapDays(later, earlier) / 365.0;
}

double AddMinutes(int minutes, double moment) {
  if (moment < 0.0) return 0.0;
  return moment + minutes / 1440.0;
}
