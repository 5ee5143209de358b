// The field tables of the client list, product, book of business, agent
// appointment and group report windows, one row per field, checked against
// the live windows: what each box opens with, what typing into it leaves,
// and the caption whose letter reaches it.
#include <string_view>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "list_fixture.h"
#include "reports/agents/agent_appointments_window.h"
#include "reports/agents/book_of_business_window.h"
#include "reports/groups/group_report_window.h"
#include "reports/lists/client_list_window.h"
#include "reports/lists/criteria_grid.h"
#include "reports/products/product_report_window.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace {


// A caption whose letter another caption of the window shares: the letter
// goes to the next of them in tab order, so only the caption and the box it
// names are compared.
void ExpectSharedLetter(QWidget& form, const char* box, const char* caption) {
  SCOPED_TRACE(box);
  QWidget* w = Box(form, box);
  bool found = false;
  // Every label with exactly this caption must name the box as its buddy. found stays false when
  // no label carries the caption.
  for (QLabel* l : form.findChildren<QLabel*>())
    if (l->text() == QLatin1String(caption)) {
      found = true;
      EXPECT_EQ(l->buddy(), w);
    }
  EXPECT_TRUE(found) << "no caption " << caption;
}

// The buttons of the list and product report windows.
const std::vector<TFieldRule> kOutputButtons = {
    {.box = "ProcessBtn", .caption = "Pr&ocess"}, {.box = "ViewBtn", .caption = "&View"},
    {.box = "PrintBtn", .caption = "&Print"},     {.box = "LabelsBtn", .caption = "&Labels"},
    {.box = "TransferBtn", .caption = "&Transfer"}, {.box = "SetupBtn", .caption = "&Setup"},
    {.box = "CloseBtn", .caption = "&Close"},
};

// Creates the form and sets Tag before show, as open() does in the client list test, so the form
// opens in that style. Settle then lets pending events run. The destructor closes and frees the
// form when the scope ends, even after a failed check.
template <class T>
struct Opened {
  T* form = nullptr;
  explicit Opened(int tag = 0) {
    form = CreateForm<T>(nullptr);
    form->Tag = tag;
    form->show();
    Settle();
  }
  ~Opened() {
    form->Close();
    form->Free();
  }
};

using FieldRules = ListFixture;

TEST_F(FieldRules, TheClientListReport) {
  Opened<TfmListRpt> w(0);
  // Each TFieldRule names a box by object name and gives its caption, the state it opens in, the
  // text typed and what remains, and a rule describing it. ExpectFieldRules checks these on the
  // live form.
  std::vector<TFieldRule> rules = {
      {.box = "ReportStyle0", .opens = "[x]", .rule = "the style of the Tag"},
      {.box = "ReportStyle", .caption = "Report St&yle"},
      {.box = "StatusList", .caption = "Status", .opens = "Active", .rule = "\"Active\" when shown"},
      {.box = "IncludeTag", .caption = "I&nclude Tag", .typed = "vip,golf", .after = "VIP,GOLF", .rule = "upper case"},
      {.box = "ExcludeTag", .caption = "E&xclude Tag", .typed = "board", .after = "BOARD", .rule = "upper case"},
      {.box = "CumulativeTags", .caption = " Use C&umulative Tags", .opens = "[ ]"},
      {.box = "InsuredOnly", .caption = " &Investors/Insured Only", .opens = "[ ]"},
      {.box = "GroupOnly", .caption = " &Group Only", .opens = "[ ]"},
      {.box = "ExcludeDependents", .caption = " &Exclude Dependents", .opens = "[ ]"},
      {.box = "CompaniesOnly", .caption = " Co&mpanies Only", .opens = "[ ]"},
      {.box = "UseTitles", .caption = " Use Titles", .opens = "[ ]"},
      {.box = "FieldList", .caption = "A&vailable Sort Fields"},
      {.box = "SortFieldList", .caption = "Sort Fields Used"},
      {.box = "AdHocLookupGrid1", .caption = "Select Agents"},
  };
  // The seven shared output buttons are appended unchanged.
  rules.insert(rules.end(), kOutputButtons.begin(), kOutputButtons.end());
  EXPECT_FALSE(w.form->PanelDates->isVisible()) << "dates only for the birthdate and anniversary styles";
  // FieldList offers 65 sort fields with SearchName first, compared with 59 criteria fields in the
  // grid.
  EXPECT_EQ(w.form->FieldList->count(), 65);
  EXPECT_EQ(w.form->FieldList->item(0)->text(), "SearchName");
  ExpectFieldRules(*w.form, rules);
  // The tab captions carry the digit accelerators 1, 2 and 3.
  EXPECT_EQ(w.form->PageControl1->tabText(0), "&1 Main Query");
  EXPECT_EQ(w.form->PageControl1->tabText(1), "&2 Customize Query");
  EXPECT_EQ(w.form->PageControl1->tabText(2), "&3 Preview Results");
}

