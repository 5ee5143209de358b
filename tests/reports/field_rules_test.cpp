// The field tables of the report, update, export, query and upload windows,
// one row per field, checked against the live windows: what a box opens
// with, what it shows for a value (away from it and while the user is in
// it), what typing into it leaves, and the caption whose letter reaches it.
#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QtTest/QTest>

#include "agency_fixture.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "platform/db/table.h"
#include "platform/report/report_system.h"
#include "platform/ui/data_grid.h"
#include "reports/audit/commission_audit_window.h"
#include "reports/commission/annuity_commission_window.h"
#include "reports/commission/commission_select_dialog.h"
#include "reports/commission/policy_commission_window.h"
#include "core/main/main_window.h"
#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/ui/data_controls.h"
#include "platform/report/print_status.h"
#include "platform/report/report_view.h"
#include "platform/ui/form_storage.h"
#include "reports/definitions/report_editor_window.h"
#include "reports/upload/upload_wizard.h"
#include "reports/export/data_export_dialog.h"
#include "reports/report_controls.h"
#include "reports/query/query_print_dialog.h"
#include "reports/query/query_tool_window.h"
#include "reports/report_commands.h"
#include "reports/update_test_data.h"
#include "reports/updates/global_update_dialog.h"
#include "reports/updates/iclass_update_dialog.h"
#include "reports/updates/unit_value_dialog.h"
#include "reports/updates/update_commands.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace {

// Returns today's date in the given Qt format as a std::string, so callers can keep it alive while
// rules point at its characters.
std::string Today(const char* format) { return QDate::currentDate().toString(QLatin1String(format)).toStdString(); }

// ------------------------------------------------------------ commission reports

struct CommissionFields : AgencyFixture {
  // Creates a form with no parent, shows it and lets pending events run, so the checks see it as
  // the user would. Each form is kept for TearDown.
  template <class T>
  T* open() {
    auto* f = CreateForm<T>(nullptr);
    f->show();
    Settle();
    forms.push_back(f);
    return f;
  }
  // Every opened form is closed and freed before the base fixture's teardown runs.
  void TearDown() override {
    for (TForm* f : forms) f->Close(), f->Free();
    AgencyFixture::TearDown();
  }
  std::vector<TForm*> forms;
};

// The choices both commission reports share.
std::vector<TFieldRule> CommissionChoices(const std::string& today) {
  // Each rule names a box by its object name. caption is the label text whose & letter must reach
  // that box, and opens is what the box shows on opening, with [x] and [ ] for a checked or
  // cleared button. rule is a note on where the expectation comes from. The returned rules keep a
  // pointer into today, so the caller's string must outlive them.
  return {
      {.box = "CommissionDateEdit", .caption = "Commission Dat&e", .opens = today.c_str(),
       .rule = "date edit, four-digit year, today's date when shown"},
      {.box = "ReportType0", .opens = "[x]", .rule = "\" Commission\" (default)"},
      {.box = "ReportType1", .opens = "[ ]"},
      {.box = "ReportType", .caption = "&Report Type"},
      {.box = "CompanyList", .caption = "Co&mpany"},
      {.box = "AgentList", .caption = "A&gent", .opens = "Jones", .rule = "every COMAGENT name in key order, the first chosen"},
      {.box = "YearRange0", .caption = " First &Year", .opens = "[ ]"},
      {.box = "YearRange1", .caption = " Rene&wal", .opens = "[ ]"},
      {.box = "YearRange2", .caption = " &All", .opens = "[x]", .rule = "\" &All\" (default)"},
      {.box = "IncludeAll", .opens = "[ ]", .rule = "check box, off"},
      {.box = "ProcessBtn", .caption = "Pr&ocess"},
      {.box = "ViewBtn", .caption = "&View"},
      {.box = "PrintBtn", .caption = "&Print"},
      {.box = "SetupBtn", .caption = "&Setup"},
      {.box = "CloseBtn", .caption = "&Close"},
  };
}

// The policy report adds the Application or Issue choice. Its Include All and All captions carry
// no & letter, unlike the annuity report's.
TEST_F(CommissionFields, ThePolicyCommissionReport) {
  // today is kept in a local because the rules hold a pointer to its characters until
  // ExpectFieldRules has run.
  const std::string today = Today("MM/dd/yyyy");
  std::vector<TFieldRule> rules = CommissionChoices(today);
  // A box may appear in more than one rule: IncludeAll's state comes from the shared rules and its
  // caption from these.
  rules.insert(rules.end(), {
      {.box = "QueryDates0", .opens = "[ ]", .rule = "\"Application\" uses AppDate"},
      {.box = "QueryDates1", .opens = "[x]", .rule = "\"Issue\" (default) uses IssueDate"},
      {.box = "QueryDates", .caption = "&Query Date"},
      {.box = "IncludeAll", .caption = "Include All"},
      {.box = "AllBtn", .caption = "All"},
  });
  // The company list has its first entry current but nothing selected, so current row and
  // selection are checked separately.
  auto* f = open<TfmCommRpt>();
  // The companies: the first entry current, none selected.
  EXPECT_EQ(f->CompanyList->currentRow(), 0);
  EXPECT_TRUE(f->CompanyList->selectedItems().isEmpty());
  // View and Print start disabled.
  EXPECT_FALSE(f->ViewBtn->isEnabled());
  EXPECT_FALSE(f->PrintBtn->isEnabled());
  ExpectFieldRules(*f, rules);
}

TEST_F(CommissionFields, TheAnnuityCommissionReport) {
  const std::string today = Today("MM/dd/yyyy");
  std::vector<TFieldRule> rules = CommissionChoices(today);
  rules.insert(rules.end(), {
      {.box = "IncludeAll", .caption = "I&nclude All"},
      {.box = "AllBtn", .caption = "A&ll"},
  });
  auto* f = open<TfmACommRpt>();
  // The annuity window has no query-date box at all, not even a hidden one.
  EXPECT_EQ(f->findChild<QWidget*>("QueryDates"), nullptr) << "no query-date choice: the deposit date is the query date";
  EXPECT_EQ(f->CompanyList->currentRow(), 0);
  ExpectFieldRules(*f, rules);
}

