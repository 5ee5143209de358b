/*
 * Builds the deposit query for one agent and commission date, narrows its rows by contract year
 * and by deposit mode, and prints the kept rows through the report engine. BuildQuery and
 * FilterRows hand the base form's hooks to BuildAnnuityCommissionQuery and
 * FilterDepositsByYearAndMode. Query1 is the one built and filtered, while printing reads
 * QueryRpt. TotalAmount, TotalCommission and DepositCount are shared by the row and footer
 * printers. They are zeroed before each run and again after the footer, so a second View or Print
 * starts from zero.
 */
#include "reports/commission/annuity_commission_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "platform/report/report_writer.h"
#include "platform/ui/busy_cursor.h"
#include "reports/commission/commission_calc.h"
#include "reports/commission/commission_select_dialog.h"
#include "reports/lists/list_output.h"
#include "reports/report_controls.h"

using namespace commission;

// The landscape report gets this form's header and body printers as callbacks, so every Execute of
// ReportSystem1 prints through them.
TfmACommRpt::TfmACommRpt(QWidget* owner)
    : TCommissionReportForm(QStringLiteral("ACOMMRPT"), QStringLiteral("I&nclude All"), owner) {
  setObjectName(QStringLiteral("fmACommRpt"));
  SetCaption(QStringLiteral("Fixed Annuity Commission Report"));
  AllBtn->setText(QStringLiteral("A&ll"));
  IncludeAll->setToolTip(QStringLiteral(
      "Checked = Ignores the month filter from the commission date.\r\n\r\n"
      "Unchecked = filters deposits by the month of the commission date."));
  SetupLandscapeReport(
      ReportSystem1, QStringLiteral("Annuity Commission Report"), 0.25, 0.5, 0.25, 0.25,
      [this](TReportWriter& w) { ReportSystem1PrintHeader(w); }, [this](TReportWriter& w) { ReportSystem1Print(w); });
}

// Rewrites Query1's SQL from scratch on each call and returns true only when at least one row
// comes back. The left outer join to annuity, together with "b.clientid is not null", keeps only
// deposits that have a matching annuity.
bool TfmACommRpt::BuildAnnuityCommissionQuery() {
  Query1.Close();
  QStringList& sql = Query1.SQL();
  sql.clear();
  sql << QStringLiteral("SELECT \" \" as IncludeIt,") << QStringLiteral("Extract(Month from a.depositdate) as tm,")
      << QStringLiteral("Extract(Day from a.depositdate) as td,")
      << QStringLiteral("Extract(Year from a.depositdate) as ty,") << QStringLiteral("c.searchname,")
      << QStringLiteral("d.Agent,d.Split,") << QStringLiteral("a.DepositDate,a.Mode,a.Amount,a.Rate,")
      << QStringLiteral("a.ClientId,a.DependentID,a.SequenceNo,") << QStringLiteral("b.*,")
      << QStringLiteral("c.clientid,c.dependentid,") << QStringLiteral("d.*") << QStringLiteral("from adeposit as a ")
      << QStringLiteral("left outer join annuity as b ")
      << QStringLiteral("on b.clientid = a.clientid and b.dependentid = a.dependentid ")
      << QStringLiteral("and b.sequenceNo = a.sequenceno") << QStringLiteral("join lclient as c")
      << QStringLiteral("on c.clientid = a.clientid and c.dependentid = a.dependentid")
      << QStringLiteral("join acomm as d on") << QStringLiteral("d.clientid = a.clientid and d.dependentid = a.dependentid")
      << QStringLiteral("and d.sequenceno = a.sequenceno")
      // Dates, the agent and the companies are bound, never pasted in.
      << QStringLiteral("Where a.depositdate <= :CommDate");
  // "commission date - deposit date <= 365" (or >= 365) as a bound on the
  // deposit date.
  const int range = YearRange->ItemIndex();
  // Range 0 keeps deposits no more than 365 days before the commission date, and range 1 keeps
  // older ones. Any other index adds no year bound. For a commission date of 2024-03-31 the bound
  // is 2023-04-01.
  if (range == 0) sql << QStringLiteral("and (a.depositdate >= :YearBound)");
  else if (range == 1) sql << QStringLiteral("and (a.depositdate <= :YearBound)");
  sql << QStringLiteral("and b.clientid is not null") << QStringLiteral("and b.Status = \"A\"")
      << QStringLiteral("and d.Agent = :Agent");
  const QStringList companies = SelectedCompanies();
  // An empty list adds no company filter at all.
  if (!companies.isEmpty()) {
    // The annuity's company: the report orders and prints by it.
    sql << QStringLiteral("and") << QStringLiteral("(");
    // Each company gets its own numbered parameter. With two companies the text becomes "(
    // b.Company = :Co0 or b.Company = :Co1 )".
    for (int i = 0; i < companies.size(); ++i) {
      sql << QStringLiteral("b.Company = :Co%1").arg(i);
      if (i + 1 < companies.size()) sql << QStringLiteral("or");
    }
    sql << QStringLiteral(")");
  }
  if (OverrideReport()) sql << QStringLiteral("and d.Override = \"True\"");
  sql << QStringLiteral("order by ty,tm,td,Mode");
  // Parameters are bound once the SQL text is complete, and each is bound only when the text names
  // it.
  Query1.ParamByName(QStringLiteral("CommDate"))->setAsDate(CommissionDate());
  // YearBound is bound only for ranges 0 and 1, the only cases that add it to the text.
  if (range == 0 || range == 1) Query1.ParamByName(QStringLiteral("YearBound"))->setAsDate(CommissionDate().addDays(-365));
  Query1.ParamByName(QStringLiteral("Agent"))->setAsString(AgentName());
  for (int i = 0; i < companies.size(); ++i)
    Query1.ParamByName(QStringLiteral("Co%1").arg(i))->setAsString(companies[i]);
  Query1.Open();
  return !Query1.IsEmpty();
}

