/*
 * Builds and prints the Client Summary statement for one household. The dialog picks members,
 * product sections, a transaction date range, a page shift and the notice text, and these options
 * are kept from one use to the next. Print reloads the household's LCLIENT rows into a name map.
 * Each ticked section then runs its own query through BuildSummaryQuery, keeps only rows of
 * members selected in the list, and prints them, with optional transaction details, through the
 * report writer's saved tab and font slots. Each section sums its figures into SectionTotals, and
 * endSection adds slot 1 into GrandTotal, which closes the statement before the notice.
 */
#include "clients/summary/client_summary.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "clients/client_window.h"
#include "clients/linear_client.h"
#include "core/helpers/date_helpers.h"
#include "core/main/main_window.h"
#include "platform/db/query.h"
#include "platform/format/format.h"
#include "platform/report/report_writer.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"

namespace {

// Every statement query runs against this database; only the transaction-type lookup in the
// constructor uses dbSHARED instead.
const QString KLDS = QStringLiteral("dbKLDS");

// Display masks of the statement.
const QString kMoney = QStringLiteral("\"$\"##,###,###,###.00");
// A whole amount or a percentage of zero prints "$0" or "0%", not the sign
// alone.
const QString kWholeMoney = QStringLiteral("\"$\"##,###,###,##0");
const QString kShares = QStringLiteral("#,###,###,###.00##");
const QString kSharePrice = QStringLiteral("\"$\"#,###,###.00##");
const QString kDividend = QStringLiteral("\"$\"###,###.00##");
// Unit prices and units keep up to six decimals and share figures up to four, always with at least
// two.
const QString kUnitPrice = QStringLiteral("\"$\"#,###,###.00####");
const QString kUnits = QStringLiteral("#,###,###,###.00####");
// A rate shows up to four decimals, and a rate of zero still prints as 0%.
const QString kPercent = QStringLiteral("##0.####\"%\"");
const QString kFixedRate = QStringLiteral("###.00##\"%\"");

QString money(double v) { return FormatFloat(kMoney, v); }

// The default notice lines, joined by newlines into Memo1; a kept Memo1 text replaces them when
// one was stored.
const QStringList kNotice = {
    QStringLiteral("The accuracy of all figures on this statement are the sole responsibility of your representative.  "
                   "Your representative has the ability to add, edit, or delete any  "),
    QStringLiteral("transaction or other data either downloaded from the Management Company or through manual input.  "
                   "You should rely soley on the statements provided directly from your  "),
    QStringLiteral("Management Company in the decisions you make regarding the products listed in this statement or "
                   "held by you.")};

// Opens the query and copies each row into a TSummaryRow keyed by lower-case field name, holding
// both the raw value and its string form, then closes the query. When a column name repeats, the
// first column wins.
std::vector<TSummaryRow> readQuery(TQuery& q) {
  std::vector<TSummaryRow> out;
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    TSummaryRow r;
    for (int i = 0; i < q.FieldCount(); ++i) {
      TField* f = q.Fields(i);
      const QString k = f->FieldName().toLower();
      if (r.value.contains(k)) continue;  // a joined table's column of the same name
      r.value.insert(k, f->Value());
      r.text.insert(k, f->AsString());
    }
    out.push_back(std::move(r));
  }
  q.Close();
  return out;
}

// The key of a person in people_; for example, client 12 with dependent 3 gives "12-3".
QString key(int id, int dep) { return QStringLiteral("%1-%2").arg(id).arg(dep); }
QString key(const TSummaryRow& r) { return key(r.i("ClientID"), r.i("DependentID")); }

// A birth date that prints: not empty and not the zero date.
bool printableDate(const TSummaryRow& r, const QString& field) {
  // A date read back as 1899-12-30, the zero of a day-count date, is treated the same as a blank
  // one.
  const QDate d = r.value.value(field.toLower()).toDate();
  return d.isValid() && d != QDate(1899, 12, 30);
}

QString iraText(const TSummaryRow& r) { return IraTypeName(r.s("IRAType")); }

// The date in a range box; invalid while it is blank or partly typed.
QDate rangeDate(const QLineEdit* e) { return QDate::fromString(e->text(), QStringLiteral("MM/dd/yyyy")); }

}  // namespace

// Household and members both read LCLIENT; a section number outside the list gives an empty table
// name.
QString SummaryTableName(int section) {
  switch (section) {
    case ssHousehold:
    case ssMembers: return QStringLiteral("LCLIENT");
    case ssPolicies: return QStringLiteral("POLICY");
    case ssStocks: return QStringLiteral("STOCK");
    case ssAnnuities: return QStringLiteral("ANNUITY");
    case ssVannuities: return QStringLiteral("VANN");
    case ssVlife: return QStringLiteral("VLIFE");
    case ssOtherAssets: return QStringLiteral("OASSETS");
    default: return QString();
  }
}

