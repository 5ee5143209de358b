// Date and age arithmetic shared by the client, activity and report windows.
// Moments are day numbers with the time of day as the fraction; day 0 is
// 30 December 1899, which is also how an empty date reads.
#pragma once

#include "platform/format/format.h"

// Whole years from the birth date to today; 0 when the birth year is not
// before the current year. The second form takes "today" explicitly.
int YearsOfAge(TDateTime birthDate);
int YearsOfAge(TDateTime birthDate, TDateTime today);

// Number of leap years from the earlier date's year through the later date's
// year, both included; 0 unless the earlier year is before the later one.
int LeapYearsBetween(TDateTime later, TDateTime earlier);

// Whole days of later - earlier (fraction cut off towards zero) less
// LeapYearsBetween(later, earlier).
int DaysBetweenLessLeapDays(TDateTime later, TDateTime earlier);

// DaysBetweenLessLeapDays / 365 as a real number; 0 when either date is
// exactly 0 (an empty date). Callers pass today and a date of birth.
double AgeInYears(TDateTime later, TDateTime earlier);

// moment + minutes / 1440 days; 0 when the given moment is negative.
TDateTime AddMinutes(int minutes, TDateTime moment);
