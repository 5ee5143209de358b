/*
 * Builds the Client List Reports form and produces its result. The form has three pages: report
 * choices with sort fields and agents, a criteria grid, and a read-only preview grid, next to the
 * output buttons of TResultReportForm. ProcessBtnClick opens qResultSet through
 * BuildClientListQuery, which turns the status, dependent, company, group, month, criteria and
 * agent choices into SQL. Rows then pass FilterClientRecord, the dataset's record filter, for the
 * insured, age and tag tests. Query choices call DisableOutputs so that View and Print run only on
 * a fresh result. Printing goes through RunResultReport to PrintHeader and PrintBody, which set
 * tab stops by ReportStyle and print each row in RowPrint.
 */
#include "reports/lists/client_list_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/helpers/date_helpers.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "platform/report/report_writer.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "reports/lists/criteria_grid.h"
#include "reports/lists/list_output.h"
#include "reports/report_controls.h"
#include "platform/ui/split_panes.h"

using namespace listrep;

namespace {

// A list whose right click selects or deselects the item under the mouse.
class TToggleList : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  // A right click toggles the item under the mouse and is not passed on, so it never moves the
  // current item; any other button behaves as usual.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton) {
      if (QListWidgetItem* it = itemAt(e->position().toPoint())) it->setSelected(!it->isSelected());
      return;
    }
    QListWidget::mousePressEvent(e);
  }
};

}  // namespace

// The order here is the order of the available sort fields and of the result grid's columns, and
// it is the list of allowed sort fields BuildClientListQuery checks.
const QStringList& TfmListRpt::ResultColumns() {
  static const QStringList l{
      "SearchName", "LastName",      "FirstName",   "MI",        "Company",          "PreferredPhone",
      "TaxId",      "SSN",           "DOB",         "Anniversary", "Relationship",   "Home",
      "Office",     "OfficeExt",     "Fax",         "AgentName", "Profile",          "Sex",
      "Occupation", "Address1",      "Address2",    "City",      "State",            "ZipCode",
      "PlusFour",   "Cellular",      "Pager",       "Extra1",    "Extra2",           "Email",
      "ClientID",   "DependentID",   "CustomerNo",  "NameMetaCode", "CompanyMetaCode", "Aaddress1",
      "Aaddress2",  "Acity",         "Astate",      "AzipCode",  "AplusFour",        "Height",
      "Weight",     "Tag",           "Greeting",    "Title",     "Assistant",        "Status",
      "LastChanged", "EnableGroup",  "PreferredPhoneName", "ReportCompany", "IsDstAcct", "PrintAltAddress",
      "SocialCode", "AgentNo",       "StateCode",   "BestCallTime", "DriversLic",    "County",
      "EmployDate", "TermDate",      "GrossIncome", "BirthState", "TimeAtAddr"};
  return l;
}