TfmClientSummary::TfmClientSummary(QWidget* owner, int32_t clientId, int16_t dependentId)
    : TForm(owner), clientId_(clientId), dependentId_(dependentId) {
  setObjectName(QStringLiteral("fmClientSummary"));
  SetCaption(QStringLiteral("Client Summary"));
  HelpContext = kClientSummaryHelpContext;

  MemberList = Named(new QListWidget(this), "MemberList", QStringLiteral("Members"));
  MemberList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  MemberList->setToolTip(QStringLiteral("To select more than one member, press Ctrl then click"));

  auto* sortBox = Named(new QGroupBox(QStringLiteral("Product Sort"), this), "RGProductSort", QStringLiteral("Product Sort"));
  auto* sortLayout = new QVBoxLayout(sortBox);
  RGProductSort = new QButtonGroup(this);
  int id = 0;
  for (const char* caption : {"Default", "Last Name, First Name", "Company, Product Date"}) {
    auto* r = Named(new QRadioButton(QLatin1String(caption), sortBox), QStringLiteral("RGProductSort%1").arg(id),
                    QLatin1String(caption));
    RGProductSort->addButton(r, id++);
    sortLayout->addWidget(r);
  }
  // Default sort: by dependent, then company and product type, newest first (see
  // BuildSummaryQuery).
  RGProductSort->button(0)->setChecked(true);

  auto box = [this](const char* name, const char* caption, bool checked) {
    auto* c = Named(new QCheckBox(QLatin1String(caption), this), name);
    c->setChecked(checked);
    return c;
  };
  IncludeDependents = box("IncludeDependents", " &Dependents/Employees", true);
  IncludePolicy = box("IncludePolicy", " P&olicy", true);
  IncludeAnnuity = box("IncludeAnnuity", " &Annuity", true);
  IncludeStock = box("IncludeStock", " Stocks/&Funds", true);
  IncludeVanns = box("IncludeVanns", "Variable Annuity", true);
  IncludeVlifes = box("IncludeVlifes", "Variable Life", true);
  IncludeOAssets = box("IncludeOAssets", "&Other Assets / Liabilities", true);
  PrintAcctPlusFund = box("PrintAcctPlusFund", "Print Account # + Fund #", false);
  IncludeDeposits = box("IncludeDeposits", "Include Transactions", true);
  PrintNotice = box("PrintNotice", "Print Notice", true);

  PanelFromThru = Named(new QGroupBox(QStringLiteral("Tx. Date Range"), this), "PanelFromThru",
                        QStringLiteral("Tx. Date Range"));
  auto* range = new QHBoxLayout(PanelFromThru);
  DateEditFrom = Named(new QLineEdit(PanelFromThru), "DateEditFrom", QStringLiteral("From"));
  DateEditThru = Named(new QLineEdit(PanelFromThru), "DateEditThru", QStringLiteral("Thru"));
  // The mask shows underscores for blanks, so a partly typed date fails rangeDate and is left out
  // of the filter.
  for (QLineEdit* e : {DateEditFrom, DateEditThru}) e->setInputMask(QStringLiteral("99/99/9999;_"));
  range->addWidget(new QLabel(QStringLiteral("From"), PanelFromThru));
  range->addWidget(DateEditFrom);
  range->addWidget(new QLabel(QStringLiteral("Thru"), PanelFromThru));
  range->addWidget(DateEditThru);
  // The range panel starts hidden. The Include Transactions handler below shows and hides it, and
  // restoreOptions may show it again.
  PanelFromThru->hide();

  Memo1 = Named(new QPlainTextEdit(this), "Memo1", QStringLiteral("Notice"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setPlainText(kNotice.join(QLatin1Char('\n')));
  SELeftMargin = Named(new QDoubleSpinBox(this), "SELeftMargin", QStringLiteral("Shift Page Left/Right"));
  // The shift becomes the report's TabOffset, moving every tab column by that amount; the header
  // and the account + fund text ignore it.
  SELeftMargin->setRange(-0.5, 1.0);
  SELeftMargin->setSingleStep(0.01);
  SELeftMargin->setValue(0);
  FooterFontSize = Named(new QSpinBox(this), "FooterFontSize", QStringLiteral("Notice Font Size"));
  FooterFontSize->setRange(6, 14);
  FooterFontSize->setValue(8);

  PrintBtn = Named(new QPushButton(QStringLiteral("&Print"), this), "PrintBtn");
  PrintBtn->setDefault(true);
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");
  SelectAllBtn = Named(new QPushButton(QStringLiteral("All"), this), "SelectAllBtn", QStringLiteral("Select All"));
  SelectAllBtn->setToolTip(QStringLiteral("Select All"));
  DeselectAllBtn = Named(new QPushButton(QStringLiteral("None"), this), "DeselectAllBtn", QStringLiteral("Deselect All"));
  DeselectAllBtn->setToolTip(QStringLiteral("Deselect All"));

  auto* options = new QGridLayout;
  int row = 0;
  for (QCheckBox* c : {IncludeDependents, IncludePolicy, IncludeAnnuity, IncludeStock, IncludeVanns, IncludeVlifes,
                       IncludeOAssets, PrintAcctPlusFund, IncludeDeposits, PrintNotice})
    options->addWidget(c, row++, 0);
  options->addWidget(sortBox, 0, 1, 4, 1);
  options->addWidget(PanelFromThru, 4, 1, 2, 1);
  auto* shift = new QHBoxLayout;
  shift->addWidget(new QLabel(QStringLiteral("Shift Page Left/Right"), this));
  shift->addWidget(SELeftMargin);
  shift->addWidget(new QLabel(QStringLiteral("Notice Font Size"), this));
  shift->addWidget(FooterFontSize);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {SelectAllBtn, DeselectAllBtn}) buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {PrintBtn, CloseBtn}) buttons->addWidget(b);
  auto* main = new QHBoxLayout(this);
  main->addWidget(MemberList, 1);
  auto* right = new QVBoxLayout;
  right->addLayout(options);
  right->addWidget(Memo1);
  right->addLayout(shift);
  right->addLayout(buttons);
  main->addLayout(right, 2);

  connect(SelectAllBtn, &QPushButton::clicked, this, [this] { SelectAll(true); });
  connect(DeselectAllBtn, &QPushButton::clicked, this, [this] { SelectAll(false); });
  // Account + fund numbers print only in the stocks section, so this box is disabled and unticked
  // whenever stocks are left out.
  connect(IncludeStock, &QCheckBox::toggled, this, [this](bool on) {
    PrintAcctPlusFund->setEnabled(on);
    if (!on) PrintAcctPlusFund->setChecked(false);
  });
  // hasDateRange reads this panel's visibility, so unticking transactions also drops the date
  // filter from every detail query, including those used for totals.
  connect(IncludeDeposits, &QCheckBox::toggled, PanelFromThru, &QWidget::setVisible);
  connect(PrintNotice, &QCheckBox::toggled, Memo1, &QWidget::setEnabled);
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  SetCancelButton(CloseBtn);
  // Starts disabled; restoreOptions enables it again when the kept state asks for it.
  PrintAcctPlusFund->setEnabled(false);

  RvSystem1.Title = QStringLiteral("Client Summary");
  RvSystem1.Orientation = poLandscape;
  RvSystem1.MarginLeft = 0.5;
  RvSystem1.MarginTop = 0.5;
  RvSystem1.MarginBottom = 0.5;
  RvSystem1.MarginRight = 0.25;
  RvSystem1.PreviewMaximized = true;
  RvSystem1.PreviewZoom = 80;
  RvSystem1.StatusFormat = QStringLiteral("Generating page %p");
  RvSystem1.PrintStatusFormat = QStringLiteral("Printing page %p");

  // Only the options are stored under this name; restoreOptions must run after every control it
  // keeps has been created.
  storage_ = new TFormStorage(this, QStringLiteral("ClientSummaryWindow"));
  restoreOptions();

  // Fills the member list for this client and loads the transaction-type descriptions, keyed by
  // upper-case record code so that lookups ignore case.
  DataGuard([this] {
    FillMemberList(MemberList, KLDS, clientId_, dependentId_);
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbSHARED"));
    q.SQL() << QStringLiteral("SELECT RecordCode, Description FROM RECCODE");
    for (const TSummaryRow& r : readQuery(q)) txTypes_.insert(r.s("RecordCode").toUpper(), r.s("Description"));
  });
  // Makes the first member current without selecting it and then clears any selection, so a print
  // always needs a deliberate pick of members.
  if (MemberList->count() > 0) MemberList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  MemberList->clearSelection();
}

TfmClientSummary::~TfmClientSummary() = default;

void TfmClientSummary::restoreOptions() {
  // The options are kept from one use to the next (not the placement): the
  // boxes in an order where a box's own enabling box comes first, so the
  // range panel and the enabled state follow as the user left them.
  const std::pair<const char*, QCheckBox*> boxes[] = {
      {"IncludeAnnuity", IncludeAnnuity}, {"IncludeDependents", IncludeDependents}, {"IncludeDeposits", IncludeDeposits},
      {"IncludePolicy", IncludePolicy},   {"IncludeStock", IncludeStock},           {"IncludeVanns", IncludeVanns},
      {"IncludeVlifes", IncludeVlifes},   {"IncludeOAssets", IncludeOAssets},       {"PrintNotice", PrintNotice},
      {"PrintAcctPlusFund", PrintAcctPlusFund}};
  for (const auto& [name, c] : boxes) storage_->KeepCheck(c, QLatin1String(name));
  // The boxes above show the range panel and enable the account + fund
  // box only when ticked by the user; their kept states are restored as
  // they were left.
  storage_->KeepShown(PanelFromThru);
  storage_->KeepEnabled(PrintAcctPlusFund);
  storage_->Keep(
      TKept::Lines, QStringLiteral("Memo1"), Memo1,
      [this](TFormStorage& s) { s.WriteString(QStringLiteral("Memo1"), Memo1->toPlainText()); },
      [this](TFormStorage& s) {
        if (s.ValueExists(QStringLiteral("Memo1"))) Memo1->setPlainText(s.ReadString(QStringLiteral("Memo1")));
      });
  storage_->KeepText(DateEditFrom, QStringLiteral("DateEditFrom"));
  storage_->KeepText(DateEditThru, QStringLiteral("DateEditThru"));
  storage_->KeepText(SELeftMargin, QStringLiteral("SELeftMargin"));
  storage_->KeepText(FooterFontSize, QStringLiteral("FooterFontSize"));
  storage_->SetStorePlacement(false);
  // Restoring the ticks fires the toggled handlers connected in the constructor, which can hide
  // the range panel or disable the account box; the checks after this bring those states back in
  // line.
  storage_->RestoreKept();
  // What was kept agrees with the boxes that rule it: a ticked box can be
  // unticked, and a kept date range is applied only where it can be seen.
  if (!IncludeStock->isChecked()) {
    PrintAcctPlusFund->setChecked(false);
    PrintAcctPlusFund->setEnabled(false);
  } else if (PrintAcctPlusFund->isChecked()) {
    PrintAcctPlusFund->setEnabled(true);
  }
  // For example, with Include Transactions ticked and both dates blank, the panel keeps whatever
  // shown state was restored; with either date valid it is shown.
  const bool keptRange = rangeDate(DateEditFrom).isValid() || rangeDate(DateEditThru).isValid();
  if (!IncludeDeposits->isChecked())
    PanelFromThru->hide();
  else if (keptRange)
    PanelFromThru->show();
  Memo1->setEnabled(PrintNotice->isChecked());
}

void TfmClientSummary::saveOptions() { storage_->SaveKept(); }

