/*
 * Drives the Agent Book of Business window: the agents, companies and products to filter by, a
 * product category, a status and an account type. Printing runs one results query per chosen
 * agent. FormShow fills the lists. Changing the category refills the status choices and enables or
 * disables the account type. PrintBtnClick takes a snapshot of the chosen agents into agents_,
 * then either writes CSV rows with WriteCsv or starts the report engine, whose body callback
 * PrintBody walks the same agents. Both paths reopen the shared ResultSet through
 * BuildResultsQuery for each agent and ask RowValue for each row's value.
 */
#include "reports/agents/book_of_business_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "core/main/user_folders.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "platform/report/report_writer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "reports/agents/agent_report_parts.h"
#include "reports/lists/list_output.h"
#include "reports/report_controls.h"

using namespace agentrep;
using namespace listrep;

TfmReportBob* fmReportBob = nullptr;

namespace {

// Indexed by the FileType choice. kTables[i] is the table queried for kCategories[i], so the two
// lists must keep the same order and length.
const QStringList kCategories{"Policy", "Fixed Annuity", "Stocks/Funds", "Variable Annuity", "Variable Life", "Other A/L"};
const QStringList kTables{"policy", "annuity", "stock", "vann", "vlife", "oassets"};
const char* const kMoney = "\"$\"##,###,###,###.00";

// Select All / Clear Selection on a list's pop-up menu.
void AddSelectionMenu(QListWidget* list) {
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(list, &QListWidget::customContextMenuRequested, list, [list](const QPoint& at) {
    QMenu menu(list);
    menu.addAction(QStringLiteral("Select &All"), list, &QListWidget::selectAll);
    menu.addAction(QStringLiteral("&Clear Selection"), list, &QListWidget::clearSelection);
    menu.exec(list->mapToGlobal(at));
  });
}

}  // namespace

TfmReportBob::TfmReportBob(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmReportBob"));
  SetCaption(QStringLiteral("Agent Book of Business Report"));
  HelpContext = 2520;
  AgentList = ChoiceList(this, "AgentList", QStringLiteral("Select Agents"));
  BitBtn3 = Named(new QPushButton(QStringLiteral("Se&lect All"), this), "BitBtn3", "Select All");
  BitBtn4 = Named(new QPushButton(QStringLiteral("Deselect All"), this), "BitBtn4", "Deselect All");
  auto* mid = CompanyProductColumn(this, CompanyListBox, ProductListBox, QStringLiteral("Select Companies"),
                                   QStringLiteral("Select Products"));
  // The agent list gets buttons instead of this pop-up menu.
  for (QListWidget* l : {CompanyListBox, ProductListBox}) AddSelectionMenu(l);
  FileType = new TRadioGroup(QStringLiteral("FileType"), QStringLiteral("Select Product Category"), kCategories, this);
  FileType->SetItemIndex(0);
  StatusList = Named(new QComboBox(this), "StatusList", "Status");
  IraTypeList = Named(new QComboBox(this), "IraTypeList", "Account Type");
  IraTypeList->addItem(QStringLiteral("All"));
  // Combo index i (for i > 0) shows IraTypeStrings()[i], so BuildResultsQuery can bind
  // IraTypeChars().value(i) for the same index.
  IraTypeList->addItems(IraTypeStrings().mid(1, 21));
  CBSaveToCSV = Named(new QCheckBox(QStringLiteral("Save To CS&V File"), this), "CBSaveToCSV", "Save To CSV File");
  PrintBtn = Named(new QPushButton(QStringLiteral("&Print"), this), "PrintBtn", "Print");
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn", "Close");

  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(CaptionFor(AgentList, QStringLiteral("Select Agents"), this));
  left->addWidget(AgentList, 1);
  AddSelectButtons(left, AgentList, BitBtn3, BitBtn4);
  top->addLayout(left, 1);
  top->addWidget(mid, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(FileType);
  right->addWidget(CaptionFor(StatusList, QStringLiteral("&Status"), this));
  right->addWidget(StatusList);
  right->addWidget(CaptionFor(IraTypeList, QStringLiteral("&Account Type"), this));
  right->addWidget(IraTypeList);
  right->addWidget(CBSaveToCSV);
  right->addStretch(1);
  right->addWidget(PrintBtn);
  right->addWidget(CloseBtn);
  top->addLayout(right);
  resize(820, 480);

  connect(FileType, &TRadioGroup::changed, this, [this] {
    FillStatusList();
    SetAccountTypeState();
  });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });

  ResultSet.setDatabaseName(QStringLiteral("dbKLDS"));
  // The header and body callbacks run inside RvSystem1.Execute(), which RunReport calls.
  SetupLandscapeReport(
      RvSystem1, QStringLiteral("Book of Business Report"), 0.25, 0.25, 0.25, 0.25,
      [this](TReportWriter& w) { PrintHeader(w); }, [this](TReportWriter& w) { PrintBody(w); });
  RvSystem1.TitleSetup = QStringLiteral("Output Options");
  // The chosen category and the height of the "Select Products" group, kept
  // from one use to the next (the agents are a list of names, its one
  // column as wide as the list).
  auto* storage = new TFormStorage(this, QStringLiteral("ReportBobWindow"));
  storage->Keep(
      TKept::Choice, QStringLiteral("FileType_ItemIndex"), FileType,
      [this](TFormStorage& s) { s.WriteInteger(QStringLiteral("FileType_ItemIndex"), FileType->ItemIndex()); },
      [this](TFormStorage& s) {
        const int i = s.ReadInteger(QStringLiteral("FileType_ItemIndex"), FileType->ItemIndex());
        // A stored index outside the current choices is ignored, and the default category stays.
        if (i >= 0 && i < FileType->Items.size()) FileType->SetItemIndex(i);
      });
  // Only the product pane's height is stored; the splitter gives the company pane the rest.
  storage->KeepSize(findChild<QWidget*>(QStringLiteral("PanelProducts")), Qt::Vertical);
  storage->SetActive(true);
}

