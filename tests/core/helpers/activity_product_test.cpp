/*
 * Checks lookup tables and small calculations for activities and premiums. Code-to-text lists fall
 * back to the number itself, and duration text splits at an hour. Reminder moments are offset by a
 * lead time. Payment counts per year need the exact mode name, and an annual premium is built from
 * a modal amount.
 */
#include <gtest/gtest.h>

#include "core/helpers/activity_text.h"
#include "core/helpers/date_helpers.h"
#include "core/helpers/product_helpers.h"

namespace {

TEST(ActivityTexts, CodesAndOutOfRange) {
  struct Case {
    // Each case names the function it checks, so one table covers four lookups.
    QString (*fn)(int);
    int code;
    const char* text;
  };
  const Case cases[] = {
      {ActivityTypeText, 0, "Call"},       {ActivityTypeText, 1, "Meeting"},
      {ActivityTypeText, 2, "To-Do"},      {ActivityTypeText, 3, "Support"},
      {ActivityTypeText, 4, "4"},          {ActivityTypeText, -1, "-1"},
      {PriorityText, 0, "Low"},            {PriorityText, 1, "Medium"},
      {PriorityText, 2, "High"},           {PriorityText, 3, "Urgent"},
      {PriorityText, 9, "9"},              {ActivityStatusText, 0, "Incomplete"},
      {ActivityStatusText, 1, "Completed"}, {ActivityStatusText, 2, "Ignored"},
      {ActivityStatusText, 3, "3"},        {LeadTimeText, 0, "10 Min."},
      {LeadTimeText, 3, "1 Hr."},          {LeadTimeText, 7, "12 Hr."},
      {LeadTimeText, 8, "1 Day"},          {LeadTimeText, 9, "1 Week"},
      {LeadTimeText, 10, "2 Weeks"},       {LeadTimeText, 13, "90 Days"},
      {LeadTimeText, 14, "14"},
  };
  // Codes outside a list come back as their decimal text, e.g. 4 gives "4" and -1 gives "-1".
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.code), QString(c.text)) << c.text;
  // Fourteen lead-time texts for codes 0 to 13, matching LeadTimeText's fallback at 14.
  EXPECT_EQ(LeadTimeTexts().size(), 14);
  EXPECT_EQ(LeadTimeTexts().at(11), "30 Days");
}

TEST(DurationText, MinutesAndHours) {
  // Minutes under 60, negative ones included, stay in minutes; 605 splits into 10 hr 5 min.
  const std::pair<qint16, const char*> cases[] = {
      {0, "0 min"}, {5, "5 min"}, {45, "45 min"}, {59, "59 min"}, {60, "1 hr 0 min"}, {90, "1 hr 30 min"},
      {605, "10 hr 5 min"}, {-5, "-5 min"},
  };
  for (const auto& [minutes, text] : cases) EXPECT_EQ(DurationText(minutes), QString(text)) << text;
}

TEST(RemindMoment, LeadTimeOffsets) {
  // 9.0 / 24 is the day fraction for 9:00.
  const double start = QDateToDateTime(QDate(2024, 5, 15)) + 9.0 / 24;  // 15 May 9:00
  struct Case {
    int leadTime;
    QDate day;
    int minuteOfDay;
  };
  // Each reminder is the start less its lead time. Code 7 lands on 14 May 21:00, and 13 on 15
  // February, since February 2024 has 29 days. Code 14 is out of range and leaves the start
  // unchanged.
  const Case cases[] = {
      {0, QDate(2024, 5, 15), 8 * 60 + 50}, {3, QDate(2024, 5, 15), 8 * 60},
      {7, QDate(2024, 5, 14), 21 * 60},     {8, QDate(2024, 5, 14), 9 * 60},
      {9, QDate(2024, 5, 8), 9 * 60},       {13, QDate(2024, 2, 15), 9 * 60},
      {14, QDate(2024, 5, 15), 9 * 60},
  };
  for (const Case& c : cases) {
    const double m = RemindMoment(start, c.leadTime);
    EXPECT_EQ(DateTimeToQDate(m), c.day) << c.leadTime;
    // The fraction of the day times 1440 gives the minute of the day.
    EXPECT_NEAR((m - std::trunc(m)) * 1440, c.minuteOfDay, 1e-6) << c.leadTime;
  }
}

TEST(PaymentsPerYear, ModesCountedExactly) {
  // Mode names match exactly: lowercase or a trailing blank counts as unknown and gives 0.
  const std::pair<const char*, int> cases[] = {
      {"Weekly", 52},   {"Bi-Weekly", 26}, {"Monthly", 12},     {"Bank Draft", 12},
      {"Payroll Deduct.", 12}, {"Bi-Monthly", 6}, {"Quarterly", 4}, {"Semi-Annual", 2},
      {"Annual", 1},    {"Lump Sum", 1},   {"Other", 0},        {"", 0},
      {"monthly", 0},   {"Monthly ", 0},
  };
  for (const auto& [mode, n] : cases) EXPECT_EQ(PaymentsPerYear(mode), n) << mode;
  // The pick-list order differs from the order of the table above.
  EXPECT_EQ(PaymentModeItems(), (QStringList{"Weekly", "Bi-Weekly", "Bank Draft", "Monthly", "Bi-Monthly",
                                             "Quarterly", "Semi-Annual", "Annual", "Payroll Deduct.", "Other",
                                             "Lump Sum"}));
}

TEST(AnnualFromModal, PaymentModeRule) {
  struct Case {
    double modal;
    const char* mode;
    double addl;
    std::optional<double> annual;
  };
  // Annual is (modal + addl) × payments per year, e.g. (100 + 10) × 12 = 1320. Lump Sum takes the
  // modal alone (100). A mode with no count, or a modal of zero or less, gives no value.
  const Case cases[] = {
      {100, "Monthly", 10, 1320},  {100, "Annual", 10, 110},     {100, "Lump Sum", 10, 100},
      {100, "Other", 10, std::nullopt}, {100, "", 10, std::nullopt}, {0, "Monthly", 10, std::nullopt},
      {-5, "Monthly", 0, std::nullopt}, {100, "monthly", 0, std::nullopt}, {25, "Weekly", 0, 1300},
      {33.33, "Monthly", 0, 399.96}, {100, "Quarterly", 0, 400}, {12.5, "Semi-Annual", 2.5, 30},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = AnnualFromModal(c.modal, c.mode, c.addl);
    ASSERT_EQ(got.has_value(), c.annual.has_value()) << c.modal << " " << c.mode;
    if (got) EXPECT_DOUBLE_EQ(*got, *c.annual) << c.modal << " " << c.mode;
  }
}

}  // namespace