// A cell of the selection grid: its heading rows, and the row of a policy
// (found by its number in the number column).
struct TSelectCell {
  int row;  // 0 and 1 the heading rows, -1 the row of `key`
  int column;
  // The exact text expected in the cell.
  const char* shows;
  const char* rule = "";
};

// Rows 0 and 1 are headings, so the search starts at row 2. If several rows carry the key, the
// last one is used. An unknown key ends the check through ASSERT before any cell is read.
void ExpectSelectCells(TfmCommRptSelect& s, const char* key, int keyColumn, const std::vector<TSelectCell>& cells) {
  int keyRow = -1;
  for (int r = 2; r < s.RowCount(); ++r)
    if (s.CellText(r, keyColumn) == QLatin1String(key)) keyRow = r;
  ASSERT_GE(keyRow, 2) << "no row of " << key;
  for (const TSelectCell& c : cells) {
    // Each cell's note is attached to any failure reported in this iteration.
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(s.CellText(c.row < 0 ? keyRow : c.row, c.column), QString::fromUtf8(c.shows))
        << "cell (" << c.column << "," << c.row << ")";
  }
}

// With every company chosen, the agent set and Include All on, Process opens the selection grid as
// a modal dialog. The script inspects the grid and accepts it with OK.
TEST_F(CommissionFields, ThePolicySelectionGrid) {
  auto* f = open<TfmCommRpt>();
  f->CommissionDateEdit->setDate(QDate(2004, 6, 15));
  f->AgentList->setCurrentText("Smith");
  f->CompanyList->selectAll();
  f->IncludeAll->setChecked(true);
  bool shown = false;
  TModalScript script;
  script.expect<TfmCommRptSelect>([&](TfmCommRptSelect& s) {
    shown = true;
    // The row of policy A100 is found through column 2, the number column.
    ExpectSelectCells(s, "A100", 2,
                      {{1, 1, "Name"},
                       {0, 2, "Policy"},
                       {1, 2, "Number"},
                       {0, 3, "Modal"},
                       {1, 3, "Premium"},
                       {0, 4, "Annual"},
                       {1, 4, "Premium"},
                       {1, 5, "Mode"},
                       {0, 6, "Company"},
                       {1, 6, "Paid"},
                       {-1, 0, "*", "every row marked at first"},
                       {-1, 1, "John Q Public"},
                       {-1, 3, "$100.00", "ModalPremium with the mask \"$\"##,###,###,###.00"},
                       {-1, 4, "$1,200.00", "AnnualPremium with the mask \"$\"##,###,###,###.00"},
                       {-1, 5, "Monthly"}});
    EXPECT_EQ(s.ToggleBtn->text(), "&Toggle");
    EXPECT_EQ(s.SelectAllBtn->text(), "Select &All");
    EXPECT_EQ(s.DeselectAllBtn->text(), "&Deselect All");
    return int(mrOk);
  });
  // Process only returns after the modal grid has been closed by the script.
  ClickButton(f->ProcessBtn);
  // shown proves the grid was actually opened; without it, a Process that opened nothing would
  // pass.
  EXPECT_TRUE(shown) << shown;
}

// The annuity grid lists deposits, so its row is found by account and deposit date together.
TEST_F(CommissionFields, TheAnnuitySelectionGrid) {
  auto* f = open<TfmACommRpt>();
  f->CommissionDateEdit->setDate(QDate(2004, 6, 15));
  f->AgentList->setCurrentText("Smith");
  f->IncludeAll->setChecked(true);
  bool shown = false;
  TModalScript script;
  script.expect<TfmCommRptSelect>([&](TfmCommRptSelect& s) {
    shown = true;
    // The single deposit of 6/1/2004 on account X1.
    int row = -1;
    for (int r = 2; r < s.RowCount(); ++r)
      if (s.CellText(r, 2) == "X1" && s.CellText(r, 3) == "6/1/2004") row = r;
    EXPECT_GE(row, 2) << "no row of the deposit";
    // Without a matching row the cell checks would read row -1, so the script stops here and still
    // accepts the grid.
    if (row < 2) return int(mrOk);
    // The headings have the same layout as the policy grid's, with Deposit Date and Deposit Amount
    // in columns 3 and 4.
    const TSelectCell cells[] = {{1, 1, "Name"},    {0, 2, "Policy"},  {1, 2, "Number"}, {0, 3, "Deposit"},
                                 {1, 3, "Date"},    {0, 4, "Deposit"}, {1, 4, "Amount"}, {1, 5, "Mode"},
                                 {0, 6, "Company"}, {1, 6, "Paid"}};
    for (const TSelectCell& c : cells) EXPECT_EQ(s.CellText(c.row, c.column), QString::fromUtf8(c.shows));
    EXPECT_EQ(s.CellText(row, 4), "$5,000.00") << "Amount with the mask \"$\"##,###,###,###.00";
    EXPECT_EQ(s.CellText(row, 5), "Single Deposit");
    return int(mrOk);
  });
  ClickButton(f->ProcessBtn);
  EXPECT_TRUE(shown);
}