TEST_F(FieldRules, TheClientListDates) {
  // Tags 2 and 3 open the birthdate and anniversary styles; only the DateRange caption differs
  // between them.
  for (int tag : {2, 3}) {
    Opened<TfmListRpt> w(tag);
    // The age boxes keep digits only and at most three of them, so 12a34 leaves 123.
    ExpectFieldRules(*w.form, {
        {.box = "DateRange", .caption = tag == 2 ? "&Birthdate Range" : "&Anniversary Range", .opens = "All"},
        {.box = "ageFrom", .caption = "Age &From", .typed = "12a34", .after = "123", .rule = "up to three digits"},
        {.box = "ageThru", .caption = "Age Thru", .typed = "7x", .after = "7"},
    });
  }
}

TEST_F(FieldRules, TheClientListResultAndCriteriaColumns) {
  Opened<TfmListRpt> w(0);
  // Process runs first so the result grid has columns for the heading checks.
  ClickButton(w.form->ProcessBtn);
  ASSERT_TRUE(w.form->ViewBtn->isEnabled()) << shown();
  const TFieldRule titles[] = {
      {.box = "RxDBGrid1", .field = "SearchName", .caption = "Name"},
      {.box = "RxDBGrid1", .field = "LastName", .caption = "Last Name"},
      {.box = "RxDBGrid1", .field = "FirstName", .caption = "First Name"},
      {.box = "RxDBGrid1", .field = "PreferredPhone", .caption = "Pref. Phone"},
      {.box = "RxDBGrid1", .field = "SSN", .caption = "SS#"},
      {.box = "RxDBGrid1", .field = "OfficeExt", .caption = "Ext."},
      {.box = "RxDBGrid1", .field = "AgentName", .caption = "Agent/Rep."},
      {.box = "RxDBGrid1", .field = "ClientID", .caption = "Client ID"},
      {.box = "RxDBGrid1", .field = "DependentID", .caption = "Dep. ID"},
      {.box = "RxDBGrid1", .field = "CustomerNo", .caption = "Customer #"},
      {.box = "RxDBGrid1", .field = "LastChanged", .caption = "Last Changed"},
      {.box = "RxDBGrid1", .field = "PreferredPhoneName", .caption = "PP Name"},
      {.box = "RxDBGrid1", .field = "ReportCompany", .caption = "Report Company"},
      {.box = "RxDBGrid1", .field = "PrintAltAddress", .caption = "Print Alt. Address"},
      {.box = "RxDBGrid1", .field = "MI", .caption = "MI"},
  };
  for (const TFieldRule& r : titles) ExpectCell(*w.form, r);
  TDBGrid* grid = w.form->RxDBGrid1;
  // These columns exist in the result but are hidden.
  for (const char* hidden : {"NameMetaCode", "CompanyMetaCode", "SocialCode", "AgentNo", "StateCode"})
    EXPECT_TRUE(grid->isColumnHidden(grid->ColumnOf(QLatin1String(hidden)))) << hidden;
  for (const char* left : {"ClientID", "DependentID"}) {
    const int col = grid->ColumnOf(QLatin1String(left));
    // Row 0's alignment role must include AlignLeft for both key columns.
    const int align = grid->model()->index(0, col).data(Qt::TextAlignmentRole).toInt();
    EXPECT_TRUE(align & Qt::AlignLeft) << left << " shown left-aligned";
  }
  // The criteria's captions where they differ from the column's name.
  const std::pair<const char*, const char*> captions[] = {
      {"ZipCode", "Zip Code"},       {"PlusFour", "+4"},           {"AplusFour", "Alt. +4"},
      {"Email", "e-Mail"},           {"EnableGroup", "Group"},     {"PrintAltAddress", "Print Alt, Address"},
      {"IsDstAcct", "Is DST Account"}, {"DriversLic", "Drivers Lic#"}, {"TermDate", "Term. Date"},
      {"TimeAtAddr", "Time @ Address"}, {"SearchName", "Search Name"}, {"OfficeExt", "Office Ext."},
  };
  // FieldCaption maps a column name to its criteria caption; the expected text for PrintAltAddress
  // holds a comma, unlike the result grid's heading.
  for (const auto& [field, caption] : captions) EXPECT_EQ(TCriteriaGrid::FieldCaption(field), caption) << field;
  // FieldNames lists 59 fields, the count the criteria field box offers.
  EXPECT_EQ(TCriteriaGrid::FieldNames().size(), 59);
}