TfmListRpt::TfmListRpt(QWidget* owner) : TResultReportForm(qResultSet, owner) {
  setObjectName(QStringLiteral("fmListRpt"));
  SetCaption(QStringLiteral("Client List Reports"));
  HelpContext = 2500;
  // Small builders for the check boxes and the upper-case edits, each named and captioned through
  // Named.
  auto check = [this](const char* name, const QString& caption, const QString& hint) {
    auto* c = Named(new QCheckBox(caption, this), QLatin1String(name), caption);
    c->setToolTip(hint);
    return c;
  };
  auto upper = [this](const char* name, const QString& caption) {
    auto* e = Named(new QLineEdit(this), QLatin1String(name), caption);
    UpperCaseTyping(e);
    return e;
  };
  PageControl1 = Named(new QTabWidget(this), "PageControl1", "Pages");
  ReportStyle = new TRadioGroup(QStringLiteral("ReportStyle"), QStringLiteral("Report St&yle"),
                                {"Single Line", "Double Line", "Birthdate", "Anniversary"}, this);
  StatusList = Named(new QComboBox(this), "StatusList", "Status");
  StatusList->addItems({"Active", "Inactive"});
  IncludeTag = upper("IncludeTag", QStringLiteral("Include Tag"));
  ExcludeTag = upper("ExcludeTag", QStringLiteral("Exclude Tag"));
  CumulativeTags = check("CumulativeTags", QStringLiteral(" Use C&umulative Tags"),
                         QStringLiteral("Tag must contain each query tag listed"));
  InsuredOnly = check("InsuredOnly", QStringLiteral(" &Investors/Insured Only"),
                      QStringLiteral("Include clients with one or more active products on file"));
  GroupOnly = check("GroupOnly", QStringLiteral(" &Group Only"),
                    QStringLiteral("Print only client records whose group field is checked"));
  ExcludeDependents = check("ExcludeDependents", QStringLiteral(" &Exclude Dependents"),
                            QStringLiteral("Include only client records where DependentID = 0"));
  CompaniesOnly = check("CompaniesOnly", QStringLiteral(" Co&mpanies Only"),
                        QStringLiteral("Include records whose Company field is not blank."));
  UseTitles = check("UseTitles", QStringLiteral(" Use Titles"),
                    QStringLiteral("Print title with name on labels and reports"));
  FieldList = Named(new QListWidget(this), "FieldList", "Available Sort Fields");
  FieldList->setToolTip(QStringLiteral("Double click to add"));
  SortFieldList = Named(new QListWidget(this), "SortFieldList", "Sort Fields Used");
  SortFieldList->setToolTip(QStringLiteral("Double click to remove"));
  AdHocLookupGrid1 = Named(new TToggleList(this), "AdHocLookupGrid1", "Select Agents");
  // Multi selection with right-click toggling; SelectedTexts reads the chosen agent names, and
  // none selected adds no agent condition.
  AdHocLookupGrid1->setSelectionMode(QAbstractItemView::MultiSelection);
  AdHocLookupGrid1->setToolTip(QStringLiteral("Right click to select/deselect.  Selecting none includes all."));
  PanelDates = Named(new QWidget(this), "PanelDates", "Dates");
  DateRange = Named(new QComboBox(PanelDates), "DateRange", "Birthdate Range");
  DateRange->addItem(QStringLiteral("All"));
  // Index 0 is All, 1 to 12 are the months, so the index doubles as the month number bound to
  // :Month.
  for (int m = 1; m <= 12; ++m) DateRange->addItem(QLocale(QLocale::English).standaloneMonthName(m));
  // Up to three digits, empty allowed; one validator serves both age boxes.
  auto* threeDigits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), this);
  ageFrom = Named(new QLineEdit(PanelDates), "ageFrom", "Age From");
  ageThru = Named(new QLineEdit(PanelDates), "ageThru", "Age Thru");
  ageFrom->setValidator(threeDigits);
  ageThru->setValidator(threeDigits);

  // Must come before the connects below, which use ProcessBtn, ViewBtn and PrintBtn.
  MakeOutputButtons();

  // Page 1: the choices, the sort fields and the agents side by side; the
  // user moves the boundaries (and the one between the two sort lists).
  auto* page1 = new QWidget;
  auto* g = new QGridLayout(page1);
  // The splitter and pane names are the ones findChild looks up for TFormStorage at the end of the
  // constructor.
  auto* columns = NamedSplitter(Qt::Horizontal, page1, "Splitter1");
  auto* left = AddPane(columns, "PanelStyle");
  left->addWidget(ReportStyle);
  left->addWidget(CaptionFor(StatusList, QStringLiteral("Status"), page1));
  left->addWidget(StatusList);
  left->addWidget(CaptionFor(IncludeTag, QStringLiteral("I&nclude Tag"), page1));
  left->addWidget(IncludeTag);
  left->addWidget(CaptionFor(ExcludeTag, QStringLiteral("E&xclude Tag"), page1));
  left->addWidget(ExcludeTag);
  for (QCheckBox* c : {CumulativeTags, InsuredOnly, GroupOnly, ExcludeDependents, CompaniesOnly, UseTitles})
    left->addWidget(c);
  auto* dates = new QGridLayout(PanelDates);
  DateRangeLabel = CaptionFor(DateRange, QStringLiteral("&Birthdate Range"), PanelDates);
  dates->addWidget(DateRangeLabel, 0, 0);
  dates->addWidget(DateRange, 0, 1);
  dates->addWidget(CaptionFor(ageFrom, QStringLiteral("Age &From"), PanelDates), 1, 0);
  dates->addWidget(ageFrom, 1, 1);
  dates->addWidget(CaptionFor(ageThru, QStringLiteral("Age Thru"), PanelDates), 2, 0);
  dates->addWidget(ageThru, 2, 1);
  left->addWidget(PanelDates);
  left->addStretch(1);
  auto* sort = NamedSplitter(Qt::Vertical, columns, "PanelSort");
  const auto listPane = [](QSplitter* parent, QWidget* list, const QString& caption, const char* name) {
    auto* v = AddPane(parent, name);
    v->addWidget(CaptionFor(list, caption, v->parentWidget()));
    v->addWidget(list, 1);
  };
  listPane(sort, FieldList, QStringLiteral("A&vailable Sort Fields"), "PanelSortTop");
  listPane(sort, SortFieldList, QStringLiteral("Sort Fields Used"), "PanelSortBottom");
  listPane(columns, AdHocLookupGrid1, QStringLiteral("Select Agents"), "PanelAgents");
  // Pane index 2, the agent list, takes any extra width.
  columns->setStretchFactor(2, 1);
  g->addWidget(columns, 0, 0);
  PageControl1->addTab(page1, QStringLiteral("&1 Main Query"));

  // Page 2: the criteria grid.
  auto* page2 = new QWidget;
  auto* v2 = new QVBoxLayout(page2);
  AdHocGrid1 = Named(new TCriteriaGrid(page2), "AdHocGrid1", "Criteria");
  auto* gridButtons = new QHBoxLayout;
  auto* addRow = ReportButton(this, QStringLiteral("InsertCriterionBtn"), QStringLiteral("&Insert"),
                              QStringLiteral("Add a criteria row"));
  auto* delRow = ReportButton(this, QStringLiteral("DeleteCriterionBtn"), QStringLiteral("&Delete"),
                              QStringLiteral("Remove the selected row"));
  auto* clearRows = ReportButton(this, QStringLiteral("ClearCriteriaBtn"), QStringLiteral("Cl&ear"),
                                 QStringLiteral("Remove every row"));
  gridButtons->addWidget(addRow);
  gridButtons->addWidget(delRow);
  gridButtons->addWidget(clearRows);
  gridButtons->addStretch(1);
  v2->addWidget(AdHocGrid1, 1);
  v2->addLayout(gridButtons);
  PageControl1->addTab(page2, QStringLiteral("&2 Customize Query"));
  // Insert appends at the end, Delete removes the current row, Clear empties the grid; every
  // change to the criteria turns the outputs off through criteriaChanged.
  connect(addRow, &QPushButton::clicked, this, [this] { AdHocGrid1->InsertRow(AdHocGrid1->rowCount()); });
  connect(delRow, &QPushButton::clicked, this, [this] { AdHocGrid1->DeleteRow(AdHocGrid1->currentRow()); });
  connect(clearRows, &QPushButton::clicked, this, [this] { AdHocGrid1->ClearRows(); });
  connect(AdHocGrid1, &TCriteriaGrid::criteriaChanged, this, [this] { DisableOutputs(); });

  // Page 3: the result.
  auto* page3 = new QWidget;
  auto* v3 = new QVBoxLayout(page3);
  DSResultSet.setDataSet(&qResultSet);
  RxDBGrid1 = Named(new TDBGrid(page3), "RxDBGrid1", "Results");
  RxDBGrid1->setReadOnly(true);
  TotalLabel = Named(new QLabel(page3), "TotalLabel", "Total");
  v3->addWidget(RxDBGrid1, 1);
  v3->addWidget(TotalLabel);
  PageControl1->addTab(page3, QStringLiteral("&3 Preview Results"));
  // Tab index 2 is the result page; without an open result the form goes back to the first page,
  // otherwise the total is refreshed.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
    if (i != 2) return;
    // The result page needs a result.
    if (!qResultSet.Active()) {
      PageControl1->setCurrentIndex(0);
      return;
    }
    TotalLabel->setText(QStringLiteral("Total: %1").arg(qResultSet.RecordCount()));
  });

  auto* top = new QHBoxLayout(this);
  top->addWidget(PageControl1, 1);
  top->addLayout(OutputColumn());
  resize(860, 560);

  connect(ProcessBtn, &QPushButton::clicked, this, &TfmListRpt::ProcessBtnClick);
  connect(ViewBtn, &QPushButton::clicked, this, [this] { RunListReport(true); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { RunListReport(false); });
  connect(ReportStyle, &TRadioGroup::changed, this, [this] { ReportStyleClick(); });
  // These choices change the query's SQL, so a result made before the change no longer counts for
  // output.
  for (QCheckBox* c : {InsuredOnly, GroupOnly, ExcludeDependents, CompaniesOnly})
    connect(c, &QCheckBox::clicked, this, [this] { DisableOutputs(); });
  connect(StatusList, &QComboBox::currentIndexChanged, this, [this] { DisableOutputs(); });
  // The tooltip follows the check state: unchecked it reads as at creation, checked it shows the
  // other text.
  connect(CumulativeTags, &QCheckBox::toggled, this, [this](bool on) {
    CumulativeTags->setToolTip(on ? QStringLiteral("Tag must contain one or more of the query tags listed.")
                                  : QStringLiteral("Tag must contain each query tag listed"));
  });
  // Double clicks move a field name between the two lists by copying its text and deleting the old
  // item; the moved name goes to the end of the other list.
  connect(FieldList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
    SortFieldList->addItem(it->text());
    delete FieldList->takeItem(FieldList->row(it));
  });
  connect(SortFieldList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
    FieldList->addItem(it->text());
    delete SortFieldList->takeItem(SortFieldList->row(it));
  });

  qResultSet.setDatabaseName(QStringLiteral("dbKLDS"));
  // The filter reads the live widgets each time a row is tested, so the age and tag boxes act on
  // an open result.
  qResultSet.OnFilterRecord = [this](TDataSet& row) { return FilterClientRecord(row); };
  SetupLandscapeReport(
      ReportSystem1, QStringLiteral("Client List"), 0.25, 0.5, 0.25, 0.25, [this](TReportWriter& w) { PrintHeader(w); },
      [this](TReportWriter& w) { PrintBody(w); });
  // The widths of the style column and of the sort panel, the height of
  // the sort fields used, and the result grid's columns.
  auto* storage = new TFormStorage(this, QStringLiteral("ClientListReportWindow"));
  // Each KeepSize relies on the pane names given above; a renamed pane would make findChild return
  // null here.
  storage->KeepSize(findChild<QWidget*>(QStringLiteral("PanelStyle")), Qt::Horizontal, QStringLiteral("ReportStyle_Width"));
  storage->KeepSize(findChild<QWidget*>(QStringLiteral("PanelSort")), Qt::Horizontal);
  storage->KeepSize(findChild<QWidget*>(QStringLiteral("PanelSortBottom")), Qt::Vertical);
  storage->KeepColumns(RxDBGrid1);
  storage->SetActive(true);
  // Outputs stay off until Process produces a result.
  DisableOutputs();
}