// The deposit's own month is the start of the cycle. A Quarterly deposit made in January is due
// when CommMonth is 1, 4, 7 or 10.
bool TfmACommRpt::DepositModeDue(const QString& mode, const QDate& depositDate) const {
  return commission::DepositModeDue(mode, depositDate.month(), CommMonth);
}

void TfmACommRpt::FilterDepositsByYearAndMode() {
  // The deposits the report keeps; only they are copied into the scratch table.
  const QDate commDate = CommissionDate();
  const int range = YearRange->ItemIndex();
  const bool includeAll = IncludeAll->isChecked();
  TField* mode = Query1.FieldByName(QStringLiteral("Mode"));
  TField* date = Query1.FieldByName(QStringLiteral("DepositDate"));
  // The lambda captures the controls' values and field pointers as they are at this call. Later
  // changes to the form take effect only when this method runs again. With a commission date of
  // 2024-06-15 and a deposit on 2023-06-10, days is 371, so range 0 drops the row.
  Query1.OnFilterRecord = [=, this](TDataSet&) {
    const QDate dd = date->AsDate();
    const qint64 days = WholeDays(commDate, dd);
    if (range == 0 && days > 365) return false;
    if (range == 1 && days <= 365) return false;
    // With IncludeAll checked the mode test is skipped, so every deposit passing the year test is
    // kept.
    if (!includeAll && !DepositModeDue(mode->AsString(), dd)) return false;
    // Keeps the window responding while a long filter pass runs.
    QCoreApplication::processEvents();
    return true;
  };
  Query1.setFiltered(true);
}

TfmCommRptSelect* TfmACommRpt::CreateSelect(const QString& label) {
  return CreateAnnuityCommissionSelect(DBscratch, label, this);
}

// The preview run takes ssAllowSetup out of the allowed setups, while the printer run allows all
// of them. The totals are cleared before Execute so that they hold only this run's rows.
bool TfmACommRpt::RunAnnuityReport(bool preview) {
  if (preview) {
    ReportSystem1.DefaultDest = rdPreview;
    ReportSystem1.SystemSetups = ssAllowAll & ~unsigned(ssAllowSetup);
  } else {
    ReportSystem1.DefaultDest = rdPrinter;
    ReportSystem1.SystemSetups = ssAllowAll;
  }
  // The printer chosen with Setup.
  ReportSystem1.PrinterName = Printer.printerName();
  TotalAmount = 0;
  TotalCommission = 0;
  DepositCount = 0;
  return ReportSystem1.Execute();
}

void TfmACommRpt::ViewBtnClick() { RunAnnuityReport(true); }

void TfmACommRpt::PrintBtnClick() { RunAnnuityReport(false); }

void TfmACommRpt::ReportSystem1PrintHeader(TReportWriter& w) {
  w.SetFont(QStringLiteral("Arial"), 14);
  w.SetBold(true);
  w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), QDate::currentDate()), 0.5);
  w.PrintCenter(AgentRecordName(), w.PageWidth() / 2);
  w.PrintRight(QStringLiteral("Page %1").arg(w.CurrentPage()), w.PageWidth() - 0.75);
  w.NewLine();
  w.PrintCenter(ReportSystem1.Title, w.PageWidth() / 2);
  w.NewLine();
  w.SetFont(QStringLiteral("Arial"), 12);
  w.PrintCenter(QStringLiteral("Comm. Date: %1  Type: %2  Agent: %3")
                    .arg(CommissionDateText(), ReportType->Text(), AgentName()),
                w.PageWidth() / 2);
  w.NewLine();
  w.SetBold(false);
  w.NewLines(2);
}

