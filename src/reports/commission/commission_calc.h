// The arithmetic of the commission reports: which payment modes fall due in
// a month, the policy (or contract) year of a date, the rate of that year,
// and the printed lines of one policy with its commission or override.
//
// Everything here works on plain values so that the windows, the tests and
// the benchmark share one implementation.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

class TDataSet;
class TField;

namespace commission {

// Number masks of the reports.
inline constexpr const char* kMoneyMask = "\"$\"###,###.00";
inline constexpr const char* kLongMoneyMask = "\"$\"##,###,###,###.00";
inline constexpr const char* kRateMask = "###.####\"%\"";
inline constexpr const char* kAdvanceMask = "###.####%";

// For k from 0 to count - 1: is month start + k * step (12 stays 12, other
// values are taken modulo 12) equal to month? Start 12, step 2 gives 12, 2,
// 4, 6, 8, 10.
bool MonthInCycle(int count, int step, int start, int month);

// Payment modes of policies (commission report and audit): whether a policy
// whose cycle starts in startMonth pays in month. "Weekly", "Bi-Weekly",
// "Monthly", "Bank Draft", "Other" and "Payroll Deduct." always; "Bi-Monthly"
// every second month, "Quarterly" every third, "Semi-Annual" every sixth,
// "Annual" and "Lump Sum" once a year; any other text never.
bool PolicyModeDue(const QString& mode, int startMonth, int month);
// The same test in the query dialect, over SQL expressions of the mode, the
// start month and the month (a bound parameter): true rows are due.
QString PolicyModeDueSql(const QString& mode, const QString& startMonth, const QString& month);
// Payment modes of annuity deposits: "Withdrawal" never, "Bank Draft" and
// "Monthly" always, "Quarterly", "Semi-Annual", "Annual" and "Single Deposit"
// in their cycle; any other text never.
bool DepositModeDue(const QString& mode, int startMonth, int month);
// Commission payments a year of a policy mode: "Annual" and "Lump Sum" 1,
// "Semi-Annual" 2, "Quarterly" 4, "Bi-Monthly" 6, "Monthly" 12, "Bi-Weekly"
// 26, anything else 52.
int CommissionPaymentsPerYear(const QString& mode);

// Whole days from earlier to later.
qint64 WholeDays(const QDate& later, const QDate& earlier);
// Policy year of an age in days: days 0-364 are year 1, 365-729 year 2, ...
int PolicyYear(qint64 days);
// Index into a ten-year rate table (0..9 years 1 to 10, 10 the "10plus" rate).
inline int RateIndex(int year) { return year > 10 ? 10 : std::max(1, year) - 1; }

// The insured's name of a contact row: the company for a business client;
// otherwise first name, middle initial when present and last name joined by
// single blanks ("%s %s" or "%s %s %s"), cut to maxLength, and the company
// when that is blank.
QString InsuredName(const QString& first, const QString& mi, const QString& last, const QString& company,
                    bool business, int maxLength);

// Rates by year: index 0 to 9 years 1 to 10, index 10 year 11 and later.
using TYearRates = std::array<double, 11>;

// One row of the policy commission scratch table: a split with its policy.
struct TPolicyCommission {
  QString ProductType, Company, Name, Number, PlanName, Agent, Mode, OverrideMethod;
  QDate QueryDate;
  double Split = 0;
  double ModalPremium = 0, AnnualPremium = 0, AddlSum = 0, LumpSum = 0, FlatRate = 0;
  double AddlSumPct = 0, AdvanceRate = 0, OrAddlSumY1 = 0;
  bool Annualize = false;
  TYearRates C{}, Ls{}, Or{}, OrLs{};
};

// The kinds of line a policy prints, named after their amount column.
enum class TLineKind { ModalPremium, AddlSum, LumpSum, FlatRate };

// Reads rows of the scratch table (or a query over it) into a
// TPolicyCommission; the fields are looked up once.
class TPolicyCommissionReader {
 public:
  // queryDateField: "IssueDate" or "AppDate".
  TPolicyCommissionReader(const TDataSet& rows, const QString& queryDateField);
  void Read(TPolicyCommission& out) const;

 private:
  TField* f(const QString& name) const;
  const TDataSet& rows_;
  TField *productType_, *company_, *number_, *planName_, *agent_, *mode_, *overrideMethod_;
  TField *queryDate_, *split_, *modal_, *annual_, *addlSum_, *lumpSum_, *flatRate_;
  TField *addlSumPct_, *advanceRate_, *orAddlSum_, *annualize_;
  std::array<TField*, 11> c_{}, ls_{}, or_{}, orls_{};
};

// The lines of the policy commission (report id "CRPC", 12 texts a line) and
// override (report id "CRPO", 11 texts) reports for one commission date.
class TPolicyCommissionLines {
 public:
  TPolicyCommissionLines(const QDate& commissionDate, bool overrideReport)
      : commissionDate_(commissionDate), override_(overrideReport) {}

  double CommissionRateForYear(const TPolicyCommission& p, bool addlSum) const;
  double LumpSumRateForYear(const TPolicyCommission& p) const;
  double OverrideRateForYear(const TPolicyCommission& p, bool addlSum) const;
  double OverrideLumpSumRateForYear(const TPolicyCommission& p) const;
  int Year(const TPolicyCommission& p) const;
  // Days since the query date less the leap days between (decides the
  // renewal mark and the advance).
  int LessLeapDays(const TPolicyCommission& p) const;

  // One line of the commission report; adds its commission to the total.
  QStringList AddCommissionRows(const TPolicyCommission& p, TLineKind kind);
  // One line of the override report; adds its override to the total.
  QStringList AddOverrideRows(const TPolicyCommission& p, TLineKind kind);
  // Every line of one policy in report order: the premium line, then the
  // additional sum, lump sum and (commission report only) flat amount lines
  // where their amount is above 0.
  std::vector<QStringList> PolicyLines(const TPolicyCommission& p);
  // "TOTALS: n" with n policies, nine empty texts, then the total in the
  // 11th (override) or 12th (commission) text.
  QStringList AddTotalsRow(int policies) const;

  double TotalCommission = 0;
  bool OverrideReport() const { return override_; }

 private:
  QDate commissionDate_;
  bool override_;
};

}  // namespace commission
