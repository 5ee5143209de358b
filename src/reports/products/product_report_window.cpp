/*
 * Builds a product report window and runs it against one of five product categories. The user
 * picks a report type, a date column and range, a status, an account type, tags, an age range,
 * names and sort fields, and BuildQuery turns these into one SQL query on the shared result set.
 * BuildProductWhere writes the WHERE text and saves the selected names, and BindWhere then binds
 * those same names, so the two must run in that order. After the query opens, FilterProductRecord
 * narrows the rows by age and tags. Process enables the outputs only when rows come back, and view
 * and print then run the landscape report through PrintHeader and the body printers.
 */
#include "reports/products/product_report_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/dialogs/date_range_dialog.h"
#include "core/main/main_window.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "platform/report/report_writer.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "reports/lists/list_output.h"
#include "reports/report_controls.h"

using namespace listrep;

namespace {

// One entry per product category, in combo order. item is the text shown and table and detail are
// the product and commission tables. dates pairs each Query Which Date choice with its column,
// preselect is the choice selected first, and iraType enables the account type filter.
struct TCategoryDef {
  const char* item;
  const char* table;
  const char* detail;
  QList<QPair<QString, QString>> dates;  // choice, column
  int preselect;
  bool iraType;
};

// Built once on the first call. Its order must match kByCategory, kAp and kTitles below, which are
// all indexed by Category().
const std::vector<TCategoryDef>& Categories() {
  static const std::vector<TCategoryDef> l = {
      {"Policy", "POLICY", "PCOMM",
       {{"Application", "AppDate"}, {"Issue", "IssueDate"}, {"X Date/Req. Effective", "ReqDate"}}, 1, false},
      {"Annuity", "ANNUITY", "ACOMM", {{"Transaction", "TxDate"}, {"Maturity", "MaturityDate"}, {"X Date", "Xdate"}}, 0,
       true},
      {"Stock/Fund", "STOCK", "SCOMM", {{"Transaction", "TxDate"}, {"X Date", "Xdate"}}, 0, true},
      {"Variable Annuity", "VANN", "VANNSA", {{"Account Open", "AcctOpen"}, {"X Date", "Xdate"}}, 0, true},
      {"Variable Life", "VLIFE", "VLIFESA", {{"Issue Date", "IssueDate"}, {"X Date", "Xdate"}}, 0, false},
  };
  return l;
}

}  // namespace

// Adds every field of row into this total, so a running sum covers counts and all five amounts.
void TfmProductDates::TTotals::add(const TTotals& row) {
  count += row.count;
  premium += row.premium;
  contribution += row.contribution;
  shares += row.shares;
  deathBenefit += row.deathBenefit;
  value += row.value;
}