void TfmACommRpt::CommissionDetailShellBodyHeader(TReportWriter& w) {
  w.NewLine();
  w.SetFont(QStringLiteral("Arial"), 9);
  w.SetBold(true);
  w.Println(QStringLiteral("\tDeposit\t\t\t\tDeposit\tSplit %/\t\tCommission"));
  w.Println(QStringLiteral("\tDate\tName\tAccount #\tCompany\tAmount\tComm. %\tMode\tAmount"));
  w.SetBold(false);
}

void TfmACommRpt::CommissionDetailShellRowPrint(TReportWriter& w) {
  auto s = [this](const char* f) { return QueryRpt.FieldByName(QLatin1String(f))->AsString(); };
  const QDate deposit = QueryRpt.FieldByName(QStringLiteral("DepositDate"))->AsDate();
  // The rate column follows the contract year. For example, 400 days gives year 2 and column
  // "C_y2", and 4000 days gives year 11 and "C_y10plus". The override report reads the "Or_y"
  // columns instead.
  const int y = PolicyYear(WholeDays(CommissionDate(), deposit));
  const QString column = (OverrideReport() ? QStringLiteral("Or_y") : QStringLiteral("C_y")) +
                         (y > 10 ? QStringLiteral("10plus") : QString::number(y));
  const double r = QueryRpt.FieldByName(column)->AsFloat();
  const double amount = QueryRpt.FieldByName(QStringLiteral("Amount"))->AsFloat();
  const double split = QueryRpt.FieldByName(QStringLiteral("Split"))->AsFloat();
  double c = amount * (r / 100);
  // The split is applied only below 100. For example, an amount of 10,000 at rate 5 gives 500, and
  // with a split of 50 that becomes 250.
  if (split < 100) c = c * (split / 100);
  const QString rateMask = QLatin1String(kRateMask);
  w.Println(QStringLiteral("\t") + DateToStr(deposit) + QStringLiteral("\t") + s("SearchName") + QStringLiteral("\t") +
            s("Number") + QStringLiteral("\t") + s("Company") + QStringLiteral("\t") +
            FormatFloat(QLatin1String(kLongMoneyMask), amount) + QStringLiteral("\t") +
            FormatFloat(rateMask, split) + QStringLiteral(" - ") + FormatFloat(rateMask, r) + QStringLiteral("\t") +
            s("Mode") + QStringLiteral("\t") + FormatFloat(QLatin1String(kMoneyMask), c));
  TotalAmount += amount;
  TotalCommission += c;
  ++DepositCount;
}

// The footer prints the deposit count and both totals under the amount and commission columns.
void TfmACommRpt::CommissionDetailShellBodyFooter(TReportWriter& w) {
  listrep::PrintTotalLine(w, QStringLiteral("\tTOTALS: %1").arg(DepositCount) + QStringLiteral("\t\t\t\t") +
                                 FormatFloat(QStringLiteral("#,###,###,###.00####"), TotalAmount) +
                                 QStringLiteral("\t\t\t") + FormatFloat(QLatin1String(kLongMoneyMask), TotalCommission));
}

void TfmACommRpt::ReportSystem1Print(TReportWriter& w) {
  // Before the body: the eight columns, positions from the paper's edge.
  w.ClearTabs();
  // The tabs are set before the column header, since the header and the rows are laid out on these
  // stops.
  w.SetTab(0.5, pjLeft, 0.8);
  w.SetTab(1.35, pjLeft, 1.5);
  w.SetTab(2.9, pjLeft, 1.1);
  w.SetTab(4.05, pjLeft, 1.6);
  w.SetTab(5.7, pjRight, 0.9);
  w.SetTab(6.85, pjLeft, 0.8);
  w.SetTab(7.7, pjLeft, 0.8);
  w.SetTab(8.6, pjRight, 1.4);
  w.EnsureLines(2);
  CommissionDetailShellBodyHeader(w);
  if (QueryRpt.Active()) {
    for (QueryRpt.First(); !QueryRpt.Eof() && !w.Aborted(); QueryRpt.Next()) {
      // A true result from EnsureLines reprints the column header before the row.
      if (w.EnsureLines(2)) CommissionDetailShellBodyHeader(w);
      CommissionDetailShellRowPrint(w);
    }
  }
  // When QueryRpt is not active, only the header and a footer of zeros are printed.
  CommissionDetailShellBodyFooter(w);
  TotalAmount = 0;
  TotalCommission = 0;
  DepositCount = 0;
}
