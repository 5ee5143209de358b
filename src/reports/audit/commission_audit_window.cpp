/*
 * Produces the Commission Statement Audit: for the chosen month and companies, each uncancelled
 * issued policy that is due that month and does not have exactly one payment dated in it. A run
 * goes OKBtnClick → CreateAuditTable (a scratch table under a free name) → FillAuditTable
 * (policies walked by company and number, each due one checked through PaymentQuery, rows added by
 * AddAuditRow) → ReportSystem1.Execute, whose callbacks print the scratch table grouped by company
 * → DropAuditTable. PolicyQuery, PaymentQuery, AuditTable and the client and dependent tables are
 * members shared across these steps, and lastCompany_ carries the current company heading between
 * the print callbacks.
 */
#include "reports/audit/commission_audit_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTime>
#include <QVBoxLayout>

#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "platform/report/report_writer.h"
#include "platform/ui/busy_cursor.h"
#include "reports/commission/commission_calc.h"
#include "reports/report_controls.h"

using namespace commission;

namespace {
// The spin edit's last year; the range ends well after today's date.
constexpr int kFirstYear = 1960;
constexpr int kLastYear = 2100;
const QString kAuditMoney = QStringLiteral("$###,##0.00");
}  // namespace

TfmRptPmts::TfmRptPmts(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmRptPmts"));
  SetCaption(QStringLiteral("Commission Audit Report"));
  HelpContext = 2500;
  MonthSpin = Named(new QSpinBox(this), QStringLiteral("MonthSpin"), QStringLiteral("Month"));
  MonthSpin->setRange(1, 12);
  YearSpin = Named(new QSpinBox(this), QStringLiteral("YearSpin"), QStringLiteral("Year"));
  YearSpin->setRange(kFirstYear, kLastYear);
  const QDate today = QDate::currentDate();
  MonthSpin->setValue(today.month());
  // Today's month preselects the most recent period.
  YearSpin->setValue(today.year());  // clamped to the range by the spin edit
  PageBreakCheck = Named(new QCheckBox(QStringLiteral("Page Break Between Companies"), this),
                         QStringLiteral("PageBreakCheck"), QStringLiteral("Page Break Between Companies"));
  CompanyList = Named(new QListWidget(this), QStringLiteral("CompanyList"), QStringLiteral("Select Companies"));
  CompanyList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), QStringLiteral("OKBtn"), QStringLiteral("OK"));
  OKBtn->setDefault(true);
  // Enabled by updateOK once at least one company is selected, so a run never starts with an empty
  // filter.
  OKBtn->setEnabled(false);
  CloseBtn = Named(new QPushButton(QStringLiteral("Close"), this), QStringLiteral("CloseBtn"), QStringLiteral("Close"));
  HelpBtn = Named(new QPushButton(QStringLiteral("&Help"), this), QStringLiteral("HelpBtn"), QStringLiteral("Help"));
  // Escape closes the window through the Close button.
  SetCancelButton(CloseBtn);
  connect(OKBtn, &QPushButton::clicked, this, &TfmRptPmts::OKBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { InvokeHelp(HelpContext); });
  connect(CompanyList, &QListWidget::itemSelectionChanged, this, &TfmRptPmts::updateOK);

  auto* top = new QHBoxLayout(this);
  auto* left = new QGridLayout;
  left->addWidget(CaptionFor(MonthSpin, QStringLiteral("&Month"), this), 0, 0);
  left->addWidget(MonthSpin, 0, 1);
  left->addWidget(CaptionFor(YearSpin, QStringLiteral("&Year"), this), 1, 0);
  left->addWidget(YearSpin, 1, 1);
  left->addWidget(PageBreakCheck, 2, 0, 1, 2);
  left->setRowStretch(3, 1);
  top->addLayout(left);
  auto* mid = new QVBoxLayout;
  mid->addWidget(CaptionFor(CompanyList, QStringLiteral("&Select Companies"), this));
  mid->addWidget(CompanyList, 1);
  top->addLayout(mid, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(OKBtn);
  right->addWidget(CloseBtn);
  right->addWidget(HelpBtn);
  right->addStretch(1);
  top->addLayout(right);
  resize(560, 320);

  SetupLandscapeReport(
      ReportSystem1, QStringLiteral("Commission Statement Audit"), 0.5, 0.5, 0.5, 0.5,
      [this](TReportWriter& w) { ReportSystem1PrintHeader(w); }, [this](TReportWriter& w) { ReportSystem1Print(w); });
}

void TfmRptPmts::FormShow() { FillAuditCompanyList(); }

