// The printed layouts of the product report window: the listings of the
// Product Dates, Company and Insurance Plans types, one per category, and
// the agent production layout grouped by agent.
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QCheckBox>
#include <functional>
#include <vector>

#include "core/main/main_window.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "platform/report/report_writer.h"
#include "reports/lists/list_output.h"
#include "reports/products/product_report_window.h"
#include "reports/report_controls.h"

using namespace listrep;

namespace {

using TCell = std::function<QString()>;

// One printed column. pos and width go to SetTab. head1 and head2 are the two heading lines. line1
// and line2 produce the cell text on each print; line2 is used only when the layout is twoLine,
// and an empty TCell prints nothing.
struct TCol {
  double pos, width;
  TPrintJustify justify;
  QString head1, head2;
  TCell line1, line2;
};

// Which total stands under a column.
enum TTotalKind { tkNone, tkPremium, tkContribution, tkShares, tkUnits, tkDeathBenefit, tkValue };

// rowLines is passed to EnsureLines before each row. totals pairs an index into cols with the kind
// of total printed under that column.
struct TLayout {
  std::vector<TCol> cols;
  bool twoLine = false;
  int rowLines = 1;  // lines a row needs on its page
  std::vector<std::pair<int, TTotalKind>> totals;
};

const char* const kMoney = "\"$\"##,###,###,###.00";
const char* const kMoney9 = "\"$\"###,###,###.00";
// Share counts show at least four and at most six decimals; the total masks show fewer required
// decimals.
const char* const kShares = "###,###,###.0000##";
const char* const kSharesTotal = "#,###,###,###.00##";
const char* const kUnitsTotal = "#,###,###,###.00####";

QString F(const char* mask, double v) { return FormatFloat(QLatin1String(mask), v); }
// A number cell of the agent production layout: empty when 0.
QString NonZero(double v, const char* mask) { return v == 0 ? QString() : F(mask, v); }

// tkUnits reads t.shares because RowFigures stores variable-annuity unit balances in the shares
// field. tkNone gives an empty cell.
QString TotalText(TTotalKind k, const TfmProductDates::TTotals& t) {
  switch (k) {
    case tkPremium: return F(kMoney, t.premium);
    case tkContribution: return F(kMoney, t.contribution);
    case tkShares: return F(kSharesTotal, t.shares);
    case tkUnits: return F(kUnitsTotal, t.shares);
    case tkDeathBenefit: return F(kMoney, t.deathBenefit);
    case tkValue: return F(kMoney, t.value);
    default: return QString();
  }
}

void SetColumns(TReportWriter& w, const TLayout& l) {
  // Tab positions count from the left margin. Old tabs, such as the single one of a group header,
  // are cleared first.
  w.TabOffset = w.MarginLeft();
  w.ClearTabs();
  for (const TCol& c : l.cols) w.SetTab(c.pos, c.justify, c.width);
}

QString Joined(const TLayout& l, const std::function<QString(const TCol&)>& cell) {
  QString line;
  // Every cell is preceded by a tab, so cell i lands on tab i. Three columns give "\tA\tB\tC".
  for (const TCol& c : l.cols) line += QLatin1Char('\t') + cell(c);
  return line;
}

void PrintHeadings(TReportWriter& w, const TLayout& l) {
  w.SetFont(QStringLiteral("Arial"), 9);
  w.SetBold(true);
  w.Println(Joined(l, [](const TCol& c) { return c.head1; }));
  bool second = false;
  // The second heading line is printed only when at least one column has a head2.
  for (const TCol& c : l.cols) second = second || !c.head2.isEmpty();
  if (second) w.Println(Joined(l, [](const TCol& c) { return c.head2; }));
  w.SetBold(false);
}

void PrintRow(TReportWriter& w, const TLayout& l) {
  w.Println(Joined(l, [](const TCol& c) { return c.line1 ? c.line1() : QString(); }));
  if (l.twoLine) {
    w.Println(Joined(l, [](const TCol& c) { return c.line2 ? c.line2() : QString(); }));
    // A blank line follows the two row lines, which is why two-line layouts set rowLines to 3.
    w.NewLine();
  }
}

// A totals line: the given texts in the first columns, the totals under theirs.
QString TotalsLine(const TLayout& l, const QStringList& first, const TfmProductDates::TTotals& t) {
  // Cells start empty, one per column. The given texts fill from column 0 and the totals overwrite
  // their own columns; a text or total whose index has no column is dropped. Example: {"Smith",
  // "TOTALS: 4"} puts the agent in column 0 and the count in column 1.
  QStringList cells(int(l.cols.size()));
  for (int i = 0; i < first.size() && i < cells.size(); ++i) cells[i] = first[i];
  for (const auto& [col, kind] : l.totals)
    if (col < cells.size()) cells[col] = TotalText(kind, t);
  return QLatin1Char('\t') + cells.join(QLatin1Char('\t'));
}

}  // namespace

