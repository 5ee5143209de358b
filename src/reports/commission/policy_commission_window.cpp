/*
 * Runs the policy commission report for one agent and commission date. BuildCommissionQuery fills
 * Query1 with SQL whose filters and bound parameters follow the form's choices. CreateSelect gives
 * the row-selection dialog over DBscratch, with each insured's name. ForEachPolicy walks QueryRpt
 * row by row, reads each policy into a TPolicyCommission, attaches the insured's name and hands
 * the lines that TPolicyCommissionLines makes to a callback. FillViewGrid and PrintBtnClick both
 * drive it, one into the view grid and the other into a TReportDef print job that the abort dialog
 * can stop. Each ends with the totals row from the same lines object.
 */
#include "reports/commission/policy_commission_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPrintDialog>

#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "platform/report/print_abort_dialog.h"
#include "platform/report/report_def.h"
#include "platform/report/report_view.h"
#include "platform/ui/busy_cursor.h"
#include "reports/commission/commission_select_dialog.h"
#include "reports/report_controls.h"

using namespace commission;

TfmCommRpt::TfmCommRpt(QWidget* owner)
    : TCommissionReportForm(QStringLiteral("COMMRPT"), QStringLiteral("Include All"), owner) {
  setObjectName(QStringLiteral("fmCommRpt"));
  SetCaption(QStringLiteral("Policy Commission Report"));
  QueryDates = new TRadioGroup(QStringLiteral("QueryDates"), QStringLiteral("&Query Date"),
                               {QStringLiteral("Application"), QStringLiteral("Issue")}, this);
  // Issue (index 1) is the starting query date.
  QueryDates->SetItemIndex(1);
  QueryDates->setToolTip(QStringLiteral("Select date to apply ranges set below"));
  // QueryDateField follows this group, and it steers the WHERE clause, the ORDER BY and the row
  // reader, so any change of it calls DisableOutputs.
  connect(QueryDates, &TRadioGroup::changed, this, [this] { DisableOutputs(); });
  AddChoice(QueryDates);
}

QString TfmCommRpt::QueryDateField() const {
  // Index 0 gives AppDate and any other index gives IssueDate; the result is pasted into the SQL
  // as a column name.
  return QueryDates->ItemIndex() == 0 ? QStringLiteral("AppDate") : QStringLiteral("IssueDate");
}

// The id picks the layout in ViewBtnClick and the definition in PrintBtnClick: CRPO for the
// override report, CRPC otherwise.
QString TfmCommRpt::CurrentReportId() const { return OverrideReport() ? QStringLiteral("CRPO") : QStringLiteral("CRPC"); }

QString TfmCommRpt::ReportTitleText() const {
  QString range = YearRange->Text();
  // Accelerator ampersands come out of the caption before it goes into the title, so "&Abc" shows
  // as "Abc".
  range.remove(QLatin1Char('&'));
  return QStringLiteral("%1 - %2 - %3 - %4").arg(ReportType->Text(), QueryDates->Text(), range, AgentName());
}

