// The Product Control Center: its lists and totals, moving through persons,
// the editor protocol (new, open, save, cancel), delete and move with every
// detail row as one transaction, product find, deposit move, the hover text
// and the printed list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QHeaderView>
#include <QToolButton>

#include "clients/client_commands.h"
#include "clients/client_window.h"
#include "clients/lookup/client_lookup.h"
#include "core/main/main_window.h"
#include "platform/db/query.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "platform/win/help.h"
#include "products/center/product_center_window.h"
#include "products/center/product_editor.h"
#include "products/center/product_find_dialog.h"
#include "products/center/product_kinds.h"
#include "products/product_commands.h"
#include "../product_test_main.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

const QString KLDS = QStringLiteral("dbKLDS");
const QString IMG = QStringLiteral("dbIMAGING");

// Runs the queued events, so that posted work and delayed updates have happened before a test
// looks at the window.
void settle() { SettleEvents(); }

// A stand-in editor: what a real editor does through its product source.
class TTestEditor : public TProductEditor {
 public:
  // The caption is set here because the center adds the person's name to it; the create test
  // checks "Test Editor - Zimmer, Zoe".
  explicit TTestEditor(QWidget* owner) : TProductEditor(owner) { SetCaption(QStringLiteral("Test Editor")); }
  TDataSource DS;
  // The center reaches the product row through this source, so DS is what it binds and reads back
  // when the editor closes.
  TDataSource* ProductSource() override { return &DS; }
  // The row the center put behind DS for this showing; a test's fill callback reads and writes the
  // product through it.
  TDataSet& Row() { return *DS.DataSet(); }
  // Writes a field of that row by name, just as a real editor's controls would before it answers
  // OK.
  void set(const char* f, const QVariant& v) { Row().FieldByName(QLatin1String(f))->setValue(v); }
};

// Counts the rows of a table in one of the aliased databases, read straight from the files and not
// through the window.
int rowCount(const QString& db, const QString& table) { return TableRowCount(db, table); }
QStringList dump(const QString& db, const QString& table) { return DumpTable(db, table); }

// Each test gets fresh tables in a temporary folder, three persons and an open main window, and
// the fixture closes that window again in TearDown.
class ProductCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creates every table the center and its loaders open, including the detail tables that a
    // delete or move must cascade over.
    data.make({"LCLIENT", "CLIENT", "DEPEND", "POLICY", "ADEPOSIT", "ANNUITY", "SDEPOSIT", "STOCK", "VANNTX",
               "VANNSA", "VANN", "VLIFETX", "VLIFESA", "VLIFE", "OASSETS", "AGENTAPP", "PCRD", "PCOMM", "PPAY",
               "ACOMM", "AIXALLOC", "SCOMM", "PRBALHST", "UNDERW", "CIMAGE"});
    // Person 7 is a household of two (dependents 0 and 1), and person 9 stands alone; the names
    // are chosen so that "Abbott" sorts first and "Zimmer, Al" sorts before "Zimmer, Zoe".
    person(7, 0, "Zimmer, Zoe", "555-0107");
    person(7, 1, "Zimmer, Al", "555-0171");
    person(9, 0, "Abbott, Ann", "555-0109");
    // Every kind that has a product table gets the test editor, so New and Open show TTestEditor
    // and never a real editor.
    for (const TProductKind& k : ProductKinds())
      if (HasProductTable(k.code))
        SetProductEditor(k.code, [](TfmProductE1& c) { return CreateForm<TTestEditor>(&c); });
    main = OpenProductMain();
    settle();
  }
  // The editor factories are global, so they are cleared here; otherwise a later test would still
  // get TTestEditor.
  void TearDown() override {
    CloseTestMain(main);
    for (const TProductKind& k : ProductKinds()) SetProductEditor(k.code, {});
  }
  static void person(int id, int dep, const char* name, const char* phone) {
    // The SSN ends in the id, so person 9 shows as "123-45-679" in the status bar and in the
    // printed list.
    AddRow(KLDS, "LCLIENT", {{"ClientID", id}, {"DependentID", dep}, {"SearchName", name}, {"PreferredPhone", phone},
                             {"SSN", QString("123-45-67%1").arg(id)}});
  }
  TfmProductE1* openOn(int id, int dep) { return OpenCenterOn(id, dep); }
  // Creates a product of a kind through the New menu; the editor fills the
  // fields and answers OK (or the given result).
  void create(int kind, std::function<void(TTestEditor&)> fill, int result = mrOk) {
    // The script answers the next modal TTestEditor with the fill callback's result instead of
    // waiting for a user.
    TModalScript script;
    script.expect<TTestEditor>([&](TTestEditor& e) {
      fill(e);
      return result;
    });
    // Triggers each New-menu action whose data equals the kind; the editor then runs inside that
    // call.
    for (QAction* a : fmProductE1->PopupMenuNew->actions())
      if (a->data().toInt() == kind) a->trigger();
    settle();
    // A pending count of zero shows that the editor was actually shown; when no editor opens, the
    // expectation is still queued.
    EXPECT_EQ(script.pending(), 0);
  }
  // The product list as "label|number|units|value|asof|invested" lines.
  QStringList list() {
    // Reads the in-memory product list row by row and builds one line from each row's display
    // strings.
    QStringList out;
    TMemTable& m = fmProductE1->MTProduct;
    // The cursor walk moves the current product, so the bookmark is taken to put the selection
    // back afterwards.
    const TBookmark b = m.GetBookmark();
    for (m.First(); !m.Eof(); m.Next()) {
      auto s = [&m](const char* f) { return m.FieldByName(QLatin1String(f))->AsString(); };
      // CurrentValue is written as a plain float with two decimals, while the other columns keep
      // the center's own formatting ("$125.00", "3.5%", "*").
      out << QStringList{s("LMLabel"), s("Number"), s("TotalUnits"),
                         QString::number(m.FieldByName("CurrentValue")->AsFloat(), 'f', 2), s("AsOf"), s("ICBalance")}
                 .join('|');
    }
    // An empty list gives an invalid bookmark, and then there is nothing to go back to.
    if (b.valid) m.GotoBookmark(b);
    return out;
  }
  QString current(const char* field) { return fmProductE1->MTProduct.FieldByName(field)->AsString(); }
  // Leaves the cursor on the first row whose Number matches; when nothing matches, the cursor
  // stays at Eof and the result is false.
  bool selectRow(const QString& number) {
    TMemTable& m = fmProductE1->MTProduct;
    for (m.First(); !m.Eof(); m.Next())
      if (m.FieldByName("Number")->AsString() == number) return true;
    return false;
  }

  TempDir tmp;
  TDataFolders data{tmp};
  ScriptedDialogs dialogs;
  TfmMain* main = nullptr;
};

// ------------------------------------------------------------------ opening, persons

