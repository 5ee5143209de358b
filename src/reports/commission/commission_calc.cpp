/*
 * Holds the payment-schedule rules for policy and deposit modes, the day counts and contract year
 * used for rate lookup, and the insured-name rule. It also holds a reader and a line builder for
 * the policy commission reports. TPolicyCommissionReader looks up its dataset's fields once and
 * then copies the current row into a TPolicyCommission. TPolicyCommissionLines turns each such
 * record into text rows for either the commission or the override layout, adding each row's amount
 * to TotalCommission. AddTotalsRow then closes the report with that sum.
 */
#include "reports/commission/commission_calc.h"

#include "core/helpers/date_helpers.h"
#include "core/helpers/text_helpers.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/format.h"

namespace commission {

// Months 12 apart share a slot: n == 12 stays 12, since 12 % 12 would give 0. For example, a start
// of 11 with step 3 and count 4 visits 11, 2, 5 and 8. With count 1 only the start month matches.
bool MonthInCycle(int count, int step, int start, int month) {
  for (int k = 0; k < count; ++k) {
    const int n = start + k * step;
    if ((n == 12 ? 12 : n % 12) == month) return true;
  }
  return false;
}

namespace {

// The payment cycles of policy modes: `count` payments a year, `step`
// months apart from the start month; count 0 pays every month. Each cycle
// fills the year (count * step is 12, or one payment), so a month is in it
// when it lies a whole number of steps from the start.
struct ModeCycle {
  // A count of 0 means the mode is due every month. A step of 0, with count 1, means it is due
  // only in the start month.
  const char* mode;
  int count, step;
};
constexpr ModeCycle kPolicyModeCycles[] = {
    {"Weekly", 0, 0},     {"Bi-Weekly", 0, 0},  {"Monthly", 0, 0},     {"Bank Draft", 0, 0},
    {"Other", 0, 0},      {"Payroll Deduct.", 0, 0}, {"Bi-Monthly", 6, 2}, {"Quarterly", 4, 3},
    {"Semi-Annual", 2, 6}, {"Annual", 1, 0},    {"Lump Sum", 1, 0}};

}  // namespace

// A mode not in the table is never due.
bool PolicyModeDue(const QString& mode, int startMonth, int month) {
  for (const ModeCycle& c : kPolicyModeCycles)
    if (mode == QLatin1String(c.mode)) return c.count == 0 || MonthInCycle(c.count, c.step, startMonth, month);
  return false;
}

// Builds an SQL CASE giving the same result as PolicyModeDue, with each argument pasted in as an
// SQL expression. A monthly-type mode gives 1, and a once-a-year mode compares the two months.
// Other modes test "(month - start + 12) % step = 0", where the +12 keeps the difference from
// going negative. Quarterly with start 11 is due in month 2, because (2 - 11 + 12) % 3 = 0.
QString PolicyModeDueSql(const QString& mode, const QString& startMonth, const QString& month) {
  QString cases;
  for (const ModeCycle& c : kPolicyModeCycles) {
    const QString due = c.count == 0  ? QStringLiteral("1")
                        : c.step == 0 ? QStringLiteral("%1 = %2").arg(startMonth, month)
                                      : QStringLiteral("(%2 - %1 + 12) % %3 = 0").arg(startMonth, month).arg(c.step);
    cases += QStringLiteral(" WHEN \"%1\" THEN %2").arg(QLatin1String(c.mode), due);
  }
  return QStringLiteral("(CASE %1%2 ELSE 0 END)").arg(mode, cases);
}

// Deposit modes keep their own rules. "Single Deposit" counts like Annual, and "Bi-Monthly" falls
// through to false.
bool DepositModeDue(const QString& mode, int startMonth, int month) {
  if (mode == QLatin1String("Bank Draft") || mode == QLatin1String("Monthly")) return true;
  if (mode == QLatin1String("Quarterly")) return MonthInCycle(4, 3, startMonth, month);
  if (mode == QLatin1String("Semi-Annual")) return MonthInCycle(2, 6, startMonth, month);
  if (mode == QLatin1String("Annual") || mode == QLatin1String("Single Deposit"))
    return MonthInCycle(1, 0, startMonth, month);
  return false;  // "Withdrawal" and unknown modes
}

int CommissionPaymentsPerYear(const QString& mode) {
  if (mode == QLatin1String("Annual") || mode == QLatin1String("Lump Sum")) return 1;
  if (mode == QLatin1String("Semi-Annual")) return 2;
  if (mode == QLatin1String("Quarterly")) return 4;
  if (mode == QLatin1String("Bi-Monthly")) return 6;
  if (mode == QLatin1String("Monthly")) return 12;
  if (mode == QLatin1String("Bi-Weekly")) return 26;
  // Any other mode, Weekly included, counts 52 payments a year.
  return 52;
}

qint64 WholeDays(const QDate& later, const QDate& earlier) {
  // An invalid date on either side gives 0. The count is negative when earlier is after later.
  if (!later.isValid() || !earlier.isValid()) return 0;
  return earlier.daysTo(later);
}

// Days 0 to 364 give year 1, and 365 gives year 2.
int PolicyYear(qint64 days) { return int(days / 365) + 1; }

QString InsuredName(const QString& first, const QString& mi, const QString& last, const QString& company,
                    bool business, int maxLength) {
  // A business insured always shows its company name. A person shows the company only when the
  // trimmed name is blank.
  if (business) return company;
  const QString name = (mi.isEmpty() ? QStringLiteral("%1 %2").arg(first, last)
                                     : QStringLiteral("%1 %2 %3").arg(first, mi, last))
                           .left(maxLength);
  return StrTrim(name).isEmpty() ? company : name;
}

// ---- reader ------------------------------------------------------------

TPolicyCommissionReader::TPolicyCommissionReader(const TDataSet& rows, const QString& queryDateField)
    : rows_(rows) {
  productType_ = f(QStringLiteral("ProductType"));
  company_ = f(QStringLiteral("Company"));
  number_ = f(QStringLiteral("Number"));
  planName_ = f(QStringLiteral("PlanName"));
  agent_ = f(QStringLiteral("Agent"));
  mode_ = f(QStringLiteral("Mode"));
  overrideMethod_ = f(QStringLiteral("OverrideMethod"));
  queryDate_ = f(queryDateField);
  split_ = f(QStringLiteral("Split"));
  modal_ = f(QStringLiteral("ModalPremium"));
  annual_ = f(QStringLiteral("AnnualPremium"));
  addlSum_ = f(QStringLiteral("AddlSum"));
  lumpSum_ = f(QStringLiteral("LumpSum"));
  flatRate_ = f(QStringLiteral("FlatRate"));
  addlSumPct_ = f(QStringLiteral("AddlSumPct"));
  advanceRate_ = f(QStringLiteral("AdvanceRate"));
  orAddlSum_ = f(QStringLiteral("OrAddlSum_y1"));
  annualize_ = f(QStringLiteral("Annualize"));
  // Eleven slots per rate kind: indexes 0 to 9 hold years 1 to 10, and index 10 holds "10plus".
  for (int i = 0; i < 11; ++i) {
    const QString y = i < 10 ? QString::number(i + 1) : QStringLiteral("10plus");
    c_[size_t(i)] = f(QStringLiteral("C_y") + y);
    ls_[size_t(i)] = f(QStringLiteral("Ls_y") + y);
    or_[size_t(i)] = f(QStringLiteral("Or_y") + y);
    orls_[size_t(i)] = f(QStringLiteral("OrLs_y") + y);
  }
}

TField* TPolicyCommissionReader::f(const QString& name) const { return rows_.FindField(name); }

// A field the dataset lacks reads as an empty string, 0, an invalid date or false.
void TPolicyCommissionReader::Read(TPolicyCommission& p) const {
  auto s = [](TField* x) { return x ? x->AsString() : QString(); };
  auto d = [](TField* x) { return x ? x->AsFloat() : 0.0; };
  p.ProductType = s(productType_);
  p.Company = s(company_);
  p.Number = s(number_);
  p.PlanName = s(planName_);
  p.Agent = s(agent_);
  p.Mode = s(mode_);
  p.OverrideMethod = s(overrideMethod_);
  p.QueryDate = queryDate_ ? queryDate_->AsDate() : QDate();
  p.Split = d(split_);
  p.ModalPremium = d(modal_);
  p.AnnualPremium = d(annual_);
  p.AddlSum = d(addlSum_);
  p.LumpSum = d(lumpSum_);
  p.FlatRate = d(flatRate_);
  p.AddlSumPct = d(addlSumPct_);
  p.AdvanceRate = d(advanceRate_);
  p.OrAddlSumY1 = d(orAddlSum_);
  p.Annualize = annualize_ && annualize_->AsBoolean();
  for (size_t i = 0; i < 11; ++i) {
    p.C[i] = d(c_[i]);
    p.Ls[i] = d(ls_[i]);
    p.Or[i] = d(or_[i]);
    p.OrLs[i] = d(orls_[i]);
  }
}

// ---- lines -------------------------------------------------------------

int TPolicyCommissionLines::Year(const TPolicyCommission& p) const {
  return PolicyYear(WholeDays(commissionDate_, p.QueryDate));
}

int TPolicyCommissionLines::LessLeapDays(const TPolicyCommission& p) const {
  return DaysBetweenLessLeapDays(QDateToDateTime(commissionDate_), QDateToDateTime(p.QueryDate));
}

// Past year 10 the "10plus" commission rate applies even for the additional sum. Years 1 to 10 use
// AddlSumPct for the additional sum.
double TPolicyCommissionLines::CommissionRateForYear(const TPolicyCommission& p, bool addlSum) const {
  const int y = Year(p);
  if (y > 10) return p.C[10];
  return addlSum ? p.AddlSumPct : p.C[size_t(RateIndex(y))];
}

double TPolicyCommissionLines::LumpSumRateForYear(const TPolicyCommission& p) const {
  return p.Ls[size_t(RateIndex(Year(p)))];
}

double TPolicyCommissionLines::OverrideRateForYear(const TPolicyCommission& p, bool addlSum) const {
  const int y = Year(p);
  if (y > 10) return p.Or[10];
  // Only in year 1 does the additional sum take its own override rate.
  if (addlSum && y == 1) return p.OrAddlSumY1;
  return p.Or[size_t(RateIndex(y))];
}

double TPolicyCommissionLines::OverrideLumpSumRateForYear(const TPolicyCommission& p) const {
  return p.OrLs[size_t(RateIndex(Year(p)))];
}

namespace {

double amountOf(const TPolicyCommission& p, TLineKind kind) {
  switch (kind) {
    case TLineKind::ModalPremium: return p.ModalPremium;
    case TLineKind::AddlSum: return p.AddlSum;
    case TLineKind::LumpSum: return p.LumpSum;
    case TLineKind::FlatRate: return p.FlatRate;
  }
  return 0;
}

QString label(TLineKind kind) {
  switch (kind) {
    case TLineKind::AddlSum: return QStringLiteral("  Additional Sum");
    case TLineKind::LumpSum: return QStringLiteral("  Lump Sum");
    case TLineKind::FlatRate: return QStringLiteral("  Flat Amount");
    case TLineKind::ModalPremium: break;
  }
  return QString();
}

QString money(double v) { return FormatFloat(QLatin1String(kMoneyMask), v); }

QString amountText(const TPolicyCommission& p, double a) {
  // " S" marks an amount that is shared by a split below 100.
  return p.Split < 100 ? money(a) + QStringLiteral(" S") : money(a);
}

QString rateText(double r, bool renewal) {
  const QString t = FormatFloat(QLatin1String(kRateMask), r);
  return renewal ? t + QStringLiteral(" R") : t;
}

}  // namespace

// Only the modal premium line carries the policy's identifying columns. Each added line starts
// with its label and four empty cells. A flat-rate line leaves the amount, mode and rate blank and
// pays FlatRate as it stands, with no split applied.
QStringList TPolicyCommissionLines::AddCommissionRows(const TPolicyCommission& p, TLineKind kind) {
  QStringList list;
  if (kind == TLineKind::ModalPremium)
    list << p.ProductType << p.Company << DateToStr(p.QueryDate) << p.Name << p.Number;
  else
    list << label(kind) << QString() << QString() << QString() << QString();
  const double a = amountOf(p, kind);
  const double s = p.Split;
  const int L = LessLeapDays(p);
  list << (kind == TLineKind::FlatRate ? QString() : amountText(p, a));
  double r = 0;
  switch (kind) {
    case TLineKind::ModalPremium:
      r = CommissionRateForYear(p, false);
      list << p.Mode << rateText(r, L > 365);
      break;
    case TLineKind::AddlSum:
      r = CommissionRateForYear(p, true);
      list << QString() << rateText(r, L > 365);
      break;
    case TLineKind::LumpSum:
      r = LumpSumRateForYear(p);
      list << QString() << rateText(r, L > 365);
      break;
    case TLineKind::FlatRate:
      list << QString() << QString();
      break;
  }
  double c = kind == TLineKind::FlatRate ? p.FlatRate : (a * (r / 100)) * (s / 100);
  list << money(c);
  // In the first year of an annualized policy, the last column shows the advance on a year's
  // payments. For example, a Monthly premium of 100 at rate 50, split 100 and advance 75 gives
  // 0.75 × (100 × 12 × 0.5 × 1) = 450, while the first money column shows 50.
  if (p.Annualize && L <= 365 && (kind == TLineKind::ModalPremium || kind == TLineKind::AddlSum)) {
    list << QStringLiteral("Yes") << FormatFloat(QLatin1String(kAdvanceMask), p.AdvanceRate);
    const int payments = CommissionPaymentsPerYear(p.Mode);
    c = (p.AdvanceRate / 100) * (((a * payments) * (r / 100)) * (s / 100));
  } else {
    list << (kind == TLineKind::FlatRate ? QString() : QStringLiteral("No")) << QString();
  }
  list << money(c);
  TotalCommission += c;
  return list;
}

QStringList TPolicyCommissionLines::AddOverrideRows(const TPolicyCommission& p, TLineKind kind) {
  QStringList list;
  if (kind == TLineKind::ModalPremium)
    list << p.ProductType << p.Company << DateToStr(p.QueryDate) << p.Name << p.Number << p.PlanName << p.Agent;
  else
    list << label(kind) << QString() << QString() << QString() << QString() << QString() << QString();
  const double a = amountOf(p, kind);
  const double s = p.Split;
  list << amountText(p, a);
  double cr = 0, o = 0;
  switch (kind) {
    case TLineKind::ModalPremium:
      list << p.Mode;
      cr = CommissionRateForYear(p, false);
      o = OverrideRateForYear(p, false);
      break;
    case TLineKind::AddlSum:
      list << QString();
      cr = CommissionRateForYear(p, true);
      o = OverrideRateForYear(p, true);
      break;
    case TLineKind::LumpSum:
    case TLineKind::FlatRate:
      list << QString();
      cr = LumpSumRateForYear(p);
      o = OverrideLumpSumRateForYear(p);
      break;
  }
  list << rateText(o, LessLeapDays(p) > 365);
  // Method "C" takes the override percent of the split commission, and any other method takes it
  // of the split premium. For example, with a = 1000, cr = 50, s = 100 and o = 10, method "C"
  // gives 50 and the others give 100.
  const double v = p.OverrideMethod == QLatin1String("C") ? ((a * (cr / 100)) * (s / 100)) * (o / 100)
                                                          : ((s / 100) * a) * (o / 100);
  list << money(v);
  TotalCommission += v;
  return list;
}

// The modal premium line is always present. The additional and lump sum lines appear only when
// those amounts are positive, and a flat line appears only on the commission layout.
std::vector<QStringList> TPolicyCommissionLines::PolicyLines(const TPolicyCommission& p) {
  std::vector<QStringList> lines;
  auto add = [&](TLineKind k) {
    lines.push_back(override_ ? AddOverrideRows(p, k) : AddCommissionRows(p, k));
  };
  add(TLineKind::ModalPremium);
  if (p.AddlSum > 0) add(TLineKind::AddlSum);
  if (p.LumpSum > 0) add(TLineKind::LumpSum);
  if (!override_ && p.FlatRate > 0) add(TLineKind::FlatRate);
  return lines;
}

// The blank cells line the total up under the last money column. That makes 12 cells in commission
// rows and 11 in override rows.
QStringList TPolicyCommissionLines::AddTotalsRow(int policies) const {
  QStringList list;
  list << QStringLiteral("TOTALS: %1").arg(policies);
  for (int i = 0; i < 9; ++i) list << QString();
  if (!override_) list << QString();
  list << money(TotalCommission);
  return list;
}

}  // namespace commission
