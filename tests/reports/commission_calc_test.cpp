/*
 * Checks the commission arithmetic on its own: which calendar months a policy or deposit mode
 * falls due in, how a day count becomes a policy year and a rate slot, how many payments a mode
 * counts per year, the text rows and totals built for one policy on a commission date, and how an
 * insured's name is put together. The line tests start each case from basePolicy, change only what
 * the case is about, and compare every cell of the rows produced. A change to formatting or
 * arithmetic therefore shows up as a text difference in a named case.
 */
#include <gtest/gtest.h>

#include "reports/commission/commission_calc.h"

using namespace commission;

// Each row gives a mode, its start month and the months from 1 to 12 in which it is due. Quarterly
// from 11 steps by three both ways to 2, 5, 8 and 11. Monthly, Bank Draft and Payroll Deduct. are
// due every month whatever the start.
TEST(CommissionCalc, MonthsOfAPaymentCycle) {
  struct Case {
    const char* mode;
    int start;
    QList<int> due;
  } cases[] = {
      {"Quarterly", 11, {2, 5, 8, 11}},
      {"Semi-Annual", 12, {6, 12}},
      {"Bi-Monthly", 12, {2, 4, 6, 8, 10, 12}},
      {"Annual", 7, {7}},
      {"Lump Sum", 1, {1}},
      {"Monthly", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"Bank Draft", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"Payroll Deduct.", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"", 3, {}},
      {"monthly", 3, {}},  // modes compare exactly
  };
  for (const Case& c : cases) {
    QList<int> due;
    // Months are tried in order, so the collected list is ascending and compares directly with the
    // table's list.
    for (int m = 1; m <= 12; ++m)
      if (PolicyModeDue(QString::fromLatin1(c.mode), c.start, m)) due << m;
    EXPECT_EQ(due, c.due) << c.mode << " from " << c.start;
  }
  // Deposits: a withdrawal is never due, a single deposit only in its month.
  for (int m = 1; m <= 12; ++m) {
    // Deposits follow their own rules. A Quarterly deposit is due like the policy mode, but
    // Bi-Monthly, due six times a year for a policy, is never due for a deposit.
    EXPECT_FALSE(DepositModeDue("Withdrawal", 6, m));
    EXPECT_EQ(DepositModeDue("Single Deposit", 6, m), m == 6);
    EXPECT_EQ(DepositModeDue("Quarterly", 11, m), m == 2 || m == 5 || m == 8 || m == 11);
    EXPECT_FALSE(DepositModeDue("Bi-Monthly", 6, m));
  }
}

// Each 365 days starts a new year, counting from year 1 at day 0: 3649 / 365 is 9 whole years, so
// year 10, and 3650 gives year 11. RateIndex is the year less one, the slot used in the rate
// arrays.
TEST(CommissionCalc, PolicyYearsAndPaymentsPerYear) {
  EXPECT_EQ(PolicyYear(0), 1);
  EXPECT_EQ(PolicyYear(364), 1);
  EXPECT_EQ(PolicyYear(365), 2);
  EXPECT_EQ(PolicyYear(3649), 10);
  EXPECT_EQ(PolicyYear(3650), 11);
  EXPECT_EQ(RateIndex(10), 9);
  EXPECT_EQ(RateIndex(11), 10);
  // Bank Draft, Payroll Deduct. and any unlisted mode such as Other count 52 payments, the same as
  // Weekly.
  const std::pair<const char*, int> modes[] = {{"Annual", 1},  {"Lump Sum", 1},   {"Semi-Annual", 2},
                                               {"Quarterly", 4}, {"Bi-Monthly", 6}, {"Monthly", 12},
                                               {"Bi-Weekly", 26}, {"Weekly", 52},   {"Bank Draft", 52},
                                               {"Payroll Deduct.", 52}, {"Other", 52}};
  for (const auto& [mode, n] : modes) EXPECT_EQ(CommissionPaymentsPerYear(mode), n) << mode;
}

namespace {
// A monthly Term policy with the whole split, a modal premium of 100 and no extras. Its first ten
// rate slots hold 10%, 20% and so on up to 100%, so the percent on a line tells which year was
// used. Slot 10 holds the 1.5% rate for year 11 onwards.
TPolicyCommission basePolicy() {
  TPolicyCommission p;
  p.ProductType = "Term";
  p.Company = "Acme Life";
  p.Name = "John Q Public";
  p.Number = "A100";
  p.PlanName = "Gold";
  p.Agent = "Smith";
  p.Mode = "Monthly";
  p.Split = 100;
  p.ModalPremium = 100;
  for (int i = 0; i < 10; ++i) p.C[size_t(i)] = 10 * (i + 1);
  p.C[10] = 1.5;
  return p;
}
}  // namespace