void TfmReportBob::FormShow() {
  FillNameList(AgentList, QStringLiteral("comagent"));
  FillNameList(CompanyListBox, QStringLiteral("company"));
  FillNameList(ProductListBox, QStringLiteral("ptype"));
  // Filled here as well as on each category change, because the status choices depend on the
  // category read from storage in the constructor.
  FillStatusList();
  SetAccountTypeState();
}

void TfmReportBob::FormClose(TCloseAction& action) {
  (void)action;
  ResultSet.Close();
}

void TfmReportBob::FillStatusList() {
  StatusList->clear();
  StatusList->addItem(QStringLiteral("All"));
  const bool policy = FileType->ItemIndex() == 0;
  StatusList->addItems(policy ? PolicyStatusStrings() : ProductStatusStrings());
  // The placeholder at index 0 stands for "All", so StatusCodes[i] is the code of combo item i.
  // BuildResultsQuery binds a code only when the index is greater than 0, so the placeholder is
  // never sent to the database.
  StatusCodes = QStringList{QStringLiteral("{")} + (policy ? PolicyStatusChars() : ProductStatusChars());
  StatusList->setCurrentIndex(0);
}

void TfmReportBob::SetAccountTypeState() {
  const int c = FileType->ItemIndex();
  // Account types apply only to categories 1 to 3 (Fixed Annuity, Stocks/Funds, Variable Annuity).
  // The choice is reset to All on each change, so a type chosen under one category is not carried
  // into another.
  IraTypeList->setEnabled(c >= 1 && c <= 3);
  IraTypeList->setCurrentIndex(0);
}

