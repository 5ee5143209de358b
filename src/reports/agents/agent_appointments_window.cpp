/*
 * Agent Appointments Report window. The user picks persons from the lclient list, can narrow by
 * companies, product types and a status, and gets one report section per selected person from
 * agentapp. FormShow fills the person list and the choice lists. Print Report stores the selected
 * (ClientID, DependentID) pairs in persons_ and starts the report. The body then locates each
 * person in qryClientList and reruns ResultSet through BuildApptQuery for that person.
 * qryClientList must therefore stay open from FormShow through printing; the header and footer
 * read persons_ and ReportCount as set by the print step and the body.
 */
#include "reports/agents/agent_appointments_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/report/report_writer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "reports/agents/agent_report_parts.h"
#include "reports/lists/list_output.h"
#include "reports/report_controls.h"
#include "platform/ui/split_panes.h"

using namespace agentrep;
using namespace listrep;

TfmReportAapt* fmReportAapt = nullptr;

TfmReportAapt::TfmReportAapt(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmReportAapt"));
  SetCaption(QStringLiteral("Agent Appointments Report"));
  HelpContext = 2521;
  EditSearch = Named(new QLineEdit(this), "EditSearch", "Search");
  // Column 0 shows SearchName and carries ClientID in its UserRole data; column 1 shows
  // DependentID as text. SelectPersons and SelectedPersons rebuild each person's key from these
  // two cells.
  ClientList = Named(new QTableWidget(0, 2, this), "ClientList", "Select Individuals To Print");
  ClientList->setHorizontalHeaderLabels({"Select Individuals To Print", "Dep #"});
  ClientList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  ClientList->setSelectionBehavior(QAbstractItemView::SelectRows);
  ClientList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ClientList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ClientList->setToolTip(QStringLiteral("Use Control-Click to select one or more rows"));
  BitBtn3 = Named(new QPushButton(QStringLiteral("Select &All"), this), "BitBtn3", "Select All");
  BitBtn4 = Named(new QPushButton(QStringLiteral("&Deselect All"), this), "BitBtn4", "Deselect All");
  auto* mid = CompanyProductColumn(this, CompanyListBox, ProductListBox, QStringLiteral("Select C&ompanies"),
                                   QStringLiteral("Select P&roducts"));
  StatusList = Named(new QComboBox(this), "StatusList", "Status");
  BitBtn1 = Named(new QPushButton(QStringLiteral("&Print Report"), this), "BitBtn1", "Print Report");
  BitBtn2 = Named(new QPushButton(QStringLiteral("&Close"), this), "BitBtn2", "Close");

  // The person panel beside the company and product lists; the user moves
  // both boundaries.
  auto* top = new QHBoxLayout(this);
  auto* columns = NamedSplitter(Qt::Horizontal, this, "Splitter1");
  auto* left = AddPane(columns, "LeftPanel");
  auto* leftPanel = left->parentWidget();
  left->addWidget(CaptionFor(EditSearch, QStringLiteral("&Search"), leftPanel));
  left->addWidget(EditSearch);
  left->addWidget(ClientList, 1);
  AddSelectButtons(left, ClientList, BitBtn3, BitBtn4);
  columns->addWidget(mid);
  // The status choice belongs to the lower (products) panel.
  QWidget* lower = mid->findChild<QWidget*>(QStringLiteral("PanelProducts"));
  // The static_cast requires CompanyProductColumn to have built a child named PanelProducts with a
  // QVBoxLayout; otherwise lower or its layout would be null here.
  auto* lowerLayout = static_cast<QVBoxLayout*>(lower->layout());
  lowerLayout->addWidget(CaptionFor(StatusList, QStringLiteral("S&tatus"), lower));
  lowerLayout->addWidget(StatusList);
  top->addWidget(columns, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(BitBtn1);
  right->addWidget(BitBtn2);
  right->addStretch(1);
  top->addLayout(right);
  resize(820, 480);
  // The person list gets the larger share at first: its names are the
  // longest texts in the window. A stored width replaces this.
  columns->setSizes({440, 260});

  connect(EditSearch, &QLineEdit::textChanged, this, &TfmReportAapt::EditSearchChange);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { Close(); });

  qryClientList.setDatabaseName(QStringLiteral("dbKLDS"));
  ResultSet.setDatabaseName(QStringLiteral("dbKLDS"));
  // The report is landscape with quarter-inch margins on every side; the header and body are
  // delegated to PrintHeader and PrintBody.
  SetupLandscapeReport(
      RvSystem1, QStringLiteral("Agent Appointment Report"), 0.25, 0.25, 0.25, 0.25,
      [this](TReportWriter& w) { PrintHeader(w); }, [this](TReportWriter& w) { PrintBody(w); });
  RvSystem1.OnPrintFooter = [this](TReportWriter& w) { PrintFooter(w); };
  RvSystem1.TitleSetup = QStringLiteral("Output Options");
  // The left panel's width, the lower panel's height and the person list's
  // columns.
  auto* storage = new TFormStorage(this, QStringLiteral("ReportAgentApptWindow"));
  storage->KeepSize(leftPanel, Qt::Horizontal);
  storage->KeepSize(lower, Qt::Vertical);
  // The person list's stored column widths are kept under these two keys, one per column in column
  // order.
  storage->KeepColumns(ClientList, [] { return QStringList{QStringLiteral("SearchName"), QStringLiteral("DependentID")}; });
  storage->SetActive(true);
}