TEST_F(ProductCenterTest, MainMenuOpensOnFirstPersonBySearchNameAndDisablesItsCommands) {
  // Opens the center the way a user does, through the main menu item, without naming a person.
  main->Click("Products1");
  settle();
  ASSERT_NE(fmProductE1, nullptr);
  EXPECT_EQ(fmProductE1->CurrentClientID, 9);  // "Abbott" sorts first, not the lowest ID
  // Both the menu item and the speed button stay disabled while the center is open, and they are
  // enabled again once it closes.
  EXPECT_FALSE(main->Products1->isEnabled());
  EXPECT_FALSE(main->ProductSBtn->isEnabled());
  EXPECT_EQ(main->Products1->shortcut(), QKeySequence("Ctrl+R"));
  // The status ID is client-dependent-sequence, and the sequence is 0 here because the person has
  // no product selected.
  EXPECT_EQ(fmProductE1->StatusID->text(), "9-0-0");
  EXPECT_EQ(fmProductE1->StatusName->text(), "Abbott, Ann");
  EXPECT_EQ(fmProductE1->StatusSSN->text(), "123-45-679");
  EXPECT_EQ(fmProductE1->MTProduct.RecordCount(), 0);
  EXPECT_EQ(fmProductE1->OpenBtn->accessibleName(), "Open");
  // Closing the window also clears the global fmProductE1 pointer, which is what the next check
  // relies on.
  fmProductE1->Close();
  settle();
  EXPECT_EQ(fmProductE1, nullptr);
  EXPECT_TRUE(main->Products1->isEnabled());
  EXPECT_TRUE(main->ProductSBtn->isEnabled());
}

TEST_F(ProductCenterTest, RightsTestRefusesLevel100) {
  // The limit lies between 99 and 100: level 100 gets the refusal message and no window, while 99
  // opens the center.
  main->State.UserLogin = "clerk";
  main->State.UserLevelNum = 100;
  main->Click("Products1");
  settle();
  EXPECT_EQ(fmProductE1, nullptr);
  EXPECT_EQ(dialogs.last(), "Insufficient Rights to view this information");
  main->State.UserLevelNum = 99;
  main->Click("Products1");
  settle();
  EXPECT_NE(fmProductE1, nullptr);
}

TEST_F(ProductCenterTest, RelationsListAndSwitchingPersons) {
  // When the window shows the dependent, the household head (dependent 0) appears bracketed in the
  // relations list.
  openOn(7, 1);
  ASSERT_EQ(fmProductE1->DependentList->count(), 1);
  EXPECT_EQ(fmProductE1->DependentList->item(0)->text(), "[Zimmer, Zoe] - 555-0107");
  // Nothing selected: a double-click does nothing.
  fmProductE1->DependentListDblClick();
  EXPECT_EQ(fmProductE1->CurrentDependentID, 1);
  // Only a double-click on a selected row switches the person; the entry that is shown changes
  // with the person.
  fmProductE1->DependentList->setCurrentRow(0);
  fmProductE1->DependentListDblClick();
  EXPECT_EQ(fmProductE1->CurrentClientID, 7);
  EXPECT_EQ(fmProductE1->CurrentDependentID, 0);
  EXPECT_EQ(fmProductE1->StatusName->text(), "Zimmer, Zoe");
  ASSERT_EQ(fmProductE1->DependentList->count(), 1);
  EXPECT_EQ(fmProductE1->DependentList->item(0)->text(), "Zimmer, Al - 555-0171");
  // A person without household has an empty relations list.
  openOn(9, 0);
  EXPECT_EQ(fmProductE1->DependentList->count(), 0);
  // The search box moves the client list and the lists follow.
  fmProductE1->SearchEdit->setText("Zim");
  emit fmProductE1->SearchEdit->textEdited("Zim");
  EXPECT_EQ(fmProductE1->CurrentClientID, 7);
  EXPECT_EQ(fmProductE1->CurrentDependentID, 1);  // "Zimmer, Al" before "Zimmer, Zoe"
}

// A product saved for the shown person elsewhere (another window, another
// workstation) is listed once the user clicks the person's row in the client
// list or moves into the list, though the row does not change.
TEST_F(ProductCenterTest, ClickingOrEnteringTheClientListListsTheRowsPersonAfresh) {
  openOn(7, 0);
  TDBGrid* grid = fmProductE1->ClientList;
  // The current row of the client list, which the click below must not change.
  const int row = grid->CurrentRow();
  ASSERT_GE(row, 0);
  ASSERT_EQ(grid->Model()->valueAt(row, "SearchName").toString(), "Zimmer, Zoe");
  EXPECT_TRUE(list().isEmpty());
  // Rows are written straight to the table, behind the center's back, so they appear only when the
  // list is built again.
  auto addPolicy = [](int seq, const char* number) {
    AddRow(KLDS, "POLICY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", seq}, {"Number", number},
                            {"Status", "A"}});
  };
  addPolicy(1, "P-1");
  // A mouse click on a cell of the current row.
  const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, QPointF(at), QPointF(grid->viewport()->mapToGlobal(at)), Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &e);
  }
  settle();
  EXPECT_EQ(grid->CurrentRow(), row);
  // A policy shows "*" for units and for invested, and an empty AsOf, as built from the POLICY
  // row.
  EXPECT_EQ(list(), QStringList{"PO|P-1|*|0.00||*"});
  // Tabbing into the list.
  addPolicy(2, "P-2");
  // A tab into the grid counts as entering the list and rebuilds it, so P-2 joins P-1.
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(grid, &in);
  EXPECT_EQ(list().size(), 2);
  // Coming back to the window is not entering the list.
  addPolicy(3, "P-3");
  // Focus that comes back because the window was activated does not rebuild, so P-3 stays unlisted
  // until the next click or tab.
  QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(grid, &back);
  EXPECT_EQ(list().size(), 2);
}

// ------------------------------------------------------------------ protocol and lists