bool TfmCommRpt::BuildCommissionQuery() {
  const QString qd = QueryDateField();
  // Query1 is closed before its SQL text is rebuilt from scratch.
  Query1.Close();
  QStringList& sql = Query1.SQL();
  sql.clear();
  sql << QStringLiteral("SELECT \" \" as IncludeIt,")
      << QStringLiteral("A.ClientID,A.DependentID,A.SequenceNo,")
      << QStringLiteral("A.Agent,A.Split,")
      << QStringLiteral("A.C_y1,A.C_y2,A.C_y3,A.C_y4,A.C_y5,")
      << QStringLiteral("A.C_y6,A.C_y7,A.C_y8,A.C_y9,A.C_y10,A.C_y10plus,")
      << QStringLiteral("A.AddlSumPct,A.Annualize,A.AdvanceRate,A.Paid,A.PaidDate,")
      << QStringLiteral("A.FlatRate,A.Ls_y1,A.Ls_y2,A.Ls_y3,A.Ls_y4,A.Ls_y5,")
      << QStringLiteral("A.Ls_y6,A.Ls_y7,A.Ls_y8,A.Ls_y9,A.Ls_y10,A.Ls_y10plus,")
      << QStringLiteral("A.Override,A.OverrideMethod,")
      << QStringLiteral("A.Or_y1,A.Or_y2,A.Or_y3,A.Or_y4,A.Or_y5,")
      << QStringLiteral("A.Or_y6,A.Or_y7,A.Or_y8,A.Or_y9,A.Or_y10,A.Or_y10plus,")
      << QStringLiteral("A.OrLs_y1,A.OrLs_y2,A.OrLs_y3,A.OrLs_y4,A.OrLs_y5,")
      << QStringLiteral("A.OrLs_y6,A.OrLs_y7,A.OrLs_y8,A.OrLs_y9,A.OrLs_y10,A.OrLs_y10plus,")
      << QStringLiteral("A.OrAddlSum_y1,")
      << QStringLiteral("B.ClientID,B.DependentID,B.SequenceNo,")
      << QStringLiteral("B.Company,B.ProductType,B.Number,B.PlanName,")
      << QStringLiteral("B.ModalPremium,B.AnnualPremium,")
      << QStringLiteral("B.AddlSum,B.LumpSum,B.Mode,B.Cancelled,B.AppDate,B.ReqDate,")
      << QStringLiteral("B.IssueDate,B.Commission,")
      // The insured's name comes along with the policy (the client rows are
      // met in key order, as the policies are): the report streams its rows
      // without looking each name up.
      << QStringLiteral("C.ClientID AS InsuredClientID,C.FirstName AS InsuredFirstName,C.MI AS InsuredMI,")
      << QStringLiteral("C.LastName AS InsuredLastName,C.Company AS InsuredCompany,C.EnableGroup AS InsuredGroup")
      << QStringLiteral(" FROM %1 AS A JOIN %2 AS B").arg(QStringLiteral("PCOMM"), QStringLiteral("POLICY"))
      << QStringLiteral(" ON  A.ClientID = B.ClientID")
      << QStringLiteral(" AND A.DependentID = B.DependentID")
      << QStringLiteral(" AND A.SequenceNo = B.SequenceNo")
      << QStringLiteral(" LEFT JOIN LCLIENT AS C")
      << QStringLiteral(" ON  C.ClientID = B.ClientID")
      << QStringLiteral(" AND C.DependentID = B.DependentID")
      // The agent's name and the date are bound, never pasted into the text.
      << QStringLiteral(" WHERE A.Agent = :Agent")
      << QStringLiteral(" and B.Commission = \"True\" and B.Cancelled = \"False\"")
      << QStringLiteral("and B.%1 is not NULL").arg(qd)
      << QStringLiteral("and B.%1 < :CommDate").arg(qd);
  // The override report keeps only rows flagged as overrides; this line still belongs to the base
  // filters counted next.
  if (OverrideReport()) sql << QStringLiteral("and A.Override = \"True\"");
  // Everything up to here (agent, date, commission and cancelled flags, override) is the base
  // query that the fallback at the end reuses without the later filters or the ORDER BY.
  const int baseLines = int(sql.size());
  // The rows the report keeps (the policy year range, the chosen companies,
  // the policies due in the commission month) are chosen by the query, so
  // that only they are read and copied into the scratch table.
  const QString days = QStringLiteral("(julianday(:CommDate) - julianday(date(B.%1)))").arg(qd);
  // Index 0 keeps the first policy year (at most 365 days), index 1 the later years; any other
  // index adds no day filter.
  if (YearRange->ItemIndex() == 0) sql << QStringLiteral("and %1 <= 365").arg(days);
  if (YearRange->ItemIndex() == 1) sql << QStringLiteral("and %1 > 365").arg(days);
  const QStringList companies = SelectedCompanies();
  QStringList companyParams;
  for (int i = 0; i < companies.size(); ++i) companyParams << QStringLiteral(":Company%1").arg(i);
  // Each chosen company gets its own parameter, so two companies give "B.Company IN
  // (:Company0,:Company1)"; with none the clause "and 0" keeps no rows.
  sql << (companies.isEmpty() ? QStringLiteral("and 0")
                              : QStringLiteral("and B.Company IN (%1)").arg(companyParams.join(QLatin1Char(','))));
  // Unless Include All is checked, PolicyModeDueSql limits the rows to policies whose mode, read
  // against the month of the query date, is due in CommMonth.
  if (!IncludeAll->isChecked())
    sql << QStringLiteral("and ") + PolicyModeDueSql(QStringLiteral("B.Mode"),
                                                     QStringLiteral("CAST(strftime('%m', B.%1) AS INTEGER)").arg(qd),
                                                     QStringLiteral(":CommMonth"));
  const QString order = QStringLiteral(" ORDER BY A.Agent,B.Company,B.ProductType,B.%1").arg(qd);
  sql << order;
  // Binds parameters by name, ignoring case, so the same lambda serves Query1 and the fallback
  // query, which lacks the Company and CommMonth parameters. For "Company1", mid(7) gives "1" and
  // the value is companies[1].
  auto bind = [&](TQuery& q) {
    for (int i = 0; i < q.ParamCount(); ++i) {
      TParam* p = q.Params()[i];
      if (p->Name().compare(QLatin1String("Agent"), Qt::CaseInsensitive) == 0) p->setAsString(AgentName());
      else if (p->Name().compare(QLatin1String("CommDate"), Qt::CaseInsensitive) == 0) p->setAsDate(CommissionDate());
      else if (p->Name().compare(QLatin1String("CommMonth"), Qt::CaseInsensitive) == 0) p->setAsInteger(CommMonth);
      else if (p->Name().startsWith(QLatin1String("Company"), Qt::CaseInsensitive))
        p->setAsString(companies.value(p->Name().mid(7).toInt()));
    }
  };
  bind(Query1);
  Query1.Open();
  // Rows survived every filter, so the report goes ahead with them.
  if (!Query1.IsEmpty()) return true;
  // No row kept: the report still goes on (with an empty selection) when
  // the agent has commissions before the date at all.
  TQuery any;
  // The fallback runs on the same database with only the base lines. It answers whether the agent
  // has any commission rows before the date at all.
  any.setDatabaseName(Query1.DatabaseName());
  any.SQL() = sql.mid(0, baseLines);
  bind(any);
  any.Open();
  return !any.IsEmpty();
}