void TfmReportAapt::FormShow() {
  // The list is emptied first, so a failed query leaves it empty rather than still showing the
  // previous rows.
  ClientList->setRowCount(0);
  try {
    qryClientList.Close();
    qryClientList.SQL().clear();
    qryClientList.SQL() << QStringLiteral("select * from lclient order by searchname");
    qryClientList.Open();
    int row = 0;
    // All rows are created from RecordCount before the loop; row follows each record's position as
    // it is filled.
    ClientList->setRowCount(qryClientList.RecordCount());
    for (qryClientList.First(); !qryClientList.Eof(); qryClientList.Next(), ++row) {
      auto* name = new QTableWidgetItem(qryClientList.FieldByName(QStringLiteral("SearchName"))->AsString());
      name->setData(Qt::UserRole, qryClientList.FieldByName(QStringLiteral("ClientID"))->AsInteger());
      ClientList->setItem(row, 0, name);
      ClientList->setItem(row, 1, new QTableWidgetItem(qryClientList.FieldByName(QStringLiteral("DependentID"))->AsString()));
    }
  } catch (const EDatabaseError& e) {
    // Only database errors are caught. The message is shown, and the company, product and status
    // lists below are still filled.
    MessageDlg(e.Message(), mtError, mbOK);
  }
  FillNameList(CompanyListBox, QStringLiteral("company"));
  FillNameList(ProductListBox, QStringLiteral("ptype"));
  StatusList->clear();
  StatusList->addItem(QStringLiteral("All"));
  StatusList->addItems(ProductStatusStrings());
  // StatusCodes is kept index-aligned with StatusList. Entry 0 stands beside "All" and is never
  // bound or printed, because BuildApptQuery and PrintBody only use indexes above 0.
  StatusCodes = QStringList{QStringLiteral("{")} + ProductStatusChars();
  StatusList->setCurrentIndex(0);
  ClientList->setFocus();
}

void TfmReportAapt::FormClose(TCloseAction& action) {
  (void)action;
  qryClientList.Close();
  ResultSet.Close();
}

void TfmReportAapt::EditSearchChange(const QString& text) {
  // Empty text leaves the current row as it is. Otherwise the first name that starts with the
  // text, ignoring case, becomes current without changing the selection, so typing "sm" moves to
  // "Smith" and keeps earlier Ctrl-click choices.
  if (text.isEmpty()) return;
  for (int r = 0; r < ClientList->rowCount(); ++r)
    if (ClientList->item(r, 0)->text().startsWith(text, Qt::CaseInsensitive)) {
      ClientList->setCurrentCell(r, 0, QItemSelectionModel::NoUpdate);
      ClientList->scrollToItem(ClientList->item(r, 0));
      return;
    }
}