void TfmRptPmts::FillAuditCompanyList() {
  CompanyList->clear();
  try {
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbKLDS"));
    q.SQL() << QStringLiteral("SELECT * FROM COMPANY ORDER BY NAME");
    q.Open();
    TField* name = q.FieldByName(QStringLiteral("Name"));
    for (q.First(); !q.Eof(); q.Next()) CompanyList->addItem(name->AsString());
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  // Run after the refill because clearing the list drops any earlier selection.
  updateOK();
}

void TfmRptPmts::updateOK() { OKBtn->setEnabled(!CompanyList->selectedItems().isEmpty()); }

bool TfmRptPmts::CompanySelected(const QString& company) const {
  for (int i = 0; i < CompanyList->count(); ++i)
    if (CompanyList->item(i)->isSelected() && CompanyList->item(i)->text() == company) return true;
  return false;
}

bool TfmRptPmts::CreateAuditTable() {
  AuditTable.Close();
  AuditTable.setDatabaseName(QStringLiteral("dbKLDS"));
  const QTime now = QTime::currentTime();
  // Two runs in the same minute (on two workstations) must not share a
  // table: when the name is taken another free one is used.
  QStringList names{QStringLiteral("PCA1%1%2").arg(now.hour()).arg(now.minute())};
  // After the hour-and-minute name, up to 50 more candidates come from the millisecond clock, each
  // offset by a further 7919 and cut to five zero-padded digits: a clock remainder of 42 gives
  // "PCA00042".
  for (int i = 0; i < 50; ++i)
    names << QStringLiteral("PCA%1").arg(int((QDateTime::currentMSecsSinceEpoch() + i * 7919) % 100000), 5, 10,
                                         QLatin1Char('0'));
  for (const QString& name : names) {
    AuditTable.setTableName(name);
    // Cleared before each candidate so the definitions are not added twice.
    AuditTable.FieldDefs().Clear();
    AuditTable.IndexDefs().Clear();
    AuditTable.FieldDefs().Add(QStringLiteral("Company"), ftString, 40, true);
    AuditTable.FieldDefs().Add(QStringLiteral("Number"), ftString, 20, true);
    AuditTable.FieldDefs().Add(QStringLiteral("rid"), ftInteger, 0, true);
    AuditTable.FieldDefs().Add(QStringLiteral("Insured"), ftString, 40);
    AuditTable.FieldDefs().Add(QStringLiteral("Mode"), ftString, 15, true);
    AuditTable.FieldDefs().Add(QStringLiteral("ModalPremium"), ftCurrency, 0, true);
    AuditTable.FieldDefs().Add(QStringLiteral("AnnualPremium"), ftCurrency, 0, true);
    AuditTable.FieldDefs().Add(QStringLiteral("IssueDate"), ftDate, 0, true);
    AuditTable.FieldDefs().Add(QStringLiteral("ClientID"), ftInteger);
    AuditTable.FieldDefs().Add(QStringLiteral("DependentID"), ftSmallint);
    AuditTable.FieldDefs().Add(QStringLiteral("GroupID"), ftSmallint);
    AuditTable.FieldDefs().Add(QStringLiteral("SeqNo"), ftSmallint);
    AuditTable.FieldDefs().Add(QStringLiteral("DateRecv"), ftDate);
    AuditTable.FieldDefs().Add(QStringLiteral("Amount"), ftCurrency);
    // rid is part of the key because one policy can give several rows (one per payment), and
    // Company plus Number alone would then repeat.
    AuditTable.IndexDefs().Add(QString(), QStringLiteral("Company;Number;rid"), ixPrimary);
    if (AuditTable.Exists()) continue;
    try {
      AuditTable.CreateTable();
      // Opened exclusively so no other session writes to this run's table.
      AuditTable.setExclusive(true);
      AuditTable.Open();
      return true;
    } catch (const EDatabaseError&) {
      // taken meanwhile, or not creatable: try the next name
    }
  }
  // Every candidate was taken or failed; OKBtnClick then skips the fill and the report.
  return false;
}

void TfmRptPmts::DropAuditTable() {
  // Errors are swallowed so that the window always reaches the steps that re-enable its buttons.
  try {
    AuditTable.Close();
    if (AuditTable.Exists()) AuditTable.DeleteTable();
  } catch (const EDatabaseError&) {
  }
}

bool TfmRptPmts::PaymentCountNotOne(const QString& number) {
  PaymentQuery.Close();
  PaymentQuery.setDatabaseName(QStringLiteral("dbKLDS"));
  // The SQL is written on the first call only; later calls just rebind the number, year and month.
  if (PaymentQuery.SQL().isEmpty())
    PaymentQuery.SQL() << QStringLiteral("SELECT Number,DateRecv,Amount FROM PPAY ")
                       << QStringLiteral("WHERE Number = :p1 AND EXTRACT (Year From DateRecv) = :p2 ")
                       << QStringLiteral("AND EXTRACT(Month From DateRecv) = :p3");
  PaymentQuery.ParamByName(QStringLiteral("p1"))->setAsString(number);
  PaymentQuery.ParamByName(QStringLiteral("p2"))->setAsInteger(YearSpin->value());
  PaymentQuery.ParamByName(QStringLiteral("p3"))->setAsInteger(MonthSpin->value());
  PaymentQuery.Open();
  // PaymentQuery is left open on that policy's payments for the month, and FillAuditTable reads
  // them right after this returns.
  return PaymentQuery.RecordCount() != 1;
}

bool TfmRptPmts::PolicyAuditDue(const QString& mode, const QDate& issueDate) {
  const int Y = YearSpin->value(), M = MonthSpin->value();
  // A policy issued after the audited month is never due. For an issue date in May of the chosen
  // year, a chosen March stops here, while a chosen June goes on to the mode test.
  if (Y < issueDate.year() || (Y == issueDate.year() && M < issueDate.month())) return false;
  // The payment count is queried only when PolicyModeDue, given the mode, the issue month and the
  // chosen month, returns true, so PaymentQuery is current only for policies that passed that
  // test.
  return PolicyModeDue(mode, issueDate.month(), M) && PaymentCountNotOne(PolicyQuery.FieldByName(QStringLiteral("Number"))->AsString());
}

QString TfmRptPmts::InsuredOf(int clientId, int dependentId) {
  // Dependent 0 is the client themselves and is looked up in CLIENT by the client key alone; any
  // other value is looked up in DEPEND by the pair.
  TTable& t = dependentId == 0 ? DBclient : DBdepend;
  const bool found = dependentId == 0 ? t.FindKey({clientId}) : t.FindKey({clientId, dependentId});
  if (!found) return QStringLiteral("ERROR: Insured Not Found");
  auto s = [&t](const char* f) { return t.FieldByName(QLatin1String(f))->AsString(); };
  return InsuredName(s("FirstName"), s("MI"), s("LastName"), s("Company"),
                     t.FieldByName(QStringLiteral("EnableGroup"))->AsBoolean(), 40);
}

void TfmRptPmts::AddAuditRow(bool withPayment, int rid) {
  TQuery& p = PolicyQuery;
  auto f = [&p](const char* name) { return p.FieldByName(QLatin1String(name)); };
  const int cid = f("ClientID")->AsInteger();
  const int did = f("DependentID")->AsInteger();
  QString number = f("Number")->AsString();
  // Number is a required key field, so a policy without one gets a placeholder carrying its rid,
  // for example "NO POL # 7", which keeps it distinct.
  if (number.isEmpty()) number = QStringLiteral("NO POL # %1").arg(rid);
  try {
    AuditTable.Append();
    AuditTable.FieldByName(QStringLiteral("Company"))->setAsString(f("Company")->AsString());
    AuditTable.FieldByName(QStringLiteral("Number"))->setAsString(number);
    AuditTable.FieldByName(QStringLiteral("rid"))->setAsInteger(rid);
    AuditTable.FieldByName(QStringLiteral("Insured"))->setAsString(InsuredOf(cid, did));
    AuditTable.FieldByName(QStringLiteral("Mode"))->setAsString(f("Mode")->AsString());
    AuditTable.FieldByName(QStringLiteral("ModalPremium"))->setAsFloat(f("ModalPremium")->AsFloat());
    AuditTable.FieldByName(QStringLiteral("AnnualPremium"))->setAsFloat(f("AnnualPremium")->AsFloat());
    AuditTable.FieldByName(QStringLiteral("IssueDate"))->setAsDate(f("IssueDate")->AsDate());
    AuditTable.FieldByName(QStringLiteral("ClientID"))->setAsInteger(cid);
    AuditTable.FieldByName(QStringLiteral("DependentID"))->setAsInteger(did);
    AuditTable.FieldByName(QStringLiteral("GroupID"))->setAsInteger(0);
    AuditTable.FieldByName(QStringLiteral("SeqNo"))->setAsInteger(f("SequenceNo")->AsInteger());
    // Without a payment, DateRecv and Amount stay null, and DetailShell1RowPrint then leaves the
    // last two columns empty.
    if (withPayment) {
      AuditTable.FieldByName(QStringLiteral("DateRecv"))->setAsDate(PaymentQuery.FieldByName(QStringLiteral("DateRecv"))->AsDate());
      AuditTable.FieldByName(QStringLiteral("Amount"))->setAsFloat(PaymentQuery.FieldByName(QStringLiteral("Amount"))->AsFloat());
    }
    AuditTable.Post();
  } catch (const EDatabaseError& e) {
    // Cancelling the half-made append returns the table to browse state, so the next policy's
    // Append can proceed; the fill goes on after the message.
    if (AuditTable.State() != dsBrowse) AuditTable.Cancel();
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

bool TfmRptPmts::FillAuditTable() {
  // The busy cursor is restored when this function returns.
  TBusyCursor busy;
  try {
    DeclareTables({
        {DBclient, "dbKLDS", "CLIENT", {.readOnly = true}},
        {DBdepend, "dbKLDS", "DEPEND", {.readOnly = true}},
    });
    // Opened here for the FindKey lookups in InsuredOf and closed on both exits below.
    DBclient.Open();
    DBdepend.Open();
    PolicyQuery.Close();
    PolicyQuery.setDatabaseName(QStringLiteral("dbKLDS"));
    PolicyQuery.SQL().clear();
    PolicyQuery.SQL() << QStringLiteral("SELECT * FROM POLICY ")
                      << QStringLiteral("WHERE IssueDate IS NOT NULL AND Cancelled = 'False' ")
                      << QStringLiteral("ORDER BY Company,Number");
    PolicyQuery.Open();
    // rid counts up across the whole run, so each row's key is unique even across companies.
    int rid = 1;
    TField* company = PolicyQuery.FieldByName(QStringLiteral("Company"));
    TField* mode = PolicyQuery.FieldByName(QStringLiteral("Mode"));
    TField* issue = PolicyQuery.FieldByName(QStringLiteral("IssueDate"));
    for (PolicyQuery.First(); !PolicyQuery.Eof(); PolicyQuery.Next()) {
      QCoreApplication::processEvents();
      // CompanySelected is tested first, so payments are queried only for selected companies.
      // PolicyAuditDue leaves PaymentQuery on this policy's payments for the month.
      if (!CompanySelected(company->AsString()) || !PolicyAuditDue(mode->AsString(), issue->AsDate())) continue;
      // A due policy with no payment gives one row without payment fields. With two or more
      // payments it gives one row per payment. Exactly one payment never reaches here because
      // PaymentCountNotOne returned false.
      if (PaymentQuery.IsEmpty()) {
        AddAuditRow(false, rid++);
      } else {
        for (PaymentQuery.First(); !PaymentQuery.Eof(); PaymentQuery.Next()) AddAuditRow(true, rid++);
      }
    }
  } catch (const EDatabaseError&) {
    // A failure while filling ends the run quietly: no report follows.
    PolicyQuery.Close();
    PaymentQuery.Close();
    DBclient.Close();
    DBdepend.Close();
    return false;
  }
  PolicyQuery.Close();
  PaymentQuery.Close();
  DBclient.Close();
  DBdepend.Close();
  return true;
}

void TfmRptPmts::OKBtnClick() {
  OKBtn->setEnabled(false);
  CloseBtn->setEnabled(false);
  if (CreateAuditTable()) {
    if (FillAuditTable()) {
      ReportSystem1.DefaultDest = rdPreview;
      ReportSystem1.SystemSetups = ssAllowAll;
      // The optional hook can adjust the report system just before it runs.
      if (OnBeforeRun) OnBeforeRun(ReportSystem1);
      ReportSystem1.Execute();
    }
  }
  // Runs whatever happened above, so the scratch table does not outlive the run.
  DropAuditTable();
  CloseBtn->setEnabled(true);
  // Recomputed from the selection instead of simply re-enabling OK.
  updateOK();
}

// ---- the report ----------------------------------------------------------

void TfmRptPmts::ReportSystem1PrintHeader(TReportWriter& w) {
  w.SetFont(QStringLiteral("Arial"), 12);
  w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), QDate::currentDate()), 0.5);
  w.PrintCenter(QStringLiteral("Commission Statement Audit Report"), w.PageWidth() / 2);
  // Date on the left, title in the middle and page number on the right share one line.
  w.PrintRight(QStringLiteral("Page %1").arg(w.CurrentPage()), w.PageWidth() - 0.5);
  w.NewLine();
  // The second line names the audited month and year, built from day 1 of the spin edits' values.
  w.PrintCenter(FormatDateTime(QStringLiteral("mmmm yyyy"), QDate(YearSpin->value(), MonthSpin->value(), 1)),
                w.PageWidth() / 2);
  w.NewLines(2);
}