void TfmClientSummary::FormClose(TCloseAction& action) {
  (void)action;
  // The options are stored on every close, whatever the close action is.
  saveOptions();
}

// The account + fund box is not in this list. Clearing stocks clears it through the stocks
// handler, and ticking stocks only enables it.
void TfmClientSummary::SelectAll(bool on) {
  for (QCheckBox* c : {IncludeDependents, IncludePolicy, IncludeAnnuity, IncludeStock, IncludeVanns, IncludeVlifes,
                       IncludeOAssets, IncludeDeposits, PrintNotice})
    c->setChecked(on);
}

// Builds one section's SQL, always limited to this client, and returns its rows. Product sections
// take only active rows, joined to the owning person's LCLIENT row, and are ordered by the Product
// Sort choice.
std::vector<TSummaryRow> TfmClientSummary::BuildSummaryQuery(int section) {
  const QString table = SummaryTableName(section);
  TQuery q;
  q.setDatabaseName(KLDS);
  // The household query has no status filter. Members are active rows only. For an employer
  // (employer_, set by PrintStatement) members sort by name and birth date; otherwise they sort by
  // dependent id.
  if (section == ssHousehold || section == ssMembers) {
    q.SQL() << QStringLiteral("SELECT * FROM LCLIENT AS A") << QStringLiteral("WHERE A.ClientID = :cid");
    if (section == ssMembers) q.SQL() << QStringLiteral("AND A.Status = 'A'");
    q.SQL() << (section == ssMembers && employer_ ? QStringLiteral(" ORDER BY A.LastName,A.FirstName,A.MI,A.DOB")
                                                  : QStringLiteral("ORDER BY A.ClientID, A.DependentID"));
  } else {
    QString date;
    // The product table's own date column, used for the newest-first order within each group.
    switch (section) {
      case ssPolicies:
      case ssVlife: date = QStringLiteral("IssueDate"); break;
      case ssStocks:
      case ssAnnuities: date = QStringLiteral("TxDate"); break;
      case ssVannuities: date = QStringLiteral("AcctOpen"); break;
      default: date = QStringLiteral("DateAcquired"); break;
    }
    q.SQL() << QStringLiteral("SELECT A.*, B.LastName AS PersonLastName FROM %1 AS A").arg(table)
            << QStringLiteral("JOIN LCLIENT AS B ON A.ClientID = B.ClientID and A.DependentID = B.DependentID ")
            << QStringLiteral("WHERE A.ClientID = :cid") << QStringLiteral("AND A.Status = 'A'");
    // Sort 1 orders by the person's name, then newest first. Sort 2 orders by company, then newest
    // first. Any other choice orders by dependent, company and product type, then newest first.
    // Other assets have no company, so they use the acquisition date, or the asset type followed
    // by that date.
    const int sort = RGProductSort->checkedId();
    if (sort == 1) {
      q.SQL() << QStringLiteral(" ORDER BY A.ClientID, B.LastName, B.FirstName,") << QStringLiteral("A.%1 DESC").arg(date);
    } else if (sort == 2) {
      q.SQL() << QStringLiteral(" ORDER BY A.ClientID,")
              << (section == ssOtherAssets ? QStringLiteral("A.DateAcquired DESC")
                                           : QStringLiteral("A.Company,A.%1 DESC").arg(date));
    } else {
      q.SQL() << QStringLiteral(" ORDER BY A.ClientID, A.DependentID,")
              << (section == ssOtherAssets ? QStringLiteral("A.AssetType,A.DateAcquired DESC")
                                           : QStringLiteral("A.Company,A.ProductType,A.%1 DESC").arg(date));
    }
  }
  q.ParamByName(QStringLiteral("cid"))->setAsInteger(clientId_);
  return readQuery(q);
}

// A linear search of the list for the row's client and dependent ids. A row whose person is
// missing from the list, or is listed but not selected, is left out.
bool TfmClientSummary::IsMemberSelected(const TSummaryRow& row) const {
  const int id = row.i("ClientID"), dep = row.i("DependentID");
  for (int i = 0; i < MemberList->count(); ++i) {
    const auto k = MemberList->item(i)->data(Qt::UserRole).value<TContactKey>();
    if (k.ClientID == id && k.DependentID == dep && MemberList->item(i)->isSelected()) return true;
  }
  return false;
}

// Reads people_, which PrintStatement fills, so it only gives names during a print; a person not
// found prints blank.
QString TfmClientSummary::personName(const TSummaryRow& row) const {
  const auto it = people_.constFind(key(row));
  if (it == people_.constEnd()) return QString();
  const TSummaryRow& p = *it;
  // A person without a last name prints the company; otherwise first, middle initial and last, or
  // first and last when MI is blank.
  if (p.s("LastName").isEmpty()) return p.s("Company");
  if (p.s("MI").isEmpty()) return QStringLiteral("%1 %2").arg(p.s("FirstName"), p.s("LastName"));
  return QStringLiteral("%1 %2 %3").arg(p.s("FirstName"), p.s("MI"), p.s("LastName"));
}

// Asks about visibility relative to the dialog, so the answer follows only the panel's own shown
// state and not whether the dialog is on screen at print time.
bool TfmClientSummary::hasDateRange() const { return PanelFromThru->isVisibleTo(const_cast<TfmClientSummary*>(this)); }

// A detail query with the transaction date range (only while the range
// panel is shown, each end only when typed).
std::vector<TSummaryRow> TfmClientSummary::depositRows(const QString& table, const TSummaryRow& r) {
  // Both the date filter and the sort use DepositDate; the rows are matched on client, dependent
  // and sequence number.
  return detailRows(
      QStringLiteral("SELECT * FROM %1 WHERE ClientID = :c AND DependentID = :d AND SequenceNO = :s").arg(table),
      {r.i("ClientID"), r.i("DependentID"), r.i("SequenceNo")}, QStringLiteral("DepositDate"),
      QStringLiteral("DepositDate"));
}

std::vector<TSummaryRow> TfmClientSummary::detailRows(const QString& sql, const QVariantList& args,
                                                      const QString& dateColumn, const QString& order) {
  // Adds one AND clause for each valid range end, then the ORDER BY. For example, when only Thru
  // is typed the SQL gets "AND DepositDate <= :d1", and the values become the caller's args
  // followed by that date.
  TQuery q;
  q.setDatabaseName(KLDS);
  q.SQL() << sql;
  QVariantList values = args;
  if (hasDateRange()) {
    int n = 0;
    for (QLineEdit* e : {DateEditFrom, DateEditThru}) {
      const QDate d = rangeDate(e);
      if (d.isValid()) {
        q.SQL() << QStringLiteral("AND %1 %2 :d%3").arg(dateColumn, e == DateEditFrom ? ">=" : "<=").arg(n);
        values << d;
      }
      ++n;
    }
  }
  q.SQL() << QStringLiteral("ORDER BY ") + order;
  // Values are bound by position, so args must follow the order of their placeholders in sql, and
  // range dates always come last.
  for (int i = 0; i < q.Params().Count(); ++i) q.Params().Items(i)->setValue(values.value(i));
  return readQuery(q);
}

void TfmClientSummary::PrintBtnClick() {
  // The grand total and the shift are reset before anything prints. With no member selected, a
  // warning is shown and nothing prints.
  GrandTotal = 0;
  LeftShift = SELeftMargin->value();
  if (MemberList->selectedItems().isEmpty()) {
    MessageDlg(QString::fromLatin1(kSelectMembersFirst), mtWarning, mbOK);
    return;
  }
  // The header is repeated on each page: the date on the left, the title centred, the page number
  // on the right, then the agent's name, but only when the agent table is open and has a Name
  // field. TabOffset is zeroed so the header ignores the page shift, and is put back afterwards.
  RvSystem1.OnPrintHeader = [](TReportWriter& w) {
    const double offset = w.TabOffset;
    w.TabOffset = 0;
    w.SetFont(QStringLiteral("Arial"), 14);
    w.SetBold(true);
    w.SetItalic(false);
    w.SetUnderline(false);
    w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), QDate::currentDate()), 0.5);
    w.PrintCenter(QStringLiteral("Client Summary"), w.PageWidth() / 2);
    w.PrintRight(QStringLiteral("Page %1").arg(w.CurrentPage()), w.PageWidth() - 0.75);
    w.NewLine();
    QString agent;
    if (fmMain && fmMain->State.DBagent.Active())
      if (TField* f = fmMain->State.DBagent.FindField(QStringLiteral("Name"))) agent = f->AsString();
    w.PrintCenter(agent, w.PageWidth() / 2);
    w.NewLines(3);
    w.SetBold(false);
    w.TabOffset = offset;
  };
  RvSystem1.OnPrint = [this](TReportWriter& w) { PrintStatement(w); };
  RvSystem1.Execute();
  // The handlers are cleared once the report has run, so the report system keeps no callback that
  // captures this dialog.
  RvSystem1.OnPrint = nullptr;
  RvSystem1.OnPrintHeader = nullptr;
}