// Each case: one policy, its commission date, and the texts of its lines.
TEST(CommissionCalc, CommissionLinesByYearSplitAndAdvance) {
  // issue becomes the policy's QueryDate, comm is the date the lines are built for, setup changes
  // the base policy, and total is the expected TotalCommission after PolicyLines.
  struct Case {
    const char* what;
    QDate issue, comm;
    std::function<void(TPolicyCommission&)> setup;
    std::vector<QStringList> lines;
    double total;
  };
  const std::vector<Case> cases = {
      {"year 2 by days, no renewal mark when the leap day is taken off",
       QDate(2003, 6, 1), QDate(2004, 6, 1), [](TPolicyCommission& p) {
         // From 6/1/2003 to 6/1/2004 is 366 days. Less the leap day it is 365, year 2 and the 20%
         // rate, so one payment is $20.00. The advance is 50% of 100 * 12 * 0.20 = 240, that is
         // 120.
         p.Annualize = true;
         p.AdvanceRate = 50;
       },
       {{"Term", "Acme Life", "6/1/2003", "John Q Public", "A100", "$100.00", "Monthly", "20%", "$20.00", "Yes",
         "50%", "$120.00"}},
       120.0},
      {"renewal mark after 365 days less leap days", QDate(2002, 6, 1), QDate(2004, 6, 1), {},
       {{"Term", "Acme Life", "6/1/2002", "John Q Public", "A100", "$100.00", "Monthly", "30% R", "$30.00", "No", "",
         "$30.00"}},
       30.0},
      {"split of 50 marks the amount and halves the commission", QDate(2004, 1, 10), QDate(2004, 6, 15),
       [](TPolicyCommission& p) { p.Split = 50; },
       {{"Term", "Acme Life", "1/10/2004", "John Q Public", "A100", "$100.00 S", "Monthly", "10%", "$5.00", "No", "",
         "$5.00"}},
       5.0},
      {"year 11 uses the 10plus rate; additional sum, lump sum and flat lines", QDate(1994, 6, 1), QDate(2004, 6, 15),
       [](TPolicyCommission& p) {
         // 1994 to 2004 is more than 3650 days even without its three leap days, so year 11 and
         // the 1.5% rate apply to the premium and to the additional sum, whose own 7% is not used.
         // The lump sum takes Ls[10] and the flat rate is added as it stands: 1.5 + 15 + 8 + 12.5
         // = 37.
         p.AddlSum = 1000;
         p.AddlSumPct = 7;
         p.LumpSum = 200;
         p.Ls[10] = 4;
         p.FlatRate = 12.5;
       },
       {{"Term", "Acme Life", "6/1/1994", "John Q Public", "A100", "$100.00", "Monthly", "1.5% R", "$1.50", "No", "",
         "$1.50"},
        {"  Additional Sum", "", "", "", "", "$1,000.00", "", "1.5% R", "$15.00", "No", "", "$15.00"},
        {"  Lump Sum", "", "", "", "", "$200.00", "", "4% R", "$8.00", "No", "", "$8.00"},
        {"  Flat Amount", "", "", "", "", "", "", "", "$12.50", "", "", "$12.50"}},
       37.0},
      {"bank draft advances 52 payments; first-year additional sum at its own percent", QDate(2004, 3, 1),
       QDate(2004, 6, 15),
       [](TPolicyCommission& p) {
         // An issue in March 2004 is still year 1, so the 10% first-year rate and the additional
         // sum's own 3% apply.
         p.Mode = "Bank Draft";
         p.ModalPremium = 10;
         p.Annualize = true;
         p.AdvanceRate = 75;
         p.AddlSum = 100;
         p.AddlSumPct = 3;
       },
       // 0.75 * (10 * 52 * 0.10) = 39; 0.75 * (100 * 52 * 0.03) = 117.
       {{"Term", "Acme Life", "3/1/2004", "John Q Public", "A100", "$10.00", "Bank Draft", "10%", "$1.00", "Yes",
         "75%", "$39.00"},
        {"  Additional Sum", "", "", "", "", "$100.00", "", "3%", "$3.00", "Yes", "75%", "$117.00"}},
       156.0},
      {"cents round half away from zero", QDate(2004, 1, 10), QDate(2004, 6, 15),
       [](TPolicyCommission& p) {
         // The line text rounds to cents while TotalCommission keeps the unrounded product; a
         // split below 100 marks the amount with S.
         p.ModalPremium = 33.33;
         p.C[0] = 12.5;
         p.Split = 30;
       },
       // 33.33 * 0.125 * 0.30 = 1.2498750
       {{"Term", "Acme Life", "1/10/2004", "John Q Public", "A100", "$33.33 S", "Monthly", "12.5%", "$1.25", "No",
         "", "$1.25"}},
       1.249875},
  };
  // Each case works on a fresh copy of the base policy, so one case's setup never reaches the
  // next.
  for (const Case& c : cases) {
    TPolicyCommission p = basePolicy();
    p.QueryDate = c.issue;
    if (c.setup) c.setup(p);
    // false chooses the commission report, whose rows have twelve columns; the override report
    // passes true.
    TPolicyCommissionLines lines(c.comm, false);
    EXPECT_EQ(lines.PolicyLines(p), c.lines) << c.what;
    EXPECT_NEAR(lines.TotalCommission, c.total, 1e-9) << c.what;
    // The number passed to AddTotalsRow is shown after the TOTALS label in the first cell.
    const QStringList totals = lines.AddTotalsRow(1);
    ASSERT_EQ(totals.size(), 12);
    EXPECT_EQ(totals[0], "TOTALS: 1");
  }
}