TfmProductDates::TfmProductDates(QWidget* owner) : TResultReportForm(pResultSet, owner) {
  setObjectName(QStringLiteral("fmProductDates"));
  SetCaption(QStringLiteral("Product Dates"));
  HelpContext = 2500;
  // The helper lambdas each create a named control with its caption. list also allows multiple
  // selection and adds a tooltip when a hint is given, and upper forces upper-case typing.
  auto list = [this](const char* name, const QString& caption, const QString& hint) {
    auto* l = Named(new QListWidget(this), QLatin1String(name), caption);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (!hint.isEmpty()) l->setToolTip(hint);
    return l;
  };
  auto combo = [this](const char* name, const QString& caption) {
    return Named(new QComboBox(this), QLatin1String(name), caption);
  };
  auto upper = [this](const char* name, const QString& caption) {
    auto* e = Named(new QLineEdit(this), QLatin1String(name), caption);
    UpperCaseTyping(e);
    return e;
  };
  FileType = combo("FileType", QStringLiteral("Product Category"));
  for (const auto& c : Categories()) FileType->addItem(QLatin1String(c.item));
  // The selected radio index is what Type() returns and what FormShow sets. The captions begin
  // with a space, which TransferText trims off.
  ReportType = new TRadioGroup(QStringLiteral("ReportType"), QStringLiteral("Report Type"),
                               {" Product Dates", " Agent Production", " Company", " Insurance Plans"}, this);
  ProductList = list("ProductList", QStringLiteral("Product Type"),
                     QStringLiteral("To select more than one product, press Control then Click"));
  CompanyList = list("CompanyList", QStringLiteral("Company"),
                     QStringLiteral("To select more than one company, press Ctrl then Click"));
  AgentList = list("AgentList", QStringLiteral("Agent"), QString());
  AllBtn3 = ReportButton(this, QStringLiteral("AllBtn3"), QStringLiteral("All"),
                         QStringLiteral("Select/Deselect All agents/Reps\nSelecting none "));
  CheckBoxUseComAgent = Named(new QCheckBox(QStringLiteral("Use Commission Tables"), this), "CheckBoxUseComAgent",
                              "Use Commission Tables");
  CheckBoxUseComAgent->setToolTip(QStringLiteral(
      "Checked = Query using the agent(s) from the product commission screen.\nUncheckd = Query using the agent name "
      "from the product screen.\n\nThis applies only to Policy, Fixed Annuity and Stock/Fund."));
  QueryDates = combo("QueryDates", QStringLiteral("Query Which Date"));
  DateRange = combo("DateRange", QStringLiteral("Date Range"));
  // Index 0 is All, 1 to 12 are January to December, and 13 is From/Thru. DateRangeClick,
  // BuildProductWhere and BindWhere rely on these exact indexes, so index 3 binds Month = 3.
  DateRange->addItem(QStringLiteral("All"));
  for (int m = 1; m <= 12; ++m) DateRange->addItem(QLocale(QLocale::English).standaloneMonthName(m));
  DateRange->addItem(QStringLiteral("From/Thru"));
  StatusList = combo("StatusList", QStringLiteral("Status"));
  IraTypeList = combo("IraTypeList", QStringLiteral("Account Type"));
  IraTypeList->addItem(QStringLiteral("All"));
  // The first entry of IraTypeStrings is replaced by All, and IraCodes gets an empty code at index
  // 0. Both lists therefore share indexes, and the selected index picks its code directly in
  // BindWhere.
  IraTypeList->addItems(IraTypeStrings().mid(1));
  IraCodes = QStringList{QString()} + IraTypeChars().mid(1);
  IncludeTag = upper("IncludeTag", QStringLiteral("Include Tag"));
  ExcludeTag = upper("ExcludeTag", QStringLiteral("Exclude Tag"));
  CumulativeTags = Named(new QCheckBox(QStringLiteral(" Use C&umulative Tags"), this), "CumulativeTags",
                         "Use Cumulative Tags");
  // Accepts empty text or up to three digits, so either age bound can be left blank. One validator
  // is shared by both age fields.
  auto* threeDigits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), this);
  ageFrom = Named(new QLineEdit(this), "ageFrom", "Age From");
  ageThru = Named(new QLineEdit(this), "ageThru", "Age Thru");
  ageFrom->setToolTip(QStringLiteral("From"));
  ageThru->setToolTip(QStringLiteral("Thru"));
  ageFrom->setValidator(threeDigits);
  ageThru->setValidator(threeDigits);
  FieldList = Named(new QListWidget(this), "FieldList", "Sort Order");
  SortFieldList = Named(new QListWidget(this), "SortFieldList", "Sort Fields Used");
  SortFieldList->setToolTip(QStringLiteral("Select a field then click up arrow to remove"));
  AddBtn = ReportButton(this, QStringLiteral("AddBtn"), QStringLiteral("v"),
                        QStringLiteral("Add selected field(s) from above to the list below"));
  AddBtn->setAccessibleName(QStringLiteral("Add Sort Field"));
  RemoveBtn = ReportButton(this, QStringLiteral("RemoveBtn"), QStringLiteral("^"),
                           QStringLiteral("Remove selected field from list below"));
  RemoveBtn->setAccessibleName(QStringLiteral("Remove Sort Field"));
  MakeOutputButtons();
  ViewBtn->setToolTip(QStringLiteral("Output Results To Table View"));
  PrintBtn->setToolTip(QStringLiteral("Send Results To The Currently Selected Printer"));
  TransferBtn->setToolTip(QStringLiteral("Copy Results To A New Mass Mailing File"));
  // S is the status list's letter here, and U the cumulative tags box's.
  SetupBtn->setText(QStringLiteral("S&etup"));

  // Layout from left to right: a grid of captioned filters, the three name lists, the sort field
  // lists, and the output button column.
  auto* top = new QHBoxLayout(this);
  auto* g = new QGridLayout;
  int row = 0;
  // Places the caption in column 0 and the control in column 1, then moves to the next grid row.
  auto put = [&](QWidget* w, const QString& caption) {
    g->addWidget(CaptionFor(w, caption, this), row, 0);
    g->addWidget(w, row++, 1);
  };
  put(FileType, QStringLiteral("P&roduct Category"));
  g->addWidget(ReportType, row++, 0, 1, 2);
  put(QueryDates, QStringLiteral("&Query Which Date"));
  put(DateRange, QStringLiteral("Date Range"));
  put(StatusList, QStringLiteral("&Status"));
  put(IraTypeList, QStringLiteral("&Account Type"));
  put(IncludeTag, QStringLiteral("I&nclude Tag"));
  put(ExcludeTag, QStringLiteral("E&xclude Tag"));
  g->addWidget(CumulativeTags, row++, 0, 1, 2);
  auto* ages = new QHBoxLayout;
  ages->addWidget(ageFrom);
  ages->addWidget(ageThru);
  g->addWidget(new QLabel(QStringLiteral("Age Range"), this), row, 0);
  g->addLayout(ages, row++, 1);
  g->setRowStretch(row, 1);
  top->addLayout(g);
  auto* lists = new QVBoxLayout;
  lists->addWidget(CaptionFor(ProductList, QStringLiteral("Product T&ype"), this));
  lists->addWidget(ProductList);
  lists->addWidget(CaptionFor(CompanyList, QStringLiteral("Co&mpany"), this));
  lists->addWidget(CompanyList);
  AgentLabel = CaptionFor(AgentList, QStringLiteral("A&gent"), this);
  lists->addWidget(AgentLabel);
  lists->addWidget(AgentList);
  lists->addWidget(AllBtn3);
  lists->addWidget(CheckBoxUseComAgent);
  top->addLayout(lists, 1);
  auto* sort = new QVBoxLayout;
  sort->addWidget(CaptionFor(FieldList, QStringLiteral("Sort Order"), this));
  sort->addWidget(FieldList);
  auto* arrows = new QHBoxLayout;
  arrows->addWidget(AddBtn);
  arrows->addWidget(RemoveBtn);
  sort->addLayout(arrows);
  sort->addWidget(SortFieldList);
  top->addLayout(sort, 1);
  top->addLayout(OutputColumn());
  resize(980, 560);

  connect(FileType, &QComboBox::activated, this, [this] { FileTypeChange(); });
  connect(ReportType, &TRadioGroup::changed, this, [this] { ReportTypeClick(); });
  connect(CheckBoxUseComAgent, &QCheckBox::clicked, this, [this] { UseComAgentClick(); });
  connect(DateRange, &QComboBox::activated, this, [this] { DateRangeClick(); });
  // The list counts as all selected only when it is non-empty and every item is selected, and then
  // the click clears it; otherwise it selects all. An empty list therefore always takes the
  // select-all branch. Afterwards the button text names what the next click will do.
  connect(AllBtn3, &QPushButton::clicked, this, [this] {
    const bool all = !AgentList->selectedItems().isEmpty() && AgentList->selectedItems().size() == AgentList->count();
    if (all) AgentList->clearSelection();
    else AgentList->selectAll();
    AllBtn3->setText(all ? QStringLiteral("All") : QStringLiteral("None"));
  });
  // Moves each selected item's text to the other list and deletes the original item. Adding
  // appends without sorting, because the order of SortFieldList is the sort order. Removing
  // re-sorts FieldList so it stays alphabetical.
  auto moveSelected = [](QListWidget* from, QListWidget* to, bool sorted) {
    for (QListWidgetItem* it : from->selectedItems()) {
      to->addItem(it->text());
      delete from->takeItem(from->row(it));
    }
    if (sorted) to->sortItems();
  };
  connect(AddBtn, &QPushButton::clicked, this, [=, this] { moveSelected(FieldList, SortFieldList, false); });
  connect(RemoveBtn, &QPushButton::clicked, this, [=, this] { moveSelected(SortFieldList, FieldList, true); });
  connect(FieldList, &QListWidget::itemDoubleClicked, this, [=, this] { moveSelected(FieldList, SortFieldList, false); });
  connect(SortFieldList, &QListWidget::itemDoubleClicked, this, [=, this] { moveSelected(SortFieldList, FieldList, true); });
  connect(ProcessBtn, &QPushButton::clicked, this, &TfmProductDates::ProcessBtnClick);
  connect(ViewBtn, &QPushButton::clicked, this, [this] { RunProductReport(true); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { RunProductReport(false); });

  // FilterProductRecord runs on each row only while filtering is on, and BuildQuery turns
  // filtering on after the query opens.
  pResultSet.setDatabaseName(QStringLiteral("dbKLDS"));
  pResultSet.OnFilterRecord = [this](TDataSet& r) { return FilterProductRecord(r); };
  // The body prints agent production for that report type and a plain listing for every other
  // type.
  SetupLandscapeReport(
      ReportSystem1, QStringLiteral("Policy Report"), 0.25, 0.5, 0.25, 0.25, [this](TReportWriter& w) { PrintHeader(w); },
      [this](TReportWriter& w) {
        if (Type() == rtAgentProduction) PrintAgentProduction(w);
        else PrintListing(w);
      });
  (new TFormStorage(this, QStringLiteral("ProductReportsWindow")))->SetActive(true);
  // The outputs stay disabled until a Process run finds rows.
  DisableOutputs();
}