// ---------------------------------------------------------------- statement

void TfmClientSummary::PrintStatement(TReportWriter& w) {
  // The household is reloaded for every print, so names and the employer flag follow the current
  // data rather than the data when the dialog opened.
  TBusyCursor busy;
  w.TabOffset = LeftShift;
  people_.clear();
  const std::vector<TSummaryRow> household = BuildSummaryQuery(ssHousehold);
  employer_ = false;
  for (const TSummaryRow& r : household) {
    people_.insert(key(r), r);
    // employer_ comes from the primary row's (dependent 0) EnableGroup flag, and it changes the
    // members heading, its columns and its sort.
    if (r.i("DependentID") == 0) employer_ = r.b("EnableGroup");
  }
  // Totals start at zero, and each printed product section zeroes them again in endSection, so a
  // skipped section adds nothing to the grand total.
  SectionTotals.fill(0);
  printHousehold(w);
  if (IncludeDependents->isChecked()) printMembers(w);
  if (IncludePolicy->isChecked()) printPolicies(w);
  if (IncludeStock->isChecked()) printStocks(w);
  if (IncludeAnnuity->isChecked()) printAnnuities(w);
  if (IncludeVanns->isChecked()) printVariable(w, false);
  if (IncludeVlifes->isChecked()) printVariable(w, true);
  if (IncludeOAssets->isChecked()) printOtherAssets(w);
  printGrandTotal(w);
}

// The heading block of a product section: the free-lines test, tab set 1
// and font slot 1, a blank line, the title centred in bold, a blank line,
// then the section's column headings; every style off afterwards.
void TfmClientSummary::heading(TReportWriter& w, int lines, const QString& title, const std::function<void()>& columns) {
  // Callers reprint this whole heading whenever EnsureLines returns true, so a section's column
  // titles appear again at the top of a continued page.
  w.EnsureLines(lines);
  w.RestoreTabs(1);
  w.RestoreFont(1);
  w.NewLine();
  w.SetBold(true);
  w.PrintCenter(title, w.PageWidth() / 2);
  w.NewLines(2);
  columns();
  w.SetBold(false);
  w.SetItalic(false);
  w.SetUnderline(false);
}

// The end of a product section's footer: two new lines, its value total
// into the grand total, the section totals zeroed.
void TfmClientSummary::endSection(TReportWriter& w) {
  w.NewLines(2);
  // Slot 1 holds each section's value total, so only values reach the grand total; premiums,
  // transaction balances and amounts owed do not.
  GrandTotal += SectionTotals[1];
  SectionTotals.fill(0);
}

void TfmClientSummary::printHousehold(TReportWriter& w) {
  // Prefers the selected primary (dependent 0), otherwise the first selected person. When two or
  // more are selected, the primary qualifies even if it is unselected. For example, selecting
  // dependents 2 and 3 prints the primary, while selecting dependent 2 alone prints dependent 2.
  // Nothing prints when no row qualifies.
  const std::vector<TSummaryRow> rows = BuildSummaryQuery(ssHousehold);
  const TSummaryRow* chosen = nullptr;
  for (const TSummaryRow& r : rows)
    if (IsMemberSelected(r) && r.i("DependentID") == 0) {
      chosen = &r;
      break;
    }
  const bool several = MemberList->selectedItems().size() >= 2;
  if (!chosen)
    for (const TSummaryRow& r : rows)
      if (IsMemberSelected(r) || (several && r.i("DependentID") == 0)) {
        chosen = &r;
        break;
      }
  if (!chosen) return;
  const TSummaryRow& r = *chosen;
  w.ClearTabs();
  // Four columns: a right-aligned label and its value, then a second right-aligned label and its
  // value.
  w.SetTab(0.5, pjRight, 2.0);
  w.SetTab(2.55, pjLeft, 3.5);
  w.SetTab(6.1, pjRight, 2.1);
  w.SetTab(8.25, pjLeft, 2.3);
  w.SetFont(QStringLiteral("Arial"), 12);
  w.SetBold(true);
  // PrintAltAddress switches every address field to its A-prefixed alternate; the phones and other
  // fields stay as they are.
  const bool alt = r.b("PrintAltAddress");
  auto a = [&](const char* main, const char* other) { return r.s(QLatin1String(alt ? other : main)); };
  const QString zip = a("ZipCode", "AzipCode"), plus = a("PlusFour", "AplusFour");
  // For example, an office number with extension 22 prints as that number followed by " x.22".
  const QString office = r.s("OfficeExt").isEmpty() ? r.s("Office") : r.s("Office") + QStringLiteral(" x.") + r.s("OfficeExt");
  // "12-3456789"; no tax number prints nothing (not a lone hyphen).
  const QString tax = r.s("TaxId");
  // mid(2, 7) keeps at most seven characters after the first two.
  const QString taxId = tax.isEmpty() ? QString() : tax.left(2) + QLatin1Char('-') + tax.mid(2, 7);
  // The birth date prints with the age from YearsOfAge in parentheses; a blank or zero date prints
  // nothing.
  const QString dob = printableDate(r, QStringLiteral("DOB"))
                          ? QStringLiteral("%1  (%2)").arg(r.s("DOB")).arg(YearsOfAge(QDateToDateTime(r.value.value("dob").toDate())))
                          : QString();
  // ZIP prints with its plus-four after a hyphen when there is one. The preferred phone shows the
  // number with the first letter of its name in parentheses.
  const QString lines[8][4] = {
      {"CLIENT NAME:", personName(r), "HOME PHONE:", r.s("Home")},
      {"COMPANY:", r.s("Company"), "OFFICE PHONE:", office},
      {"ADDRESS 1:", a("Address1", "Aaddress1"), "FAX:", r.s("Fax")},
      {"ADDRESS 2:", a("Address2", "Aaddress2"), "CELLULAR:", r.s("Cellular")},
      {"CITY:", a("City", "Acity"), "SOCIAL SECURITY #:", r.s("SSN")},
      {"STATE:", a("State", "Astate"), "TAX ID:", taxId},
      {"ZIP CODE:", plus.isEmpty() ? zip : QStringLiteral("%1-%2").arg(zip, plus), "BIRTHDATE (AGE):", dob},
      {"PREFERRED PHONE:", QStringLiteral("%1 (%2)").arg(r.s("PreferredPhone"), r.s("PreferredPhoneName").left(1)),
       "E-MAIL:", r.s("Email")}};
  for (const auto& line : lines) {
    for (const QString& cell : line) w.PrintTab(cell);
    w.NewLine();
  }
  w.SetBold(false);
}