TfmListRpt::~TfmListRpt() = default;

int TfmListRpt::style() const { return ReportStyle->ItemIndex(); }
// The double line style reserves three lines per row; every other style reserves one.
int TfmListRpt::linesPerRow() const { return style() == rsDoubleLine ? 3 : 1; }

// Everything is reset each time the form is shown; Tag chooses the starting style, clamped to
// 0..3, and ReportStyleClick then sets DateField and the date panel to match.
void TfmListRpt::FormShow() {
  DateField.clear();
  StatusList->setCurrentIndex(0);
  PageControl1->setCurrentIndex(0);
  DateRange->setCurrentIndex(0);
  FieldList->clear();
  FieldList->addItems(ResultColumns());
  SortFieldList->clear();
  FillNameList(AdHocLookupGrid1, QStringLiteral("comagent order by Name"));
  ReportStyle->SetItemIndex(std::clamp(Tag, 0, 3));
  ReportStyleClick();
  DisableOutputs();
}

void TfmListRpt::FormClose(TCloseAction& action) {
  (void)action;
  // The result is closed on close, so the next show starts without one.
  qResultSet.Close();
}

// DateField feeds both the query's month condition and RowPrint's date column; it is empty for the
// two line styles, which hide the date panel.
void TfmListRpt::ReportStyleClick() {
  switch (style()) {
    case rsBirthdate:
      DateField = QStringLiteral("DOB");
      DateRangeLabel->setText(QStringLiteral("&Birthdate Range"));
      PanelDates->setVisible(true);
      break;
    case rsAnniversary:
      DateField = QStringLiteral("Anniversary");
      DateRangeLabel->setText(QStringLiteral("&Anniversary Range"));
      PanelDates->setVisible(true);
      break;
    default:
      DateField.clear();
      PanelDates->setVisible(false);
  }
  // The accessible name follows the label without its ampersand.
  DateRange->setAccessibleName(DateRangeLabel->text().remove(QLatin1Char('&')));
}