// Month and year are read before the window opens; the rule pointers refer to these strings, which
// live until the test ends.
TEST_F(CommissionFields, TheCommissionAudit) {
  const QDate today = QDate::currentDate();
  const std::string month = std::to_string(today.month()), year = std::to_string(today.year());
  auto* f = open<TfmRptPmts>();
  ExpectFieldRules(*f, {
      {.box = "MonthSpin", .caption = "&Month", .opens = month.c_str(), .rule = "spin edit 1 to 12, the current month"},
      {.box = "YearSpin", .caption = "&Year", .opens = year.c_str(), .rule = "spin edit from 1960, the current year"},
      {.box = "PageBreakCheck", .caption = "Page Break Between Companies", .opens = "[ ]"},
      {.box = "CompanyList", .caption = "&Select Companies"},
      {.box = "OKBtn", .caption = "&OK"},
  });
  // Every company in name order, none selected; OK waits for a selection.
  ASSERT_EQ(f->CompanyList->count(), 3);
  EXPECT_EQ(f->CompanyList->item(0)->text(), "Acme Life");
  EXPECT_TRUE(f->CompanyList->selectedItems().isEmpty());
  // OK starts disabled while no company is selected.
  EXPECT_FALSE(f->OKBtn->isEnabled());
  EXPECT_EQ(f->MonthSpin->minimum(), 1);
  EXPECT_EQ(f->MonthSpin->maximum(), 12);
  EXPECT_EQ(f->YearSpin->minimum(), 1960);
  // The year's maximum only has to reach the current year.
  EXPECT_GE(f->YearSpin->maximum(), today.year());
}

// ------------------------------------------------------------ report definition editor

struct EditorFields : AgencyFixture {
  // Null until open() runs. Tests that free the form themselves reset it, so TearDown does not
  // free it again.
  TfmRptEdit* form = nullptr;
  void open() {
    form = CreateForm<TfmRptEdit>(nullptr);
    form->show();
    Settle();
  }
  void TearDown() override {
    if (form) form->Close(), form->Free();
    AgencyFixture::TearDown();
  }
  // Sets the margins of a report's heading row.
  static void setMargins(const char* id, double top, double left, double right, double bottom) {
    TTable t;
    t.setDatabaseName("dbSYS");
    t.setTableName("REPORT");
    t.Open();
    ASSERT_TRUE(t.FindKey({QString::fromLatin1(id)}));
    t.Edit();
    t.FieldByName("TopMargin")->setAsFloat(top);
    t.FieldByName("LeftMargin")->setAsFloat(left);
    t.FieldByName("RightMargin")->setAsFloat(right);
    t.FieldByName("BottomMargin")->setAsFloat(bottom);
    t.Post();
  }
};

TEST_F(EditorFields, TheReportsPage) {
  // The margins are stored before the editor opens so it loads them. The #.### format shows 0.5 as
  // .5 and 1 as 1.
  setMargins("CRPC", 0.5, 0.25, 1, 0.75);
  open();
  // CRPC must be the heading row on show, or the margins checked are not the ones just written.
  ASSERT_EQ(form->HeadingTable.FieldByName("ReportID")->AsString(), "CRPC");
  ExpectFieldRules(*form, {
      {.box = "ReportList", .caption = "&Report Descriptions"},
      {.box = "HeadingFontName", .caption = "Na&me", .opens = "Arial"},
      {.box = "HeadingFontSize", .caption = "Si&ze", .opens = "10", .rule = "spin edit 6 to 36"},
      {.box = "BodyFontName", .caption = "&Name", .opens = "Arial"},
      {.box = "BodyFontSize", .caption = "S&ize", .opens = "8"},
      {.box = "TopMargin", .field = "TopMargin", .caption = "&Top", .shows = ".5", .edits = ".5",
       .rule = "margins shown with the edit format #.###"},
      {.box = "LeftMargin", .field = "LeftMargin", .caption = "&Left", .shows = ".25", .edits = ".25"},
      {.box = "RightMargin", .field = "RightMargin", .caption = "Rig&ht", .shows = "1", .edits = "1"},
      {.box = "BottomMargin", .field = "BottomMargin", .caption = "&Bottom", .shows = ".75", .edits = ".75"},
      {.box = "Orientation0", .caption = " &Portrait", .opens = "[ ]"},
      {.box = "Orientation1", .caption = " Lan&dscape", .opens = "[x]", .rule = "\"L\" landscape"},
      {.box = "CloseBtn", .caption = "&Close"},
  });
  EXPECT_EQ(form->PageControl1->tabText(0), "&1 Reports");
  EXPECT_EQ(form->PageControl1->tabText(1), "&2 Columns");
}

// Typing 12 into a margin leaves 11, the top of its range.
TEST_F(EditorFields, AMarginTypedKeepsTheEditFormat) {
  open();
  ExpectFieldRules(*form, {
      {.box = "TopMargin", .typed = "1.25", .after = "1.25"},
      {.box = "LeftMargin", .typed = ".3", .after = ".3"},
      {.box = "RightMargin", .typed = "12", .after = "11", .rule = "each margin 0.1 to 11"},
  });
  // Close asks to save; Yes writes what the boxes show.
  dialogs.answer(mrYes);
  // The form is freed here and the pointer cleared so TearDown skips it. The table is then opened
  // anew to read what was saved.
  form->Close();
  form->Free();
  form = nullptr;
  TTable t;
  t.setDatabaseName("dbSYS");
  t.setTableName("REPORT");
  t.Open();
  ASSERT_TRUE(t.FindKey({QStringLiteral("CRPC")}));
  EXPECT_NEAR(t.FieldByName("TopMargin")->AsFloat(), 1.25, 1e-6);
  EXPECT_NEAR(t.FieldByName("LeftMargin")->AsFloat(), 0.3, 1e-6);
  EXPECT_NEAR(t.FieldByName("RightMargin")->AsFloat(), 11, 1e-6);
}