TfmProductDates::TTotals TfmProductDates::RowFigures(bool agentProduction) {
  TTotals f;
  // count is 1 so that adding each row's figures to a total counts the rows.
  f.count = 1;
  auto num = [this](const char* c) {
    const TField* fld = pResultSet.FindField(QLatin1String(c));
    // A column the result lacks counts as 0.
    return fld ? fld->AsFloat() : 0.0;
  };
  switch (Category()) {
    case pcPolicy:
      f.premium = num("AnnualPremium");
      if (agentProduction) {
        // Example: AnnualPremium 1200 with Split 50 gives 600.
        if (UseCommission()) f.premium = f.premium * num("Split") / 100;
        f.value = num("CurrentValue");
      }
      break;
    case pcAnnuity:
      f.contribution = SumHoldingColumn(QStringLiteral("Amount"), QStringLiteral("adeposit"));
      if (agentProduction) f.value = num("CurrentValue");
      break;
    case pcStock:
      f.shares = SumHoldingColumn(QStringLiteral("Shares"), QStringLiteral("sdeposit"));
      // The Company listing values the shares at the current price.
      f.value = !agentProduction && Type() == rtCompany ? num("CurrentPrice") * f.shares : num("CurrentValue");
      break;
    case pcVann:
      // Unit balances go into shares; tkUnits prints them from there.
      f.shares = SumSubAccounts(QStringLiteral("UnitBalance"), QStringLiteral("VANNSA"));
      f.value = SumSubAccounts(QStringLiteral("CurrentValue"), QStringLiteral("VANNSA"));
      break;
    default:
      // Every other category takes the annual amount as premium and also fills the death benefit.
      f.premium = num("AnnualAmount");
      f.deathBenefit = num("CurrentDB");
      f.value = SumSubAccounts(QStringLiteral("CurrentValue"), QStringLiteral("VLIFESA"));
  }
  return f;
}