void TfmListRpt::AddCriterion(const QString& column, const QString& op, const QString& value, const QString& join,
                              int open, int close) {
  AdHocGrid1->AddCriterion(column, op, value, join, open, close);
}

// The grid's condition uses the "A." prefix and is appended inside "and ( )"; an empty condition
// adds nothing, and false means the grid refused its rows.
bool TfmListRpt::AddCriteriaLines(QStringList& sql, QList<QPair<QString, QVariant>>& params) {
  QString where;
  if (!AdHocGrid1->BuildCondition(QStringLiteral("A."), where, params)) return false;
  if (!where.isEmpty()) sql << QStringLiteral("and (") + where + QStringLiteral(")");
  return true;
}

bool TfmListRpt::BuildClientListQuery() {
  // Clearing activeKnown_ makes HasActiveProduct read the product tables again for this result;
  // filtering is off while the query is rebuilt.
  activeKnown_ = false;
  qResultSet.setFiltered(false);
  qResultSet.Close();
  QStringList& sql = qResultSet.SQL();
  sql.clear();
  // Month and day of DOB and of Anniversary are selected so the date styles can sort by calendar
  // day regardless of year.
  sql << QStringLiteral("SELECT A.*,") << QStringLiteral("EXTRACT(MONTH FROM DOB) AS BM,")
      << QStringLiteral("EXTRACT(DAY FROM DOB) AS BD,") << QStringLiteral("EXTRACT(MONTH FROM Anniversary) AS AM,")
      << QStringLiteral("EXTRACT(DAY FROM Anniversary) AS AD") << QStringLiteral("FROM \"LCLIENT\" AS A")
      << QStringLiteral("WHERE") << QStringLiteral("(Status = :Status");
  if (ExcludeDependents->isChecked()) sql << QStringLiteral(" and DependentID = 0");
  if (CompaniesOnly->isChecked()) sql << QStringLiteral("and Company IS NOT NULL and Company <> ''");
  if (GroupOnly->isChecked()) sql << QStringLiteral(" and EnableGroup = :Group");
  const bool dated = !DateField.isEmpty();
  if (dated) {
    // DateField is one of two fixed column names.
    sql << QStringLiteral("and EXTRACT(MONTH FROM ") + DateField + QStringLiteral(") ") +
               (DateRange->currentIndex() == 0 ? QStringLiteral(" >") : QStringLiteral(" ="))
        << QStringLiteral(":Month");
  }
  sql << QStringLiteral(")");
  QList<QPair<QString, QVariant>> params;
  // criteriaRefused_ tells ProcessBtnClick not to add "No Records Found" after the grid's own
  // message.
  criteriaRefused_ = !AddCriteriaLines(sql, params);
  if (criteriaRefused_) return false;
  const QStringList agents = SelectedTexts(AdHocLookupGrid1);
  if (!agents.isEmpty()) {
    sql << QStringLiteral("and");
    // The agent placeholders use the Agent prefix, one per selected name; BindNames fills them
    // with the same prefix and list.
    AddNameGroup(sql, QStringLiteral("AgentName"), QStringLiteral("Agent"), int(agents.size()));
  }
  QStringList sortFields;
  for (int i = 0; i < SortFieldList->count(); ++i) {
    const QString f = SortFieldList->item(i)->text();
    // Only names found in ResultColumns go into the ORDER BY text.
    if (ResultColumns().contains(f)) sortFields << f;  // only the result's own columns
  }
  // With no sort fields chosen, the date styles sort by month, day and name, and the two line
  // styles get no ORDER BY.
  if (sortFields.isEmpty()) {
    if (style() == rsBirthdate) sql << QStringLiteral("ORDER BY BM,BD,SearchName");
    else if (style() == rsAnniversary) sql << QStringLiteral("ORDER BY AM,AD,SearchName");
  } else {
    sql << QStringLiteral("ORDER BY ");
    // For example, City then ZipCode add the lines "ORDER BY ", "City", "," and "ZipCode".
    for (int i = 0; i < sortFields.size(); ++i) {
      if (i > 0) sql << QStringLiteral(",");
      sql << sortFields[i];
    }
  }
  // Status is bound to the first letter of the chosen status, "A" or "I".
  qResultSet.ParamByName(QStringLiteral("Status"))->setAsString(StatusList->currentText().left(1));
  if (GroupOnly->isChecked()) qResultSet.ParamByName(QStringLiteral("Group"))->setAsBoolean(true);
  if (dated) qResultSet.ParamByName(QStringLiteral("Month"))->setAsInteger(DateRange->currentIndex());
  // Criteria parameters are bound by the names BuildCondition returned.
  for (const auto& p : params) qResultSet.ParamByName(p.first)->setValue(p.second);
  BindNames(qResultSet, QStringLiteral("Agent"), agents);
  qResultSet.Open();
  // Filtering goes on only after the open, so FilterClientRecord tests the new rows.
  qResultSet.setFiltered(true);
  return qResultSet.RecordCount() > 0;
}