TEST_F(ProductCenterTest, ProductsOfEveryKindCreatedThroughTheProtocolWithTheirTotals) {
  openOn(7, 0);
  create(pkPolicy, [](TTestEditor& e) {
    // A new product opens the editor with EditMode 3; opening an existing one uses 2 (see
    // NumberingCancelAndReopen).
    EXPECT_EQ(e.EditMode, 3);
    EXPECT_EQ(e.Caption(), "Test Editor - Zimmer, Zoe");
    // The center fills a new row's defaults before the editor sees it.
    EXPECT_EQ(e.Row().FieldByName("Mode")->AsString(), "Monthly");  // defaults of a new row
    e.set("Number", "POL-1");
    e.set("CurrentValue", 1500.0);
    e.set("IssueDate", QDate(2020, 3, 4));
  });
  create(pkAnnuity, [](TTestEditor& e) {
    e.set("Number", "FA-1");
    e.set("CurrentRate", 3.5);
    e.set("CurrentValue", 2000.0);
  });
  create(pkAnnuity, [](TTestEditor& e) {
    e.set("Number", "IA-1");
    // The SubType makes this annuity list as "IA" where FA-1 lists as "FA".
    e.set("SubType", "1");
  });
  create(pkStock, [](TTestEditor& e) {
    e.set("Number", "SF-1");
    e.set("CurrentPrice", 10.0);
    e.set("CUSIP", "123456789");
    e.set("IRAType", "4");
  });
  create(pkVAnnuity, [](TTestEditor& e) { e.set("Number", "VA-1"); });
  create(pkVLife, [](TTestEditor& e) { e.set("Number", "VL-1"); });
  create(pkOtherAsset, [](TTestEditor& e) {
    e.set("Number", "AL-1");
    e.set("CurrentValue", 300.0);
  });
  create(pkAgentApp, [](TTestEditor& e) {
    // An appointment lists as Number joined to LicenseState, so "123" and "TX" become "123-TX".
    e.set("Number", "123");
    e.set("LicenseState", "TX");
  });
  // Saving selects the saved row.
  EXPECT_EQ(current("Number"), "123-TX");
  EXPECT_EQ(fmProductE1->CurrentSequenceNo, 1);

  // Detail rows: two fund trades and a declared dividend not reinvested,
  // annuity deposits, contract transactions and sub-accounts.
  auto dep = [](const char* t, int seq, QList<QPair<QString, QVariant>> more) {
    more << QPair<QString, QVariant>{"ClientID", 7} << QPair<QString, QVariant>{"DependentID", 0}
         << QPair<QString, QVariant>{"SequenceNo", seq};
    AddRow(KLDS, t, more);
  };
  // Fund units are 10.5 + 2.0 = 12.50; the declared row without RID is left out, and the invested
  // figure is 105 + 20 = $125.00.
  dep("SDEPOSIT", 1, {{"DepositDate", QDate(2021, 1, 1)}, {"Shares", 10.5}, {"InitialContribution", 105.0}});
  dep("SDEPOSIT", 1, {{"DepositDate", QDate(2021, 2, 1)}, {"Shares", 2.0}, {"InitialContribution", 20.0},
                      {"Declared", true}, {"RID", true}});
  dep("SDEPOSIT", 1, {{"DepositDate", QDate(2021, 3, 1)}, {"Shares", 5.0}, {"InitialContribution", 50.0},
                      {"Declared", true}});
  // Annuity deposits add up to the invested figure: 1000 + 250 = $1,250.00.
  dep("ADEPOSIT", 1, {{"DepositDate", QDate(2021, 1, 1)}, {"Amount", 1000.0}});
  dep("ADEPOSIT", 1, {{"DepositDate", QDate(2021, 2, 1)}, {"Amount", 250.0}});
  AddRow(KLDS, "VANNTX", {{"Number", "VA-1"}, {"TxDate", QDate(2021, 1, 1)}, {"Amount", 500.0}, {"Units", 20.0}});
  // The sub-accounts give the value, 400 + 150 = 550.00, and the later AsOf, 6/30/2022; the
  // transaction gives 20 units and $500.00 invested.
  AddRow(KLDS, "VANNSA", {{"Number", "VA-1"}, {"CUSIP", "A"}, {"CurrentValue", 400.0}, {"UnitBalance", 8.0},
                          {"AsOf", QDate(2022, 5, 1)}});
  AddRow(KLDS, "VANNSA", {{"Number", "VA-1"}, {"CUSIP", "B"}, {"CurrentValue", 150.0}, {"UnitBalance", 2.0},
                          {"AsOf", QDate(2022, 6, 30)}});
  // The detail rows were written directly, so the list has to be built again before its totals
  // reflect them.
  fmProductE1->BuildProductList();

  // Loader order: funds, variable annuities, variable life, annuities,
  // policies, other assets, appointments.
  EXPECT_EQ(list(), (QStringList{"SF|SF-1|12.50|0.00||$125.00", "VA|VA-1|20.00|550.00|6/30/2022|$500.00",
                                 "VL|VL-1|.00|0.00||$.00", "FA|FA-1|3.5%|2000.00||$1,250.00",
                                 "IA|IA-1|%|0.00||$.00", "PO|POL-1|*|1500.00||*", "AL|AL-1|*|300.00||*",
                                 "AA|123-TX|*|0.00|*|*"}));
  ASSERT_TRUE(selectRow("SF-1"));
  // The fund's balance is the same $125.00 as its invested column, and the unit price shows the
  // $10.00 set in the editor.
  EXPECT_EQ(current("SFBalance"), "$125.00");
  EXPECT_EQ(current("UnitPrice"), "$10.00");
  EXPECT_EQ(current("IRAType"), "Roth");
  EXPECT_EQ(current("Cusip"), "123456789");
  ASSERT_TRUE(selectRow("POL-1"));
  // The issue date set in the editor shows in SDate as MM/dd/yyyy.
  EXPECT_EQ(current("SDate"), "03/04/2020");
  EXPECT_EQ(current("Status"), "Active");
}

TEST_F(ProductCenterTest, NumberingCancelAndReopen) {
  openOn(7, 0);
  // The existing sequences are 1 and 3, with a gap at 2.
  for (int seq : {1, 3}) AddRow(KLDS, "POLICY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", seq},
                                                 {"Number", QString("P%1").arg(seq)}});
  fmProductE1->BuildProductList();
  create(pkPolicy, [](TTestEditor& e) {
    // A new number is the highest existing one plus one (3 + 1 = 4); the gap at 2 is not reused.
    EXPECT_EQ(e.Row().FieldByName("SequenceNo")->AsInteger(), 4);
    e.set("Number", "P4");
  });
  EXPECT_EQ(ColumnValues(KLDS, "POLICY", "Number"), (QStringList{"P1", "P3", "P4"}));
  // Cancelling a new product leaves no row behind.
  create(pkPolicy, [](TTestEditor& e) { e.set("Number", "gone"); }, mrCancel);
  EXPECT_EQ(ColumnValues(KLDS, "POLICY", "Number"), (QStringList{"P1", "P3", "P4"}));
  // Cancelling an existing product's editor leaves the row as it was.
  ASSERT_TRUE(selectRow("P3"));
  {
    TModalScript script;
    script.expect<TTestEditor>([](TTestEditor& e) {
      // Opening an existing product gives EditMode 2; the change to Number is dropped by the
      // cancel.
      EXPECT_EQ(e.EditMode, 2);
      e.set("Number", "changed");
      return int(mrCancel);
    });
    fmProductE1->OpenBtnClick();
  }
  EXPECT_EQ(ColumnValues(KLDS, "POLICY", "Number"), (QStringList{"P1", "P3", "P4"}));
  EXPECT_EQ(current("Number"), "P3");
  // After the cancel the policy table has left edit mode and is browsing again.
  EXPECT_EQ(fmProductE1->DBpolicy.State(), dsBrowse);
  // Deleting the last number gives it again.
  ASSERT_TRUE(selectRow("P4"));
  // The delete asks for confirmation, and this queues the Yes answer for it.
  dialogs.answer(mrYes);
  fmProductE1->DeleteBtnClick();
  // After P4 is deleted the highest sequence is 3, so the next new policy is numbered 4 again.
  create(pkPolicy, [](TTestEditor& e) { EXPECT_EQ(e.Row().FieldByName("SequenceNo")->AsInteger(), 4); });
}