TfmProductDates::~TfmProductDates() = default;

// A combo with no selection reports -1. Clamping it to 0 keeps the value a valid index into
// Categories and the per-category arrays; Type() is clamped the same way.
int TfmProductDates::Category() const { return std::max(0, FileType->currentIndex()); }
int TfmProductDates::Type() const { return std::max(0, ReportType->ItemIndex()); }
// Commission tables apply only to the agent production report, only in categories up to pcStock,
// and only when the box is checked. This choice drives the table aliases in Prefix, FillSortFields
// and BuildQuery.
bool TfmProductDates::UseCommission() const {
  return Type() == rtAgentProduction && Category() <= pcStock && CheckBoxUseComAgent->isChecked();
}

void TfmProductDates::FormShow() {
  // It opens at the size of its choices (or where the user last left it),
  // not over the whole screen with its lists stretched empty.
  UseComAgentClick();
  FillNameList(CompanyList, QStringLiteral("company"));
  FillNameList(ProductList, QStringLiteral("ptype"));
  FillNameList(AgentList, QStringLiteral("comagent"));
  // Tag values 4 to 7 open Product Dates on the category at index Tag - 3, so Tag 6 selects index
  // 3, Variable Annuity. Any other Tag is clamped to report type 0 to 3 and opens on Policy.
  if (Tag >= 4 && Tag <= 7) {
    ReportType->SetItemIndex(rtProductDates);
    FileType->setCurrentIndex(Tag - 3);
  } else {
    ReportType->SetItemIndex(std::clamp(Tag, 0, 3));
    FileType->setCurrentIndex(pcPolicy);
  }
  IraTypeList->setCurrentIndex(0);
  DateRange->setCurrentIndex(0);
  // The category is set up before ReportTypeClick, so the sort fields and agent controls are built
  // for the category just chosen.
  SetupProductCategory();
  ReportTypeClick();
  FillStatusList();
}