bool TfmListRpt::HasActiveProduct(int clientId, int dependentId) {
  // The contacts with an active, dated product are read once per result (one
  // query per product table) instead of five queries for every row read.
  if (!activeKnown_) {
    // Each product table is paired with the date column that must be set for a product to count.
    static const char* const kTables[][2] = {
        {"POLICY", "IssueDate"}, {"ANNUITY", "TxDate"}, {"STOCK", "TxDate"}, {"VANN", "AcctOpen"}, {"VLIFE", "IssueDate"}};
    activeOwners_.clear();
    for (const auto& t : kTables) {
      TQuery q;
      q.setDatabaseName(QStringLiteral("dbKLDS"));
      q.SQL() << QStringLiteral("SELECT DISTINCT ClientID, DependentID FROM %1").arg(QLatin1String(t[0]))
              << QStringLiteral("WHERE Status = 'A' and %1 IS NOT NULL").arg(QLatin1String(t[1]));
      try {
        q.Open();
      } catch (const EDatabaseError&) {
        // Other rows already collected are kept, so one failing table only removes its own
        // products.
        continue;  // a product table that is missing holds no product
      }
      for (q.First(); !q.Eof(); q.Next())
        activeOwners_.insert(qMakePair(q.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                                       q.FieldByName(QStringLiteral("DependentID"))->AsInteger()));
    }
    activeKnown_ = true;
  }
  // The key is the pair (ClientID, DependentID); a dependent's product does not count for the main
  // client.
  return activeOwners_.contains(qMakePair(clientId, dependentId));
}

