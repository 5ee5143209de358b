#include "reports/commission/policy_commission_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPrintDialog>
#include <QSet>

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
  QueryDates->SetItemIndex(1);
  QueryDates->setToolTip(QStringLiteral("Select date to apply ranges set below"));
  connect(QueryDates, &TRadioGroup::changed, this, [this] { DisableOutputs(); });
  AddChoice(QueryDates);
}

QString TfmCommRpt::QueryDateField() const {
  return QueryDates->ItemIndex() == 0 ? QStringLiteral("AppDate") : QStringLiteral("IssueDate");
}

QString TfmCommRpt::CurrentReportId() const { return OverrideReport() ? QStringLiteral("CRPO") : QStringLiteral("CRPC"); }

QString TfmCommRpt::ReportTitleText() const {
  QString range = YearRange->Text();
  range.remove(QLatin1Char('&'));
  return QStringLiteral("%1 - %2 - %3 - %4").arg(ReportType->Text(), QueryDates->Text(), range, AgentName());
}

void TfmCommRpt::FormShow() {
  TCommissionReportForm::FormShow();
  try {
    DeclareTables({{DBlclient, "dbKLDS", "LCLIENT", {.readOnly = true}}});
    DBlclient.Open();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmCommRpt::FormClose(TCloseAction& action) {
  DBlclient.Close();
  TCommissionReportForm::FormClose(action);
}

bool TfmCommRpt::BuildCommissionQuery() {
  const QString qd = QueryDateField();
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
      << QStringLiteral("B.IssueDate,B.Commission")
      << QStringLiteral(" FROM %1 AS A JOIN %2 AS B").arg(QStringLiteral("PCOMM"), QStringLiteral("POLICY"))
      << QStringLiteral(" ON  A.ClientID = B.ClientID")
      << QStringLiteral(" AND A.DependentID = B.DependentID")
      << QStringLiteral(" AND A.SequenceNo = B.SequenceNo")
      // The agent's name and the date are bound, never pasted into the text.
      << QStringLiteral(" WHERE A.Agent = :Agent")
      << QStringLiteral(" and B.Commission = \"True\" and B.Cancelled = \"False\"")
      << QStringLiteral("and B.%1 is not NULL").arg(qd)
      << QStringLiteral("and B.%1 < :CommDate").arg(qd);
  if (OverrideReport()) sql << QStringLiteral("and A.Override = \"True\"");
  sql << QStringLiteral(" ORDER BY A.Agent,B.Company,B.ProductType,B.%1").arg(qd);
  Query1.ParamByName(QStringLiteral("Agent"))->setAsString(AgentName());
  Query1.ParamByName(QStringLiteral("CommDate"))->setAsDate(CommissionDate());
  Query1.Open();
  return !Query1.IsEmpty();
}

bool TfmCommRpt::PolicyDueInMonth(const QString& mode, const QDate& queryDate) const {
  return PolicyModeDue(mode, queryDate.month(), CommMonth);
}

void TfmCommRpt::FilterCommissionRows() {
  // The rows of the query that the report keeps; only they are copied into
  // the scratch table.
  const QDate commDate = CommissionDate();
  const QStringList chosen = SelectedCompanies();
  const QSet<QString> selected(chosen.begin(), chosen.end());
  const int range = YearRange->ItemIndex();
  const bool includeAll = IncludeAll->isChecked();
  TField* company = Query1.FieldByName(QStringLiteral("Company"));
  TField* mode = Query1.FieldByName(QStringLiteral("Mode"));
  TField* queryDate = Query1.FieldByName(QueryDateField());
  Query1.OnFilterRecord = [=, this](TDataSet&) {
    const QDate qd = queryDate->AsDate();
    const qint64 days = WholeDays(commDate, qd);
    if (range == 0 && days > 365) return false;
    if (range == 1 && days <= 365) return false;
    if (!selected.contains(company->AsString())) return false;
    if (!includeAll && !PolicyDueInMonth(mode->AsString(), qd)) return false;
    QCoreApplication::processEvents();
    return true;
  };
  Query1.setFiltered(true);
}

QString TfmCommRpt::NameOf(int clientId, int dependentId) {
  const qint64 key = (qint64(clientId) << 16) | quint16(dependentId);
  auto it = names_.constFind(key);
  if (it != names_.constEnd()) return *it;
  QString name;
  if (DBlclient.Active() && DBlclient.FindKey({clientId, dependentId})) {
    auto s = [this](const char* f) { return DBlclient.FieldByName(QLatin1String(f))->AsString(); };
    name = InsuredName(s("FirstName"), s("MI"), s("LastName"), s("Company"),
                       DBlclient.FieldByName(QStringLiteral("EnableGroup"))->AsBoolean(), 45)
               .left(40);
  } else {
    name = QStringLiteral("Invalid: %1-%2").arg(clientId).arg(dependentId);
  }
  names_.insert(key, name);
  return name;
}

void TfmCommRpt::LoadNames() {
  names_.clear();
  TQuery q;
  q.setDatabaseName(PrivateFolder());
  q.SQL() << QStringLiteral("SELECT DISTINCT R.ClientID, R.DependentID, L.FirstName, L.MI, L.LastName, L.Company, "
                            "L.EnableGroup")
          << QStringLiteral("FROM COMMRPT AS R JOIN \":dbKLDS:LCLIENT\" AS L")
          << QStringLiteral("ON L.ClientID = R.ClientID AND L.DependentID = R.DependentID");
  q.Open();
  TField* cid = q.FieldByName(QStringLiteral("ClientID"));
  TField* did = q.FieldByName(QStringLiteral("DependentID"));
  TField* first = q.FieldByName(QStringLiteral("FirstName"));
  TField* mi = q.FieldByName(QStringLiteral("MI"));
  TField* last = q.FieldByName(QStringLiteral("LastName"));
  TField* company = q.FieldByName(QStringLiteral("Company"));
  TField* group = q.FieldByName(QStringLiteral("EnableGroup"));
  for (q.First(); !q.Eof(); q.Next()) {
    const qint64 key = (qint64(cid->AsInteger()) << 16) | quint16(did->AsInteger());
    names_.insert(key, InsuredName(first->AsString(), mi->AsString(), last->AsString(), company->AsString(),
                                   group->AsBoolean(), 45)
                           .left(40));
  }
}

void TfmCommRpt::BeforeSelect() {
  try {
    LoadNames();
  } catch (const EDatabaseError&) {
    names_.clear();  // each name is then looked up by itself
  }
}

TfmCommRptSelect* TfmCommRpt::CreateSelect(const QString& label) {
  return CreatePolicyCommissionSelect(
      DBscratch, label,
      [this](const TDataSet& d) {
        return NameOf(d.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                      d.FieldByName(QStringLiteral("DependentID"))->AsInteger());
      },
      this);
}

int TfmCommRpt::ForEachPolicy(TPolicyCommissionLines& lines,
                              const std::function<bool(const std::vector<QStringList>&)>& each) {
  if (!QueryRpt.Active()) return 0;
  TPolicyCommissionReader reader(QueryRpt, QueryDateField());
  TField* cid = QueryRpt.FieldByName(QStringLiteral("ClientID"));
  TField* did = QueryRpt.FieldByName(QStringLiteral("DependentID"));
  TPolicyCommission p;
  int n = 0;
  for (QueryRpt.First(); !QueryRpt.Eof(); QueryRpt.Next()) {
    reader.Read(p);
    p.Name = NameOf(cid->AsInteger(), did->AsInteger());
    ++n;
    if (!each(lines.PolicyLines(p))) break;
  }
  return n;
}

void TfmCommRpt::FillViewGrid(TfmRptView& view) {
  TBusyCursor busy;
  TPolicyCommissionLines lines(CommissionDate(), OverrideReport());
  int row = 2;
  ForEachPolicy(lines, [&](const std::vector<QStringList>& policy) {
    for (const QStringList& l : policy) {
      view.SetRowCount(row + 1);
      view.AddRow(l, row++);
    }
    QCoreApplication::processEvents();
    return true;
  });
  view.SetRowCount(row + 2);
  view.AddRow(lines.AddTotalsRow(QueryRpt.Active() ? QueryRpt.RecordCount() : 0), row + 1);
}

void TfmCommRpt::ViewBtnClick() {
  TfmRptView view(this);
  view.ReportTitle->setText(ReportTitleText() + QLatin1Char('\n') +
                            FormatDateTime(QStringLiteral("mmmm d\",\" yyyy"), CommissionDate()));
  if (!view.LoadLayout(CurrentReportId())) return;
  FillViewGrid(view);
  ExecReportDialog(view);
}

void TfmCommRpt::PrintBtnClick() {
  Printer.setCopyCount(1);
  {
    QPrintDialog dlg(&Printer, this);
    if (ExecReportDialog(dlg) != QDialog::Accepted) return;
  }
  TBusyCursor busy;
  std::unique_ptr<TReportDef> def;
  try {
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
  abortDlg.OnCancel = [job] { job->Abort(); };
  abortDlg.show();
  TPrintAbortDlg::Aborted = false;

  TPolicyCommissionLines lines(CommissionDate(), OverrideReport());
  def->BeginDoc();
  def->PrintHeader(0);
  ForEachPolicy(lines, [&](const std::vector<QStringList>& policy) {
    for (const QStringList& l : policy) def->PrintRow(l);
    QCoreApplication::processEvents();
    return !TPrintAbortDlg::Aborted;
  });
  if (TPrintAbortDlg::Aborted) {
    def->Abort();
    LastPrintout = TDisplayList();
  } else {
    def->SkipLines(1);
    def->PrintRow(lines.AddTotalsRow(QueryRpt.RecordCount()));
    LastPrintout = def->Pages();
    def->EndDoc();
  }
  TotalCommission = lines.TotalCommission;
  Printer.setPageOrientation(QPageLayout::Portrait);
  abortDlg.hide();
  def.reset();
}