TfmCommRpt::TInsuredFields::TInsuredFields(const TDataSet& rows) {
  // Each field is looked up once here, so Name does no lookups per row.
  auto field = [&rows](const char* name) { return rows.FieldByName(QLatin1String(name)); };
  clientId = field("ClientID");
  dependentId = field("DependentID");
  insured = field("InsuredClientID");
  first = field("InsuredFirstName");
  mi = field("InsuredMI");
  last = field("InsuredLastName");
  company = field("InsuredCompany");
  group = field("InsuredGroup");
}

QString TfmCommRpt::TInsuredFields::Name() const {
  // A null InsuredClientID means the LEFT JOIN found no client row; for client 12, dependent 0 the
  // name is "Invalid: 12-0".
  if (insured->IsNull())
    return QStringLiteral("Invalid: %1-%2").arg(clientId->AsInteger()).arg(dependentId->AsInteger());
  // InsuredName builds up to 45 characters, and the result is then cut to 40.
  return InsuredName(first->AsString(), mi->AsString(), last->AsString(), company->AsString(), group->AsBoolean(), 45)
      .left(40);
}

TfmCommRptSelect* TfmCommRpt::CreateSelect(const QString& label) {
  return CreatePolicyCommissionSelect(
      DBscratch, label,
      [fields = std::make_shared<TInsuredFields>(DBscratch)](const TDataSet&) { return fields->Name(); },
      this);
}

int TfmCommRpt::ForEachPolicy(TPolicyCommissionLines& lines,
                              const std::function<bool(const std::vector<QStringList>&)>& each) {
  // With QueryRpt closed the callback never runs and 0 is returned.
  if (!QueryRpt.Active()) return 0;
  TPolicyCommissionReader reader(QueryRpt, QueryDateField());
  const TInsuredFields insured(QueryRpt);
  TPolicyCommission p;
  int n = 0;
  // The count goes up before the callback, so a policy on which the callback stops is still
  // counted.
  for (QueryRpt.First(); !QueryRpt.Eof(); QueryRpt.Next()) {
    reader.Read(p);
    p.Name = insured.Name();
    ++n;
    if (!each(lines.PolicyLines(p))) break;
  }
  return n;
}