// Tests run in order: active products when Insured Only is checked, then the age range on the
// style's date, then the tags, and finally the date styles drop rows without a valid date.
bool TfmListRpt::FilterClientRecord(TDataSet& row) {
  if (InsuredOnly->isChecked() &&
      !HasActiveProduct(Text(row, QStringLiteral("ClientID")).toInt(), Text(row, QStringLiteral("DependentID")).toInt()))
    return false;
  const bool dated = style() == rsBirthdate || style() == rsAnniversary;
  // For the line styles dateColumn is still DOB, but dated is false and the date is not used.
  const QString dateColumn = style() == rsAnniversary ? QStringLiteral("Anniversary") : QStringLiteral("DOB");
  const TField* date = row.FindField(dateColumn);
  const QDate d = date && !date->IsNull() ? date->AsDate() : QDate();
  // AgeAccepts gets the typed From and Thru text and today's date.
  if (dated && !AgeAccepts(d, ageFrom->text(), ageThru->text(), QDate::currentDate())) return false;
  if (!TagsAccept(Text(row, QStringLiteral("Tag")), IncludeTag->text(), ExcludeTag->text(), CumulativeTags->isChecked()))
    return false;
  if (dated && !d.isValid()) return false;
  return true;
}

void TfmListRpt::ProcessBtnClick() {
  DisableOutputs();
  bool found = false;
  {
    TBusyCursor busy;
    try {
      found = BuildClientListQuery();
    } catch (const EDatabaseError& e) {
      // The busy cursor is restored before the error box so the message is not shown under it.
      busy.Restore();
      MessageDlg(e.Message(), mtError, mbOK);
      return;
    }
  }
  if (!found) {
    // Criteria that were refused have said why already.
    if (!criteriaRefused_) MessageDlg(QStringLiteral("No Records Found"), mtInformation, mbOK);
    return;
  }
  EnableOutputs();
  RxDBGrid1->setDataSource(&DSResultSet);
  // The grid is reattached and given fresh columns on each successful Process.
  RxDBGrid1->setColumns(ResultGridColumns());
}