void TfmClientSummary::printMembers(TReportWriter& w) {
  // Lists every active member other than the primary, whatever the member selection. The heading
  // prints once, and again whenever EnsureLines(1) reports a new page.
  const std::vector<TSummaryRow> rows = BuildSummaryQuery(ssMembers);
  w.ClearTabs();
  const double tabs[][2] = {{0.5, 1.9}, {2.45, 1.2}, {3.7, 1.0}, {4.75, 0.5}, {5.35, 1.2}, {6.65, 1.5}, {8.25, 1.0}};
  for (const auto& t : tabs) w.SetTab(t[0], pjLeft, t[1]);
  auto head = [&] {
    w.NewLine();
    w.SetFont(QStringLiteral("Arial"), 10);
    w.SetBold(true);
    w.PrintCenter(employer_ ? QStringLiteral("Employees") : QStringLiteral("Family Members"), w.PageWidth() / 2);
    w.NewLines(2);
    w.SetUnderline(true);
    w.Print(employer_ ? QStringLiteral("\tName\tRelationship\tDOB\tAge\tSSN\tPreferred Phone\tEmployment Date")
                      : QStringLiteral("\tName\tRelationship\tDOB\tAge\tSSN\tPreferred Phone"));
    w.NewLine();
    w.SetBold(false);
    w.SetUnderline(false);
  };
  w.EnsureLines(3);
  head();
  for (const TSummaryRow& r : rows) {
    if (r.i("DependentID") <= 0) continue;
    if (w.EnsureLines(1)) head();
    const bool dob = printableDate(r, QStringLiteral("DOB"));
    // Raw values are keyed by lower-case names, as readQuery stores them.
    const QDate d = r.value.value("dob").toDate();
    w.PrintTab(personName(r));
    w.PrintTab(r.s("Relationship"));
    w.PrintTab(dob ? FormatDateTime(QStringLiteral("mm/dd/yyyy"), d) : QString());
    w.PrintTab(dob ? QString::number(YearsOfAge(QDateToDateTime(d))) : QString());
    w.PrintTab(r.s("SSN"));
    w.PrintTab(r.s("PreferredPhone"));
    if (employer_) {
      const QDate e = r.value.value("employdate").toDate();
      w.PrintTab(e.isValid() ? FormatDateTime(QStringLiteral("mm/dd/yyyy"), e) : QString());
    }
    w.NewLine();
  }
  w.NewLine();
}

namespace {
// Replaces the current tabs and stores them in a numbered slot, so RestoreTabs can switch between
// layouts within one section.
void setTabs(TReportWriter& w, int slot, std::initializer_list<std::tuple<double, TPrintJustify, double>> tabs) {
  w.ClearTabs();
  for (const auto& [pos, j, width] : tabs) w.SetTab(pos, j, width);
  w.SaveTabs(slot);
}
// Slot 1 holds plain Arial 10 and slot 2 Arial 9 with the same styles; other assets saves only
// slot 1.
void fontSlots(TReportWriter& w, bool withSmall = true) {
  w.SetFont(QStringLiteral("Arial"), 10);
  w.SetBold(false);
  w.SetItalic(false);
  w.SetUnderline(false);
  w.SaveFont(1);
  if (withSmall) {
    w.SetFont(QStringLiteral("Arial"), 9);
    w.SaveFont(2);
  }
}
void boldTab(TReportWriter& w, const QString& text) {
  w.SetBold(true);
  w.PrintTab(text);
  w.SetBold(false);
}
}  // namespace

void TfmClientSummary::printPolicies(TReportWriter& w) {
  // Each selected policy takes two lines. Slot 0 sums modal premium plus additional sum, slot 1
  // current value, slot 2 the age-65 value, and slot 3 the face amount.
  const std::vector<TSummaryRow> rows = BuildSummaryQuery(ssPolicies);
  fontSlots(w);
  setTabs(w, 1, {{0.5, pjLeft, 1.4}, {1.95, pjRight, 0.75}, {2.75, pjLeft, 1.7}, {4.3, pjRight, 0.7},
                 {5.05, pjLeft, 0.5}, {5.6, pjRight, 1.0}, {6.65, pjRight, 0.9}, {7.6, pjRight, 0.9},
                 {8.55, pjRight, 0.75}, {9.35, pjLeft, 1.2}});
  auto head = [&] {
    heading(w, 6, QStringLiteral("Policies"), [&] {
      w.Print(QStringLiteral("\tInsured/\tIssue\tCompany/\tModal\t"));
      w.Print(QStringLiteral("\tValue/\tSurr.\tAge 65$/\tFace Amt/\tOwner/"));
      w.NewLine();
      w.SetUnderline(true);
      w.Print(QStringLiteral("\tAccount #\tDate\tProduct Type\tPremium\tMode\tAs Of"));
      w.Print(QStringLiteral("\tValue\tMo. Ben.\tDeduct.\tBeneficiary 1"));
      w.NewLine();
    });
  };
  head();
  for (const TSummaryRow& r : rows) {
    if (!IsMemberSelected(r)) continue;
    // The printed premium adds AddlSum only when it is positive; for example, a modal premium of
    // 100 with 25 added prints $125.00.
    const double premium = r.n("AddlSum") > 0 ? r.n("ModalPremium") + r.n("AddlSum") : r.n("ModalPremium");
    SectionTotals[0] += r.n("ModalPremium") + r.n("AddlSum");
    SectionTotals[1] += r.n("CurrentValue");
    SectionTotals[2] += r.n("ProjectedValue65");
    SectionTotals[3] += r.n("FaceAmount");
    // Three lines must fit; otherwise the heading is reprinted before the row.
    if (w.EnsureLines(3)) head();
    w.RestoreFont(2);
    w.PrintTab(personName(r));
    w.PrintTab(r.s("IssueDate"));
    boldTab(w, r.s("Company"));
    w.PrintTab(money(premium));
    w.PrintTab(r.s("Mode"));
    w.PrintTab(money(r.n("CurrentValue")));
    w.PrintTab(money(r.n("SurrenderValue")));
    w.PrintTab(money(r.n("ProjectedValue65")));
    // Face amount and deductible print as whole dollars, so a zero prints $0.
    w.PrintTab(FormatFloat(kWholeMoney, r.n("FaceAmount")));
    w.PrintTab(r.s("Owner"));
    w.NewLine();
    w.PrintTab(r.s("Number"));
    w.PrintTab(QString());
    boldTab(w, r.s("ProductType"));
    w.PrintTab(QString());
    w.PrintTab(QString());
    w.PrintTab(r.s("AsOf"));
    w.PrintTab(QString());
    w.PrintTab(money(r.n("MonthlyBenefit")));
    w.PrintTab(FormatFloat(kWholeMoney, r.n("Deductible")));
    w.PrintTab(r.s("Beneficiary"));
    w.NewLines(2);
  }
  w.EnsureLines(4);
  w.RestoreFont(2);
  w.NewLine();
  // The three leading tabs put the label in the Company column. The premium total lands under
  // Modal Premium, the value total under Value, and the age-65 and face totals under their
  // columns, while the empty tabs skip Mode and Surr. Value.
  w.Print(QStringLiteral("\t\t\tTOTALS: "));
  w.PrintTab(money(SectionTotals[0]));
  w.PrintTab(QString());
  w.PrintTab(money(SectionTotals[1]));
  w.PrintTab(QString());
  w.PrintTab(FormatFloat(kWholeMoney, SectionTotals[2]));
  w.PrintTab(FormatFloat(kWholeMoney, SectionTotals[3]));
  endSection(w);
}

