// Date and age arithmetic shared by the client, activity and report windows.
// Moments are day numbers with the time of day as the fraction; day 0 is
// 30 December 1899, which is also how an empty date reads.
#pragma once

#include <QDate>

// The calendar date of a day number (the whole-day part, cut towards zero as
// the stored values are).
QDate DayNumberToDate(double moment);
double DateToDayNumber(const QDate& date);

// Whole years from the birth date to today; 0 when the birth year is not
// before the current year. The second form takes "today" explicitly.
int YearsOfAge(double birthDate);
int YearsOfAge(double birthDate, double today);

// Number of leap years from the earlier date's year through the later date's
// year, both included; 0 unless the earlier year is before the later one.
int LeapYearsBetween(double later, double earlier);

// Whole days of later - earlier (fraction cut off towards zero) less
// LeapYearsBetween(later, earlier).
int DaysBetweenLessLeapDays(double later, double earlier);

// DaysBetweenLessLeapDays / 365 as a real number; 0 when either date is
// exactly 0 (an empty date). Callers pass today and a date of birth.
double AgeInYears(double later, double earlier);

// moment + minutes / 1440 days; 0 when the given moment is negative.
double AddMinutes(int minutes, double moment);