// Only adds to the selection and never clears it; a key that matches no row is ignored.
void TfmReportAapt::SelectPersons(const QList<QPair<int, int>>& keys) {
  for (int r = 0; r < ClientList->rowCount(); ++r) {
    const QPair<int, int> key{ClientList->item(r, 0)->data(Qt::UserRole).toInt(), ClientList->item(r, 1)->text().toInt()};
    if (keys.contains(key))
      ClientList->selectionModel()->select(ClientList->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

// Returns the pairs in list order, which is SearchName order from FormShow, so the report prints
// persons alphabetically.
QList<QPair<int, int>> TfmReportAapt::SelectedPersons() const {
  QList<QPair<int, int>> out;
  for (int r = 0; r < ClientList->rowCount(); ++r)
    if (ClientList->selectionModel()->isRowSelected(r, QModelIndex()))
      out << qMakePair(ClientList->item(r, 0)->data(Qt::UserRole).toInt(), ClientList->item(r, 1)->text().toInt());
  return out;
}

// Rebuilds the SQL on every call. The person's key is always filtered; Status is added only when a
// specific status is chosen; a Company or ProductType group is added only when names are selected
// in that list. A false return, meaning nothing matched, makes PrintBody skip the person.
bool TfmReportAapt::BuildApptQuery(int clientId, int dependentId) {
  ResultSet.Close();
  QStringList& sql = ResultSet.SQL();
  sql.clear();
  sql << QStringLiteral("select * from agentapp") << QStringLiteral("where ClientID = :cid and DependentID = :did");
  const bool status = StatusList->currentIndex() > 0;
  if (status) sql << QStringLiteral("and Status = :Status");
  const QStringList companies = SelectedTexts(CompanyListBox);
  const QStringList types = SelectedTexts(ProductListBox);
  if (!companies.isEmpty()) {
    sql << QStringLiteral("and");
    AddNameGroup(sql, QStringLiteral("Company"), QStringLiteral("Co"), int(companies.size()));
  }
  if (!types.isEmpty()) {
    sql << QStringLiteral("and");
    AddNameGroup(sql, QStringLiteral("ProductType"), QStringLiteral("Pt"), int(types.size()));
  }
  sql << QStringLiteral("order by Company");
  ResultSet.ParamByName(QStringLiteral("cid"))->setAsInteger(clientId);
  ResultSet.ParamByName(QStringLiteral("did"))->setAsInteger(dependentId);
  if (status) ResultSet.ParamByName(QStringLiteral("Status"))->setAsString(StatusCodes.value(StatusList->currentIndex()));
  BindNames(ResultSet, QStringLiteral("Co"), companies);
  BindNames(ResultSet, QStringLiteral("Pt"), types);
  ResultSet.Open();
  return !ResultSet.IsEmpty();
}

bool TfmReportAapt::BitBtn1Click() {
  persons_ = SelectedPersons();
  // With no person selected, nothing prints and focus returns to the list so the user can choose.
  if (persons_.isEmpty()) {
    MessageDlg(QStringLiteral("At least one name must be selected"), mtInformation, mbOK);
    ClientList->setFocus();
    return false;
  }
  // The report opens in preview unless the user picks another destination in the setup dialog.
  RvSystem1.DefaultDest = rdPreview;
  return RvSystem1.Execute();
}

void TfmReportAapt::PrintHeader(TReportWriter& w) {
  w.SetFont(QStringLiteral("Arial"), 14);
  w.SetBold(true);
  w.NewLine();
  PrintPageTitle(w, RvSystem1.Title);
  // The person's name is centred under the title only when exactly one person is selected; with
  // several, each section's title line carries its own name.
  if (persons_.size() == 1 && qryClientList.Locate(QStringLiteral("ClientID;DependentID"),
                                                   {persons_[0].first, persons_[0].second})) {
    w.SetFont(QStringLiteral("Arial"), 12);
    w.PrintCenter(qryClientList.FieldByName(QStringLiteral("SearchName"))->AsString(), w.PageWidth() / 2);
    w.NewLines(2);
  }
  w.SetBold(false);
  w.NewLine();
}

void TfmReportAapt::PrintFooter(TReportWriter& w) {
  // The body goes on with its own tabs and font on the next page.
  w.SaveTabs(9);
  w.PushFont();
  w.TabOffset = 0;
  w.ClearTabs();
  w.SetTab(0.5, pjLeft, 3.0);
  w.SetFont(QStringLiteral("Arial"), 10);
  PrintTotalLine(w, QStringLiteral("\tREPORT TOTAL: %1").arg(ReportCount));
  w.PopFont();
  w.RestoreTabs(9);
}

void TfmReportAapt::PrintBody(TReportWriter& w) {
  // Reset here, so that every run of the body counts from zero.
  ReportCount = 0;
  w.TabOffset = 0;
  w.ClearTabs();
  // Tab set 1 is the person's title line: a blank lead cell, then name, address, city line, home,
  // office, extension and fax. Set 2 holds the seven appointment columns, and set 3 the one wide
  // tab for totals. Each set is saved in its slot and restored for every person.
  for (const auto& t : {std::pair{0.5, 2.0}, {2.55, 2.0}, {4.6, 2.0}, {6.65, 1.2}, {7.8, 1.2}, {8.95, 0.4}, {9.4, 1.2}})
    w.SetTab(t.first, pjLeft, t.second);
  w.SaveTabs(1);
  w.ClearTabs();
  for (const auto& t : {std::pair{0.5, 2.0}, {2.55, 2.0}, {4.6, 1.2}, {5.85, 0.4}, {6.3, 1.0}, {7.35, 0.9}, {8.3, 2.0}})
    w.SetTab(t.first, pjLeft, t.second);
  w.SaveTabs(2);
  w.ClearTabs();
  w.SetTab(0.5, pjLeft, 3.0);
  w.SaveTabs(3);
  auto heading = [&w] {
    PrintColumnHeading(w, QStringLiteral("\tCompany\tContract Type\tLicense #\tState\tLicense Date\tStatus\tPrimary Beneficiary"));
  };
  for (const auto& person : persons_) {
    if (w.Aborted()) break;
    // A person no longer found in qryClientList, or with no matching appointments, is skipped,
    // with no section and no total line.
    if (!qryClientList.Locate(QStringLiteral("ClientID;DependentID"), {person.first, person.second})) continue;
    if (!BuildApptQuery(person.first, person.second)) continue;
    const TDataSet& p = qryClientList;
    const QString name = Text(p, QStringLiteral("SearchName"));
    const bool alt = p.FieldByName(QStringLiteral("PrintAltAddress"))->AsBoolean();
    // When PrintAltAddress is set, each address part comes from its alternate column, so "City"
    // becomes "Acity".
    auto col = [&](const char* main, const char* other) { return Text(p, QLatin1String(alt ? other : main)); };
    const QString plus4 = col("PlusFour", "AplusFour");
    // With plus4 the city line reads, for example, "Town, ST 12345-6789"; without it, "Town, ST
    // 12345".
    const QString city = plus4.isEmpty()
                             ? QStringLiteral("%1, %2 %3").arg(col("City", "Acity"), col("State", "Astate"), col("ZipCode", "AzipCode"))
                             : QStringLiteral("%1, %2 %3-%4").arg(col("City", "Acity"), col("State", "Astate"),
                                                                  col("ZipCode", "AzipCode"), plus4);
    const QString home = Text(p, QStringLiteral("Home")), office = Text(p, QStringLiteral("Office"));
    const QString ext = Text(p, QStringLiteral("OfficeExt")), fax = Text(p, QStringLiteral("Fax"));
    w.SetFont(QStringLiteral("Arial"), 10);
    // Asks for four lines together before the title, so a person's title is not left alone at the
    // bottom of a page.
    w.EnsureLines(4);
    w.RestoreTabs(1);
    // Missing phone parts leave empty cells, so later parts stay in their own tabs. The extension
    // prints only when there is an office number. An email, if present, goes on a second title
    // line.
    QStringList title{QStringList{QString(), name, col("Address1", "Aaddress1"), city,
                                  home.isEmpty() ? QString() : "H:" + home, office.isEmpty() ? QString() : "O:" + office,
                                  office.isEmpty() || ext.isEmpty() ? QString() : "x." + ext,
                                  fax.isEmpty() ? QString() : "F:" + fax}
                          .join(QLatin1Char('\t'))};
    const QString email = Text(p, QStringLiteral("Email"));
    if (!email.isEmpty()) title << QLatin1Char('\t') + email;
    PrintGroupTitle(w, title);
    w.RestoreTabs(2);
    w.EnsureLines(2);
    heading();
    int count = 0;
    for (ResultSet.First(); !ResultSet.Eof() && !w.Aborted(); ResultSet.Next()) {
      ++count;
      // When EnsureLines reports true, the column heading is printed again before the row.
      if (w.EnsureLines(2)) heading();
      const TDataSet& r = ResultSet;
      // The stored status code is mapped back to its StatusList text by index. An unknown code
      // gives -1 and index 0 gives nothing; both print a blank status cell.
      const int s = StatusCodes.indexOf(Text(r, QStringLiteral("Status")));
      w.Println(QStringList{QString(), Text(r, QStringLiteral("Company")), Text(r, QStringLiteral("ProductType")),
                            Text(r, QStringLiteral("Number")), Text(r, QStringLiteral("LicenseState")),
                            DateText(r, QStringLiteral("LicenseDate")), s > 0 ? StatusList->itemText(s) : QString(),
                            Text(r, QStringLiteral("Bene1"))}
                    .join(QLatin1Char('\t')));
    }
    w.RestoreTabs(3);
    // Each person's count is added to the running report total before that person's own total line
    // is printed.
    ReportCount += count;
    PrintTotalLine(w, QStringLiteral("\t(%1) TOTAL: %2").arg(name).arg(count));
  }
}