bool TfmReportBob::BuildResultsQuery(const QString& agent) {
  // Clamped so that an unset choice (-1) still indexes kTables, falling back to Policy.
  const int c = std::max(0, FileType->ItemIndex());
  const bool other = c == 5;
  // ResultSet is shared by WriteCsv, PrintBody and RowValue. Closing it and clearing its SQL
  // before each agent keeps the previous agent's filters from staying behind.
  ResultSet.Close();
  QStringList& sql = ResultSet.SQL();
  sql.clear();
  // Other assets carry no agent, company or product type: they belong to
  // the client's agent, the bank stands for the company and the asset type
  // for the product type.
  const QString company = other ? QStringLiteral("a.BankName") : QStringLiteral("a.Company");
  const QString type = other ? QStringLiteral("a.AssetType") : QStringLiteral("a.ProductType");
  // For other assets the aliases Company and ProductType let the output code read the same field
  // names as in every other category.
  sql << (other ? QStringLiteral("select a.*,a.BankName as Company,a.AssetType as ProductType,c.* from")
                : QStringLiteral("select a.*,c.* from"))
      << kTables[c] + QStringLiteral(" as a") << QStringLiteral("join lclient as c")
      << QStringLiteral("on a.ClientID = c.ClientID and a.DependentID = c.DependentID")
      << (other ? QStringLiteral("WHERE c.AgentName = :Agent") : QStringLiteral("WHERE a.AgentName = :Agent"));
  const QStringList companies = SelectedTexts(CompanyListBox);
  const QStringList types = SelectedTexts(ProductListBox);
  if (!companies.isEmpty()) {
    sql << QStringLiteral("and");
    // The same prefix and name list are passed to BindNames below, so the placeholders written
    // here match the values bound there.
    AddNameGroup(sql, company, QStringLiteral("Co"), int(companies.size()));
  }
  if (!types.isEmpty()) {
    sql << QStringLiteral("and");
    AddNameGroup(sql, type, QStringLiteral("Pt"), int(types.size()));
  }
  const bool status = StatusList->currentIndex() > 0;
  if (status) sql << QStringLiteral("and a.Status = :Status");
  // Tested against the category as well as the combo, because the combo keeps its index while it
  // is disabled.
  const bool ira = c >= 1 && c <= 3 && IraTypeList->currentIndex() > 0;
  if (ira) sql << QStringLiteral(" and a.IRAType = :IraType");
  sql << QStringLiteral("order by c.searchname");
  ResultSet.ParamByName(QStringLiteral("Agent"))->setAsString(agent);
  BindNames(ResultSet, QStringLiteral("Co"), companies);
  BindNames(ResultSet, QStringLiteral("Pt"), types);
  if (status) ResultSet.ParamByName(QStringLiteral("Status"))->setAsString(StatusCodes.value(StatusList->currentIndex()));
  if (ira) ResultSet.ParamByName(QStringLiteral("IraType"))->setAsString(IraTypeChars().value(IraTypeList->currentIndex()));
  ResultSet.Open();
  // False when the agent has no matching rows; both callers skip such an agent without a heading
  // or a line.
  return !ResultSet.IsEmpty();
}

double TfmReportBob::RowValue() {
  const int c = FileType->ItemIndex();
  // For Variable Annuity (3) and Variable Life (4) the value is the sum of CurrentValue over the
  // subaccount rows (VANNSA or VLIFESA) that share the current row's Number. This runs one extra
  // query per result row.
  if (c == 3 || c == 4) {
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbKLDS"));
    q.SQL() << QStringLiteral("SELECT Sum(CurrentValue) as tmpTotal FROM %1 ").arg(c == 3 ? "VANNSA" : "VLIFESA")
            << QStringLiteral("WHERE Number = :num");
    q.ParamByName(QStringLiteral("num"))->setAsString(ResultSet.FieldByName(QStringLiteral("Number"))->AsString());
    q.Open();
    return q.FieldByName(QStringLiteral("tmpTotal"))->AsFloat();
  }
  const TField* f = ResultSet.FindField(QStringLiteral("CurrentValue"));
  // Categories whose table has no CurrentValue field count as 0, which the outputs show as a
  // blank.
  return f ? f->AsFloat() : 0;
}

namespace {

QString ZipText(const TDataSet& r, bool alt) {
  QString zip = Text(r, alt ? QStringLiteral("AzipCode") : QStringLiteral("ZipCode"));
  const QString plus4 = Text(r, alt ? QStringLiteral("AplusFour") : QStringLiteral("PlusFour"));
  // A ZIP code of 12345 with plus-four 6789 gives "12345-6789"; an empty plus-four leaves "12345".
  if (!plus4.isEmpty()) zip += QLatin1Char('-') + plus4;
  return zip;
}

}  // namespace