std::vector<TDBGridColumn> TfmListRpt::ResultGridColumns() {
  // Headings where the column's name would not read well; the key columns
  // line up at the left like the names beside them.
  static const QHash<QString, QString> headings{
      {"SearchName", "Name"},          {"LastName", "Last Name"},           {"FirstName", "First Name"},
      {"PreferredPhone", "Pref. Phone"}, {"SSN", "SS#"},                    {"OfficeExt", "Ext."},
      {"AgentName", "Agent/Rep."},     {"ClientID", "Client ID"},           {"DependentID", "Dep. ID"},
      {"CustomerNo", "Customer #"},    {"LastChanged", "Last Changed"},     {"PreferredPhoneName", "PP Name"},
      {"ReportCompany", "Report Company"}, {"PrintAltAddress", "Print Alt. Address"}};
  // These columns are still created but get false as their last value, unlike every other column.
  static const QStringList hidden{"NameMetaCode", "CompanyMetaCode", "SocialCode", "AgentNo", "StateCode"};
  std::vector<TDBGridColumn> cols;
  for (const QString& c : ResultColumns()) {
    // headings.value yields an empty string for columns without an entry.
    TDBGridColumn col{c, headings.value(c), -1, !hidden.contains(c)};
    if (c == QLatin1String("ClientID") || c == QLatin1String("DependentID")) col.Alignment = Qt::AlignLeft;
    cols.push_back(col);
  }
  return cols;
}

// The title follows the style; both line styles use Client List.
QString TfmListRpt::ReportTitle() const {
  switch (style()) {
    case rsBirthdate: return QStringLiteral("Birthdates Report");
    case rsAnniversary: return QStringLiteral("Wedding Anniversary Report");
    default: return QStringLiteral("Client List");
  }
}

bool TfmListRpt::RunListReport(bool preview) {
  RowCount = 0;
  return RunResultReport(preview, ReportTitle());
}

// The sort fields appear in the header in the order of the Sort Fields Used list.
void TfmListRpt::PrintHeader(TReportWriter& w) {
  w.SetFont(QStringLiteral("Arial"), 14);
  w.SetBold(true);
  PrintPageTitle(w, ReportSystem1.Title);
  QStringList sort;
  for (int i = 0; i < SortFieldList->count(); ++i) sort << SortFieldList->item(i)->text();
  if (!sort.isEmpty()) {
    w.PrintCenter(QStringLiteral("Sort Order: ") + sort.join(QLatin1Char(',')), w.PageWidth() / 2);
    w.NewLine();
  }
  w.SetBold(false);
  w.NewLines(2);
}

void TfmListRpt::BodyHeader(TReportWriter& w) {
  // Room for the heading is reserved with the same line count as a row.
  w.EnsureLines(linesPerRow());
  w.NewLine();
  w.SetFont(QStringLiteral("Arial"), 9);
  w.SetBold(true);
  // With Companies Only, the Name and Company headings swap places, matching the swap RowPrint
  // makes.
  const bool co = CompaniesOnly->isChecked();
  const QString name = co ? QStringLiteral("Company") : QStringLiteral("Name");
  switch (style()) {
    case rsSingleLine:
      w.Println(QStringLiteral("\t%1\tAddress\tCity,ST ZIP\tPref. Phone\tFax\tSS#\tTag\tAgent/Rep.").arg(name));
      break;
    case rsDoubleLine:
      w.Println(QStringLiteral("\t%1\tAddress1/\tCity,ST ZIP/\tPref. Phone/\tSS#/\tDOB/\tTag/\tAgent/Rep./").arg(name));
      w.Println(QStringLiteral("\t%1\tAddress2\tE-Mail\tFax\tTax ID\tCID-DID\tCustomer #\tOccupation")
                    .arg(co ? QStringLiteral("Name") : QStringLiteral("Company")));
      break;
    case rsBirthdate: w.Println(QStringLiteral("\tName\tDOB\tAge\tAddress\tCity, ST Zip\tPref. Phone\tTag")); break;
    default: w.Println(QStringLiteral("\tName\tAnniv.\t# Years\tAddress\tCity, ST Zip\tPref. Phone\tTag"));
  }
  w.SetBold(false);
}