void TfmRptPmts::DetailShell1BodyHeader(TReportWriter& w) {
  // Font 1, font 2 and tab set 1 are saved by ReportSystem1Print before the first call, so this
  // must not run earlier. lastCompany_ must already name the current company.
  w.RestoreFont(1);
  w.RestoreTabs(1);
  w.Println(QStringLiteral("\t\t\tModal\t\tAnnual\tIssue\tDate"));
  w.Println(QStringLiteral("\tNumber\tInsured\tPremium\tMode\tPremium\tDate\tReceived\tAmount"));
  w.RestoreFont(2);
  w.NewLine();
  w.PrintLeft(lastCompany_, 0.4);
  w.NewLine();
}

void TfmRptPmts::DetailShell1RowPrint(TReportWriter& w) {
  auto s = [this](const char* f) { return AuditTable.FieldByName(QLatin1String(f))->AsString(); };
  auto money = [this](const char* f) { return FormatFloat(kAuditMoney, AuditTable.FieldByName(QLatin1String(f))->AsFloat()); };
  QString line = QStringLiteral("\t") + s("Number") + QStringLiteral("\t") + s("Insured") + QStringLiteral("\t") +
                 money("ModalPremium") + QStringLiteral("\t") + s("Mode") + QStringLiteral("\t") + money("AnnualPremium") +
                 QStringLiteral("\t") + DateToStr(AuditTable.FieldByName(QStringLiteral("IssueDate"))->AsDate());
  // Only rows added with a payment carry a receive date and amount.
  if (!AuditTable.FieldByName(QStringLiteral("DateRecv"))->IsNull())
    line += QStringLiteral("\t") + DateToStr(AuditTable.FieldByName(QStringLiteral("DateRecv"))->AsDate()) +
            QStringLiteral("\t") + money("Amount");
  w.Println(line);
}