void TfmClientSummary::printStocks(TReportWriter& w) {
  // Shares and cost basis come from the fund's SDEPOSIT rows, limited to the date range while it
  // is shown. The value printed and totalled is the stock row's stored CurrentValue.
  const std::vector<TSummaryRow> rows = BuildSummaryQuery(ssStocks);
  fontSlots(w);
  setTabs(w, 1, {{0.5, pjLeft, 1.4}, {1.95, pjRight, 0.75}, {2.75, pjLeft, 1.6}, {4.4, pjLeft, 1.1},
                 {5.55, pjRight, 0.8}, {6.4, pjRight, 0.6}, {7.05, pjRight, 1.0}, {8.1, pjRight, 1.0},
                 {9.15, pjLeft, 1.35}});
  // Slot 2 lays out the transaction lines and slot 3 the total line under the Cost Basis and Value
  // columns.
  setTabs(w, 2, {{0.5, pjLeft, 0.75}, {1.3, pjLeft, 2.05}, {3.4, pjRight, 1.1}, {4.55, pjRight, 0.95},
                 {5.55, pjRight, 0.8}, {6.4, pjRight, 0.6}, {7.05, pjRight, 1.0}, {8.1, pjRight, 1.0}});
  setTabs(w, 3, {{7.05, pjRight, 0.8}, {7.9, pjRight, 1.2}});
  auto head = [&] {
    heading(w, 7, QStringLiteral("Stocks/Mutual Funds"), [&] {
      w.Print(QStringLiteral("\tName/\tAccount\tCompany/\tIRA Type/\tTotal"));
      w.Print(QStringLiteral("\tCurr/Init\tCost\tValue/\tOwner/"));
      w.NewLine();
      w.SetUnderline(true);
      w.Print(QStringLiteral("\tAccount #\tOpen Date\tProduct Type\tSymbol\tShares"));
      w.Print(QStringLiteral("\tPr/Share\tBasis\tAs Of\tBeneficiary 1"));
      w.NewLines(3);
    });
  };
  auto txHead = [&] {
    w.RestoreTabs(2);
    w.RestoreFont(2);
    w.SetBold(true);
    w.SetItalic(true);
    w.Print(QStringLiteral("\tTx Date\tType-Description\tDividend\tTx. Amount\tShares\tInit.Price\tCost Basis\tValue"));
    w.NewLine();
    w.SetBold(false);
    w.SetItalic(false);
  };
  head();
  for (const TSummaryRow& r : rows) {
    if (!IsMemberSelected(r)) continue;
    const std::vector<TSummaryRow> deposits = depositRows(QStringLiteral("SDEPOSIT"), r);
    double shares = 0, basis = 0;
    for (const TSummaryRow& d : deposits) {
      // A declared row adds shares only when RID or RICG is set, while every row adds to the cost
      // basis. For example, a purchase of 10 shares plus a declared row of 2 without either flag
      // totals 10 shares.
      if (!d.b("Declared") || d.b("RID") || d.b("RICG")) shares += d.n("Shares");
      basis += d.n("CostBasis");
    }
    SectionTotals[1] += r.n("CurrentValue");
    if (w.EnsureLines(3)) head();
    w.RestoreTabs(1);
    w.RestoreFont(2);
    // A set IRAQStatus puts Q- before the IRA type name.
    const QString ira = (r.b("IRAQStatus") ? QStringLiteral("Q-") : QString()) + iraText(r);
    w.PrintTab(personName(r));
    w.PrintTab(r.s("TxDate"));
    boldTab(w, r.s("Company"));
    w.PrintTab(ira);
    w.PrintTab(FormatFloat(kShares, shares));
    w.PrintTab(FormatFloat(kShares, r.n("CurrentPrice")));
    w.PrintTab(money(basis));
    w.PrintTab(money(r.n("CurrentValue")));
    w.PrintTab(r.s("Owner"));
    w.NewLine();
    // The combined account and fund text prints 0.55 from the page edge, ignoring the shift, and
    // the empty PrintTab then steps past the first column so the later columns stay aligned.
    if (PrintAcctPlusFund->isChecked()) {
      const double offset = w.TabOffset;
      w.TabOffset = 0;
      w.PrintLeft(r.s("Number") + QStringLiteral(" - ") + r.s("FundCode"), 0.55);
      w.TabOffset = offset;
      w.PrintTab(QString());
    } else {
      w.PrintTab(r.s("Number"));
    }
    w.PrintTab(QString());
    boldTab(w, r.s("ProductType"));
    w.PrintTab(r.s("QSymbol"));
    w.PrintTab(QString());
    w.PrintTab(FormatFloat(kSharePrice, r.n("InitialPrice")));
    w.PrintTab(QString());
    w.PrintTab(r.s("AsOf"));
    w.PrintTab(r.s("Bene"));
    w.NewLines(2);
    if (!IncludeDeposits->isChecked()) continue;
    // Needs room for the transaction heading plus one row.
    if (w.EnsureLines(2)) head();
    txHead();
    for (const TSummaryRow& d : deposits) {
      if (w.EnsureLines(1)) {
        head();
        txHead();
      }
      w.RestoreTabs(2);
      w.RestoreFont(2);
      const bool declared = d.b("Declared");
      // The type comes from RECCODE when the code is known, printed as code-description. Otherwise
      // it is derived: negative shares make a Sale; a declared row with no dividend amount is a
      // capital-gain distribution; a declared row with one is a dividend distribution; anything
      // else is a Purchase.
      QString type = txTypes_.contains(d.s("TxType").toUpper())
                         ? d.s("TxType") + QLatin1Char('-') + txTypes_.value(d.s("TxType").toUpper())
                         : QString();
      if (type.isEmpty()) {
        if (d.n("Shares") < 0) type = QStringLiteral("Sale");
        else if (declared) type = d.n("DividendAmt") == 0 ? QStringLiteral("CG Distr.") : QStringLiteral("Div.Distr.");
        else type = QStringLiteral("Purchase");
      }
      const QDate date = d.value.value("depositdate").toDate();
      w.PrintTab(date.isValid() ? FormatDateTime(QStringLiteral("mm/dd/yyyy"), date) : QString());
      w.PrintTab(type);
      // A declared row shows its dividend amount, or its capital-gain amount when the dividend
      // amount is zero.
      w.PrintTab(declared ? FormatFloat(kDividend, d.n("DividendAmt") == 0 ? d.n("DividendCGAmt") : d.n("DividendAmt"))
                          : QString());
      // A declared row with shares is valued at shares times the initial share price, for example
      // 2 shares at $10.00 give $20.00; other rows show the initial contribution.
      const double amount = declared && d.n("Shares") != 0 ? d.n("Shares") * d.n("InitialSharePrice")
                                                           : d.n("InitialContribution");
      w.PrintTab(money(amount));
      w.PrintTab(FormatFloat(kShares, d.n("Shares")));
      w.PrintTab(FormatFloat(kSharePrice, d.n("InitialSharePrice")));
      w.PrintTab(money(d.n("CostBasis")));
      // Each transaction's value uses the stock row's current price, not the price at the time of
      // the transaction.
      w.PrintTab(money(d.n("Shares") * r.n("CurrentPrice")));
      w.NewLine();
    }
    w.NewLine();
  }
  // Only the value total prints, under the Value column.
  w.EnsureLines(3);
  w.RestoreTabs(3);
  w.RestoreFont(2);
  w.PrintTab(QStringLiteral("S/F TOTAL:"));
  w.PrintTab(money(SectionTotals[1]));
  endSection(w);
}

void TfmClientSummary::printAnnuities(TReportWriter& w) {
  // The transaction balance is the sum of the ADEPOSIT amounts, limited to the range while it is
  // shown. Slot 0 sums these balances and slot 1 the current values.
  const std::vector<TSummaryRow> rows = BuildSummaryQuery(ssAnnuities);
  fontSlots(w);
  setTabs(w, 1, {{0.5, pjLeft, 1.4}, {1.95, pjRight, 0.8}, {2.8, pjRight, 0.8}, {3.65, pjLeft, 1.7},
                 {5.4, pjRight, 0.55}, {6.0, pjRight, 0.6}, {6.65, pjRight, 0.9}, {7.6, pjRight, 1.0},
                 {8.65, pjLeft, 1.7}});
  // Slot 2 prints each deposit's mode, date and amount, with the amount under Transaction Balance.
  setTabs(w, 2, {{0.5, pjRight, 1.4}, {1.95, pjRight, 0.8}, {7.6, pjRight, 1.0}});
  setTabs(w, 3, {{6.0, pjRight, 0.6}, {6.65, pjRight, 0.9}, {7.6, pjRight, 1.0}});
  auto head = [&] {
    heading(w, 7, QStringLiteral("Fixed Annuity"), [&] {
      for (const char* c : {"Annuitant/", "Transaction", "Maturity", "Company/", "Current", "Initial", "Value/",
                            "Transaction", "Owner/"})
        w.PrintTab(QLatin1String(c));
      w.NewLine();
      w.SetUnderline(true);
      for (const char* c : {"Account #", "Date", "Date", "Product Type", "Rate", "Rate", "As Of", "Balance",
                            "Beneficiary 1"})
        w.PrintTab(QLatin1String(c));
      w.NewLines(2);
    });
  };
  head();
  for (const TSummaryRow& r : rows) {
    if (!IsMemberSelected(r)) continue;
    const std::vector<TSummaryRow> deposits = depositRows(QStringLiteral("ADEPOSIT"), r);
    double balance = 0;
    for (const TSummaryRow& d : deposits) balance += d.n("Amount");
    SectionTotals[0] += balance;
    SectionTotals[1] += r.n("CurrentValue");
    if (w.EnsureLines(3)) head();
    w.RestoreTabs(1);
    w.RestoreFont(2);
    w.PrintTab(personName(r));
    w.PrintTab(r.s("TxDate"));
    w.PrintTab(r.s("MaturityDate"));
    boldTab(w, r.s("Company"));
    w.PrintTab(FormatFloat(kPercent, r.n("CurrentRate")));
    w.PrintTab(FormatFloat(kPercent, r.n("InitialRate")));
    w.PrintTab(money(r.n("CurrentValue")));
    w.PrintTab(money(balance));
    w.PrintTab(r.s("Owner"));
    w.NewLine();
    w.PrintTab(r.s("Number"));
    w.PrintTab(QString());
    // The IRA type goes in the Maturity Date column of the second line.
    w.PrintTab((r.b("IRAQStatus") ? QStringLiteral("Q-") : QString()) + iraText(r));
    boldTab(w, r.s("ProductType"));
    w.PrintTab(QString());
    w.PrintTab(QString());
    w.PrintTab(r.s("AsOf"));
    w.PrintTab(QString());
    w.PrintTab(r.s("Bene"));
    w.NewLines(2);
    if (!IncludeDeposits->isChecked()) continue;
    for (const TSummaryRow& d : deposits) {
      if (w.EnsureLines(1)) head();
      w.RestoreTabs(2);
      w.RestoreFont(2);
      w.PrintTab(d.s("Mode"));
      w.PrintTab(d.s("DepositDate"));
      w.PrintTab(money(d.n("Amount")));
      w.NewLine();
    }
    w.NewLine();
  }
  w.EnsureLines(2);
  w.RestoreTabs(3);
  w.RestoreFont(2);
  // The label sits at 6.0, then the value total under Value and the balance total under
  // Transaction Balance.
  w.PrintTab(QStringLiteral("TOTAL:"));
  w.PrintTab(money(SectionTotals[1]));
  w.PrintTab(money(SectionTotals[0]));
  endSection(w);
}