void TfmProductDates::FormClose(TCloseAction& action) {
  (void)action;
  // Closes the result set when the window closes and leaves the close action unchanged.
  pResultSet.Close();
}

// The category index selects the tables used in FROM and the date choices. QueryDates is refilled
// and set to the preselected entry; for example, Policy starts on Issue (IssueDate). Account type
// is enabled only for iraType categories and is reset to All.
void TfmProductDates::SetupProductCategory() {
  const TCategoryDef& c = Categories()[size_t(Category())];
  ProductTable = QLatin1String(c.table);
  DetailTable = QLatin1String(c.detail);
  QueryDates->clear();
  for (const auto& d : c.dates) QueryDates->addItem(d.first);
  QueryDates->setCurrentIndex(c.preselect);
  IraTypeList->setEnabled(c.iraType);
  IraTypeList->setCurrentIndex(0);
}

// Policy uses the policy status lists and every other category uses the product lists.
void TfmProductDates::FillStatusList() {
  StatusList->clear();
  StatusList->addItem(QStringLiteral("All"));
  const bool policy = Category() == pcPolicy;
  StatusList->addItems(policy ? PolicyStatusStrings() : ProductStatusStrings());
  // StatusCodes gets the placeholder "{" at index 0 so it lines up with All. BindWhere reads a
  // code only for an index above 0.
  StatusCodes = QStringList{QStringLiteral("{")} + (policy ? PolicyStatusChars() : ProductStatusChars());
  StatusList->setCurrentIndex(0);
}

// The agent label, list and All button show only for agent production. The commission box also
// needs a category up to pcStock, matching UseCommission.
void TfmProductDates::SetAgentControls() {
  const bool ap = Type() == rtAgentProduction;
  AgentLabel->setVisible(ap);
  AgentList->setVisible(ap);
  AllBtn3->setVisible(ap);
  CheckBoxUseComAgent->setVisible(ap && Category() <= pcStock);
}

// A new category rebuilds the date, sort and status choices, unchecks commission and resets
// AgentColumn to AgentName. The outputs are disabled because the last result no longer matches the
// form.
void TfmProductDates::FileTypeChange() {
  SetupProductCategory();
  FillSortFields();
  FillStatusList();
  CheckBoxUseComAgent->setChecked(false);
  AgentColumn = QStringLiteral("AgentName");
  SetAgentControls();
  DisableOutputs();
}

void TfmProductDates::ReportTypeClick() {
  // The window caption follows the chosen report type's text.
  SetCaption(ReportType->Text());
  DisableOutputs();
  SetAgentControls();
  FillSortFields();
}

// Toggling commission changes the table prefixes, so the sort fields are rebuilt, which also
// clears the chosen ones. AgentColumn is Agent for commission tables and AgentName otherwise.
void TfmProductDates::UseComAgentClick() {
  DisableOutputs();
  FillSortFields();
  AgentColumn = CheckBoxUseComAgent->isChecked() ? QStringLiteral("Agent") : QStringLiteral("AgentName");
}

void TfmProductDates::DateRangeClick() {
  // Any choice other than From/Thru (index 13) clears both dates. From/Thru opens the dialog
  // beside the combo, filled with the last range or today's date. OK stores the parsed dates, with
  // unparsable text giving an invalid date, and Cancel clears both.
  if (DateRange->currentIndex() != 13) {
    FromDate = ThruDate = QDate();
    return;
  }
  auto* dlg = CreateForm<TfmDateRange>(this);
  dlg->move(DateRange->mapToGlobal(QPoint(DateRange->width(), 0)));
  dlg->DateFrom->SetText(DateToStr(FromDate.isValid() ? FromDate : QDate::currentDate()));
  dlg->DateThru->SetText(DateToStr(ThruDate.isValid() ? ThruDate : QDate::currentDate()));
  if (dlg->ShowModal() == mrOk) {
    FromDate = StrToDateDef(dlg->DateFrom->Text(), QDate());
    ThruDate = StrToDateDef(dlg->DateThru->Text(), QDate());
  } else {
    FromDate = ThruDate = QDate();
  }
  dlg->Free();
}