void TfmReportBob::PrintBtnClick(const QString& csvFile) {
  const QList<QWidget*> controls{AgentList, CompanyListBox, ProductListBox, FileType, CloseBtn, PrintBtn};
  // Disabled while the run lasts so that the lists and category cannot change under the per-agent
  // queries.
  for (QWidget* w : controls) w->setEnabled(false);
  // agents_ is the snapshot that WriteCsv and PrintBody walk, so it must be set before either
  // runs.
  agents_ = SelectedTexts(AgentList);
  if (agents_.isEmpty()) {
    MessageDlg(QStringLiteral("At least one agent name must be selected"), mtInformation, mbOK);
  } else if (CBSaveToCSV->isChecked()) {
    QString file = csvFile;
    if (file.isEmpty())
      file = AskSaveFileName(this, QStringLiteral("Save As"), UserDirectory(QStringLiteral("Document")),
                             QStringLiteral("csv"), QStringLiteral("*.csv"));
    // An empty name, from a cancelled dialog, writes nothing.
    if (!file.isEmpty()) WriteCsv(file);
  } else {
    RunReport();
  }
  for (QWidget* w : controls) w->setEnabled(true);
  // Focus returns to the agent list when the run stopped because none was chosen.
  if (agents_.isEmpty()) AgentList->setFocus();
}

bool TfmReportBob::WriteCsv(const QString& fileName) {
  QFile out(fileName);
  // Truncate replaces any earlier file of that name.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    MessageDlg(QStringLiteral("Cannot create %1: %2").arg(fileName, out.errorString()), mtError, mbOK);
    return false;
  }
  // A field holding a comma, a quote or a line break is quoted (inner
  // quotes doubled): client names hold commas ("Last, First"), and unquoted
  // they would shift every later field of the line.
  auto field = [](QString f) -> QString {
    if (!f.contains(QLatin1Char(',')) && !f.contains(QLatin1Char('"')) && !f.contains(QLatin1Char('\r')) &&
        !f.contains(QLatin1Char('\n')))
      return f;
    return QLatin1Char('"') + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
  };
  auto line = [&out, &field](const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields) quoted << field(f);
    // Each line ends with CR LF and is encoded in the local 8-bit code page.
    out.write((quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toLocal8Bit());
  };
  line({"Agent Name", "Account Number", "Company", "Product Type", "Client Name", "Address", "City", "State",
        "Zip Code", "Account Type", "Current Value"});
  const int c = FileType->ItemIndex();
  try {
    for (const QString& agent : agents_) {
      // Agents without matching rows get no lines; the header line is still written once.
      if (!BuildResultsQuery(agent)) continue;
      for (ResultSet.First(); !ResultSet.Eof(); ResultSet.Next()) {
        const TDataSet& r = ResultSet;
        const bool alt = r.FieldByName(QStringLiteral("PrintAltAddress"))->AsBoolean();
        const double value = RowValue();
        // Other assets are looked up through the client's agent, so the looped agent's name is
        // written instead of a row field.
        line({c == 5 ? agent : Text(r, QStringLiteral("AgentName")), Text(r, QStringLiteral("Number")),
              Text(r, QStringLiteral("Company")), Text(r, QStringLiteral("ProductType")), Text(r, QStringLiteral("SearchName")),
              Text(r, alt ? QStringLiteral("Aaddress1") : QStringLiteral("Address1")),
              Text(r, alt ? QStringLiteral("Acity") : QStringLiteral("City")),
              Text(r, alt ? QStringLiteral("Astate") : QStringLiteral("State")), ZipText(r, alt),
              c >= 1 && c <= 3 ? IraTypeName(Text(r, QStringLiteral("IRAType"))) : QString(),
              value == 0 ? QString() : FormatFloat(QStringLiteral("###########.00"), value)});
        // Keeps the window repainting during long exports.
        QApplication::processEvents();
      }
    }
  } catch (const EDatabaseError& e) {
    // The lines already written stay in the file.
    out.close();
    MessageDlg(e.Message(), mtError, mbOK);
    return false;
  }
  out.close();
  return true;
}