TEST_F(ProductCenterTest, CancelledAnnuityWithSavedDepositRebuildsTheList) {
  openOn(7, 0);
  create(pkAnnuity, [](TTestEditor& e) { e.set("Number", "FA-1"); });
  TModalScript script;
  // The editor saves a deposit on its own and sets DetailChanged before cancelling; the center
  // must then rebuild the list even though the product itself was cancelled.
  script.expect<TTestEditor>([](TTestEditor& e) {
    AddRow(KLDS, "ADEPOSIT", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Amount", 75.0},
                              {"DepositDate", QDate(2021, 1, 1)}});
    e.DetailChanged = true;
    return int(mrCancel);
  });
  fmProductE1->OpenBtnClick();
  // The invested figure now includes the 75.00 deposit that was saved during the cancelled edit.
  EXPECT_EQ(current("ICBalance"), "$75.00");
}

// ------------------------------------------------------------------ delete and move

class CascadeTest : public ProductCenterTest {
 protected:
  // A policy (7,0,1) and an other person's policy (9,0,1), each with a row
  // in every detail table.
  void policies() {
    // Client 9's rows share every table with client 7's, so a cascade that spilled over to other
    // rows would show up as missing 9s.
    for (int id : {7, 9}) {
      AddRow(KLDS, "POLICY", {{"ClientID", id}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", QString("P%1").arg(id)}});
      const QList<QPair<QString, QVariant>> key = {{"ClientID", id}, {"DependentID", 0}, {"SequenceNo", 1}};
      AddRow(KLDS, "PCOMM", key + QList<QPair<QString, QVariant>>{{"Agent", "Al"}});
      AddRow(KLDS, "PPAY", key + QList<QPair<QString, QVariant>>{{"Number", QString("P%1").arg(id)},
                                                                 {"DateRecv", QDate(2021, 1, 1)}});
      AddRow(KLDS, "PCRD", key + QList<QPair<QString, QVariant>>{{"FileType", 1}, {"DateRecv", QDate(2021, 1, 1)}});
      AddRow(KLDS, "PRBALHST", key + QList<QPair<QString, QVariant>>{{"FileType", 1}, {"Number", QString("P%1").arg(id)},
                                                                     {"YearNo", 2021}});
      AddRow(KLDS, "UNDERW", key + QList<QPair<QString, QVariant>>{{"FileType", 1}, {"UWType", "EXAM"}});
      AddRow(IMG, "CIMAGE", key + QList<QPair<QString, QVariant>>{{"FileType", 2}, {"ImageDesc", "app"}});
    }
    // A receipt of the same key but another kind stays.
    AddRow(KLDS, "PCRD", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 3},
                          {"DateRecv", QDate(2021, 2, 2)}});
  }
  // Dumps every table a policy or annuity cascade can touch, so that a failed step can be compared
  // with the state before it.
  QStringList allTables() {
    QStringList out;
    for (const char* t : {"POLICY", "PCOMM", "PPAY", "PCRD", "PRBALHST", "UNDERW", "ANNUITY", "ACOMM", "ADEPOSIT",
                          "AIXALLOC"})
      out << dump(KLDS, t);
    out << dump(IMG, "CIMAGE");
    return out;
  }
  // Makes a table's deletes or updates fail inside the engine.
  void failOn(const QString& table, const char* what) {
    // Adds a SQLite trigger named "fail" that aborts every DELETE, UPDATE or INSERT on the table;
    // this needs the sqlite3 tool on the PATH.
    const QString file = data.folder(KLDS) + "/" + table + ".DB";
    // The trigger name is fixed, so the same table can hold only one such trigger at a time; the
    // save-refusal test drops it before calling failOn again.
    const QString sql = QString("CREATE TRIGGER fail BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'disk went away'); END;")
                            .arg(what, table);
    ASSERT_EQ(QProcess::execute("sqlite3", {file, sql}), 0);
  }
};

TEST_F(CascadeTest, DeletingAPolicyRemovesEveryDetailRowOfThatPolicyOnly) {
  policies();
  openOn(7, 0);
  dialogs.answer(mrYes);
  fmProductE1->DeleteBtnClick();
  // Exactly one message appears, the confirmation; a successful delete shows nothing more.
  EXPECT_EQ(dialogs.texts(), QStringList{"Delete Selected, Are You Sure?"});
  for (const char* t : {"POLICY", "PCOMM", "PPAY", "PRBALHST", "UNDERW"})
    EXPECT_EQ(ColumnValues(KLDS, t, "ClientID"), QStringList{"9"}) << t;
  // Client 7's receipt of FileType 3 stays beside client 9's FileType 1 row; only the policy's own
  // receipt kind is deleted.
  EXPECT_EQ(ColumnValues(KLDS, "PCRD", "FileType"), (QStringList{"3", "1"}));
  // CIMAGE lives in the imaging database, and its row goes along with the rest of the cascade.
  EXPECT_EQ(ColumnValues(IMG, "CIMAGE", "ClientID"), QStringList{"9"});
  EXPECT_EQ(fmProductE1->MTProduct.RecordCount(), 0);
}

TEST_F(CascadeTest, AFailingStepLeavesEveryTableAsItWas) {
  policies();
  // The delete fails at PCRD, after some tables may already have been handled, so everything
  // before that step must be rolled back.
  failOn("PCRD", "DELETE");
  openOn(7, 0);
  const QStringList before = allTables();
  dialogs.answer(mrYes);
  fmProductE1->DeleteBtnClick();
  ASSERT_FALSE(dialogs.messages().empty());
  EXPECT_EQ(dialogs.messages().back().type, mtError);
  EXPECT_FALSE(dialogs.last().isEmpty());
  // Every table, including CIMAGE in the other database, matches its dump from before the delete.
  EXPECT_EQ(allTables(), before);
  // The product stays in the list and the policy table is back to browsing, as if no delete had
  // been tried.
  EXPECT_EQ(fmProductE1->MTProduct.RecordCount(), 1);
  EXPECT_EQ(fmProductE1->DBpolicy.State(), dsBrowse);
}

TEST_F(CascadeTest, DeletingAVariableAnnuityRemovesItsSubAccountsAndTransactionsByNumber) {
  AddRow(KLDS, "VANN", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "VA-1"}});
  // The sub-accounts and transactions are keyed by contract number, so the rows of VA-2 (with no
  // VANN row) must survive.
  for (const char* n : {"VA-1", "VA-2"}) {
    AddRow(KLDS, "VANNSA", {{"Number", n}, {"CUSIP", "A"}});
    AddRow(KLDS, "VANNTX", {{"Number", n}, {"TxDate", QDate(2021, 1, 1)}});
  }
  openOn(7, 0);
  dialogs.answer(mrYes);
  fmProductE1->DeleteBtnClick();
  EXPECT_EQ(rowCount(KLDS, "VANN"), 0);
  EXPECT_EQ(ColumnValues(KLDS, "VANNSA", "Number"), QStringList{"VA-2"});
  EXPECT_EQ(ColumnValues(KLDS, "VANNTX", "Number"), QStringList{"VA-2"});
}