// Offers the common product fields, the category's own fields and the client fields with the C.
// prefix, all sorted alphabetically. The chosen sort fields are cleared each time.
void TfmProductDates::FillSortFields() {
  QStringList product{"ClientID", "DependentID", "SequenceNo", "ProductType", "Company", "Number"};
  static const QStringList kByCategory[] = {
      {"AppDate", "IssueDate", "ReqDate", "PlanName", "Smoker", "ModalPremium", "Mode", "AnnualPremium", "AgentName"},
      {"TxDate", "MaturityDate", "Xdate", "CurrentValue", "AsOf", "IRAType", "AgentName"},
      {"TxDate", "Xdate", "CurrentPrice", "CurrentValue", "AsOf", "IRAType", "CUSIP", "FundCode", "QSymbol", "AgentName"},
      {"AcctOpen", "Xdate", "IRAType", "Annuitant", "CoAnnuitant", "ModalAmount", "Mode", "AnnualAmount", "AgentName"},
      {"IssueDate", "IssueAge", "Xdate", "Owner", "CoOwner", "ModalAmount", "Mode", "AnnualAmount", "CurrentDB",
       "AgentName"}};
  product << kByCategory[Category()];
  static const QStringList kOwner{"C.Status",  "C.SearchName", "C.LastName",       "C.FirstName", "C.Company",
                                  "C.DOB",     "C.SSN",        "C.TaxID",          "C.PreferredPhone", "C.Address1",
                                  "C.Address2", "C.City",      "C.State",          "C.ZipCode",   "C.PlusFour",
                                  "C.County",  "C.DriversLic", "C.Occupation",     "C.Tag",       "C.Sex",
                                  "C.AgentName", "C.EnableGroup", "C.ReportCompany"};
  QStringList names;
  // With commission tables, the key columns come from commission table A and the rest from product
  // table B, so ClientID becomes A.ClientID and Company becomes B.Company. Otherwise the names
  // stay bare, and BuildQuery gives them A.
  if (UseCommission()) {
    names << QStringLiteral("A.Agent");
    for (const QString& p : product)
      names << ((p == "ClientID" || p == "DependentID" || p == "SequenceNo") ? QStringLiteral("A.") : QStringLiteral("B.")) + p;
  } else {
    names = product;
  }
  names << kOwner;
  names.sort();
  FieldList->clear();
  FieldList->addItems(names);
  SortFieldList->clear();
}

// The product table is aliased B when it is joined behind the commission table, and A otherwise.
QString TfmProductDates::Prefix() const { return UseCommission() ? QStringLiteral("B.") : QStringLiteral("A."); }

QString TfmProductDates::ProductColumns() const {
  const int c = Category(), t = Type();
  QString cols;
  // Agent production takes kAp by category, with no AgentName column, because BuildQuery selects
  // the agent column separately. The other types list their columns in a per-type order for Policy
  // and Stock/Fund.
  if (t == rtAgentProduction) {
    static const char* const kAp[] = {
        "Cancelled,Smoker,AppDate,IssueDate,ReqDate,PlanName,FaceAmount,MonthlyBenefit,Deductible,ModalPremium,Mode,"
        "AnnualPremium,CurrentValue,AsOf",
        "TxDate,MaturityDate,Xdate,CurrentRate,CurrentValue,AsOf,IRA,IRAType",
        "TxDate,Xdate,CurrentPrice,CurrentValue,AsOf,CUSIP,FundCode,QSymbol,IRA,IRAType,Owner",
        "AcctOpen,Xdate,IRAType,Annuitant,CoAnnuitant,ModalAmount,Mode,AnnualAmount",
        "IssueDate,IssueAge,Xdate,Owner,CoOwner,ModalAmount,Mode,AnnualAmount,CurrentDB"};
    cols = QLatin1String(kAp[c]);
  } else if (c == pcPolicy) {
    cols = t == rtProductDates ? QStringLiteral("AgentName,Cancelled,Smoker,AppDate,IssueDate,ReqDate,PlanName,FaceAmount,"
                                                "MonthlyBenefit,Deductible,ModalPremium,Mode,AnnualPremium,CurrentValue,AsOf")
                               : QStringLiteral("AgentName,Cancelled,Smoker,PlanName,ModalPremium,Mode,AnnualPremium,"
                                                "FaceAmount,MonthlyBenefit,Deductible,AppDate,IssueDate,ReqDate,CurrentValue,AsOf");
  } else if (c == pcAnnuity) {
    cols = QStringLiteral("AgentName,TxDate,MaturityDate,Xdate,CurrentRate,CurrentValue,AsOf,IRA,IRAType");
  } else if (c == pcStock) {
    cols = t == rtProductDates
               ? QStringLiteral("AgentName,TxDate,Xdate,CurrentPrice,CurrentValue,AsOf,IRA,IRAType,CUSIP,FundCode,QSymbol,Owner")
               : QStringLiteral("AgentName,TxDate,Xdate,CurrentPrice,CurrentValue,AsOf,CUSIP,FundCode,QSymbol,IRA,IRAType,Owner");
  } else if (c == pcVann) {
    cols = QStringLiteral("AgentName,AcctOpen,Xdate,IRAType,Annuitant,CoAnnuitant,ModalAmount,Mode,AnnualAmount");
  } else {
    cols = QStringLiteral("AgentName,IssueDate,IssueAge,Xdate,Owner,CoOwner,ModalAmount,Mode,AnnualAmount,CurrentDB");
  }
  // Every product column named with its table, so that the owner's columns
  // of the same name never make a reference ambiguous.
  QStringList out;
  // Each name gets the product prefix, so with A. the list "AgentName,TxDate" becomes
  // "A.AgentName,A.TxDate".
  for (const QString& n : cols.split(QLatin1Char(','))) out << Prefix() + n;
  return out.join(QLatin1Char(','));
}