void TfmClientSummary::printVariable(TReportWriter& w, bool life) {
  // Serves both variable annuities and variable life, choosing tables, tab layouts and some
  // columns by life. For each contract, its transactions (by Number, within the range) sum into a
  // transaction balance, and its sub-accounts' current values sum into an account balance; only
  // the account balance goes to the section total.
  const std::vector<TSummaryRow> rows = BuildSummaryQuery(life ? ssVlife : ssVannuities);
  const QString sa = life ? QStringLiteral("VLIFESA") : QStringLiteral("VANNSA");
  const QString tx = life ? QStringLiteral("VLIFETX") : QStringLiteral("VANNTX");
  fontSlots(w);
  if (!life) {
    setTabs(w, 1, {{0.5, pjLeft, 1.4}, {1.95, pjRight, 0.8}, {2.8, pjLeft, 1.6}, {4.45, pjLeft, 0.8},
                   {5.3, pjRight, 0.8}, {6.15, pjRight, 1.0}, {7.25, pjRight, 1.2}, {8.5, pjLeft, 1.6}});
    setTabs(w, 2, {{0.5, pjLeft, 1.4}, {1.95, pjLeft, 1.5}, {4.45, pjLeft, 0.8}, {5.3, pjRight, 0.8},
                   {6.15, pjRight, 1.0}, {7.25, pjRight, 1.2}, {8.5, pjRight, 0.8}});
    setTabs(w, 3, {{0.75, pjLeft, 1.25}, {2.1, pjLeft, 3.1}, {5.3, pjRight, 0.8}, {6.15, pjRight, 1.0},
                   {7.25, pjRight, 1.2}});
    setTabs(w, 4, {{6.15, pjRight, 1.0}, {7.25, pjRight, 1.2}});
  } else {
    setTabs(w, 1, {{0.5, pjLeft, 1.4}, {1.95, pjRight, 0.8}, {2.8, pjLeft, 2.0}, {4.85, pjRight, 1.1},
                   {6.0, pjRight, 1.0}, {6.85, pjRight, 1.1}, {8.0, pjRight, 1.2}, {9.25, pjLeft, 1.6}});
    setTabs(w, 2, {{0.6, pjLeft, 1.3}, {1.95, pjLeft, 1.5}, {4.4, pjLeft, 0.8}, {6.0, pjRight, 1.0},
                   {6.85, pjRight, 1.1}, {8.0, pjRight, 1.2}, {9.25, pjRight, 0.8}});
    setTabs(w, 3, {{0.75, pjLeft, 1.25}, {2.1, pjLeft, 3.5}, {6.0, pjRight, 1.1}, {6.85, pjRight, 1.1},
                   {8.0, pjRight, 1.2}});
    setTabs(w, 4, {{6.85, pjRight, 1.1}, {8.0, pjRight, 1.2}});
  }
  auto head = [&] {
    heading(w, 7, life ? QStringLiteral("Variable Life") : QStringLiteral("Variable Annuity"), [&] {
      const QStringList top = life ? QStringList{"Insured/", "Issue Date/", "Company/", "Surrender Value/",
                                                 "Modal Amt/", "Transaction", "Sub-Account", "Owner/"}
                                   : QStringList{"Client/", "Account", "Company/", "", "Modal Amt/", "Transaction",
                                                 "Account", "Owner/"};
      const QStringList bottom = life ? QStringList{"Account #", "Issue Age", "Product Type", "Curr. Death Benefit",
                                                    "Mode", "Balance", "Balance", "Beneficiary 1"}
                                      : QStringList{"Account #", "Open Date", "Product Type", "IRA Type", "Mode",
                                                    "Balance", "Balance", "Beneficiary 1"};
      for (const QString& c : top) w.PrintTab(c);
      w.NewLine();
      w.SetUnderline(true);
      for (const QString& c : bottom) w.PrintTab(c);
      w.NewLines(2);
    });
  };
  auto saHead = [&] {
    w.RestoreTabs(2);
    w.RestoreFont(1);
    w.SetBold(true);
    w.SetItalic(true);
    for (const char* c : {"CUSIP-Fund No.", "Type", "Allocation", "Unit Price", "Units", "Balance", "As Of"})
      w.PrintTab(QLatin1String(c));
    w.NewLine();
    w.SetBold(false);
    w.SetItalic(false);
  };
  auto txHead = [&] {
    w.RestoreTabs(3);
    w.RestoreFont(1);
    w.SetBold(true);
    w.SetItalic(true);
    for (const char* c : {"Date", "Type-Description", "Unit Price", "Units", "Tx. Amount"}) w.PrintTab(QLatin1String(c));
    w.NewLine();
    w.SetBold(false);
    w.SetItalic(false);
  };
  head();
  for (const TSummaryRow& r : rows) {
    if (!IsMemberSelected(r)) continue;
    const QString number = r.s("Number");
    const std::vector<TSummaryRow> txs = detailRows(QStringLiteral("SELECT * FROM %1 WHERE Number = :n").arg(tx),
                                                    {number}, QStringLiteral("TxDate"), QStringLiteral("TxDate"));
    TQuery saq;
    saq.setDatabaseName(KLDS);
    // Sub-accounts are not limited by the date range; they list in fund code order.
    saq.SQL() << QStringLiteral("SELECT * FROM %1 WHERE Number = :n ORDER BY FundCode").arg(sa);
    saq.ParamByName(QStringLiteral("n"))->setAsString(number);
    const std::vector<TSummaryRow> subs = readQuery(saq);
    double txBalance = 0, saBalance = 0;
    for (const TSummaryRow& t : txs) txBalance += t.n("Amount");
    for (const TSummaryRow& s : subs) saBalance += s.n("CurrentValue");
    SectionTotals[1] += saBalance;
    if (w.EnsureLines(3)) head();
    w.RestoreTabs(1);
    w.RestoreFont(2);
    w.PrintTab(personName(r));
    w.PrintTab(life ? r.s("IssueDate") : r.s("AcctOpen"));
    boldTab(w, r.s("Company"));
    w.PrintTab(life ? money(r.n("CurrentSV")) : iraText(r));
    w.PrintTab(money(r.n("ModalAmount")));
    w.PrintTab(money(txBalance));
    w.PrintTab(money(saBalance));
    w.PrintTab(r.s("Owner"));
    w.NewLine();
    w.PrintTab(number);
    w.PrintTab(life ? r.s("IssueAge") : QString());
    boldTab(w, r.s("ProductType"));
    w.PrintTab(life ? money(r.n("CurrentDB")) : (r.b("IRAQStatus") ? QStringLiteral("Q") : QStringLiteral("NQ")));
    w.PrintTab(r.s("Mode"));
    w.PrintTab(QString());
    w.PrintTab(QString());
    w.PrintTab(life ? r.s("Bene1") : r.s("Bene"));
    w.NewLines(2);
    if (!subs.empty()) {
      // The sub-account heading needs one free line for life and two for annuities.
      if (w.EnsureLines(life ? 1 : 2)) head();
      saHead();
    }
    for (const TSummaryRow& s : subs) {
      std::vector<TSummaryRow> subTx;
      // Sub-account transactions are fetched only with Include Transactions ticked, and are
      // matched on number, CUSIP and fund code.
      if (IncludeDeposits->isChecked())
        subTx = detailRows(QStringLiteral("SELECT * FROM %1 WHERE Number = :n AND Cusip = :c AND FundCode = :f").arg(tx),
                           {s.s("Number"), s.s("CUSIP"), s.s("FundCode")}, QStringLiteral("TxDate"),
                           QStringLiteral("TxDate"));
      if (w.EnsureLines(life ? 1 : 2)) {
        head();
        saHead();
      }
      w.RestoreTabs(2);
      w.RestoreFont(2);
      const bool fixed = s.b("FixedAcct");
      w.PrintTab(s.s("CUSIP") + QLatin1Char('-') + s.s("FundCode"));
      w.PrintTab(s.s("ProductType"));
      w.PrintTab(FormatFloat(kPercent, s.n("Allocation")));
      // A fixed account shows its rate and maturity date in the Unit Price and Units columns; life
      // prints the rate with at least two decimals.
      if (fixed) {
        w.SetBold(true);
        w.PrintTab(FormatFloat(life ? kFixedRate : kPercent, s.n("FixedRate")));
        w.SetBold(false);
        w.PrintTab(s.s("MaturityDate"));
      } else {
        w.PrintTab(FormatFloat(kUnitPrice, s.n("UnitValue")));
        w.PrintTab(FormatFloat(kUnits, s.n("UnitBalance")));
      }
      w.PrintTab(money(s.n("CurrentValue")));
      w.PrintTab(s.s("AsOf"));
      w.NewLine();
      if (subTx.empty()) continue;
      w.NewLine();
      if (w.EnsureLines(1)) head();
      txHead();
      for (const TSummaryRow& t : subTx) {
        if (w.EnsureLines(1)) {
          head();
          txHead();
        }
        w.RestoreTabs(3);
        w.RestoreFont(2);
        w.PrintTab(t.s("TxDate"));
        w.PrintTab(t.s("TxType") + QLatin1Char('-') + t.s("Description"));
        w.PrintTab(FormatFloat(kUnitPrice, t.n("UnitPrice")));
        w.PrintTab(FormatFloat(kUnits, t.n("Units")));
        w.PrintTab(money(t.n("Amount")));
        w.NewLine();
      }
      w.NewLine();
    }
    // After each contract, only the annuity section reprints its heading when a new page starts.
    if (w.EnsureLines(1) && !life) head();
    w.NewLine();
  }
  w.EnsureLines(3);
  // The total label goes under Transaction Balance and the account balance total under Sub-Account
  // Balance.
  w.RestoreTabs(4);
  w.RestoreFont(2);
  w.PrintTab(life ? QStringLiteral("VL TOTAL:") : QStringLiteral("VA TOTAL:"));
  w.PrintTab(money(SectionTotals[1]));
  endSection(w);
}