TEST_F(CascadeTest, DeleteAndMoveOnAnEmptyList) {
  openOn(9, 0);
  dialogs.answer(mrYes);
  fmProductE1->DeleteBtnClick();
  fmProductE1->MoveBtnClick();
  fmProductE1->TrackingBtnClick();
  // Four messages come from three clicks, and the delete's confirmation is asked before any Empty
  // Product List message.
  EXPECT_EQ(dialogs.texts(), (QStringList{"Delete Selected, Are You Sure?", "Empty Product List",
                                          "Empty Product List", "Empty Product List"}));
}

TEST_F(CascadeTest, MovingAnAnnuityToADependentRenumbersItWithItsRows) {
  // The dependent already has annuities 1 and 2.
  for (int seq : {1, 2}) AddRow(KLDS, "ANNUITY", {{"ClientID", 7}, {"DependentID", 1}, {"SequenceNo", seq}});
  AddRow(KLDS, "ANNUITY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "FA-9"}});
  const QList<QPair<QString, QVariant>> key = {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}};
  AddRow(KLDS, "ACOMM", key + QList<QPair<QString, QVariant>>{{"Agent", "Al"}});
  AddRow(KLDS, "ADEPOSIT", key + QList<QPair<QString, QVariant>>{{"DepositDate", QDate(2021, 1, 1)}, {"Amount", 5.0}});
  AddRow(KLDS, "AIXALLOC", key + QList<QPair<QString, QVariant>>{{"AllocationName", "S&P"}});
  AddRow(KLDS, "PCRD", key + QList<QPair<QString, QVariant>>{{"FileType", 2}, {"DateRecv", QDate(2021, 1, 1)}});
  openOn(7, 0);

  TModalScript script;
  auto pick = [&script](int id, int dep) {
    // Stands in for the client lookup dialog and answers with the target person, just as a user's
    // pick would.
    script.expect<TfmClientLookup>([id, dep](TfmClientLookup& l) {
      l.ClientID = id;
      l.DependentID = int16_t(dep);
      return int(mrOk);
    });
  };
  // Its own person: refused before any question.
  pick(7, 0);
  fmProductE1->MoveBtnClick();
  // The same person is turned away with no confirmation question, so dialogs.clear() resets the
  // log before the real move.
  EXPECT_EQ(dialogs.texts(), QStringList{"Same Target Client Selected"});
  dialogs.clear();
  pick(7, 1);
  dialogs.answer(mrYes);
  fmProductE1->MoveBtnClick();
  EXPECT_EQ(dialogs.texts(), QStringList{"Are You Sure?"});
  // Each detail row follows the annuity to dependent 1 and sequence 3; none of them keeps the old
  // key (7,0,1).
  for (const char* t : {"ACOMM", "ADEPOSIT", "AIXALLOC", "PCRD"}) {
    EXPECT_EQ(ColumnValues(KLDS, t, "DependentID"), QStringList{"1"}) << t;
    EXPECT_EQ(ColumnValues(KLDS, t, "SequenceNo"), QStringList{"3"}) << t;
  }
  // The moved annuity (FA-9) now sits after the dependent's two unnamed ones, at sequences 1, 2
  // and 3.
  EXPECT_EQ(ColumnValues(KLDS, "ANNUITY", "Number"), (QStringList{"", "", "FA-9"}));
  EXPECT_EQ(ColumnValues(KLDS, "ANNUITY", "SequenceNo"), (QStringList{"1", "2", "3"}));
  // Person 7-0 no longer owns the annuity, so the shown list is empty.
  EXPECT_EQ(fmProductE1->MTProduct.RecordCount(), 0);  // the product left the list
}

TEST_F(CascadeTest, AMoveThatHitsAKeyViolationChangesNothing) {
  policies();
  // A stray commission split already sits on the key the policy would get.
  AddRow(KLDS, "PCOMM", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 2}, {"Agent", "Al"}});
  openOn(7, 0);
  const QStringList before = allTables();
  TModalScript script;
  script.expect<TfmClientLookup>([](TfmClientLookup& l) {
    l.ClientID = 9;
    l.DependentID = 0;
    return int(mrOk);
  });
  dialogs.answer(mrYes);
  fmProductE1->MoveBtnClick();
  // The key violation in PCOMM aborts the whole move, and every table, POLICY included, matches
  // the dump taken before it.
  EXPECT_EQ(dialogs.messages().back().type, mtError);
  EXPECT_EQ(allTables(), before);
  EXPECT_EQ(fmProductE1->MTProduct.RecordCount(), 1);
}

// ------------------------------------------------------------------ find and deposit move

TEST_F(ProductCenterTest, FindByAccountNumberLandsOnTheProduct) {
  // The OASSETS row "LOAN-7" and the POLICY row "LOAN-7" share a number, so the category picks
  // which of them is found.
  AddRow(KLDS, "OASSETS", {{"ClientID", 7}, {"DependentID", 1}, {"SequenceNo", 1}, {"Number", "HOUSE-1"}});
  AddRow(KLDS, "OASSETS", {{"ClientID", 7}, {"DependentID", 1}, {"SequenceNo", 2}, {"Number", "LOAN-7"}});
  AddRow(KLDS, "POLICY", {{"ClientID", 7}, {"DependentID", 1}, {"SequenceNo", 1}, {"Number", "LOAN-7"}});
  openOn(9, 0);
  TModalScript script;
  script.expect<TfmProductFind>([](TfmProductFind& f) {
    // With the category at index 5 and the prefix "LO", the find lands on the OASSETS row (label
    // AL, sequence 2) and not on the policy.
    f.CategoryList->setCurrentIndex(5);
    f.Edit1->setText("LO");
    f.OkClick();
    return int(mrOk);
  });
  fmProductE1->ByAccountNumber1Click();
  EXPECT_EQ(fmProductE1->CurrentClientID, 7);
  EXPECT_EQ(fmProductE1->CurrentDependentID, 1);
  EXPECT_EQ(current("Number"), "LOAN-7");
  EXPECT_EQ(current("LMLabel"), "AL");
  EXPECT_EQ(fmProductE1->StatusName->text(), "Zimmer, Al");
  // The status ID ends in 2, the sequence of the product that was found.
  EXPECT_EQ(fmProductE1->StatusID->text(), "7-1-2");
  // The find leaves both tables on their usual indexes: search-name order for clients and the
  // primary index for other assets.
  EXPECT_EQ(fmProductE1->DBlclient.IndexName(), "BySearchName");
  EXPECT_EQ(fmProductE1->DBoasset.IndexName(), "");
  // Cancel reloads the current person and selects nothing new.
  script.answer(mrCancel);
  fmProductE1->ByAccountNumber1Click();
  EXPECT_EQ(fmProductE1->CurrentClientID, 7);
}