TEST_F(FieldRules, TheProductReport) {
  Opened<TfmProductDates> w(0);
  std::vector<TFieldRule> rules = {
      {.box = "FileType", .caption = "P&roduct Category", .opens = "Policy"},
      {.box = "ReportType0", .opens = "[x]", .rule = "\" Product Dates\" for Tag 0"},
      {.box = "CompanyList", .caption = "Co&mpany"},
      {.box = "QueryDates", .caption = "&Query Which Date", .opens = "Issue", .rule = "\"Issue\" preselected for Policy"},
      {.box = "DateRange", .caption = "Date Range", .opens = "All"},
      {.box = "StatusList", .opens = "All"},
      {.box = "IraTypeList", .caption = "&Account Type", .opens = "All"},
      {.box = "IncludeTag", .caption = "I&nclude Tag", .typed = "vip", .after = "VIP", .rule = "upper case"},
      {.box = "ExcludeTag", .caption = "E&xclude Tag", .typed = "gold", .after = "GOLD", .rule = "upper case"},
      {.box = "CumulativeTags", .caption = " Use C&umulative Tags", .opens = "[ ]"},
      {.box = "ageFrom", .typed = "1234", .after = "123", .rule = "up to three digits"},
      {.box = "ageThru", .typed = "9z9", .after = "99"},
      {.box = "FieldList", .caption = "Sort Order"},
  };
  // The product report's own "&Status" list would share Setup's letter: its
  // Setup button takes "E" instead.
  for (TFieldRule r : kOutputButtons) {
    if (std::string_view(r.box) == "SetupBtn") r.caption = "S&etup";
    rules.push_back(r);
  }
  // Account Type is disabled for Policy and becomes enabled for Stock/Fund in the next test.
  EXPECT_FALSE(w.form->IraTypeList->isEnabled()) << "Account Type disabled for Policy";
  EXPECT_FALSE(w.form->AgentList->isVisible()) << "agents only for Agent Production";
  ExpectFieldRules(*w.form, rules);
  // "Product T&ype" and "&Status" each name their list.
  ExpectSharedLetter(*w.form, "ProductList", "Product T&ype");
  ExpectSharedLetter(*w.form, "StatusList", "&Status");
}

