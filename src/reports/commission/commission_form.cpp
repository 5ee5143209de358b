/*
 * Provides the shared window of the commission reports. It builds the choice controls and, when
 * shown, fills the agent and company lists from the read-only COMAGENT and COMPANY tables. Process
 * then runs through the virtual steps each concrete report supplies: BuildQuery on Query1,
 * FilterRows, a batch copy of the kept rows into the scratch table in the private folder, the
 * selection dialog where the user unmarks rows, and finally QueryRpt opened over what remains, in
 * report order. A change of date, report type, year range, companies or agent disables View and
 * Print until the next successful Process. Closing the window closes every table and drops the
 * scratch table.
 */
#include "reports/commission/commission_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/main/agent_record.h"
#include "core/main/main_window.h"
#include "platform/db/batch_move.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/report/report_system.h"
#include "platform/ui/busy_cursor.h"
#include "reports/commission/commission_select_dialog.h"
#include "reports/report_controls.h"

TCommissionReportForm::TCommissionReportForm(const QString& scratchName, const QString& includeAllCaption,
                                             QWidget* owner)
    : TForm(owner), scratchName_(scratchName) {
  HelpContext = 2500;
  Printer.setPageSize(QPageSize(QPageSize::Letter));
  Printer.setCopyCount(1);

  CommissionDateEdit = Named(new QDateEdit(this), QStringLiteral("CommissionDateEdit"), QStringLiteral("Commission Date"));
  CommissionDateEdit->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  CommissionDateEdit->setCalendarPopup(true);
  ReportType = new TRadioGroup(QStringLiteral("ReportType"), QStringLiteral("&Report Type"),
                               {QStringLiteral(" Commission"), QStringLiteral(" Override")}, this);
  // Commission (index 0) is the default; OverrideReport tests for index 1.
  ReportType->SetItemIndex(0);
  CompanyList = Named(new QListWidget(this), QStringLiteral("CompanyList"), QStringLiteral("Company"));
  CompanyList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  CompanyList->setToolTip(QStringLiteral("To select more than one company, press Control then Click"));
  AllBtn = Named(new QPushButton(QStringLiteral("All"), this), QStringLiteral("AllBtn"), QStringLiteral("All"));
  AllBtn->setToolTip(QStringLiteral("Select All Companies"));
  AgentList = Named(new QComboBox(this), QStringLiteral("AgentList"), QStringLiteral("Agent"));
  YearRange = new TRadioGroup(QStringLiteral("YearRange"), QString(),
                              {QStringLiteral(" First &Year"), QStringLiteral(" Rene&wal"), QStringLiteral(" &All")}, this);
  YearRange->setAccessibleName(QStringLiteral("Year Range"));
  // Index 2, All, is the default year range.
  YearRange->SetItemIndex(2);
  IncludeAll = Named(new QCheckBox(includeAllCaption, this), QStringLiteral("IncludeAll"), includeAllCaption);
  ProcessBtn = ReportButton(this, QStringLiteral("ProcessBtn"), QStringLiteral("Pr&ocess"), QStringLiteral("Process Query"));
  ProcessBtn->setDefault(true);
  ViewBtn = ReportButton(this, QStringLiteral("ViewBtn"), QStringLiteral("&View"),
                         QStringLiteral("Output Results To Table View"));
  PrintBtn = ReportButton(this, QStringLiteral("PrintBtn"), QStringLiteral("&Print"),
                          QStringLiteral("Send Results To The Currently Selected Printer"));
  SetupBtn = ReportButton(this, QStringLiteral("SetupBtn"), QStringLiteral("&Setup"), QStringLiteral("Printer Setup"));
  CloseBtn = ReportButton(this, QStringLiteral("CloseBtn"), QStringLiteral("&Close"));
  HelpBtn = ReportButton(this, QStringLiteral("HelpBtn"), QStringLiteral("&Help"));
  SetCancelButton(CloseBtn);
  // View and Print start disabled because nothing has been processed yet.
  ViewBtn->setEnabled(false);
  PrintBtn->setEnabled(false);

  connect(ProcessBtn, &QPushButton::clicked, this, [this] { ProcessBtnClick(); });
  connect(ViewBtn, &QPushButton::clicked, this, [this] { ViewBtnClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(SetupBtn, &QPushButton::clicked, this, &TCommissionReportForm::SetupBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { InvokeHelp(HelpContext); });
  connect(AllBtn, &QPushButton::clicked, this, &TCommissionReportForm::AllBtnClick);
  // Every choice except IncludeAll disables the outputs when it changes, so View and Print wait
  // for a new Process.
  connect(CommissionDateEdit, &QDateEdit::dateChanged, this, [this] { DisableOutputs(); });
  connect(ReportType, &TRadioGroup::changed, this, [this] { DisableOutputs(); });
  connect(YearRange, &TRadioGroup::changed, this, [this] { DisableOutputs(); });
  connect(CompanyList, &QListWidget::itemSelectionChanged, this, [this] { DisableOutputs(); });
  connect(AgentList, &QComboBox::currentIndexChanged, this, [this] { DisableOutputs(); });

  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  // The date and report type take rows 0 and 1; nextChoiceRow_ starts at 2 so controls added by
  // AddChoice follow them, each spanning both columns.
  choices_ = new QGridLayout;
  choices_->addWidget(CaptionFor(CommissionDateEdit, QStringLiteral("Commission Dat&e"), this), 0, 0);
  choices_->addWidget(CommissionDateEdit, 0, 1);
  choices_->addWidget(ReportType, 1, 0, 1, 2);
  nextChoiceRow_ = 2;
  left->addLayout(choices_);
  left->addWidget(YearRange);
  left->addWidget(IncludeAll);
  left->addStretch(1);
  top->addLayout(left);
  auto* mid = new QVBoxLayout;
  mid->addWidget(CaptionFor(CompanyList, QStringLiteral("Co&mpany"), this));
  mid->addWidget(CompanyList, 1);
  mid->addWidget(AllBtn);
  mid->addWidget(CaptionFor(AgentList, QStringLiteral("A&gent"), this));
  mid->addWidget(AgentList);
  top->addLayout(mid, 1);
  auto* right = new QVBoxLayout;
  for (QPushButton* b : {ProcessBtn, ViewBtn, PrintBtn, SetupBtn, CloseBtn, HelpBtn}) right->addWidget(b);
  right->addStretch(1);
  top->addLayout(right);
  resize(640, 380);
}

// The post-increment places the widget at the current row and reserves the next one, so the first
// call lands on row 2.
void TCommissionReportForm::AddChoice(QWidget* w) { choices_->addWidget(w, nextChoiceRow_++, 0, 1, 2); }

QString TCommissionReportForm::PrivateFolder() {
  QString dir = Session.PrivateDir();
  // Falls back to the system temp folder when the session has no private folder, and creates the
  // folder so the scratch table and DROP TABLE have a place to work.
  if (dir.isEmpty()) dir = QDir::tempPath();
  QDir().mkpath(dir);
  return dir;
}

QString TCommissionReportForm::AgentRecordName() { return ::AgentRecordName(); }

void TCommissionReportForm::FormShow() {
  const QString priv = PrivateFolder();
  // The scratch table and QueryRpt both live in the private folder, while Query1 runs against
  // dbKLDS, which holds the source tables.
  DeclareTables({{DBscratch, priv, scratchName_, {.scratch = true}}});
  QueryRpt.setDatabaseName(priv);
  Query1.setDatabaseName(QStringLiteral("dbKLDS"));
  // A database error while loading the lists only shows a message; the date is still set and the
  // outputs disabled below.
  try {
    DeclareTables({
        {DBcomagent, "dbKLDS", "COMAGENT", {.readOnly = true}},
        {DBcompany, "dbKLDS", "COMPANY", {.readOnly = true}},
    });
    DBcomagent.Open();
    DBcompany.Open();
    AgentList->clear();
    for (DBcomagent.First(); !DBcomagent.Eof(); DBcomagent.Next())
      AgentList->addItem(DBcomagent.FieldByName(QStringLiteral("Name"))->AsString());
    if (AgentList->count() > 0) AgentList->setCurrentIndex(0);
    CompanyList->clear();
    for (DBcompany.First(); !DBcompany.Eof(); DBcompany.Next())
      CompanyList->addItem(DBcompany.FieldByName(QStringLiteral("Name"))->AsString());
    if (CompanyList->count() > 0) {
      // Moving the current row with NoUpdate and then clearing the selection leaves the first
      // company focused but none selected, so the user picks companies explicitly.
      CompanyList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
      CompanyList->clearSelection();
    }
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  CommissionDateEdit->setDate(QDate::currentDate());
  DisableOutputs();
}

void TCommissionReportForm::FormClose(TCloseAction& action) {
  (void)action;
  DBcomagent.Close();
  DBcompany.Close();
  Query1.Close();
  QueryRpt.Close();
  // QueryRpt reads the scratch table, so it is closed before DropScratch drops that table.
  DropScratch();
}

void TCommissionReportForm::DropScratch() {
  // The table has to be closed before it can be dropped; when no .DB file exists, no Process has
  // created it and nothing is dropped.
  DBscratch.Close();
  if (!QFile::exists(QDir(PrivateFolder()).filePath(scratchName_ + QStringLiteral(".DB")))) return;
  try {
    TQuery drop;
    drop.setDatabaseName(PrivateFolder());
    drop.SQL() << QStringLiteral("DROP TABLE %1 ").arg(scratchName_);
    drop.ExecSQL();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

QDate TCommissionReportForm::CommissionDate() const { return CommissionDateEdit->date(); }

QString TCommissionReportForm::CommissionDateText() const { return CommissionDateEdit->date().toString(QStringLiteral("MM/dd/yyyy")); }

bool TCommissionReportForm::OverrideReport() const { return ReportType->ItemIndex() == 1; }

QString TCommissionReportForm::AgentName() const { return AgentList->currentText(); }

QStringList TCommissionReportForm::SelectedCompanies() const {
  QStringList out;
  // Walks the whole list, so names come out in list order whatever order the user clicked them in.
  for (int i = 0; i < CompanyList->count(); ++i)
    if (CompanyList->item(i)->isSelected()) out << CompanyList->item(i)->text();
  return out;
}

void TCommissionReportForm::AllBtnClick() { CompanyList->selectAll(); }

void TCommissionReportForm::SetupBtnClick() {
  QPrintDialog dlg(&Printer, this);
  dlg.setWindowTitle(QStringLiteral("Printer Setup"));
  ExecReportDialog(dlg);
}

void TCommissionReportForm::DisableOutputs() {
  ViewBtn->setEnabled(false);
  PrintBtn->setEnabled(false);
}

void TCommissionReportForm::EnableOutputs() {
  ViewBtn->setEnabled(true);
  PrintBtn->setEnabled(true);
}

void TCommissionReportForm::splitCommissionDate() {
  const QDate d = CommissionDate();
  CommYear = d.year();
  CommMonth = d.month();
  CommDay = d.day();
}

void TCommissionReportForm::ProcessBtnClick() {
  // An empty agent list (index -1) stops Process before anything is built.
  if (AgentList->currentIndex() < 0) {
    MessageDlg(QStringLiteral("Please choose an agent first."), mtInformation, mbOK);
    return;
  }
  DisableOutputs();
  TBusyCursor busy;
  // CommYear, CommMonth and CommDay are filled before BuildQuery, so the report's query and filter
  // see the chosen date in parts.
  splitCommissionDate();
  bool found = false;
  try {
    // A database error leaves found false, so after its error message the user also sees No
    // Commissions Found below.
    found = BuildQuery();
  } catch (const EDatabaseError& e) {
    busy.Restore();
    MessageDlg(e.Message(), mtError, mbOK);
  }
  // The filter is set before the copy, so only rows the report keeps reach the scratch table; a
  // failed copy turns found false.
  if (found) {
    FilterRows();
    found = CopyToScratch();
  }
  // Query1 is closed and its filter removed on every path, so the next Process starts from an
  // unfiltered query.
  Query1.Close();
  Query1.setFiltered(false);
  Query1.OnFilterRecord = nullptr;
  // Restores the normal cursor before any message box appears.
  busy.Restore();
  if (!found) {
    MessageDlg(QStringLiteral("No Commissions Found"), mtInformation, mbOK);
    return;
  }
  try {
    DBscratch.Close();
    BeforeSelect();
    // Opened exclusively while the selection dialog may delete its unmarked rows.
    DBscratch.setExclusive(true);
    DBscratch.Open();
    // Only reports whose EmptyEndsProcess returns true stop on an empty table; the others go on to
    // show an empty selection.
    if (EmptyEndsProcess() && DBscratch.IsEmpty()) {
      DBscratch.Close();
      MessageDlg(QStringLiteral("No Commissions Found"), mtInformation, mbOK);
      return;
    }
    TfmCommRptSelect* select = CreateSelect(QStringLiteral("%1 - %2").arg(CommissionDateText(), AgentName()));
    // The modal dialog deletes the rows the user unmarked when it closes, so afterwards the
    // scratch table holds only the kept rows.
    select->ShowModal();
    select->Free();
    DBscratch.Close();
    // The table is closed again so QueryRpt can read it through SQL; the outputs are enabled only
    // after the ordered query opened without error.
    OpenReportQuery(OrderField());
    EnableOutputs();
  } catch (const EDatabaseError& e) {
    DBscratch.Close();
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

bool TCommissionReportForm::CopyToScratch() {
  try {
    // Both readers of the scratch table are closed first, since the batCopy copy writes it as a
    // new table.
    QueryRpt.Close();
    DBscratch.Close();
    TBatchMove bm;
    bm.Source = &Query1;
    bm.Destination = &DBscratch;
    bm.Mode = batCopy;
    bm.Execute();
    return true;
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return false;
  }
}

void TCommissionReportForm::OpenReportQuery(const QString& orderField) {
  QueryRpt.Close();
  QueryRpt.SQL().clear();
  // Rows are grouped by Agent, Company and ProductType, and the report's OrderField orders each
  // group; for example "Name" gives ORDER BY Agent,Company,ProductType,Name.
  QueryRpt.SQL() << QStringLiteral("SELECT * FROM %1 ").arg(scratchName_)
                 << QStringLiteral("ORDER BY Agent,Company,ProductType,%1").arg(orderField);
  QueryRpt.Open();
}