TEST_F(EditorFields, TheColumnsGridTitles) {
  open();
  // The columns page is made current and its events processed before its grid is checked.
  form->PageControl1->setCurrentIndex(1);
  Settle();
  const TFieldRule columns[] = {
      {.box = "ColumnGrid", .field = "ColumnNo", .caption = "Col #"},
      {.box = "ColumnGrid", .field = "ColumnWidth", .caption = "Width"},
      {.box = "ColumnGrid", .field = "ColumnTitle1", .caption = "Heading 1"},
      {.box = "ColumnGrid", .field = "Justification1", .caption = "J1"},
      {.box = "ColumnGrid", .field = "ColumnTitle2", .caption = "Heading 2"},
      {.box = "ColumnGrid", .field = "Justification2", .caption = "J2"},
      {.box = "ColumnGrid", .field = "FormatData", .caption = "FormatData", .rule = "titled by its field name"},
      {.box = "ColumnGrid", .field = "JustifyData", .caption = "JD"},
      {.box = "ColumnGrid", .field = "TableName", .caption = "Table"},
      {.box = "ColumnGrid", .field = "FieldName", .caption = "Field"},
  };
  // ExpectCell compares the heading of the grid column bound to the rule's field with the rule's
  // caption.
  for (const TFieldRule& r : columns) ExpectCell(*form, r);
  EXPECT_TRUE(form->ColumnGrid->isColumnHidden(form->ColumnGrid->ColumnOf("ReportID")))
      << "the report id column is hidden while the columns page is shown";
}

TEST_F(EditorFields, TheTitleDialog) {
  open();
  // Mode 0 opens the title dialog for adding, as its window title shows; the column dialog later
  // takes 1 for editing.
  TfmRptTitleEdit* dlg = CreateForm<TfmRptTitleEdit>(form->HeadingSource, 0, form);
  dlg->show();
  Settle();
  EXPECT_EQ(dlg->windowTitle(), "Report Title - Add");
  // Under the mask >AAAA, ab1z9 keeps its first four letters or digits in upper case and drops the
  // fifth.
  ExpectFieldRules(*dlg, {
      {.box = "ReportIDEdit", .caption = "&Report ID", .typed = "ab1z9", .after = "AB1Z",
       .rule = "edit mask >AAAA: four letters or digits, upper case"},
      {.box = "DescriptionEdit", .caption = "&Description",
       .typed = "A description that is much longer than forty-eight characters",
       .after = "A description that is much longer than forty-eig", .rule = "CHAR(48)"},
      {.box = "SaveBtn", .caption = "&Save"},
      {.box = "CancelBtn", .caption = "&Cancel"},
  });
  dlg->Close();
  dlg->Free();
}

TEST_F(EditorFields, TheColumnDialog) {
  open();
  form->ColumnTable.Last();
  // The last column's number is read before the dialog opens, since the dialog proposes one more
  // than it.
  const std::string next = std::to_string(form->ColumnTable.FieldByName("ColumnNo")->AsInteger() + 1);
  TfmRptColumnEdit* dlg = CreateForm<TfmRptColumnEdit>(form->ColumnSource, form->HeadingTable, 0, form);
  dlg->show();
  Settle();
  EXPECT_EQ(dlg->windowTitle(), "Report Column - Add");
  const std::string s70(70, 'x'), s64(64, 'x'), s40(40, 'f'), s32(32, 'f');
  // The 70 and 40 typed characters run past the 64- and 32-character limits, so only the first 64
  // or 32 stay.
  ExpectFieldRules(*dlg, {
      {.box = "ColumnNoEdit", .caption = "Column &#", .opens = next.c_str(), .rule = "proposes the last column's number + 1"},
      {.box = "WidthEdit", .caption = "&Width"},
      {.box = "Title1Edit", .typed = s70.c_str(), .after = s64.c_str(), .rule = "ColumnTitle1 CHAR(64)"},
      {.box = "Title2Edit", .typed = s70.c_str(), .after = s64.c_str(), .rule = "ColumnTitle2 CHAR(64)"},
      {.box = "FormatEdit", .typed = s40.c_str(), .after = s32.c_str(), .rule = "FormatData CHAR(32)"},
      {.box = "SaveBtn", .caption = "&Save"},
      {.box = "CancelBtn", .caption = "&Cancel"},
  });
  dlg->Close();
  dlg->Free();
}

TEST_F(EditorFields, TheColumnDialogShowsAStoredColumn) {
  open();
  // Column 6 is made current so the dialog opened in edit mode shows it.
  ASSERT_TRUE(form->ColumnTable.Locate("ColumnNo", {6}));
  TfmRptColumnEdit* dlg = CreateForm<TfmRptColumnEdit>(form->ColumnSource, form->HeadingTable, 1, form);
  dlg->show();
  Settle();
  EXPECT_EQ(dlg->windowTitle(), "Report Column - Edit");
  ExpectFieldRules(*dlg, {
      {.box = "ColumnNoEdit", .opens = "6"},
      {.box = "WidthEdit", .opens = "15"},
      {.box = "Title1Edit", .opens = ""},
      {.box = "Title2Edit", .opens = "Amount"},
      {.box = "FormatEdit", .opens = "\"$\"###,###.00", .rule = "FormatData kept and edited as it stands"},
      {.box = "Justify12", .opens = "[x]", .rule = "\"R\" shown as Right"},
      {.box = "Justify22", .opens = "[x]"},
      {.box = "JustifyData2", .opens = "[x]"},
      {.box = "JustifyData0", .opens = "[ ]"},
  });
  // Center chosen for the data: stored as "C".
  dlg->JustifyData->Button(1)->click();
  ClickButton(dlg->SaveBtn);
  EXPECT_EQ(form->ColumnTable.FieldByName("JustifyData")->AsString(), "C");
  dlg->Free();
}

// ------------------------------------------------------------ bulk updates and export