void TfmCommRpt::FillViewGrid(TfmRptView& view) {
  TBusyCursor busy;
  TPolicyCommissionLines lines(CommissionDate(), OverrideReport());
  // Data lines start at grid row 2, below rows 0 and 1.
  int row = 2;
  ForEachPolicy(lines, [&](const std::vector<QStringList>& policy) {
    for (const QStringList& l : policy) {
      // The grid grows one row at a time, just before each line is added.
      view.SetRowCount(row + 1);
      view.AddRow(l, row++);
    }
    // Events are processed once per policy so the window stays responsive during a long fill.
    QCoreApplication::processEvents();
    return true;
  });
  // One blank row is left before the totals; three lines fill rows 2 to 4, row 5 stays blank,
  // totals go to row 6 and the count becomes 7.
  view.SetRowCount(row + 2);
  view.AddRow(lines.AddTotalsRow(QueryRpt.Active() ? QueryRpt.RecordCount() : 0), row + 1);
}

void TfmCommRpt::ViewBtnClick() {
  TfmRptView view(this);
  view.ReportTitle->setText(ReportTitleText() + QLatin1Char('\n') +
                            FormatDateTime(QStringLiteral("mmmm d\",\" yyyy"), CommissionDate()));
  // Without a layout for the report id nothing is filled or shown.
  if (!view.LoadLayout(CurrentReportId())) return;
  FillViewGrid(view);
  ExecReportDialog(view);
}

void TfmCommRpt::PrintBtnClick() {
  Printer.setCopyCount(1);
  {
    // The print dialog lives in its own scope, so it is gone before printing starts.
    QPrintDialog dlg(&Printer, this);
    if (ExecReportDialog(dlg) != QDialog::Accepted) return;
  }
  TBusyCursor busy;
  std::unique_ptr<TReportDef> def;
  try {
    // Loading the definition can throw; the busy cursor is restored first so the message shows
    // with a normal cursor.
    def = std::make_unique<TReportDef>(QStringLiteral("dbSYS"), CurrentReportId(), &Printer);
  } catch (const EDatabaseError& e) {
    busy.Restore();
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  def->HeaderLine1 = AgentRecordName();
  def->HeaderLine2 = ReportTitleText();
  def->HeaderLine3 = FormatDateTime(QStringLiteral("\"Commission Date:\" mmmm d\",\" yyyy"), CommissionDate());
  TPrintAbortDlg abortDlg(this);
  abortDlg.Label1->setText(QStringLiteral("Commission Report\n") + def->HeaderLine3);
  TReportDef* job = def.get();
  // Cancel aborts the job through a raw pointer; def is reset only after the abort dialog is
  // hidden.
  abortDlg.OnCancel = [job] { job->Abort(); };
  abortDlg.show();
  // The flag is static and is cleared before each print; the per-policy callback returns false
  // once it is set, which ends ForEachPolicy.
  TPrintAbortDlg::Aborted = false;

  TPolicyCommissionLines lines(CommissionDate(), OverrideReport());
  def->BeginDoc();
  def->PrintHeader(0);
  ForEachPolicy(lines, [&](const std::vector<QStringList>& policy) {
    for (const QStringList& l : policy) def->PrintRow(l);
    QCoreApplication::processEvents();
    return !TPrintAbortDlg::Aborted;
  });
  // An aborted print keeps no pages. A finished one gets a blank line and the totals row, and its
  // pages are captured before EndDoc.
  if (TPrintAbortDlg::Aborted) {
    def->Abort();
    LastPrintout = TDisplayList();
  } else {
    def->SkipLines(1);
    def->PrintRow(lines.AddTotalsRow(QueryRpt.RecordCount()));
    LastPrintout = def->Pages();
    def->EndDoc();
  }
  // The total is taken from the lines whether or not the print was aborted.
  TotalCommission = lines.TotalCommission;
  // The printer goes back to portrait after every print.
  Printer.setPageOrientation(QPageLayout::Portrait);
  abortDlg.hide();
  def.reset();
}