TEST_F(ProductCenterTest, MoveDepositsGivesEveryRowToTheTargetHolding) {
  AddRow(KLDS, "STOCK", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "A-1"}});
  AddRow(KLDS, "STOCK", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "B-1"}});
  for (int d = 1; d <= 2; ++d)
    AddRow(KLDS, "SDEPOSIT", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1},
                              {"DepositDate", QDate(2021, d, 1)}, {"Shares", 3.0}});
  openOn(7, 0);
  TModalScript script;
  // The holding itself: nothing moves.
  script.expect<TfmDepositMove>([](TfmDepositMove& m) {
    m.SearchText->setText("A");
    m.OkBtnClick();
    return int(mrOk);
  });
  dialogs.answer(mrYes);
  fmProductE1->MoveDeposits1Click();
  EXPECT_EQ(dialogs.last(), "Same Target Product Selected");
  EXPECT_EQ(current("TotalUnits"), "6.00");
  script.expect<TfmDepositMove>([](TfmDepositMove& m) {
    m.SearchText->setText("B");
    m.OkBtnClick();
    return int(mrOk);
  });
  dialogs.answer(mrYes);
  fmProductE1->MoveDeposits1Click();
  // Both deposits now belong to client 9's holding B-1, and A-1 falls to .00 units.
  EXPECT_EQ(ColumnValues(KLDS, "SDEPOSIT", "ClientID"), (QStringList{"9", "9"}));
  EXPECT_EQ(current("TotalUnits"), ".00");
}

// ------------------------------------------------------------------ hover text and printed list

TEST_F(ProductCenterTest, HoverTextOfTheCurrentProduct) {
  AddRow(KLDS, "POLICY", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"Status", "A"},
                          {"FaceAmount", 250000}, {"Mode", "Annual"}, {"ModalPremium", 1200.0},
                          {"AnnualPremium", 1200.0}, {"CurrentValue", 0.0}});
  AddRow(KLDS, "STOCK", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"Status", "I"},
                         {"FundCode", "F7"}, {"QSymbol", "QQQ"}});
  AddRow(KLDS, "ANNUITY", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"Status", "A"},
                           {"SubType", "1"}, {"IRAType", "1"}, {"IRAQStatus", true}, {"Owner", "Ann"}});
  openOn(9, 0);
  // Every row here has an empty Number, so this lands on the first row, the fund, since funds load
  // first.
  ASSERT_TRUE(selectRow(""));  // the first row: the fund
  // SelectProduct moves to a product by sequence and kind; the hint text then describes that row,
  // with its lines separated by '\r'.
  fmProductE1->SelectProduct(1, pkStock);
  // No CUSIP: no fund-code line even with a fund code.
  EXPECT_EQ(fmProductE1->ProductHintText(), "Inactive\rQ. Symbol: QQQ");
  fmProductE1->SelectProduct(1, pkAnnuity);
  EXPECT_EQ(fmProductE1->ProductHintText(), "Active\rTraditional (Q)\rOwner: Ann");
  fmProductE1->SelectProduct(1, pkPolicy);
  EXPECT_EQ(fmProductE1->ProductHintText(),
            "Active\rFace Amount: $250,000\rMode: Annual\rModal: $1,200.00\rAnnual: $1,200.00\rC. Value: $.00");
  // The status ID follows the selection, now showing sequence 1.
  EXPECT_EQ(fmProductE1->StatusID->text(), "9-0-1");
}

TEST_F(ProductCenterTest, SelectProductNotInTheListEndsOnTheLastRow) {
  for (int seq : {1, 2}) AddRow(KLDS, "POLICY", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", seq},
                                                 {"Number", QString("P%1").arg(seq)}});
  openOn(9, 0);
  // The first call selects P1; the second asks for a sequence that does not exist.
  fmProductE1->SelectProduct(1, pkPolicy);
  fmProductE1->SelectProduct(5, pkPolicy);
  // A search that fails leaves the cursor on the last row (P2), while CurrentSequenceNo keeps the
  // 1 of the last successful selection.
  EXPECT_EQ(current("Number"), "P2");
  EXPECT_EQ(fmProductE1->CurrentSequenceNo, 1);
}

TEST_F(ProductCenterTest, PrintedListRendersToPdf) {
  // Sixty rows overflow one page; sequence 2 has no issue date, so an empty date is printed too.
  for (int seq = 1; seq <= 60; ++seq)
    AddRow(KLDS, "POLICY", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", seq},
                            {"Number", QString("POL-%1").arg(seq, 3, 10, QChar('0'))}, {"Company", "Acme Life"},
                            {"CurrentValue", 100.0}, {"IssueDate", seq == 2 ? QVariant() : QVariant(QDate(2020, 1, 2))}});
  openOn(9, 0);
  // Sequence 7 is selected, so the header shows ID:9-0-7 and the test can check that printing puts
  // the cursor back on it.
  fmProductE1->SelectProduct(7, pkPolicy);
  const QString pdf = tmp.path() + "/list.pdf";
  fmProductE1->PrintProductList(pdf);
  EXPECT_EQ(current("Number"), "POL-007");  // back on its row
  QProcess p;
  // Needs pdftotext on the PATH; with -layout, pages come out separated by form feeds, which the
  // split below relies on.
  p.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(text.contains("Product List Report"));
  EXPECT_TRUE(text.contains("ID:9-0-7"));
  EXPECT_TRUE(text.contains("Abbott, Ann SS# 123-45-679"));
  EXPECT_TRUE(text.contains("POL-060"));
  EXPECT_TRUE(text.contains("01/02/2020"));
  // Each page's foot shows the rows printed so far.
  const QStringList pages = text.split('\f');
  ASSERT_GE(pages.size(), 2) << text.toStdString();
  // The first page's foot shows a count below 60; the second shows all 60 and the total 60 ×
  // $100.00 = $6,000.00.
  EXPECT_FALSE(pages[0].contains("TOTALS: 60"));
  EXPECT_TRUE(pages[0].contains("TOTALS: ")) << pages[0].toStdString();
  EXPECT_TRUE(pages[1].contains("TOTALS: 60"));
  EXPECT_TRUE(pages[1].contains("$6,000.00"));
  EXPECT_GE(text.count("Account#"), 2) << "headings repeat on every page";
}

TEST_F(ProductCenterTest, F1AndHelpShowTheHelpPage) {
  // With a help file set, the help context resolves to a local HTML page of that name.
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(kProductCenterHelpContext).toLocalFile().endsWith("product_control_center.html"));
  SetHelpFile(QString());
  int shown = 0;
  // A handler replaces the real help viewer, so the Help button's context can be caught; it is
  // cleared at the end so later tests are unaffected.
  setHelpHandler([&shown](int context) { shown = context; });
  openOn(9, 0);
  fmProductE1->HelpBtn->click();
  EXPECT_EQ(shown, kProductCenterHelpContext);
  EXPECT_EQ(fmProductE1->HelpContext, kProductCenterHelpContext);
  setHelpHandler({});
}

}  // namespace