struct UpdateFields : ::testing::Test {
  // Only the tables these dialogs read are created: product and history tables in DATA, and the
  // fund tables in SHARED.
  void SetUp() override {
    data = dir.mkdir("DATA");
    shared = dir.mkdir("SHARED");
    std::vector<const schema::TableDef*> defs;
    for (const char* n : {"ANNUITY", "ARHIST", "STOCK", "SDEPOSIT", "SPHIST", "COMPANY", "PTYPE", "ADEPOSIT", "VANN",
                          "VANNSA", "VLIFE", "VLIFESA"})
      defs.push_back(schema::FindTableDef(n));
    schema::CreateTables(data, defs);
    schema::CreateTables(shared, {schema::FindTableDef("CUSIP"), schema::FindTableDef("ICLASS")});
    Session.AddAlias("dbKLDS", data);
    Session.AddAlias("dbSHARED", shared);
    // Companies are inserted out of name order, so the dialogs' sorted lists are really tested.
    ExecIn(data, "INSERT INTO COMPANY (Name) VALUES ('Zeta Funds')");
    ExecIn(data, "INSERT INTO COMPANY (Name) VALUES ('Acme Life')");
    ExecIn(data, "INSERT INTO PTYPE (Name) VALUES ('Growth')");
    ExecIn(shared, "INSERT INTO CUSIP (CUSIP, FundCode, FundName, MgmtName) VALUES ('ABC123456', 'F1', 'Growth Fund', 'Acme Mgmt')");
    // Registering both command sets lets main.Click open each dialog by its menu item name.
    RegisterUpdateCommands(main);
    RegisterReportCommands(main);
  }
  void TearDown() override {
    Session.DeleteAlias("dbKLDS");
    Session.DeleteAlias("dbSHARED");
  }
  // Opens a dialog from its menu item and runs `check` on it while it is on
  // screen.
  template <class T>
  void OnDialog(const char* item, std::function<void(T&)> check) {
    // The script fires when a T is shown modally, settles it, runs check and closes it with
    // Cancel. shown catches a menu item that opened nothing.
    TModalScript script;
    bool shown = false;
    script.expect<T>([&](T& f) {
      shown = true;
      Settle();
      check(f);
      return int(mrCancel);
    });
    main.Click(item);
    EXPECT_TRUE(shown) << item;
  }
  TempDir dir;
  QString data, shared;
  ScriptedDialogs dialogs;
  TfmMain main;
};

TEST_F(UpdateFields, TheGlobalUpdateInEachMode) {
  const std::string today = DateToStr(QDate::currentDate()).toStdString();
  struct Mode {
    const char* item;
    const char* caption;
    const char* rateCaption;
    const char* typed;
    const char* after;
    const char* dateCaption;
  };
  // There is one menu item per mode. The typed text and the text left after leaving the box show
  // each mode's format, so 5.25 becomes %5.2500 and 1234.5 becomes $1,234.5000.
  const Mode modes[] = {
      {"InterestRates1", "Global Update - Interest Rates", "&Interest Rate", "5.25", "%5.2500", "Rate Date"},
      // "&Price/Share" shares its letter with "&Product Type": the letter
      // goes to the next of the two in tab order, as it does on Windows.
      {"PriceShare1", "Global Update - Price Per Share", "", "1234.5", "$1,234.5000", "Price Date"},
      {"Dividends1", "Global Update - Dividends/Capital Gains", "&Distribution Amount", ".125", "$0.1250",
       "Distribution Date"},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.item);
    OnDialog<TfmGlobalUpdate>(m.item, [&](TfmGlobalUpdate& f) {
      EXPECT_EQ(f.Caption(), m.caption);
      // In price mode the caption's letter reaches another box, so the label text is checked
      // directly and the caption rule is left empty.
      if (!*m.rateCaption) EXPECT_EQ(f.RateEditLabel->text(), "&Price/Share");
      EXPECT_EQ(QApplication::focusWidget(), f.Rate) << "Rate is focused when the dialog opens";
      const std::string twenty(24, '1'), twentyShown(20, '1');
      ExpectFieldRules(f, {
          {.box = "Rate", .caption = m.rateCaption, .typed = m.typed, .after = m.after,
           .rule = "currency edit, 4 decimal places, the mode's display format"},
          {.box = "DividendDate", .caption = m.dateCaption, .opens = today.c_str(), .rule = "today, four-digit year"},
          {.box = "CompanyList", .caption = "Co&mpany"},
          {.box = "ProductList", .caption = "&Product Type"},
          {.box = "OKBtn", .caption = "&OK"},
      });
      // The lists sorted, their first item chosen.
      EXPECT_EQ(f.CompanyList->currentItem()->text(), "Acme Life");
      EXPECT_EQ(f.ProductList->currentItem()->text(), "Growth");
      // The dividend or capital gains choice is visible only in the dividend mode.
      EXPECT_EQ(f.UpdateType->isVisible(), QLatin1String(m.item) == QLatin1String("Dividends1"));
      EXPECT_EQ(f.Rate->maxLength(), 20) << "at most 20 characters";
    });
  }
  // The dividend mode is opened again to check its extra controls and its Tab order.
  OnDialog<TfmGlobalUpdate>("Dividends1", [&](TfmGlobalUpdate& f) {
    ExpectFieldRules(f, {
        {.box = "DividendRadio", .opens = "[x]", .rule = "\" Dividend\" selected first"},
        {.box = "CapitalGainsRadio", .opens = "[ ]"},
        {.box = "UpdateType", .caption = "&Type"},
    });
    // Tab order: Rate, the date, the two lists, OK, Close, Help, the type.
    QStringList order;
    QWidget* w = f.Rate;
    // Starting from Rate, each step takes the next widget in the focus chain that accepts Tab
    // focus and is visible within the dialog, giving eight names in Tab order.
    for (int i = 0; i < 8; ++i, w = w->nextInFocusChain()) {
      while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&f)) w = w->nextInFocusChain();
      order << w->objectName();
    }
    EXPECT_EQ(order, (QStringList{"Rate", "DividendDate", "CompanyList", "ProductList", "OKBtn", "CancelBtn", "HelpBtn",
                                  "DividendRadio"}));
  });
}