void TfmClientSummary::printOtherAssets(TReportWriter& w) {
  // Only slot 1 is saved, and rows print in it. Slot 1 sums current values and slot 2 amounts
  // owed.
  const std::vector<TSummaryRow> rows = BuildSummaryQuery(ssOtherAssets);
  fontSlots(w, false);
  setTabs(w, 1, {{0.5, pjLeft, 1.7}, {2.25, pjLeft, 0.8}, {3.1, pjLeft, 2.0}, {5.15, pjRight, 1.0},
                 {6.2, pjRight, 1.0}, {7.25, pjRight, 1.1}, {8.4, pjRight, 1.2}, {9.65, pjLeft, 0.9}});
  setTabs(w, 2, {{3.1, pjRight, 1.1}, {5.15, pjRight, 1.0}, {8.4, pjRight, 1.2}});
  auto head = [&] {
    heading(w, 6, QStringLiteral("Other Assets/Liabilities"), [&] {
      w.Print(QStringLiteral("\tAsset / Liability/\tAcq. Date/\tBeneficiary 1/\tLoan Balance/\t% Int.\tModal $\tCurrent"));
      w.NewLine();
      w.SetUnderline(true);
      w.Print(QStringLiteral("\tNumber\tMat. Date\tBank Name\tTerm Length\tMode\tAnnual $\tValue\tAs Of"));
      w.NewLine();
    });
  };
  // Zero or negative figures print blank; for example, AmountOwed 0 leaves Loan Balance empty.
  auto positive = [](double v, const QString& text) { return v > 0 ? text : QString(); };
  head();
  for (const TSummaryRow& r : rows) {
    if (!IsMemberSelected(r)) continue;
    SectionTotals[1] += r.n("CurrentValue");
    SectionTotals[2] += r.n("AmountOwed");
    if (w.EnsureLines(3)) head();
    w.RestoreTabs(1);
    w.RestoreFont(1);
    w.PrintTab(r.s("AssetType"));
    w.PrintTab(r.s("DateAcquired"));
    w.PrintTab(r.s("Bene1"));
    w.PrintTab(positive(r.n("AmountOwed"), money(r.n("AmountOwed"))));
    w.PrintTab(positive(r.n("InterestRate"), FormatFloat(kPercent, r.n("InterestRate"))));
    w.PrintTab(positive(r.n("ModalAmount"), money(r.n("ModalAmount"))));
    w.PrintTab(positive(r.n("CurrentValue"), money(r.n("CurrentValue"))));
    w.PrintTab(r.s("AsOf"));
    w.NewLine();
    w.PrintTab(r.s("Number"));
    w.PrintTab(r.s("MaturityDate"));
    w.PrintTab(r.s("BankName"));
    w.PrintTab(positive(r.n("TermLength"), r.s("TermLength")));
    w.PrintTab(r.s("Mode"));
    w.PrintTab(positive(r.n("AnnualAmount"), money(r.n("AnnualAmount"))));
    w.NewLines(2);
  }
  w.EnsureLines(3);
  w.RestoreTabs(2);
  w.NewLine();
  // The leading tab puts the label at 3.1, then the amount owed goes under Loan Balance and the
  // value under Current Value.
  w.Print(QStringLiteral("\tA/L TOTALS: "));
  w.PrintTab(money(SectionTotals[2]));
  w.PrintTab(money(SectionTotals[1]));
  endSection(w);
}

void TfmClientSummary::printGrandTotal(TReportWriter& w) {
  // The grand total sums the value totals of the sections that were printed.
  w.ClearTabs();
  w.SetTab(0.5, pjRight, 2.0);
  w.SetTab(8.1, pjRight, 1.5);
  w.SetBold(true);
  w.EnsureLines(3);
  w.NewLines(2);
  w.Print(QStringLiteral("\tGRAND TOTAL: "));
  w.PrintTab(money(GrandTotal));
  if (PrintNotice->isChecked()) {
    const QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    // Asks for room for the whole notice plus the two blank lines; for example, three notice lines
    // ask for five.
    w.EnsureLines(int(lines.size()) + 2);
    w.NewLines(2);
    w.SetFont(QStringLiteral("Arial"), FooterFontSize->value());
    for (const QString& line : lines) w.Println(line);
  }
  w.SetBold(false);
}

void ShowClientSummary(TfmClient& window) {
  // Nothing opens while the client table is closed or empty; otherwise the dialog opens for the
  // current row's ids and is freed once it closes.
  if (!window.DBclient.Active() || window.DBclient.IsEmpty()) return;
  auto* d = CreateForm<TfmClientSummary>(&window, int32_t(window.DBclientClientID->AsInteger()),
                                         int16_t(window.DBclientDependentID->AsInteger()));
  d->ShowModal();
  d->Free();
}