void TfmListRpt::RowPrint(TReportWriter& w) {
  ++RowCount;
  // When EnsureLines reports true, the column heading is printed again before the row.
  if (w.EnsureLines(linesPerRow())) BodyHeader(w);
  const TDataSet& r = qResultSet;
  // The contact name line is limited by 60 and includes titles when Use Titles is checked.
  const QString name = CompaniesOnly->isChecked() ? Text(r, QStringLiteral("Company"))
                                                  : ContactNameLine(r, 60, UseTitles->isChecked());
  const QStringList street = ContactAddressLines(r);
  const QString city = ContactCityLine(r);
  const QString prefPhone = Text(r, QStringLiteral("PreferredPhone"));
  // The phone starts with the first letter of its name: PreferredPhoneName Home and PreferredPhone
  // 1234 make "H 1234"; no preferred phone leaves the cell empty.
  const QString phone =
      prefPhone.isEmpty() ? QString() : Text(r, QStringLiteral("PreferredPhoneName")).left(1) + QLatin1Char(' ') + prefPhone;
  auto t = [&](const char* c) { return Text(r, QLatin1String(c)); };
  QStringList cells;
  switch (style()) {
    case rsSingleLine:
      cells = {name, street.value(0), city, phone, t("Fax"), t("SSN"), t("Tag"), t("AgentName")};
      break;
    // The first of the two lines prints here; the second goes through the common Println after the
    // switch.
    case rsDoubleLine: {
      cells = {name, street.value(0), city, phone, t("SSN"), DateText(r, QStringLiteral("DOB")), t("Tag"), t("AgentName")};
      w.Println(QLatin1Char('\t') + cells.join(QLatin1Char('\t')));
      cells = {CompaniesOnly->isChecked() ? t("SearchName") : t("Company"), street.value(1), t("Email"), t("Fax"),
               t("TaxId"), t("ClientID") + QLatin1Char('-') + t("DependentID"), t("CustomerNo"), t("Occupation")};
      break;
    }
    // The date styles print DateField's date and the whole years from it to today; with no date
    // the years cell stays empty.
    default: {
      const QString dateText = DateText(r, DateField);
      QString years;
      if (!dateText.isEmpty())
        years = QString::number(YearsOfAge(QDateToDateTime(r.FieldByName(DateField)->AsDate()),
                                           QDateToDateTime(QDate::currentDate())));
      // The agent follows the tag in the same cell.
      cells = {name, dateText, years, street.value(0), city, phone, t("Tag") + t("AgentName")};
    }
  }
  w.Println(QLatin1Char('\t') + cells.join(QLatin1Char('\t')));
}

void TfmListRpt::PrintBody(TReportWriter& w) {
  // Tabs are offset by the left margin, so the positions below count from the margin.
  w.TabOffset = w.MarginLeft();
  w.ClearTabs();
  static const double kSingle[][2] = {{0.5, 1.7}, {2.25, 1.5}, {3.8, 1.7}, {5.55, 1.1},
                                      {6.7, 0.95}, {7.7, 1.0}, {8.75, 0.55}, {9.35, 1.25}};
  static const double kDouble[][2] = {{0.5, 1.8}, {2.35, 1.5}, {3.9, 1.5}, {5.45, 1.05},
                                      {6.55, 1.0}, {7.6, 0.8}, {8.45, 0.7}, {9.2, 1.3}};
  static const double kDates[][2] = {{0.5, 2.0}, {2.55, 1.1}, {3.7, 0.4}, {4.15, 2.0},
                                     {6.2, 1.8}, {8.05, 1.1}, {9.3, 0.85}};
  // Single and double line set eight stops for their eight cells; the date styles set seven for
  // their seven cells.
  if (style() == rsSingleLine) for (const auto& c : kSingle) w.SetTab(c[0], pjLeft, c[1]);
  else if (style() == rsDoubleLine) for (const auto& c : kDouble) w.SetTab(c[0], pjLeft, c[1]);
  else for (const auto& c : kDates) w.SetTab(c[0], pjLeft, c[1]);
  BodyHeader(w);
  for (qResultSet.First(); !qResultSet.Eof() && !w.Aborted(); qResultSet.Next()) RowPrint(w);
  // Two lines are reserved so the total line follows the last row on the same page.
  w.EnsureLines(2);
  PrintTotalLine(w, QStringLiteral("\tTOTALS: %1").arg(RowCount));
  RowCount = 0;
}

// Label lines: the company alone with Companies Only, otherwise the contact name plus the company
// when ReportCompany is set and the company is not blank, followed by the address lines and the
// city line.
QStringList TfmListRpt::ResultLabelLines() const {
  const TDataSet& r = qResultSet;
  QStringList lines;
  if (CompaniesOnly->isChecked()) {
    lines << Text(r, QStringLiteral("Company"));
  } else {
    lines << ContactNameLine(r, 60, UseTitles->isChecked());
    const QString company = Text(r, QStringLiteral("Company"));
    if (r.FieldByName(QStringLiteral("ReportCompany"))->AsBoolean() && !company.isEmpty()) lines << company;
  }
  lines << ContactAddressLines(r) << ContactCityLine(r);
  return lines;
}