TEST_F(UpdateFields, TheUnitValueDialog) {
  const std::string today = DateToStr(QDate::currentDate()).toStdString();
  OnDialog<TfmGlobalUpdateCFQ>("GlobalUpdateByCusip", [&](TfmGlobalUpdateCFQ& f) {
    EXPECT_FALSE(f.OkBtn->isEnabled()) << "OK disabled at start";
    EXPECT_FALSE(f.FundEdit->isEnabled()) << "Fund # always disabled";
    EXPECT_FALSE(f.QuotronEdit->isEnabled()) << "Quotron Symbol disabled at start";
    ExpectFieldRules(f, {
        {.box = "ProductCategory0", .opens = "[x]", .rule = "\"Stocks/Funds\" selected at start"},
        {.box = "UpdateUsing0", .opens = "[x]", .rule = "\"By CUSIP, Fund #\" selected at start"},
        {.box = "FundNameLabel", .opens = "None Selected"},
        {.box = "AsofEdit", .opens = today.c_str(), .rule = "today, four-digit years"},
        {.box = "CusipEdit", .caption = "CUSIP", .typed = "abc123456", .after = "ABC123456", .rule = "upper-case input"},
        {.box = "FundEdit", .caption = "Fund #", .opens = "", .rule = "the fund number of the CUSIP"},
        {.box = "UnitValueEdit", .caption = "Unit Value", .typed = "12.5", .after = "$12.5000",
         .rule = "4 decimal places, display format $,0.0000;-$,0.0000"},
        {.box = "OkBtn", .caption = "&OK"},
    });
    // The CUSIP typed above exists in SHARED, so its fund number is filled in. With a CUSIP and a
    // value typed, OK is enabled.
    EXPECT_EQ(f.FundEdit->text(), "F1");
    EXPECT_TRUE(f.OkBtn->isEnabled());
    // Variable annuity: six places.
    f.CategoryButtons[1]->click();
    Settle();
    ExpectFieldRules(f, {{.box = "UnitValueEdit", .typed = "-1.5", .after = "-$1.500000",
                          .rule = "6 places and $,0.000000;-$,0.000000"}});
    // The second update method enables the symbol box, which takes upper-case input.
    f.UsingButtons[1]->click();
    Settle();
    ExpectFieldRules(f, {{.box = "QuotronEdit", .caption = "Quotron Symbol", .typed = "grwx", .after = "GRWX",
                          .rule = "upper-case input"}});
  });
}

// One STOCK row and one VLIFESA row carry the same CUSIP, so the preview has rows to show.
TEST_F(UpdateFields, TheUnitValuePreviewColumns) {
  ExecIn(data, "INSERT INTO STOCK (ClientID, DependentID, SequenceNo, Number, CUSIP, FundCode, Status) "
               "VALUES (1, 0, 1, 'S1', 'ABC123456', 'F1', 'A')");
  ExecIn(data, "INSERT INTO VLIFESA (Number, CUSIP, FundCode) VALUES ('L1', 'ABC123456', 'F1')");
  struct Category {
    int button;
    QStringList columns;
  };
  const Category categories[] = {
      {0, {"Number", "CUSIP", "FundCode", "QSymbol", "CurrentPrice", "CPAsOf", "CurrentValue", "AsOf", "Company",
           "ProductType", "Status"}},
      {2, {"Number", "CUSIP", "FundCode", "UnitValue", "UVAsOf", "UnitBalance", "CurrentValue", "AsOf"}},
  };
  for (const Category& c : categories) {
    SCOPED_TRACE(c.button);
    bool previewed = false;
    OnDialog<TfmGlobalUpdateCFQ>("GlobalUpdateByCusip", [&](TfmGlobalUpdateCFQ& f) {
      // In each category a CUSIP and a unit value are typed. OK then opens the preview as a second
      // modal dialog inside the first, handled by its own script.
      f.CategoryButtons[c.button]->click();
      TypeOver(f.CusipEdit, "ABC123456");
      TypeOver(f.UnitValueEdit, "10");
      TModalScript preview;
      preview.expect<TfmGlobalUpdateViewData>([&](TfmGlobalUpdateViewData& p) {
        previewed = true;
        EXPECT_EQ(p.Caption(), "Global Update - List of products to be updated");
        // The grid must show exactly these fields, in this order.
        EXPECT_EQ(p.RxDBGrid1->FieldNames(), c.columns) << "the visible columns in their order";
        for (const QString& col : c.columns)
          ExpectCell(p, {.box = "RxDBGrid1", .field = col.toLatin1().constData(),
                         .caption = col.toLatin1().constData(), .rule = "titled by the column name"});
        ExpectFieldRules(p, {{.box = "OkBtn", .caption = "&OK"}, {.box = "CancelBtn", .caption = "&Cancel"}});
        return int(mrCancel);
      });
      ClickButton(f.OkBtn);
    });
    // previewed is checked after the outer dialog closes, since the preview only appears when OK
    // runs.
    EXPECT_TRUE(previewed);
  }
}

TEST_F(UpdateFields, TheInvestmentClassDialog) {
  // One investment class is added so the list has an entry.
  ExecIn(shared, "INSERT INTO ICLASS (Name) VALUES ('Bonds')");
  OnDialog<TfmIClassUpdate>("InvestmentClasses1", [&](TfmIClassUpdate& f) {
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(f.CategoryButtons[i]->isChecked()) << "none selected at start";
    EXPECT_EQ(QApplication::focusWidget(), f.IClassList) << "focused when the window opens";
    ExpectFieldRules(f, {
        {.box = "ProductCategory0", .caption = "Annuity"},
        {.box = "ProductCategory1", .caption = "Stock/Fund"},
        {.box = "ProductCategory2", .caption = "Variable Annuity"},
        {.box = "ProductCategory3", .caption = "Variable Life"},
        {.box = "GoBtn", .caption = "&Update"},
        {.box = "CloseBtn", .caption = "&Close"},
    });
  });
}