TEST(CommissionCalc, OverrideLinesByMethod) {
  TPolicyCommission p = basePolicy();
  p.QueryDate = QDate(2004, 1, 10);
  p.Split = 50;
  p.ModalPremium = 200;
  p.C[0] = 40;
  p.Or[0] = 10;
  p.AddlSum = 500;
  p.AddlSumPct = 6;
  p.OrAddlSumY1 = 4;
  p.FlatRate = 99;  // the override report has no flat-amount line
  p.OverrideMethod = "C";
  // The override report adds plan name and agent columns and shows the override rate in place of
  // the commission rate, eleven columns in all. The additional sum uses OrAddlSumY1 as its
  // override percent, and the amount is written without a leading zero ($.60).
  TPolicyCommissionLines c(QDate(2004, 6, 15), true);
  // Method C: ((a * cr) * s) * o; 200*.4*.5*.1 = 4; 500*.06*.5*.04 = 0.6.
  const std::vector<QStringList> expected = {
      {"Term", "Acme Life", "1/10/2004", "John Q Public", "A100", "Gold", "Smith", "$200.00 S", "Monthly", "10%", "$4.00"},
      {"  Additional Sum", "", "", "", "", "", "", "$500.00 S", "", "4%", "$.60"}};
  EXPECT_EQ(c.PolicyLines(p), expected);
  EXPECT_NEAR(c.TotalCommission, 4.6, 1e-9);
  const QStringList totals = c.AddTotalsRow(3);
  ASSERT_EQ(totals.size(), 11);
  EXPECT_EQ(totals[0], "TOTALS: 3");
  EXPECT_EQ(totals[10], "$4.60");

  // Any other method: (s * a) * o, regardless of the commission rate.
  p.OverrideMethod = "P";
  p.AddlSum = 0;
  TPolicyCommissionLines other(QDate(2004, 6, 15), true);
  EXPECT_EQ(other.PolicyLines(p).at(0).at(10), "$10.00");  // .5 * 200 * .1
}

// Given, middle and last names are joined with single spaces and an empty middle name is left out.
// The company is used when every name part is empty or when the flag is set. The result is no
// longer than the given length: 20 + 1 + 25 = 46 characters come back as 40.
TEST(CommissionCalc, InsuredNames) {
  EXPECT_EQ(InsuredName("John", "Q", "Public", "Co", false, 40), "John Q Public");
  EXPECT_EQ(InsuredName("John", "", "Public", "Co", false, 40), "John Public");
  EXPECT_EQ(InsuredName("", "", "", "Widget Works", false, 40), "Widget Works");
  EXPECT_EQ(InsuredName("John", "", "Public", "Widget Works", true, 40), "Widget Works");
  EXPECT_EQ(InsuredName(QString(20, 'a'), "", QString(25, 'b'), "", false, 40).size(), 40);
}