namespace {

// The listing of one category and report type. row holds the current row's
// figures while a row prints.
TLayout ListingLayout(TfmProductDates& f, const TfmProductDates::TTotals& row) {
  // The cells are closures over the dataset, so the layout is built once and each cell reads the
  // current row when PrintRow calls it.
  TDataSet& r = f.pResultSet;
  auto s = [&r](const char* c) -> TCell { return [&r, c] { return Text(r, QLatin1String(c)); }; };
  auto d = [&r](const QString& c) -> TCell { return [&r, c] { return DateText(r, c); }; };
  // The name column comes from ProductRowName for every layout.
  auto name = [&f]() -> TCell { return [&f] { return f.ProductRowName(); }; };
  auto money = [&r](const char* c, const char* mask) -> TCell {
    return [&r, c, mask] { return F(mask, r.FieldByName(QLatin1String(c))->AsFloat()); };
  };
  auto ira = [&r]() -> TCell { return [&r] { return IraTypeName(Text(r, QStringLiteral("IRAType"))); }; };
  const int type = f.Type();
  const QString choice = f.QueryDates->currentText();
  TLayout l;
  const QString L = QString();
  switch (f.Category()) {
    case TfmProductDates::pcPolicy: {
      // QueryDates index 2 selects the ReqDate column with an "X Req"-style heading, and any other
      // index the AppDate column. In the Product Dates type, an index other than 0 or 2 gives the
      // first layout, which has no application or request date column.
      const bool x = f.QueryDates->currentIndex() == 2;
      const bool app = f.QueryDates->currentIndex() == 0;
      auto premium = money("AnnualPremium", "\"$\"#,###,###.00");
      if (type == TfmProductDates::rtProductDates && !app && !x) {
        l.cols = {{0.5, 1.5, pjLeft, L, "Insured", name(), {}},     {2.05, 0.8, pjLeft, "Issue", "Date", d("IssueDate"), {}},
                  {2.9, 1.3, pjLeft, "Product", "Type", s("ProductType"), {}}, {4.25, 1.2, pjLeft, L, "Plan", s("PlanName"), {}},
                  {5.5, 0.4, pjCenter, "Smo", "Ker", s("Smoker"), {}},    {5.95, 1.1, pjLeft, "Policy", "Number", s("Number"), {}},
                  {7.1, 1.5, pjLeft, L, "Company", s("Company"), {}},    {8.65, 1.0, pjRight, "Annual", "Premium", premium, {}},
                  {9.7, 1.0, pjLeft, "Preferred", "Phone", s("PreferredPhone"), {}}};
        // Index 7 is the Annual Premium column (Insured is 0).
        l.totals = {{7, tkPremium}};
      } else if (type == TfmProductDates::rtProductDates) {
        const QString dc = x ? QStringLiteral("ReqDate") : QStringLiteral("AppDate");
        l.cols = {{0.5, 1.3, pjLeft, L, "Insured", name(), {}},
                  {1.85, 0.8, pjLeft, x ? "Req. Eff." : "Application", "Date", d(dc), {}},
                  {2.7, 0.8, pjLeft, "Issue", "Date", d("IssueDate"), {}},
                  {3.55, 1.2, pjLeft, "Product", "Type", s("ProductType"), {}},
                  {4.8, 1.2, pjLeft, L, "Plan", s("PlanName"), {}},
                  {6.05, 1.1, pjLeft, "Policy", "Number", s("Number"), {}},
                  {7.2, 1.5, pjLeft, L, "Company", s("Company"), {}},
                  {8.75, 1.0, pjRight, "Annual", "Premium", premium, {}},
                  {9.8, 0.9, pjLeft, "Preferred", "Phone", s("PreferredPhone"), {}}};
        l.totals = {{7, tkPremium}};
      } else if (type == TfmProductDates::rtCompany) {
        const QString dc = x ? QStringLiteral("ReqDate") : QStringLiteral("AppDate");
        l.cols = {{0.5, 1.7, pjLeft, L, "Company", s("Company"), {}},
                  {2.25, 1.4, pjLeft, "Product", "Type", s("ProductType"), {}},
                  {3.7, 1.2, pjLeft, L, "Plan", s("PlanName"), {}},
                  {4.95, 1.0, pjRight, "Annual", "Premium", premium, {}},
                  {6.0, 1.4, pjLeft, L, "Insured", name(), {}},
                  {7.45, 1.2, pjLeft, "Policy", "Number", s("Number"), {}},
                  {8.7, 0.8, pjLeft, "Date", "Issued", d("IssueDate"), {}},
                  {9.55, 1.0, pjLeft, x ? "X Req" : "Application", "Date", d(dc), {}}};
        // Annual Premium is the fourth column here.
        l.totals = {{3, tkPremium}};
      } else {
        const QString dc = x ? QStringLiteral("ReqDate") : QStringLiteral("AppDate");
        l.cols = {{0.5, 1.2, pjLeft, "Product", "Type", s("ProductType"), {}},
                  {1.75, 1.1, pjLeft, L, "Plan", s("PlanName"), {}},
                  {2.9, 1.2, pjLeft, L, "Company", s("Company"), {}},
                  {4.15, 0.7, pjRight, "Annual", "Premium", premium, {}},
                  {4.9, 1.2, pjLeft, L, "Insured", name(), {}},
                  {6.15, 0.9, pjRight, "Face", "Amount", money("FaceAmount", "\"$\"###,###,###"), {}},
                  {7.1, 0.9, pjRight, "Monthly", "Benefit", money("MonthlyBenefit", "\"$\"###,###"), {}},
                  {8.05, 0.9, pjRight, L, "Deductible", money("Deductible", "\"$\"#,###,###"), {}},
                  {9.0, 0.8, pjLeft, x ? "X Req." : "Application", "Date", d(dc), {}},
                  {9.85, 0.8, pjLeft, "Issue", "Date", d("IssueDate"), {}}};
        l.totals = {{3, tkPremium}};
      }
      break;
    }
    case TfmProductDates::pcAnnuity: {
      // The contribution cell reads the figures struct that the print loop refills for each row,
      // not a dataset column.
      auto contribution = [&row]() -> TCell { return [&row] { return F(kMoney, row.contribution); }; };
      if (type == TfmProductDates::rtCompany) {
        l.cols = {{0.5, 1.7, pjLeft, L, "Company", s("Company"), {}},
                  {2.25, 1.4, pjLeft, "Product", "Type", s("ProductType"), {}},
                  {3.7, 1.2, pjLeft, "Account", "Number", s("Number"), {}},
                  {4.95, 1.2, pjRight, "Net", "Contribution", contribution(), {}},
                  {6.2, 1.4, pjLeft, L, "Annuitant", name(), {}},
                  {7.65, 0.8, pjLeft, "Transaction", "Date", d("TxDate"), {}},
                  {8.5, 0.8, pjLeft, "Maturity", "Date", d("MaturityDate"), {}},
                  {9.35, 0.8, pjLeft, "X/Eff", "Date", d("Xdate"), {}}};
        l.totals = {{3, tkContribution}};
      } else {
        l.cols = {{0.5, 1.2, pjLeft, L, "Annuitant", name(), {}},
                  {1.75, 0.85, pjLeft, "Transaction", "Date", d("TxDate"), {}},
                  {2.65, 0.85, pjLeft, "Maturity", "Date", d("MaturityDate"), {}},
                  {3.55, 1.1, pjLeft, "Product", "Type", s("ProductType"), {}},
                  {4.7, 1.0, pjLeft, "Account", "Number", s("Number"), {}},
                  {5.75, 1.1, pjRight, "Net", "Contribution", contribution(), {}},
                  {6.9, 1.2, pjRight, "Current", "Value", money("CurrentValue", kMoney), {}},
                  {8.15, 0.85, pjLeft, L, "As of", d("AsOf"), {}},
                  {9.05, 1.45, pjLeft, L, "Company", s("Company"), {}}};
        // Index 5 is Net Contribution, after Annuitant, the two dates, Product Type and Account.
        l.totals = {{5, tkContribution}};
      }
      break;
    }
    case TfmProductDates::pcStock: {
      l.twoLine = true;
      // Two printed lines plus the blank line PrintRow adds.
      l.rowLines = 3;
      auto shares = [&row]() -> TCell { return [&row] { return F(kShares, row.shares); }; };
      auto value = [&row]() -> TCell { return [&row] { return F(kMoney9, row.value); }; };
      if (type == TfmProductDates::rtCompany) {
        l.cols = {{0.25, 2.2, pjLeft, "Company/", "Product Type", s("Company"), s("ProductType")},
                  {2.5, 1.5, pjLeft, L, "Agent Name", s("AgentName"), {}},
                  {4.05, 1.3, pjLeft, "Account #/", "Soc. Sec #", s("Number"), s("SSN")},
                  {5.4, 1.8, pjLeft, "Insured/", "Owner", name(), s("Owner")},
                  {7.25, 1.0, pjLeft, L, "IRA Type", ira(), {}},
                  {8.3, 1.0, pjRight, "Total ", "Shares", shares(), {}},
                  {9.35, 1.15, pjRight, "Current", "Value", value(), {}}};
        l.totals = {{5, tkShares}, {6, tkValue}};
      } else {
        const QString dc = f.DateColumn;
        l.cols = {{0.5, 1.5, pjLeft, "Shareholder/", "Owner", name(), s("Owner")},
                  {2.05, 1.0, pjLeft, "Trade Date/", "IRA Type", d(dc), ira()},
                  {3.1, 2.0, pjLeft, "Company/", "Product Type", s("Company"), s("ProductType")},
                  {5.15, 1.3, pjLeft, "Account #/", "Soc. Sec. #", s("Number"), s("SSN")},
                  {6.5, 1.3, pjRight, "Total Shares/", "Price/Share", shares(), money("CurrentPrice", "\"$\"###,###.00")},
                  {7.85, 1.5, pjRight, "Current", "Value", value(), {}},
                  {9.4, 1.0, pjLeft, L, "As Of", d("AsOf"), {}}};
        // Total Shares is column 4 and Current Value column 5.
        l.totals = {{4, tkShares}, {5, tkValue}};
      }
      break;
    }
    case TfmProductDates::pcVann: {
      l.twoLine = true;
      l.rowLines = 3;
      auto units = [&row]() -> TCell { return [&row] { return F(kShares, row.shares); }; };
      auto value = [&row]() -> TCell { return [&row] { return F(kMoney9, row.value); }; };
      if (type == TfmProductDates::rtCompany) {
        l.cols = {{0.5, 2.0, pjLeft, "Company/", "ProductType", s("Company"), s("ProductType")},
                  {2.55, 1.5, pjLeft, L, "Agent Name", s("AgentName"), {}},
                  {4.1, 1.3, pjLeft, "Account #/", "Soc. Sec. #", s("Number"), s("SSN")},
                  {5.45, 1.8, pjLeft, "Insured/", "Annuitant", name(), s("Annuitant")},
                  {7.3, 1.0, pjLeft, L, "IRA Type", ira(), {}},
                  {8.35, 1.0, pjRight, "Total", "Units", units(), {}},
                  {9.4, 1.15, pjRight, L, "Value", value(), {}}};
      } else {
        l.cols = {{0.5, 1.8, pjLeft, "Account Name/", "Annuitant", name(), s("Annuitant")},
                  {2.35, 1.0, pjLeft, "Acct. Date/", "IRA Type", d(f.DateColumn), ira()},
                  {3.4, 2.0, pjLeft, "Company/", "Product Type", s("Company"), s("ProductType")},
                  {5.45, 1.4, pjLeft, "Account #/", "Soc. Sec. #", s("Number"), s("SSN")},
                  {6.9, 0.9, pjRight, "Mode/", "Annual", money("ModalAmount", "\"$\"###,###.00"), s("Mode")},
                  {7.85, 1.2, pjRight, "Total", "Units", units(), {}},
                  {9.1, 1.2, pjRight, L, "Value", value(), {}}};
      }
      // Set after both branches: in both, Units is column 5 and Value column 6.
      l.totals = {{5, tkUnits}, {6, tkValue}};
      break;
    }
    default: {
      l.twoLine = true;
      l.rowLines = 3;
      auto value = [&row]() -> TCell { return [&row] { return F(kMoney9, row.value); }; };
      const bool company = type == TfmProductDates::rtCompany;
      // One company flag switches each column between the Company layout and the other layout.
      l.cols = {{0.5, company ? 2.0 : 1.8, pjLeft, company ? "Company" : "Insured/", company ? "Product Type" : "Owner",
                 company ? s("Company") : name(), company ? s("ProductType") : s("Owner")},
                {company ? 2.55 : 2.35, company ? 1.5 : 1.0, pjLeft, company ? "Agent Name" : "Issue Date/",
                 company ? "" : "Issue Age", company ? s("AgentName") : d(f.DateColumn), company ? TCell() : s("IssueAge")},
                {company ? 4.1 : 3.4, company ? 1.3 : 2.2, pjLeft, company ? "Account #/" : "Company/",
                 company ? "Soc. Sec.#" : "Product Type", company ? s("Number") : s("Company"),
                 company ? s("SSN") : s("ProductType")},
                {company ? 5.45 : 5.65, company ? 1.6 : 1.4, pjLeft, company ? "Insured/" : "Account #/",
                 company ? "Owner" : "Soc. Sec. #", company ? name() : s("Number"), company ? s("Owner") : s("SSN")},
                {7.1, 0.8, pjRight, "Modal $/", "Annual $", money("ModalAmount", kMoney9),
                 money("AnnualAmount", kMoney9)},
                {7.95, 1.3, pjRight, "C. Death", "Benefit", money("CurrentDB", kMoney9), {}},
                {9.3, 1.2, pjRight, L, "Value", value(), {}}};
      // Column 4 shows the modal amount over the annual amount; the total under it is the annual
      // amount, which RowFigures sums as premium.
      l.totals = {{4, tkPremium}, {5, tkDeathBenefit}, {6, tkValue}};
    }
  }
  (void)choice;
  return l;
}

// The agent production layout of a category.
TLayout AgentProductionLayout(TfmProductDates& f, const TfmProductDates::TTotals& row) {
  TDataSet& r = f.pResultSet;
  const bool comm = f.UseCommission();
  auto s = [&r](const char* c) -> TCell { return [&r, c] { return Text(r, QLatin1String(c)); }; };
  auto d = [&r](const QString& c) -> TCell { return [&r, c] { return DateText(r, c); }; };
  auto num = [&r](const char* c, const char* mask) -> TCell {
    return [&r, c, mask] { return NonZero(r.FieldByName(QLatin1String(c))->AsFloat(), mask); };
  };
  auto name = [&f]() -> TCell { return [&f] { return f.ProductRowName(); }; };
  const char* const kSplit = "###.####\"%\"";
  const QString L;
  TLayout l;
  // Positions without / with the commission tables.
  auto at = [comm](double a, double aw, double b, double bw) { return std::pair{comm ? b : a, comm ? bw : aw}; };
  auto col = [&](std::pair<double, double> p, TPrintJustify j, const QString& h1, const QString& h2, TCell c1,
                 TCell c2 = {}) { l.cols.push_back({p.first, p.second, j, h1, h2, std::move(c1), std::move(c2)}); };
  switch (f.Category()) {
    case TfmProductDates::pcPolicy: {
      l.rowLines = 2;
      static const char* const kDateHead[] = {"Application", "Issue", "X Req"};
      if (comm) col({0.5, 0.5}, pjLeft, L, "Split %", num("Split", kSplit));
      col(at(0.5, 1.6, 1.1, 1.5), pjLeft, L, "Company", s("Company"));
      col(at(2.2, 1.5, 2.7, 1.4), pjLeft, "Product", "Type", s("ProductType"));
      col(at(3.8, 1.5, 4.2, 1.4), pjLeft, L, "Insured", name());
      col(at(5.4, 1.3, 5.7, 1.3), pjLeft, L, "Plan", s("PlanName"));
      col(at(6.75, 0.2, 7.05, 0.2), pjLeft, L, "ST", s("Status"));
      // The clamp keeps an index of -1 (no selection) or above 2 inside the three headings.
      col(at(7.0, 1.0, 7.3, 0.8), pjLeft, QLatin1String(kDateHead[std::clamp(f.QueryDates->currentIndex(), 0, 2)]), "Date",
          d(f.DateColumn));
      col(at(8.1, 1.0, 8.2, 1.0), pjRight, "Annual", "Premium", num("AnnualPremium", kMoney));
      col(at(9.2, 1.3, 9.3, 1.2), pjRight, "Current", "Value", num("CurrentValue", kMoney));
      const int base = comm ? 1 : 0;
      // Without Split, Annual Premium is column 6 and Current Value column 7; Split shifts both by
      // one.
      l.totals = {{base + 6, tkPremium}, {base + 7, tkValue}};
      break;
    }
    case TfmProductDates::pcAnnuity: {
      l.rowLines = 2;
      static const char* const kDateHead[] = {"Transaction", "Maturity", "X Req"};
      if (comm) col({0.5, 0.4}, pjLeft, L, "Split %", num("Split", kSplit));
      col(at(0.5, 1.5, 1.0, 1.5), pjLeft, L, "Company", s("Company"));
      col(at(2.1, 1.2, 2.6, 1.1), pjLeft, "Product", "Type", s("ProductType"));
      col(at(3.4, 1.3, 3.8, 1.2), pjLeft, "Account", "Number", s("Number"));
      col(at(4.8, 1.5, 5.1, 1.4), pjLeft, L, "Annuitant", name());
      col(at(6.4, 0.8, 6.6, 0.8), pjLeft, QLatin1String(kDateHead[std::clamp(f.QueryDates->currentIndex(), 0, 2)]), "Date",
          d(f.DateColumn));
      col(at(7.3, 0.6, 7.5, 0.6), pjRight, "Current", "Rate", num("CurrentRate", kSplit));
      col(at(8.0, 1.2, 8.2, 1.1), pjRight, "Net", "Contribution", [&row] { return NonZero(row.contribution, kMoney); });
      col(at(9.3, 1.2, 9.4, 1.1), pjRight, "Current", "Value", num("CurrentValue", kMoney));
      const int base = comm ? 1 : 0;
      // Net Contribution is column 6 and Current Value column 7 before the Split shift.
      l.totals = {{base + 6, tkContribution}, {base + 7, tkValue}};
      break;
    }
    case TfmProductDates::pcStock: {
      l.rowLines = 2;
      // These headings use only head1, so PrintHeadings prints a single heading line.
      if (comm) col({0.5, 0.6}, pjLeft, "Split %", L, num("Split", kSplit));
      col(at(0.5, 2.0, 1.2, 1.8), pjLeft, "Company", L, s("Company"));
      col(at(2.6, 1.4, 3.1, 1.5), pjLeft, "Shareholder", L, name());
      col(at(4.1, 0.8, 4.7, 1.0), comm ? pjRight : pjLeft, "Trade Date", L, d(QStringLiteral("TxDate")));
      if (!comm) col({5.0, 0.8}, pjRight, "Pr/Share", L, num("CurrentPrice", "\"$\"#,###,###.00##"));
      col(at(5.9, 1.3, 5.8, 1.3), pjRight, "Total Shares", L, [&row] { return NonZero(row.shares, kSharesTotal); });
      col(at(7.3, 1.3, 7.2, 1.5), pjRight, "Current Value", L, num("CurrentValue", kMoney));
      col(at(8.7, 0.8, 8.8, 0.6), pjLeft, "As of", L, d(QStringLiteral("AsOf")));
      // The indexes do not need a shift: the Split column is added only with commission and
      // Pr/Share only without, so Total Shares stays at 4 and Current Value at 5 either way.
      l.totals = {{4, tkShares}, {5, tkValue}};
      break;
    }
    case TfmProductDates::pcVann: {
      l.rowLines = 3;
      l.twoLine = true;
      col({0.5, 2.0}, pjLeft, "Company/", "ProductType", s("Company"), s("ProductType"));
      col({2.6, 1.4}, pjLeft, "Account #/", "Soc. Sec. #", s("Number"), s("SSN"));
      col({4.1, 1.8}, pjLeft, "Insured/", "Annuitant", name(), s("Annuitant"));
      col({6.0, 1.0}, pjLeft, "Acct.Type", L, [&r] { return IraTypeName(Text(r, QStringLiteral("IRAType"))); });
      col({7.1, 1.2}, pjRight, "Total", "Units", [&row] { return NonZero(row.shares, kUnitsTotal); });
      col({8.4, 1.2}, pjRight, L, "Value", [&row] { return NonZero(row.value, kMoney); });
      col({9.7, 0.8}, pjRight, L, L, {});
      // Total Units is column 4 and Value column 5.
      l.totals = {{4, tkUnits}, {5, tkValue}};
      break;
    }
    default: {
      l.rowLines = 3;
      l.twoLine = true;
      col({0.5, 2.0}, pjLeft, "Company/", "Product Type", s("Company"), s("ProductType"));
      col({2.6, 1.4}, pjLeft, "Account #/", "Soc. Sec. #", s("Number"), s("SSN"));
      col({4.1, 1.8}, pjLeft, "Insured/", "Owner", name(), s("Owner"));
      col({6.0, 1.0}, pjRight, "Modal $/", "Annual $", num("ModalAmount", kMoney), num("AnnualAmount", kMoney));
      col({7.1, 1.2}, pjRight, "C. Death", "Benefit", num("CurrentDB", kMoney));
      col({8.4, 1.2}, pjRight, L, "Value", [&row] { return NonZero(row.value, kMoney); });
      // Modal/Annual is column 3, Death Benefit 4 and Value 5.
      l.totals = {{3, tkPremium}, {4, tkDeathBenefit}, {5, tkValue}};
    }
  }
  return l;
}

}  // namespace