namespace {

TEST_F(ProductCenterTest, CalculatedBalancesOfTheProductTables) {
  // Four shares at a price of 2.0 give a Balance of 8.0, and TotalShares is the sum of the
  // deposits' shares.
  AddRow(KLDS, "STOCK", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"CurrentPrice", 2.0}});
  AddRow(KLDS, "SDEPOSIT", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"Shares", 4.0},
                            {"DepositDate", QDate(2021, 1, 1)}});
  AddRow(KLDS, "VLIFE", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "VL"}});
  // The variable-life balances come from sums: Balance and UnitBalance from the transactions (90,
  // 3), and the SA fields from the sub-accounts (80, 2.5).
  AddRow(KLDS, "VLIFETX", {{"Number", "VL"}, {"TxDate", QDate(2021, 1, 1)}, {"Amount", 90.0}, {"Units", 3.0}});
  AddRow(KLDS, "VLIFESA", {{"Number", "VL"}, {"CUSIP", "X"}, {"CurrentValue", 80.0}, {"UnitBalance", 2.5}});
  openOn(9, 0);
  fmProductE1->SelectProduct(1, pkStock);
  EXPECT_DOUBLE_EQ(fmProductE1->DBstock.FieldByName("TotalShares")->AsFloat(), 4.0);
  EXPECT_DOUBLE_EQ(fmProductE1->DBstock.FieldByName("Balance")->AsFloat(), 8.0);
  fmProductE1->SelectProduct(1, pkVLife);
  EXPECT_DOUBLE_EQ(fmProductE1->DBvlife.FieldByName("Balance")->AsFloat(), 90.0);
  EXPECT_DOUBLE_EQ(fmProductE1->DBvlife.FieldByName("UnitBalance")->AsFloat(), 3.0);
  EXPECT_DOUBLE_EQ(fmProductE1->DBvlife.FieldByName("SABalance")->AsFloat(), 80.0);
  EXPECT_DOUBLE_EQ(fmProductE1->DBvlife.FieldByName("SAUnitBalance")->AsFloat(), 2.5);
}

TEST_F(ProductCenterTest, BalloonOnLeftButtonOnly) {
  AddRow(KLDS, "AGENTAPP", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"Status", "A"},
                            {"Bene1", "Kid"}});
  openOn(9, 0);
  // An appointment's hint lists its status and then its first beneficiary.
  EXPECT_EQ(fmProductE1->ProductHintText(), "Active\rBeneficiary 1: Kid");
  QWidget* vp = fmProductE1->ProductGrid->viewport();
  auto press = [vp](QEvent::Type type, Qt::MouseButton b) {
    QMouseEvent e(type, QPointF(5, 5), vp->mapToGlobal(QPointF(5, 5)), b, b, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  };
  // A right-button press leaves the grid's tooltip at its usual prompt.
  press(QEvent::MouseButtonPress, Qt::RightButton);
  EXPECT_EQ(fmProductE1->ProductGrid->toolTip(), "Click And Hold For More Info");
  press(QEvent::MouseButtonRelease, Qt::RightButton);
  // A left press clears the tooltip while the button is held, and the release puts the prompt
  // back.
  press(QEvent::MouseButtonPress, Qt::LeftButton);
  EXPECT_EQ(fmProductE1->ProductGrid->toolTip(), "");
  press(QEvent::MouseButtonRelease, Qt::LeftButton);
  EXPECT_EQ(fmProductE1->ProductGrid->toolTip(), "Click And Hold For More Info");
}

TEST_F(ProductCenterTest, ClientWindowProductsCommandOpensTheCentreOnItsClient) {
  // The client window exposes a command by this name, which the center registers.
  ASSERT_TRUE(HasClientWindowCommand("ProductControlCenter1"));
  AddRow(KLDS, "CLIENT", {{"ClientID", 7}, {"DependentID", 0}, {"LastName", "Zimmer"}, {"FirstName", "Zoe"}});
  AddRow(KLDS, "POLICY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "Z-1"}});
  // The client window needs these extra tables before it can open on a contact.
  data.make({"CLIENTID", "CNOTE", "TAGS", "COMAGENT", "ZIPCODE", "ACTIVITY"});
  // Registers the client window's commands on the main window, which GotoContact needs before it
  // can open the client.
  RegisterClientCommands(*main);
  GotoContact(7, 0);
  settle();
  ASSERT_NE(fmClient, nullptr);
  QAction* products = fmClient->Action("ProductControlCenter1");
  ASSERT_NE(products, nullptr);
  products->trigger();
  settle();
  ASSERT_NE(fmProductE1, nullptr);
  EXPECT_EQ(fmProductE1->CurrentClientID, 7);
  EXPECT_EQ(fmProductE1->CurrentDependentID, 0);
  EXPECT_EQ(current("Number"), "Z-1");
  // Opened from the client window, the center still disables the main menu's item.
  EXPECT_FALSE(main->Products1->isEnabled());
}

}  // namespace

namespace {

// Fixed columns stay at the left while the list scrolls sideways and come
// back at the next opening, with the panes as the user sized them and the
// look chosen from the lists' menus (the product grid's title font going to
// its status bar too).
TEST_F(ProductCenterTest, FixedColumnsPanesAndLookComeBackAtTheNextOpening) {
  AddRow(KLDS, "POLICY", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "P-9"},
                          {"Company", "A company with a rather long name"}});
  openOn(9, 0);
  QMdiSubWindow* child = fmProductE1->MdiChild();
  ASSERT_NE(child, nullptr);
  // The window is made small so that the long company name forces a horizontal scroll bar.
  child->resize(520, 460);
  settle();
  TDBGrid* grid = fmProductE1->ProductGrid;
  // Queues "2" as the answer to the input prompt that the fixed-columns command shows.
  dialogs.type("2");
  fmProductE1->SetFixedColumns1Click();
  ASSERT_NE(grid->FixedView(), nullptr);
  QTableView* fixed = grid->FixedView();
  grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
  settle();
  EXPECT_GT(grid->horizontalScrollBar()->value(), 0);
  // The fixed view stays scrolled to the left, so LMLabel is at its top-left corner and the view
  // is exactly two columns wide.
  EXPECT_EQ(fixed->indexAt(QPoint(2, 2)).column(), grid->ColumnOf("LMLabel"));
  EXPECT_EQ(fixed->width(), grid->columnWidth(grid->ColumnOf("LMLabel")) + grid->columnWidth(grid->ColumnOf("Number")));
  // The fixed view lies over the main grid, so a point inside it hits its viewport and not the
  // grid.
  EXPECT_EQ(grid->childAt(fixed->geometry().center()), fixed->viewport());
  const int sdate = grid->ColumnOf("SDate");
  // Once scrolled, SDate ends left of the fixed view's right edge, so it is hidden under the fixed
  // columns.
  EXPECT_LT(grid->columnViewportPosition(sdate) + grid->columnWidth(sdate), fixed->width());  // under the fixed ones
  // The fixed view mirrors the selection of the main grid's current row.
  EXPECT_TRUE(fixed->selectionModel()->isRowSelected(0, QModelIndex()));

  QFont title(QStringLiteral("Arial"));
  title.setPixelSize(21);
  // Replaces the font and colour dialogs with fixed answers, so the menu commands apply them
  // without asking.
  SetGridLookChoosers([&](const QFont&, QWidget*) { return std::optional<QFont>(title); },
                      [](const QColor&, QWidget*) { return std::optional<QColor>(QColor(1, 2, 3)); });
  // The title font reaches the grid header, the status bar and the fixed view's header.
  fmProductE1->PopupMenuProductGrid->findChild<QAction*>("PopupMenuProductGrid_TitleFont")->trigger();
  EXPECT_EQ(grid->horizontalHeader()->font().pixelSize(), 21);
  EXPECT_EQ(fmProductE1->StatusBar1->font().pixelSize(), 21);
  EXPECT_EQ(fixed->horizontalHeader()->font().pixelSize(), 21);
  fmProductE1->DependentList->findChild<QAction*>("PopupMenuRelations_Color")->trigger();
  fmProductE1->ClientList->findChild<QAction*>("PopupMenuClientList_Font")->trigger();
  EXPECT_EQ(fmProductE1->ClientList->font().pixelSize(), 21);
  SetGridLookChoosers({}, {});

  // The sizes are read back after settle, because the splitters adjust the requested values to the
  // space they have.
  fmProductE1->Splitter1->setSizes({120, 300});
  fmProductE1->Splitter2->setSizes({300, 150});
  settle();
  const int clientHeight = fmProductE1->Splitter1->sizes().value(0);
  const int relationsWidth = fmProductE1->Splitter2->sizes().value(1);
  // Closing stores the fixed columns, fonts, colour and splitter sizes, and the next openOn must
  // restore them, the sizes within 2 pixels.
  fmProductE1->Close();
  settle();
  openOn(9, 0);
  settle();
  EXPECT_EQ(fmProductE1->ProductGrid->FixedColumns(), 2);
  ASSERT_NE(fmProductE1->ProductGrid->FixedView(), nullptr);
  EXPECT_FALSE(fmProductE1->ProductGrid->FixedView()->isColumnHidden(fmProductE1->ProductGrid->ColumnOf("Number")));
  EXPECT_EQ(fmProductE1->ProductGrid->horizontalHeader()->font().pixelSize(), 21);
  EXPECT_EQ(fmProductE1->DependentList->palette().color(QPalette::Base), QColor(1, 2, 3));
  EXPECT_NEAR(fmProductE1->Splitter1->sizes().value(0), clientHeight, 2);
  EXPECT_NEAR(fmProductE1->Splitter2->sizes().value(1), relationsWidth, 2);
}

