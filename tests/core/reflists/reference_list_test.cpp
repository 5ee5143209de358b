// The reference-list editor: picking, adding, renaming with the cascade into
// the referencing tables (one transaction), guarded deletes and printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include "core/reflists/lookup_edit_dialog.h"
#include "core/reflists/reference_lists.h"
#include "platform/report/report_system.h"
#include "platform/ui/dialogs.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// The alias of the database holding most of the lists used here; ADESCR is read from dbCONTACT and
// ICLASS from dbSHARED.
const QString KLDS = QStringLiteral("dbKLDS");

class ReferenceListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creates every table these tests touch, all empty, including the product, commission, client
    // and appointment tables that a rename rewrites and a delete counts.
    data.make({"COMPANY", "PTYPE", "COMAGENT", "ICLASS", "TAGS", "ADESCR", "AIXDESC", "AIXALLOC", "POLICY",
               "ANNUITY", "STOCK", "VANN", "VLIFE", "VANNSA", "VLIFESA", "PCOMM", "ACOMM", "SCOMM", "CLIENT",
               "DEPEND", "OASSETS", "AGENTAPP"});
  }
  void TearDown() override {
    if (dlg) dlg->Free();
  }
  // Opens the editor on a list, as an opener does.
  TfmLookupEditFromBtn* open(int tag) {
    // Each call replaces dlg. The processEvents call lets the dialog fill its list on show before
    // any assertion reads it.
    dlg = CreateForm<TfmLookupEditFromBtn>();
    dlg->Tag = tag;
    dlg->show();
    QApplication::processEvents();
    return dlg;
  }
  // The list box entries in display order, used to compare with the table's contents.
  QStringList entries() const {
    QStringList out;
    for (int i = 0; i < dlg->ListBox1->count(); ++i) out << dlg->ListBox1->item(i)->text();
    return out;
  }
  // Builds a product row for client 1, dependent 0. seq keeps two rows of one table apart (POLICY
  // 1 and 2 below), and the given values are appended after the key columns.
  void product(const char* table, int seq, const QList<QPair<QString, QVariant>>& values) {
    QList<QPair<QString, QVariant>> row = {{"ClientID", 1}, {"DependentID", 0}, {"SequenceNo", seq}};
    row += values;
    AddRow(KLDS, QLatin1String(table), row);
  }

  TempDir tmp;
  TDataFolders data{tmp};
  ScriptedDialogs msgs;
  TfmLookupEditFromBtn* dlg = nullptr;
};

// Rows are added as Zeta, acme, Met and shown as acme, Met, Zeta. A case-sensitive order would put
// lower-case "acme" last, so the list ignores case.
TEST_F(ReferenceListTest, ShowsTheListOfTheTagSortedWithTheFirstSelected) {
  for (const char* n : {"Zeta Life", "acme Life", "Met Life"}) AddRow(KLDS, "COMPANY", {{"Name", n}});
  open(1);
  EXPECT_EQ(dlg->windowTitle(), "Company Names");
  EXPECT_EQ(entries(), (QStringList{"acme Life", "Met Life", "Zeta Life"}));
  EXPECT_EQ(dlg->ListBox1->currentRow(), 0);
  EXPECT_EQ(dlg->SelectBtn->accessibleName(), "Select");
  EXPECT_EQ(dlg->SelectBtn->toolTip(), "Close And Select Current Item");
}

// With an empty list, Edit and Delete must return before asking anything: no message and no input
// prompt are recorded.
TEST_F(ReferenceListTest, EmptyListSelectsNothingAndEditDeleteDoNothing) {
  open(2);
  EXPECT_EQ(dlg->ListBox1->count(), 0);
  EXPECT_EQ(dlg->SelectedItem(), "");
  ClickButton(dlg->EditBtn);
  ClickButton(dlg->DeleteBtn);
  EXPECT_TRUE(msgs.messages().empty());
  EXPECT_TRUE(msgs.prompts.isEmpty());
}