bool TfmReportBob::RunReport() {
  // The report opens in preview; the engine's output dialog can still change the destination.
  RvSystem1.DefaultDest = rdPreview;
  return RvSystem1.Execute();
}

void TfmReportBob::PrintHeader(TReportWriter& w) {
  w.SetFont(QStringLiteral("Arial"), 14);
  w.SetBold(true);
  w.NewLine();
  PrintPageTitle(w, RvSystem1.Title);
  w.SetFont(QStringLiteral("Arial"), 12);
  // The second title line names the chosen product category.
  w.PrintCenter(FileType->Text(), w.PageWidth() / 2);
  w.NewLine();
  w.SetBold(false);
  w.NewLines(2);
}

void TfmReportBob::PrintBody(TReportWriter& w) {
  w.TabOffset = 0;
  w.ClearTabs();
  // Three tab sets are saved here: 1 holds the agent's name, 2 holds the seven detail columns with
  // the value right-aligned at 9.3 in, and 3 holds the totals label and its right-aligned sum.
  w.SetTab(0.5, pjLeft, 3.0);
  w.SaveTabs(1);
  w.ClearTabs();
  for (const auto& t : {std::pair{0.5, 1.2}, {1.8, 1.5}, {3.4, 1.5}, {5.0, 1.4}, {6.5, 1.3}, {7.8, 1.4}})
    w.SetTab(t.first, pjLeft, t.second);
  w.SetTab(9.3, pjRight, 1.2);
  w.SaveTabs(2);
  w.ClearTabs();
  w.SetTab(0.5, pjLeft, 3.0);
  w.SetTab(9.0, pjRight, 1.5);
  w.SaveTabs(3);
  // The heading starts with a tab so its captions land on the same stops as the detail fields.
  auto heading = [&w] {
    PrintColumnHeading(w, QStringLiteral("\tAccount #\tCompany\tProduct Type\tClient Name\tAddress\tCity, ST Zip\tCurrent Value"));
  };
  for (const QString& agent : agents_) {
    // Cancelling in the engine stops the run between agents as well as between rows.
    if (w.Aborted()) break;
    if (!BuildResultsQuery(agent)) continue;
    w.SetFont(QStringLiteral("Arial"), 10);
    // Asks for four lines before the agent's title so the title and column heading are less likely
    // to be split from their first row at a page foot.
    w.EnsureLines(4);
    w.RestoreTabs(1);
    PrintGroupTitle(w, {QLatin1Char('\t') + agent});
    w.RestoreTabs(2);
    heading();
    int count = 0;
    double total = 0;
    for (ResultSet.First(); !ResultSet.Eof() && !w.Aborted(); ResultSet.Next()) {
      ++count;
      // When EnsureLines returns true the rows continue on a fresh page, so the column heading is
      // printed again there.
      if (w.EnsureLines(2)) heading();
      const TDataSet& r = ResultSet;
      const bool alt = r.FieldByName(QStringLiteral("PrintAltAddress"))->AsBoolean();
      auto col = [&](const char* main, const char* other) { return Text(r, QLatin1String(alt ? other : main)); };
      const QString city = QStringLiteral("%1, %2 %3").arg(col("City", "Acity"), col("State", "Astate"), ZipText(r, alt));
      const double value = RowValue();
      total += value;
      // The leading empty field skips the first stop, so the account number falls on the 0.5 in
      // tab.
      w.Println(QStringList{QString(), Text(r, QStringLiteral("Number")), Text(r, QStringLiteral("Company")),
                            Text(r, QStringLiteral("ProductType")), Text(r, QStringLiteral("SearchName")),
                            col("Address1", "Aaddress1"), city,
                            value == 0 ? QString() : FormatFloat(QLatin1String(kMoney), value)}
                    .join(QLatin1Char('\t')));
    }
    w.RestoreTabs(3);
    // Three rows of one agent worth 1200 and 300 in total print "(name) TOTALS: 3" then
    // "$1,500.00" at the right-hand tab.
    PrintTotalLine(w, QStringLiteral("\t(%1) TOTALS: %2\t%3").arg(agent).arg(count).arg(FormatFloat(QLatin1String(kMoney), total)));
  }
}