TEST_F(ProductCenterTest, ListLookAndFixedColumnsAreKeptBetweenOpenings) {
  openOn(9, 0);
  QFont f("Arial");
  f.setPixelSize(17);
  fmProductE1->ProductGrid->setFont(f);
  // 7 is outside the allowed range 0-4, so the command refuses it and shows its range message
  // after the prompt.
  dialogs.type("7");
  fmProductE1->SetFixedColumns1Click();
  // The refused value leaves the fixed columns unchanged; the font set before it is still kept
  // across the reopen.
  EXPECT_EQ(dialogs.last(), "Value out of range.");
  EXPECT_EQ(dialogs.prompts, QStringList{"Set Fixed Columns|Enter 0-4:"});
  fmProductE1->Close();
  settle();
  openOn(9, 0);
  EXPECT_EQ(fmProductE1->ProductGrid->font().pixelSize(), 17);
}

}  // namespace

namespace {

TEST_F(ProductCenterTest, TrackOpensTheTrackingWindowOnTheSelectedProduct) {
  AddRow(KLDS, "POLICY", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 3}, {"Number", "T-3"}});
  QString seen;
  // The tracking opener receives the center, so the test records the current row's Number and Typ
  // to see which product was handed over.
  SetProductTrackingOpener([&seen](TfmProductE1& c) {
    seen = c.MTProduct.FieldByName("Number")->AsString() + "/" + c.MTProduct.FieldByName("Typ")->AsString();
  });
  openOn(9, 0);
  EXPECT_TRUE(fmProductE1->TrackingBtn->isEnabled());
  // With a policy selected, tracking is enabled while the CRD button stays disabled.
  EXPECT_FALSE(fmProductE1->CRDBtn->isEnabled());
  fmProductE1->TrackingBtn->click();
  EXPECT_EQ(seen, "T-3/1");
  SetProductTrackingOpener({});
}

}  // namespace

namespace {

// A row the table refuses to save after the editor's OK: the editor comes
// back with what was typed; saved once the table takes it, and a cancel then
// leaves no row behind.
TEST_F(CascadeTest, ASaveTheTableRefusesKeepsTheEditorOpenWithWhatWasTyped) {
  openOn(9, 0);
  // The retry drops the trigger straight from the table file, using the same path that failOn
  // writes to.
  const QString file = data.folder(KLDS) + "/POLICY.DB";
  // Second showing: the table takes the row (saved) or the user cancels
  // (no row left behind).
  const struct {
    const char* number;
    bool fixed;
    QStringList left;
  } cases[] = {{"P-NEW", true, {"P-NEW"}}, {"P-TWO", false, {"P-NEW"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // The trigger is created again for each case; the previous case's second showing has dropped
    // it, so the fixed name does not clash.
    failOn("POLICY", "UPDATE");
    TModalScript script;
    script.expect<TTestEditor>([&](TTestEditor& e) {
      e.set("Number", c.number);
      e.set("Company", "Acme Life");
      return int(mrOk);
    });
    script.expect<TTestEditor>([&](TTestEditor& e) {
      // The refused update shows exactly one error message before the editor comes back.
      EXPECT_EQ(dialogs.messages().size(), 1u);
      if (!dialogs.messages().empty()) EXPECT_EQ(dialogs.messages().back().type, mtError);  // the engine's message
      dialogs.clear();
      EXPECT_EQ(e.Row().FieldByName("Number")->AsString(), c.number);
      EXPECT_EQ(e.Row().FieldByName("Company")->AsString(), "Acme Life");
      // Dropping the trigger before answering lets the second OK's save go through.
      EXPECT_EQ(QProcess::execute("sqlite3", {file, "DROP TRIGGER fail;"}), 0);
      return int(c.fixed ? mrOk : mrCancel);
    });
    for (QAction* a : fmProductE1->PopupMenuNew->actions())
      if (a->data().toInt() == pkPolicy) a->trigger();
    settle();
    EXPECT_EQ(script.pending(), 0);
    // After the cancel in the second case, the key row that was written for P-TWO is gone too.
    EXPECT_EQ(ColumnValues(KLDS, "POLICY", "Number"), c.left);
    EXPECT_EQ(fmProductE1->DBpolicy.State(), dsBrowse);
  }
  // The list stays on P-NEW, the last row that was saved.
  EXPECT_EQ(current("Number"), "P-NEW");
}

TEST_F(CascadeTest, AKeyRowThatCannotBeWrittenOpensNoEditor) {
  // A new product first writes its key row; when that insert fails, no editor is shown.
  failOn("POLICY", "INSERT");
  openOn(9, 0);
  TModalScript script;
  for (QAction* a : fmProductE1->PopupMenuNew->actions())
    if (a->data().toInt() == pkPolicy) a->trigger();
  settle();
  EXPECT_TRUE(script.shown().isEmpty());
  ASSERT_FALSE(dialogs.messages().empty());
  EXPECT_EQ(dialogs.messages().back().type, mtError);
  // No row is left, and the policy table has returned to browsing after the failed insert.
  EXPECT_EQ(rowCount(KLDS, "POLICY"), 0);
  EXPECT_EQ(fmProductE1->DBpolicy.State(), dsBrowse);
}

}  // namespace