// The tables come from the DATA folder created in SetUp, listed by file name in sorted order.
TEST_F(UpdateFields, TheDataExportDialog) {
  OnDialog<TfmExport>("ExportData1", [&](TfmExport& f) {
    EXPECT_TRUE(f.TableListBox->selectedItems().isEmpty());
    EXPECT_EQ(f.TableListBox->currentRow(), 0) << "the caret on the first entry";
    EXPECT_EQ(f.TableListBox->item(0)->text(), "ADEPOSIT.DB") << "sorted table file names";
    ExpectFieldRules(f, {
        {.box = "DataSource0", .opens = "[x]", .rule = "\"C&lient Base\" by default"},
        {.box = "ExportTableType0", .caption = "Comma Separated (CSV)", .opens = "[x]"},
        {.box = "ExportTableType1", .caption = "dBASE (DBF)", .opens = "[ ]"},
        {.box = "ExportTableType2", .caption = "FoxPro (DBF)", .opens = "[ ]"},
        {.box = "ExportTableType3", .caption = "Paradox (DB)", .opens = "[ ]"},
        {.box = "TableListBox", .caption = "Select &Table"},
        {.box = "DataSource", .caption = "Select &Database"},
        {.box = "DataSource1", .caption = "&Activity Calendar"},
        {.box = "DataSource2", .caption = "&Imaging"},
        {.box = "DataSource3", .caption = "&Shared"},
        {.box = "DataSource4", .caption = "&Mass Mailing"},
        {.box = "DataSource0", .caption = "C&lient Base"},
        {.box = "OKBtn", .caption = "&OK"},
        {.box = "CancelBtn", .caption = "Close"},
    });
  });
}

// ------------------------------------------------------------ query tool

TEST_F(UpdateFields, TheQueryToolAndItsPrintDialog) {
  // The menu item creates the window and sets frmQTool, which the test reads from here on.
  main.Click("SQLQueryTool1");
  ASSERT_NE(frmQTool, nullptr);
  TfrmQTool& w = *frmQTool;
  EXPECT_FALSE(w.PrintBtn->isEnabled()) << "disabled until a result is shown";
  EXPECT_FALSE(w.ExportBtn->isEnabled()) << "disabled until a result has rows";
  ExpectFieldRules(w, {
      {.box = "dirEdit", .caption = "Database L&ocation"},
      {.box = "queryLines", .caption = "S&QL Query"},
      {.box = "Grid", .caption = "SQL Query &Results"},
      {.box = "ActivateBtn", .caption = "&Activate"},
      {.box = "PrintBtn", .caption = "&Print"},
      {.box = "CloseBtn", .caption = "&Close"},
      {.box = "LoadBtn", .caption = "&Load"},
      {.box = "SaveBtn", .caption = "&Save "},
      {.box = "ExportBtn", .caption = "E&xport"},
  });
  // Pointing the tool at the DATA folder and running a query on COMPANY gives a result, which
  // enables Print.
  w.dirEdit->setText(data);
  w.queryLines->setPlainText("SELECT Name FROM COMPANY");
  ClickButton(w.ActivateBtn);
  ASSERT_TRUE(w.PrintBtn->isEnabled());
  TModalScript script;
  script.expect<TfrmQueryPrint>([&](TfrmQueryPrint& p) {
    Settle();
    // The title edit is enabled only while a column is current.
    EXPECT_EQ(p.EditTitle->isEnabled(), p.lstColumns->currentRow() >= 0) << "the title edit waits for a column";
    // Typing 9 into the margin leaves 5, the top of its range.
    ExpectFieldRules(p, {
        {.box = "txtLeftMargin", .caption = "Left Margin at", .opens = "1", .rule = "the shared left margin, 1.0 at first"},
        {.box = "spinLinesLeft", .caption = "Lines Left for New Page", .opens = "0"},
        {.box = "cboOrientation", .caption = "Orientation", .opens = "Portrait"},
        {.box = "chkPrintDateTime", .caption = "Print Date and Time", .opens = "[x]"},
        {.box = "txtLeftMargin", .typed = "9", .after = "5", .rule = "decimal, 0.25 to 5"},
        {.box = "CheckAllBtn", .caption = "Check &All"},
        {.box = "UncheckAllBtn", .caption = "&Uncheck All"},
        {.box = "ModifyBtn", .caption = "&Modify"},
        {.box = "FontBtn", .caption = "&Font"},
        {.box = "PrintBtn", .caption = "&Print / Preview"},
    });
    // The margin's step is 0.01: the Up and Down keys move it by that.
    p.txtLeftMargin->setText("1");
    // Enter puts the focus in the box so the arrow keys reach it.
    Enter(p.txtLeftMargin);
    QTest::keyClick(p.txtLeftMargin, Qt::Key_Up);
    EXPECT_EQ(p.txtLeftMargin->text(), "1.01");
    QTest::keyClick(p.txtLeftMargin, Qt::Key_Down);
    QTest::keyClick(p.txtLeftMargin, Qt::Key_Down);
    EXPECT_EQ(p.txtLeftMargin->text(), "0.99");
    // A column chosen: its title edit opens and its caption reaches it.
    p.lstColumns->setCurrentRow(0);
    Settle();
    ExpectFieldRules(p, {{.box = "EditTitle", .caption = "&Title", .opens = "Name"},
                         {.box = "lblColSize", .opens = "1.0", .rule = "the selected column's size"},
                         {.box = "EditTitle", .typed = "Insurer", .after = "Insurer",
                          .rule = "leaving the title edit stores its text as the column's title"}});
    return int(mrCancel);
  });
  ClickButton(w.PrintBtn);
  // The title stored when the edit was left is kept in the tool's settings, even though the print
  // dialog was cancelled.
  EXPECT_EQ(w.Globals.ColumnTitles, QStringList{"Insurer"});
  w.Close();
  Settle();
}

// ------------------------------------------------------------ report view and status