QStringList TfmProductDates::SortFields() const {
  QStringList out;
  // Returns the texts in list order, which is the order the query sorts by.
  for (int i = 0; i < SortFieldList->count(); ++i) out << SortFieldList->item(i)->text();
  return out;
}

// Must run before BindWhere, because it saves the selected agents, companies and product types
// that BindWhere binds. It also reads DateColumn, which BuildQuery sets first.
void TfmProductDates::BuildProductWhere(QStringList& sql) {
  const QString p = Prefix();
  QStringList where;
  agents_ = SelectedTexts(AgentList);
  companies_ = SelectedTexts(CompanyList);
  types_ = SelectedTexts(ProductList);
  // Skips an empty selection, so selecting no names leaves that column unfiltered. Each group
  // after the first is preceded by AND, and its parameter prefix (Ag, Co or Pt) matches the one
  // BindNames uses.
  auto group = [&](const QString& column, const QString& prefix, int n) {
    if (n == 0) return;
    if (!where.isEmpty()) where << QStringLiteral("AND");
    AddNameGroup(where, column, prefix, n);
  };
  // The agent filter uses A.Agent from the commission table, or the product table's AgentName
  // otherwise.
  group(UseCommission() ? QStringLiteral("A.Agent") : p + QStringLiteral("AgentName"), QStringLiteral("Ag"),
        int(agents_.size()));
  group(p + QStringLiteral("Company"), QStringLiteral("Co"), int(companies_.size()));
  group(p + QStringLiteral("ProductType"), QStringLiteral("Pt"), int(types_.size()));
  // Each later clause gets a leading AND only when a clause comes before it. For example, with no
  // names, Policy on Application, March and a status chosen, the clauses read "(EXTRACT(MONTH FROM
  // A.AppDate) = :Month)" then "AND A.Status = :Status".
  const QString j = where.isEmpty() ? QString() : QStringLiteral("AND");
  const int range = DateRange->currentIndex();
  if (range == 13) {
    where << QStringLiteral(" %1 (%2%3 >= :FromDate AND %2%3 <= :ThruDate)").arg(j, p, DateColumn);
  } else if (range >= 1 && range <= 12) {
    where << QStringLiteral(" %1 (EXTRACT(MONTH FROM %2%3) = :Month)").arg(j, p, DateColumn);
  }
  const QString j2 = where.isEmpty() ? QString() : QStringLiteral("AND");
  if (StatusList->currentIndex() > 0) where << QStringLiteral("%1 %2Status = :Status").arg(j2, p);
  const QString j3 = where.isEmpty() ? QString() : QStringLiteral("AND");
  if (Categories()[size_t(Category())].iraType && IraTypeList->currentIndex() > 0)
    where << QStringLiteral(" %1 %2IRAType = :IraType").arg(j3, p);
  // No WHERE is written when there are no clauses.
  if (!where.isEmpty()) sql << QStringLiteral("WHERE") << where;
}

// Binds exactly the parameters BuildProductWhere wrote, under the same conditions, so every
// placeholder gets a value.
void TfmProductDates::BindWhere() {
  BindNames(pResultSet, QStringLiteral("Ag"), agents_);
  BindNames(pResultSet, QStringLiteral("Co"), companies_);
  BindNames(pResultSet, QStringLiteral("Pt"), types_);
  const int range = DateRange->currentIndex();
  if (range == 13) {
    // A bound of the zero date (a cancelled range) matches no stored date.
    pResultSet.ParamByName(QStringLiteral("FromDate"))->setAsDate(FromDate.isValid() ? FromDate : QDate(1899, 12, 30));
    pResultSet.ParamByName(QStringLiteral("ThruDate"))->setAsDate(ThruDate.isValid() ? ThruDate : QDate(1899, 12, 30));
  } else if (range >= 1 && range <= 12) {
    // The combo index equals the month number, since index 1 is January.
    pResultSet.ParamByName(QStringLiteral("Month"))->setAsInteger(range);
  }
  if (StatusList->currentIndex() > 0)
    pResultSet.ParamByName(QStringLiteral("Status"))->setAsString(StatusCodes.value(StatusList->currentIndex()));
  if (Categories()[size_t(Category())].iraType && IraTypeList->currentIndex() > 0)
    pResultSet.ParamByName(QStringLiteral("IraType"))->setAsString(IraCodes.value(IraTypeList->currentIndex()));
}