TEST_F(FieldRules, TheProductReportByCategory) {
  {
    // Tag 5 opens on Stock/Fund with Transaction as the queried date. The block scope closes this
    // window before the Tag 1 window opens.
    Opened<TfmProductDates> w(5);
    EXPECT_TRUE(w.form->IraTypeList->isEnabled());
    ExpectFieldRules(*w.form, {
        {.box = "FileType", .opens = "Stock/Fund"},
        {.box = "QueryDates", .opens = "Transaction"},
    });
  }
  // Tag 1 opens the agent production layout, with the agent list and the commission-table box
  // shown.
  Opened<TfmProductDates> w(1);
  EXPECT_TRUE(w.form->AgentList->isVisible());
  ExpectFieldRules(*w.form, {
      {.box = "ReportType1", .opens = "[x]"},
      {.box = "AgentList", .caption = "A&gent"},
      {.box = "AllBtn3", .caption = "All"},
      {.box = "CheckBoxUseComAgent", .caption = "Use Commission Tables", .opens = "[ ]"},
  });
}

TEST_F(FieldRules, TheBookOfBusiness) {
  Opened<TfmReportBob> w;
  ExpectFieldRules(*w.form, {
      {.box = "FileType0", .opens = "[x]", .rule = "item 0 selected at first"},
      {.box = "StatusList", .caption = "&Status", .opens = "All"},
      {.box = "IraTypeList", .caption = "&Account Type", .opens = "All"},
      {.box = "CBSaveToCSV", .opens = "[ ]", .rule = "unchecked at first"},
      {.box = "AgentList", .caption = "Select Agents"},
      {.box = "CompanyListBox", .caption = "Select Companies"},
      {.box = "ProductListBox", .caption = "Select Products"},
      {.box = "BitBtn4", .caption = "Deselect All"},
      {.box = "PrintBtn", .caption = "&Print"},
  });
  EXPECT_FALSE(w.form->IraTypeList->isEnabled()) << "account type disabled for Policy";
  // The account type list holds 22 entries even while it is disabled for Policy.
  EXPECT_EQ(w.form->IraTypeList->count(), 22);
}

TEST_F(FieldRules, TheAgentAppointments) {
  Opened<TfmReportAapt> w;
  // Opened settles events in its constructor, so focus has already reached the person grid when it
  // is checked.
  EXPECT_EQ(QApplication::focusWidget(), w.form->ClientList) << "the person grid is focused when the window opens";
  ExpectFieldRules(*w.form, {
      {.box = "EditSearch", .caption = "&Search"},
      {.box = "CompanyListBox", .caption = "Select C&ompanies"},
      {.box = "ProductListBox", .caption = "Select P&roducts"},
      {.box = "StatusList", .caption = "S&tatus", .opens = "All"},
      {.box = "BitBtn3", .caption = "Select &All"},
      {.box = "BitBtn4", .caption = "&Deselect All"},
      {.box = "BitBtn1", .caption = "&Print Report"},
  });
  EXPECT_EQ(w.form->ClientList->horizontalHeaderItem(0)->text(), "Select Individuals To Print");
  EXPECT_EQ(w.form->ClientList->horizontalHeaderItem(1)->text(), "Dep #");
}

TEST_F(FieldRules, TheGroupReport) {
  auto* g = CreateForm<TfmRptGroup>(nullptr);
  // GroupClientID is set before the window is shown and settled.
  g->GroupClientID = 2;
  g->show();
  Settle();
  // The first report type button holds focus at start.
  EXPECT_EQ(QApplication::focusWidget(), g->findChild<QWidget*>("ReportType0")) << "the report type is focused at start";
  ExpectFieldRules(*g, {
      {.box = "ReportType0", .caption = " &Name/Address", .opens = "[x]"},
      {.box = "ReportType1", .caption = " C&ensus", .opens = "[ ]"},
      {.box = "IncludeTags", .caption = "Include &Tag:", .opens = "", .typed = "a,b", .after = "A,B",
       .rule = "upper-case input, empty at start"},
      {.box = "ExcludeInactive1", .caption = "E&xclude Inactive", .opens = "[x]", .rule = "ticked at start"},
      {.box = "PrintBtn", .caption = "&Print"},
      {.box = "ViewBtn", .caption = "&View"},
      {.box = "CancelBtn", .caption = "&Close"},
  });
  // Closed and freed by hand, since this window is not held in Opened.
  g->Close();
  g->Free();
}

}  // namespace