// Only the rows naming Acme Life change; the POLICY row for Other Co and the AGENTAPP row stay as
// written.
TEST_F(ReferenceListTest, RenamingACompanyRewritesEveryProductThatNamesItAndNothingElse) {
  for (const char* n : {"Acme Life", "Other Co"}) AddRow(KLDS, "COMPANY", {{"Name", n}});
  product("POLICY", 1, {{"Company", "Acme Life"}});
  product("POLICY", 2, {{"Company", "Other Co"}});
  product("ANNUITY", 1, {{"Company", "Acme Life"}});
  product("STOCK", 1, {{"Company", "Acme Life"}});
  product("VANN", 1, {{"Company", "Acme Life"}});
  product("VLIFE", 1, {{"Company", "Acme Life"}});
  product("AGENTAPP", 1, {{"Company", "Acme Life"}});
  open(1);
  ASSERT_TRUE(dlg->SelectItem("Acme Life"));
  // Scripts the input box to return the new name and the confirmation to answer Yes; both are used
  // by the single Edit click.
  msgs.type("Acme Life Co");
  msgs.answer(mrYes);
  ClickButton(dlg->EditBtn);
  ASSERT_EQ(msgs.messages().size(), 1u);
  EXPECT_EQ(msgs.messages()[0].text,
            "All Company Names in all related tables will be changed.\r\rAre You Sure?");
  EXPECT_EQ(ColumnValues(KLDS, "POLICY", "Company"), (QStringList{"Acme Life Co", "Other Co"}));
  for (const char* t : {"ANNUITY", "STOCK", "VANN", "VLIFE"})
    EXPECT_EQ(ColumnValues(KLDS, t, "Company"), QStringList{"Acme Life Co"}) << t;
  // Appointments keep the name they were written with.
  EXPECT_EQ(ColumnValues(KLDS, "AGENTAPP", "Company"), QStringList{"Acme Life"});
  EXPECT_EQ(ColumnValues(KLDS, "COMPANY", "Name"), (QStringList{"Acme Life Co", "Other Co"}));
  EXPECT_EQ(entries(), (QStringList{"Acme Life Co", "Other Co"}));
  EXPECT_EQ(dlg->SelectedItem(), "Acme Life Co");
  // ListChanged counts completed changes: one rename gives 1.
  EXPECT_EQ(dlg->ListChanged, 1);
}

TEST_F(ReferenceListTest, RenameAnsweredNoOrCancelledChangesNothing) {
  AddRow(KLDS, "COMPANY", {{"Name", "Acme Life"}});
  product("POLICY", 1, {{"Company", "Acme Life"}});
  open(1);
  // The first click types a name and then answers No at the confirmation. The second is cancelled
  // at the input box. The scripted answers are used in that order.
  msgs.type("New Name");
  msgs.answer(mrNo);
  ClickButton(dlg->EditBtn);
  msgs.cancelInput();
  ClickButton(dlg->EditBtn);
  EXPECT_EQ(ColumnValues(KLDS, "POLICY", "Company"), QStringList{"Acme Life"});
  EXPECT_EQ(ColumnValues(KLDS, "COMPANY", "Name"), QStringList{"Acme Life"});
  EXPECT_EQ(dlg->ListChanged, 0);
}

// A cascade that fails part of the way leaves every table as it was: the
// rename onto an existing entry, and a referencing table that is missing.
TEST_F(ReferenceListTest, AFailedCascadeLeavesEveryTableAsItWas) {
  // The rename onto Zeta Life breaks the COMPANY key. POLICY is checked afterwards to show that no
  // referencing row kept the new name.
  for (const char* n : {"Acme Life", "Zeta Life"}) AddRow(KLDS, "COMPANY", {{"Name", n}});
  product("POLICY", 1, {{"Company", "Acme Life"}});
  product("VLIFE", 1, {{"Company", "Acme Life"}});
  open(1);
  ASSERT_TRUE(dlg->SelectItem("Acme Life"));
  msgs.type("Zeta Life");
  msgs.answer(mrYes);
  ClickButton(dlg->EditBtn);
  EXPECT_TRUE(msgs.last().startsWith("Key violation.")) << msgs.last().toStdString();
  EXPECT_EQ(ColumnValues(KLDS, "POLICY", "Company"), QStringList{"Acme Life"});
  EXPECT_EQ(ColumnValues(KLDS, "COMPANY", "Name"), (QStringList{"Acme Life", "Zeta Life"}));
  EXPECT_EQ(entries(), (QStringList{"Acme Life", "Zeta Life"}));

  // Deleting VLIFE.DB makes the cascade fail on a referencing table. The POLICY and COMPANY checks
  // show that the work done before the failure was undone.
  ASSERT_TRUE(QFile::remove(QDir(TDataFolders::folder(KLDS)).filePath("VLIFE.DB")));
  msgs.type("Acme Life Co");
  msgs.answer(mrYes);
  ClickButton(dlg->EditBtn);
  EXPECT_TRUE(msgs.last().startsWith("Table does not exist.")) << msgs.last().toStdString();
  EXPECT_EQ(ColumnValues(KLDS, "POLICY", "Company"), QStringList{"Acme Life"});
  EXPECT_EQ(ColumnValues(KLDS, "COMPANY", "Name"), (QStringList{"Acme Life", "Zeta Life"}));
  // Neither failed attempt counts as a change.
  EXPECT_EQ(dlg->ListChanged, 0);
}