bool TfmProductDates::BuildQuery() {
  // Filtering is off while the query text is replaced and opened, and it is switched on after
  // opening. The age and tag filter then applies to the new rows.
  pResultSet.setFiltered(false);
  pResultSet.Close();
  QStringList& sql = pResultSet.SQL();
  sql.clear();
  // The column of the chosen Query Which Date entry; for example, Annuity with Maturity picks
  // MaturityDate.
  DateColumn = Categories()[size_t(Category())].dates.value(QueryDates->currentIndex()).second;
  const QString join = QStringLiteral("on A.ClientID = C.ClientID and A.DependentID = C.DependentID");
  const int t = Type();
  // Sort choices come from the fixed list; names without a table take the product's.
  QStringList sort;
  // A bare Company becomes A.Company, while C.City or B.Company stay as chosen.
  for (const QString& f : SortFields()) sort << (f.contains(QLatin1Char('.')) ? f : QStringLiteral("A.") + f);
  const QString sortText = sort.join(QLatin1Char(','));
  // Commission detail rows (A) are joined to their product (B) on client, dependent and sequence
  // number, then to client C, and each row carries that row's Agent and Split. Sorting always
  // starts with A.Agent so each agent's rows stay together.
  if (t == rtAgentProduction && UseCommission()) {
    sql << QStringLiteral("SELECT ") << QStringLiteral("A.ClientID,A.DependentID,A.SequenceNo,A.Agent,A.Split,")
        << QStringLiteral("B.ClientID,B.DependentID,B.SequenceNo,B.Company,B.ProductType,B.Number,B.Status,")
        << ProductColumns() << QStringLiteral(",C.*")
        << QStringLiteral("from %1 as A join %2 as B").arg(DetailTable, ProductTable)
        << QStringLiteral("on  A.ClientID = B.ClientID") << QStringLiteral("and A.DependentID = B.DependentID")
        << QStringLiteral("and A.SequenceNo = B.SequenceNo") << QStringLiteral("join LCLIENT as C") << join;
    BuildProductWhere(sql);
    sql << (sort.isEmpty() ? QStringLiteral(" ORDER BY A.Agent,B.%1,B.Company").arg(DateColumn)
                           : QStringLiteral(" ORDER BY A.Agent,") + sortText);
  } else {
    // Without commission tables, the product table A joins client C directly. With no sort fields
    // chosen, each report type has its own order; for example, Product Dates lists the newest date
    // first.
    sql << QStringLiteral("SELECT ");
    if (t == rtAgentProduction)
      sql << QStringLiteral("A.ClientID,A.DependentID,A.SequenceNo,A.Company,A.ProductType,")
          << QStringLiteral("A.Number,A.Status,A.AgentName,");
    else
      sql << QStringLiteral("A.ClientID,A.DependentID,A.SequenceNo,A.ProductType,A.Company,A.Number,A.Status,");
    sql << ProductColumns() << QStringLiteral(",C.*") << QStringLiteral("FROM %1 AS A").arg(ProductTable)
        << QStringLiteral("JOIN LCLIENT AS C") << join;
    BuildProductWhere(sql);
    if (!sort.isEmpty()) {
      sql << QStringLiteral(" ORDER BY ") + (t == rtAgentProduction ? QStringLiteral("A.AgentName,") : QString()) + sortText;
    } else if (t == rtAgentProduction) {
      sql << QStringLiteral(" ORDER BY A.AgentName,A.%1,A.Company").arg(DateColumn);
    } else if (t == rtCompany) {
      sql << QStringLiteral("ORDER BY A.Company,A.Number,A.%1").arg(DateColumn);
    } else if (t == rtInsurancePlans) {
      sql << QStringLiteral("ORDER BY A.ProductType,A.PlanName,A.Company,A.%1").arg(DateColumn);
    } else {
      sql << QStringLiteral(" ORDER BY A.%1 DESC,A.ProductType,A.Company").arg(DateColumn);
    }
  }
  // Parameters are bound only after the full SQL text is in place.
  BindWhere();
  pResultSet.Open();
  pResultSet.setFiltered(true);
  return pResultSet.RecordCount() > 0;
}

// A missing or null DOB passes an invalid date to AgeAccepts. A row is kept only when both the age
// range and the tag rules accept it.
bool TfmProductDates::FilterProductRecord(TDataSet& row) {
  const TField* dob = row.FindField(QStringLiteral("DOB"));
  const QDate born = dob && !dob->IsNull() ? dob->AsDate() : QDate();
  if (!AgeAccepts(born, ageFrom->text(), ageThru->text(), QDate::currentDate())) return false;
  return TagsAccept(Text(row, QStringLiteral("Tag")), IncludeTag->text(), ExcludeTag->text(), CumulativeTags->isChecked());
}