TEST_F(CommissionFields, TheReportViewAndTheReportStatus) {
  // The report view is built directly and loads CRPC's layout; its grid headings come from the
  // stored column titles.
  auto* v = new TfmRptView(nullptr);
  ASSERT_TRUE(v->LoadLayout("CRPC"));
  v->show();
  Settle();
  EXPECT_EQ(v->windowTitle(), "Report View - CRPC") << "the design caption, \" - \" and the report id";
  // The report date uses the long month-name format of the current day.
  EXPECT_EQ(v->ReportDate->text(), FormatDateTime("mmmm d, yyyy", QDate::currentDate()));
  // The heading rows: ColumnTitle1 and ColumnTitle2 of each column row.
  EXPECT_EQ(v->Grid->item(0, 2)->text(), "Due");
  EXPECT_EQ(v->Grid->item(1, 2)->text(), "Date");
  EXPECT_EQ(v->Grid->item(1, 4)->text(), "Number");
  EXPECT_EQ(v->CloseBtn->text(), "&Close");
  v->close();
  delete v;

  // A new status window starts at page 1 with no cancel request.
  TfrmPrintStatus status;
  EXPECT_EQ(status.windowTitle(), "Report Status");
  EXPECT_EQ(status.lblPageGen->text(), "Generating Page: 1") << "page 1 at creation";
  EXPECT_EQ(status.PageNumber, 1);
  EXPECT_FALSE(status.CancelRequested);
  EXPECT_EQ(status.CancelBtn->text(), "Cancel");
  status.SetGaugeMax(40);
  status.SetGaugeMax(0);
  EXPECT_EQ(status.Gauge->maximum(), 40) << "a maximum of 0 or less leaves the gauge's maximum";
}

// ------------------------------------------------------------ upload wizard

TEST_F(CommissionFields, TheUploadWizard) {
  // The wizard reads STARTUP.INI in the program folder, which points to the user folder. The
  // ZOZUV.INI there gives the data folder and the FTP server.
  dir.mkdir("PROGRAM");
  dir.mkdir("USER");
  dir.mkdir("DATA");
  {
    QFile f(dir.file("PROGRAM/STARTUP.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Directories]\r\nUser=" + dir.file("USER").toUtf8() + "\r\n");
    QFile u(dir.file("USER/ZOZUV.INI"));
    ASSERT_TRUE(u.open(QIODevice::WriteOnly));
    u.write("[Directories]\r\nData=" + dir.file("DATA").toUtf8() + "\r\n[FTPUpload]\r\nServer=upload.example.invalid\r\n");
  }
  {
    // Values left in form storage by earlier runs are deleted so the pages show their defaults.
    // The owner widget only gives the storage something to attach to.
    QWidget owner;
    TFormStorage stored(&owner, QStringLiteral("FTPToTarvicoWizard"));
    for (const char* name : {"FtpFolder", "Port", "UserName", "ArchiveName", "Server", "PlainLoginServer"})
      stored.DeleteValue(QLatin1String(name));
  }
  // The wizard is given the program folder, where STARTUP.INI was written.
  auto* w = CreateForm<TfrmWizFirst>(nullptr, dir.file("PROGRAM"));
  w->show();
  Settle();
  EXPECT_EQ(w->PageControl1->tabText(0), "&1 What To Send");
  EXPECT_EQ(w->PageControl1->tabText(1), "&2 Where To Send");
  EXPECT_EQ(w->PageControl1->tabText(2), "&3 Send");
  EXPECT_TRUE(w->DirectoryEdit->isReadOnly()) << "the folder is chosen with its button only";
  ExpectFieldRules(*w, {
      {.box = "FileListBox", .caption = "Select the files you wish to transfer"},
      {.box = "SelectAllBtn", .caption = "&Select All"},
      {.box = "UnselectAllBtn", .caption = "&Unselect All"},
      {.box = "cmdSend", .caption = "&Next"},
      {.box = "cmdCancel", .caption = "&Cancel"},
  });
  // Page 2 holds the connection settings. The user name and password start disabled and masked.
  w->PageControl1->setCurrentIndex(1);
  Settle();
  EXPECT_EQ(QApplication::focusWidget(), w->ArchiveNameEdit) << "the archive name gets the focus on page 2";
  EXPECT_EQ(w->UserNameEdit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(w->PasswordEdit->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(w->UserNameEdit->isEnabled());
  EXPECT_FALSE(w->PasswordEdit->isEnabled());
  // The server comes from the FTPUpload section of the user folder's INI file.
  ExpectFieldRules(*w, {
      {.box = "ArchiveNameEdit", .caption = "Compressed File Name", .opens = "your-name.zip"},
      {.box = "FtpFolderEdit", .caption = "Destination FTP Folder Name", .opens = "htdocs/remote/"},
      {.box = "ServerEdit", .caption = "Server Name or IP Address", .opens = "upload.example.invalid",
       .rule = "an empty server gets the upload server's address"},
      {.box = "UserNameEdit", .caption = "User Name"},
      {.box = "PasswordEdit", .caption = "Password"},
      {.box = "PortEdit", .caption = "Port", .opens = "21"},
      {.box = "PassiveCheck", .caption = "Use Passive FTP", .opens = "[x]"},
  });
  // On page 3 Next becomes Send, and the progress widgets stay hidden.
  w->PageControl1->setCurrentIndex(2);
  Settle();
  EXPECT_EQ(w->StatusLabel->text(), "Click Send to begin transmitting your files");
  EXPECT_EQ(w->cmdSend->text(), "&Send");
  for (QWidget* hidden : {static_cast<QWidget*>(w->Animate1), static_cast<QWidget*>(w->BytesLabel),
                          static_cast<QWidget*>(w->ProgressBar1), static_cast<QWidget*>(w->ProgressBar2)})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString() << " hidden until sending starts";
  w->Close();
  w->Free();
}

}  // namespace