void TfmRptPmts::ReportSystem1Print(TReportWriter& w) {
  AuditTable.First();
  // On an empty table the heading prints with a blank company and no rows follow.
  lastCompany_ = AuditTable.Eof() ? QString() : AuditTable.FieldByName(QStringLiteral("Company"))->AsString().left(40);
  w.ClearTabs();
  const double widths[8] = {1.6, 2.0, 1.25, 1.0, 1.25, 0.9, 0.9, 1.25};
  const TPrintJustify just[8] = {pjLeft, pjLeft, pjRight, pjLeft, pjRight, pjRight, pjRight, pjRight};
  double pos = 0.5;
  // The stops are laid end to end from 0.5 in: Number at 0.5, Insured at 2.1, modal premium at
  // 4.1, Mode at 5.35, annual premium at 6.35, issue date at 7.6, received date at 8.5 and Amount
  // at 9.4, ending at 10.65 in.
  for (int i = 0; i < 8; ++i) {
    w.SetTab(pos, just[i], widths[i]);
    pos += widths[i];
  }
  w.SaveTabs(1);
  w.SetFont(QStringLiteral("Arial"), 12);
  w.SaveFont(1);
  w.SetFont(QStringLiteral("Arial"), 10);
  w.SaveFont(2);
  DetailShell1BodyHeader(w);
  TField* company = AuditTable.FieldByName(QStringLiteral("Company"));
  while (!AuditTable.Eof() && !w.Aborted()) {
    // Restored for each row because a company break or page heading switches font and tabs.
    w.RestoreFont(2);
    w.RestoreTabs(1);
    // When EnsureLines returns true the rows continue on a new page, which gets the column heading
    // and company name again.
    if (w.EnsureLines(1)) DetailShell1BodyHeader(w);
    DetailShell1RowPrint(w);
    AuditTable.Next();
    // After moving on, a change in company from the one just printed starts a new group before the
    // next row is printed. This relies on the table's Company;Number;rid key order keeping each
    // company's rows together.
    if (!AuditTable.Eof() && company->AsString() != lastCompany_) {
      lastCompany_ = company->AsString();
      if (PageBreakCheck->isChecked()) {
        w.NewPage();
        DetailShell1BodyHeader(w);
      } else {
        w.NewLine();
        w.PrintLeft(lastCompany_, 0.4);
        w.NewLine();
      }
    }
  }
}