TEST_F(ReferenceListTest, AgentRenameReachesSplitsContactsAndProducts) {
  AddRow(KLDS, "COMAGENT", {{"Name", "Pat Smith"}});
  product("PCOMM", 1, {{"Agent", "Pat Smith"}});
  product("SCOMM", 1, {{"Agent", "Pat Smith"}});
  product("STOCK", 1, {{"AgentName", "Pat Smith"}});
  AddRow(KLDS, "CLIENT", {{"ClientID", 1}, {"DependentID", 0}, {"AgentName", "Pat Smith"}});
  AddRow(KLDS, "DEPEND", {{"ClientID", 1}, {"DependentID", 1}, {"AgentName", "Pat Smith"}});
  // Returns 5, one row each in PCOMM, SCOMM, STOCK, CLIENT and DEPEND. The COMAGENT row itself is
  // renamed but is not in the count, as the checks below show.
  EXPECT_EQ(RenameReferenceEntry(3, "Pat Smith", "Pat Jones"), 5);
  EXPECT_EQ(ColumnValues(KLDS, "PCOMM", "Agent"), QStringList{"Pat Jones"});
  EXPECT_EQ(ColumnValues(KLDS, "SCOMM", "Agent"), QStringList{"Pat Jones"});
  EXPECT_EQ(ColumnValues(KLDS, "STOCK", "AgentName"), QStringList{"Pat Jones"});
  EXPECT_EQ(ColumnValues(KLDS, "CLIENT", "AgentName"), QStringList{"Pat Jones"});
  EXPECT_EQ(ColumnValues(KLDS, "DEPEND", "AgentName"), QStringList{"Pat Jones"});
  EXPECT_EQ(ColumnValues(KLDS, "COMAGENT", "Name"), QStringList{"Pat Jones"});
}

// List 4 is kept in dbSHARED while the rows naming it are in dbKLDS, so one rename writes to both
// databases.
TEST_F(ReferenceListTest, InvestmentClassRenameCrossesDatabases) {
  AddRow("dbSHARED", "ICLASS", {{"Name", "Growth"}});
  product("ANNUITY", 1, {{"IClass", "Growth"}});
  AddRow(KLDS, "VANNSA", {{"Number", "V1"}, {"CUSIP", "123456789"}, {"IClass", "Growth"}});
  RenameReferenceEntry(4, "Growth", "Large Growth");
  EXPECT_EQ(ColumnValues("dbSHARED", "ICLASS", "Name"), QStringList{"Large Growth"});
  EXPECT_EQ(ColumnValues(KLDS, "ANNUITY", "IClass"), QStringList{"Large Growth"});
  EXPECT_EQ(ColumnValues(KLDS, "VANNSA", "IClass"), QStringList{"Large Growth"});
}

// A single VANN row naming the company is enough to refuse the delete. The refusal is an
// information message, and both the table and the list keep the entry.
TEST_F(ReferenceListTest, DeletingACompanyInUseIsRefused) {
  AddRow(KLDS, "COMPANY", {{"Name", "Acme Life"}});
  product("VANN", 1, {{"Company", "Acme Life"}});
  open(1);
  ClickButton(dlg->DeleteBtn);
  ASSERT_EQ(msgs.messages().size(), 1u);
  EXPECT_EQ(msgs.messages()[0].text, "ERROR: Cannot Delete. References to this item\rstill exist in related tables");
  EXPECT_EQ(msgs.messages()[0].type, mtInformation);
  EXPECT_EQ(ColumnValues(KLDS, "COMPANY", "Name"), QStringList{"Acme Life"});
  EXPECT_EQ(entries(), QStringList{"Acme Life"});
}

// Agents named only by clients may go; agents paid by a split may not.
TEST_F(ReferenceListTest, AgentDeleteCountsSplitsAndProductsButNotClients) {
  AddRow(KLDS, "COMAGENT", {{"Name", "Client Only"}});
  AddRow(KLDS, "COMAGENT", {{"Name", "Split Only"}});
  AddRow(KLDS, "CLIENT", {{"ClientID", 1}, {"DependentID", 0}, {"AgentName", "Client Only"}});
  product("PCOMM", 1, {{"Agent", "Split Only"}});
  // CountReferences skips CLIENT, so the agent named only by a client counts 0, and the agent
  // named by a PCOMM split counts 1.
  EXPECT_EQ(CountReferences(3, "Client Only"), 0);
  EXPECT_EQ(CountReferences(3, "Split Only"), 1);
  open(3);
  ASSERT_TRUE(dlg->SelectItem("Client Only"));
  // Answers Yes to the delete question.
  msgs.answer(mrYes);
  ClickButton(dlg->DeleteBtn);
  EXPECT_EQ(msgs.messages().back().text, "Delete Selected Item?");
  EXPECT_EQ(ColumnValues(KLDS, "COMAGENT", "Name"), QStringList{"Split Only"});
  EXPECT_EQ(entries(), QStringList{"Split Only"});
  EXPECT_EQ(dlg->ListChanged, 1);
}