void TfmProductDates::ProcessBtnClick() {
  // Both totals are reset at the start of each run.
  Totals = TTotals();
  AgentTotals = TTotals();
  DisableOutputs();
  // Insurance Plans is refused before any query unless the category is Policy.
  if (Type() == rtInsurancePlans && Category() != pcPolicy) {
    MessageDlg(QStringLiteral("Only POLICY can be used with Insurance Plans Report"), mtInformation, mbOK);
    return;
  }
  bool found = false;
  {
    // The busy cursor covers only the query. On a database error it is restored before the message
    // shows, and the result set is closed.
    TBusyCursor busy;
    try {
      found = BuildQuery();
    } catch (const EDatabaseError& e) {
      busy.Restore();
      MessageDlg(e.Message(), mtError, mbOK);
      pResultSet.Close();
    }
  }
  if (!found) {
    MessageDlg(QStringLiteral("No Records Found"), mtInformation, mbOK);
    return;
  }
  EnableOutputs();
}

// Sums the column in table over rows keyed on the current result row's ClientID, DependentID and
// SequenceNo, read back through the tmpTotal alias.
double TfmProductDates::SumHoldingColumn(const QString& column, const QString& table) {
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbKLDS"));
  q.SQL() << QStringLiteral("SELECT Sum(%1)").arg(column) << QStringLiteral("as tmpTotal from %1").arg(table)
          << QStringLiteral("WHERE ClientID = :cid and DependentID = :did and SequenceNo = :seq");
  q.ParamByName(QStringLiteral("cid"))->setAsInteger(pResultSet.FieldByName(QStringLiteral("ClientID"))->AsInteger());
  q.ParamByName(QStringLiteral("did"))->setAsInteger(pResultSet.FieldByName(QStringLiteral("DependentID"))->AsInteger());
  q.ParamByName(QStringLiteral("seq"))->setAsInteger(pResultSet.FieldByName(QStringLiteral("SequenceNo"))->AsInteger());
  q.Open();
  return q.FieldByName(QStringLiteral("tmpTotal"))->AsFloat();
}

// Sums the column in table over rows sharing the current result row's Number.
double TfmProductDates::SumSubAccounts(const QString& column, const QString& table) {
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbKLDS"));
  q.SQL() << QStringLiteral("SELECT Sum(%1) as tmpTotal FROM %2 ").arg(column, table)
          << QStringLiteral("WHERE Number = :num");
  q.ParamByName(QStringLiteral("num"))->setAsString(pResultSet.FieldByName(QStringLiteral("Number"))->AsString());
  q.Open();
  return q.FieldByName(QStringLiteral("tmpTotal"))->AsFloat();
}

QString TfmProductDates::ProductRowName() const {
  const TDataSet& r = pResultSet;
  const QString company = Text(r, QStringLiteral("Company_1"));
  const TField* group = r.FindField(QStringLiteral("EnableGroup"));
  // A row whose EnableGroup is true shows the company from Company_1.
  if (group && group->AsBoolean()) return company;
  const QString name = ContactNameLine(r, 45, false);
  // Otherwise the row shows the contact name line, falling back to that company when the name is
  // blank.
  return name.trimmed().isEmpty() ? company : name;
}

QString TfmProductDates::CategoryText() const { return FileType->currentText(); }

bool TfmProductDates::RunProductReport(bool preview) {
  static const char* const kTitles[] = {"Policy Report", "Fixed Annuity Report", "Stock/Fund Report",
                                        "Variable Annuity Report", "Variable Life Report"};
  // The title is picked by Category(), in the same order as Categories.
  return RunResultReport(preview, QLatin1String(kTitles[Category()]));
}

void TfmProductDates::PrintHeader(TReportWriter& w) {
  w.SetFont(QStringLiteral("Arial"), 14);
  w.SetBold(true);
  PrintPageTitle(w, ReportSystem1.Title);
  w.SetFont(QStringLiteral("Arial"), 12);
  // Below the title, prints a centered line made of the category, the report type and the date
  // choice.
  w.PrintCenter(QStringLiteral("%1 - %2 - %3").arg(CategoryText(), ReportType->Text(), QueryDates->currentText()),
                w.PageWidth() / 2);
  w.NewLine();
  const QStringList sort = SortFields();
  // Adds a line with the sort order only when sort fields were chosen.
  if (!sort.isEmpty()) {
    w.PrintCenter(QStringLiteral("Sort Order: ") + sort.join(QLatin1Char(',')), w.PageWidth() / 2);
    w.NewLine();
  }
  w.SetBold(false);
  w.NewLines(2);
}

QStringList TfmProductDates::ResultLabelLines() const {
  const TDataSet& r = pResultSet;
  // Builds the label lines in order: the name, then the company only when the ReportCompany flag
  // is set and the company is non-empty, then the address lines and the city line.
  QStringList lines{ContactNameLine(r, 0, false)};
  const QString company = Text(r, QStringLiteral("Company_1"));
  const TField* rc = r.FindField(QStringLiteral("ReportCompany"));
  if (rc && rc->AsBoolean() && !company.isEmpty()) lines << company;
  lines << ContactAddressLines(r) << ContactCityLine(r);
  return lines;
}

// The radio captions start with a space, so the text is trimmed.
QString TfmProductDates::TransferText() const { return ReportType->Text().trimmed(); }