void TfmProductDates::PrintListing(TReportWriter& w) {
  TTotals row;
  // row is declared before the layout because the cells hold a reference to it; RowFigures refills
  // it before each PrintRow.
  const TLayout l = ListingLayout(*this, row);
  SetColumns(w, l);
  auto bodyHeader = [&] {
    // Keeps at least the blank line and the first heading line together on the page.
    w.EnsureLines(2);
    w.NewLine();
    PrintHeadings(w, l);
  };
  bodyHeader();
  w.SetFont(QStringLiteral("Arial"), 9);
  for (pResultSet.First(); !pResultSet.Eof() && !w.Aborted(); pResultSet.Next()) {
    row = RowFigures(false);
    // Figures are added before the row prints, so a page break inside the loop never skips a row's
    // totals.
    Totals.add(row);
    // When EnsureLines returns true, the headings are printed again before the row.
    if (w.EnsureLines(l.rowLines)) bodyHeader();
    PrintRow(w, l);
    QApplication::processEvents();
  }
  PrintTotalLine(w, TotalsLine(l, {QStringLiteral("TOTALS: %1").arg(Totals.count)}, Totals));
  // Reset so that the next run starts its totals at zero.
  Totals = TTotals();
}

void TfmProductDates::PrintAgentProduction(TReportWriter& w) {
  TTotals row;
  const TLayout l = AgentProductionLayout(*this, row);
  auto agentOf = [this] { return Text(pResultSet, AgentColumn); };
  pResultSet.First();
  // With no rows the loop is skipped and only the grand total line prints.
  CurrentAgent = agentOf();
  AgentTotals = TTotals();
  w.TabOffset = w.MarginLeft();
  while (!pResultSet.Eof() && !w.Aborted()) {
    // Group header.
    w.ClearTabs();
    // A single tab at 0.5 for the agent name, which follows the leading tab in the title line.
    w.SetTab(0.5, pjLeft, 3.0);
    w.SetFont(QStringLiteral("Arial"), 10);
    PrintGroupTitle(w, {QLatin1Char('\t') + agentOf()});
    // The agent's rows.
    SetColumns(w, l);
    auto headings = [&] {
      w.EnsureLines(2);
      PrintHeadings(w, l);
    };
    headings();
    w.SetFont(QStringLiteral("Arial"), 9);
    // Each group prints at least one row and ends when the agent text changes. The rows must
    // therefore be ordered by agent, or the same agent heads several groups.
    do {
      row = RowFigures(true);
      Totals.add(row);
      // Each row counts toward both the grand total and the agent's total.
      AgentTotals.add(row);
      if (w.EnsureLines(l.rowLines)) {
        headings();
        w.SetFont(QStringLiteral("Arial"), 9);
      }
      PrintRow(w, l);
      QApplication::processEvents();
      pResultSet.Next();
    } while (!pResultSet.Eof() && agentOf() == CurrentAgent && !w.Aborted());
    // The agent's name goes in column 0 and the count in column 1, ahead of the agent's totals.
    PrintTotalLine(w, TotalsLine(l, {CurrentAgent, QStringLiteral("TOTALS: %1").arg(AgentTotals.count)}, AgentTotals));
    AgentTotals = TTotals();
    // Moves CurrentAgent to the next group's agent for the test of the next do-while.
    if (!pResultSet.Eof()) CurrentAgent = agentOf();
  }
  // Makes room on the page for the grand total line.
  w.EnsureLines(4);
  PrintTotalLine(w, TotalsLine(l, {QStringLiteral("TOTALS: %1").arg(Totals.count)}, Totals));
  Totals = TTotals();
}