TEST_F(ReferenceListTest, TagsAreUpperCaseAndActivityDescriptionsAreNeverGuarded) {
  // List 9 upper-cases on both add and edit ("vip" is stored as VIP, "gold" as GOLD). List 10
  // renames with no question and no cascade.
  open(9);
  msgs.type("vip");
  ClickButton(dlg->AddBtn);
  EXPECT_EQ(ColumnValues(KLDS, "TAGS", "Name"), QStringList{"VIP"});
  EXPECT_EQ(entries(), QStringList{"VIP"});
  msgs.type("gold");
  ClickButton(dlg->EditBtn);
  EXPECT_EQ(ColumnValues(KLDS, "TAGS", "Name"), QStringList{"GOLD"});
  dlg->Free();

  AddRow("dbCONTACT", "ADESCR", {{"Description", "Call"}});
  open(10);
  msgs.type("Phone Call");
  ClickButton(dlg->EditBtn);  // no question, no cascade
  EXPECT_EQ(ColumnValues("dbCONTACT", "ADESCR", "Description"), QStringList{"Phone Call"});
  msgs.answer(mrYes);
  ClickButton(dlg->DeleteBtn);
  EXPECT_TRUE(ColumnValues("dbCONTACT", "ADESCR", "Description").isEmpty());
  // The delete question is the only message shown for list 10.
  EXPECT_EQ(msgs.texts(), QStringList{"Delete Selected Item?"});
}

// A duplicate add shows the engine's key-violation text and leaves the list and ListChanged as
// they were.
TEST_F(ReferenceListTest, AddingAnExistingEntryShowsTheEngineMessage) {
  AddRow(KLDS, "PTYPE", {{"Name", "Term"}});
  open(2);
  msgs.type("Term");
  ClickButton(dlg->AddBtn);
  EXPECT_TRUE(msgs.last().startsWith("Key violation.")) << msgs.last().toStdString();
  EXPECT_EQ(entries(), QStringList{"Term"});
  EXPECT_EQ(dlg->ListChanged, 0);
}

TEST_F(ReferenceListTest, PickerReturnsTheSelectedEntryOnOk) {
  for (const char* n : {"Acme Life", "Met Life"}) AddRow(KLDS, "COMPANY", {{"Name", n}});
  // The script runs each time the dialog is shown modally. First it selects Met Life and closes
  // with OK, so the picker returns true with that entry. After answer(mrCancel) the picker returns
  // false.
  TModalScript script;
  script.expect<TfmLookupEditFromBtn>([](TfmLookupEditFromBtn& f) {
    f.SelectItem("Met Life");
    return int(mrOk);
  });
  QString entry;
  EXPECT_TRUE(PickReferenceEntry(nullptr, 1, entry));
  EXPECT_EQ(entry, "Met Life");
  script.answer(mrCancel);
  // entry is cleared first so the next check shows that a cancelled pick writes nothing into it.
  entry.clear();
  EXPECT_FALSE(PickReferenceEntry(nullptr, 1, entry));
  EXPECT_EQ(entry, "");
}

TEST_F(ReferenceListTest, PrintListsTheEntriesUnderTheTitle) {
  for (const char* n : {"Acme Life", "Met Life"}) AddRow(KLDS, "COMPANY", {{"Name", n}});
  open(1);
  QString dump;
  // The hook receives the report system in place of a real print run. It checks that the report
  // goes to the printer, generates it and keeps the text dump.
  dlg->OnPrintRun = [&](TReportSystem& rs) {
    EXPECT_EQ(rs.DefaultDest, rdPrinter);
    ASSERT_TRUE(rs.Generate());
    dump = rs.dump();
  };
  ClickButton(dlg->PrintBtn);
  // The report title is "Companies", not the dialog caption "Company Names".
  EXPECT_TRUE(dump.contains("Companies"));
  EXPECT_TRUE(dump.contains("Page 1"));
  EXPECT_TRUE(dump.contains("Name"));
  EXPECT_TRUE(dump.contains("Acme Life"));
  EXPECT_TRUE(dump.contains("Met Life"));
}

}  // namespace
