// Mailing-list tables: creating, choosing and dropping lists, and copying
// contacts of a report query into a list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>

#include "clients/contact_key.h"
#include "core/schema/create_tables.h"
#include "correspondence/mailing/mass_mail_table.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Each test gets a fresh temporary folder with a MASSMAIL subfolder registered under the alias
// "dbMM". TearDown deletes the alias so the next test can register it again for its own folder.
class MassMailTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mm = dir.mkdir("MASSMAIL");
    Session.AddAlias("dbMM", mm);
  }
  void TearDown() override { Session.DeleteAlias("dbMM"); }

  // Returns the table names the session reports for "dbMM". The check that follows expects "Leads
  // 2024", not "Leads 2024.DB", so names come back without the file suffix.
  QStringList listNames() {
    QStringList names;
    Session.GetTableNames("dbMM", "*", false, false, names);
    return names;
  }

  TempDir dir;
  QString mm;
  // Records every message and prompt the code under test shows; tests read last(), texts() and
  // prompts, and queue answers with type() and cancelInput().
  ScriptedDialogs dialogs;
};

// CreateMassMailTable returns false when it succeeds and true when it refuses, so setup steps use
// ASSERT_FALSE.
TEST_F(MassMailTableTest, AListNameWithBlanksAndMixedCaseKeepsItsSpellingLayoutAndIndexes) {
  ASSERT_FALSE(CreateMassMailTable("Leads 2024", nullptr));
  // The file keeps the blank and the mixed case of the name, with a .DB suffix added.
  EXPECT_TRUE(QFileInfo::exists(mm + "/Leads 2024.DB"));
  EXPECT_EQ(listNames(), QStringList{"Leads 2024"});

  TTable t;
  t.setDatabaseName("dbMM");
  t.setTableName("Leads 2024");
  t.Open();
  QStringList cols;
  // Field names are collected in table order, so the layout must match MassMailColumns() in order,
  // not just as a set.
  for (int i = 0; i < t.FieldCount(); ++i) cols << t.Fields(i)->FieldName();
  EXPECT_EQ(cols, MassMailColumns());
  QStringList indexes;
  t.GetIndexNames(indexes);
  // Only checks that these three indexes are present; other indexes may also exist.
  for (const char* ix : {"ByCompany", "ByName", "ByZipCode"}) EXPECT_TRUE(indexes.contains(ix)) << ix;
  t.Close();

  // A name that differs only in letter case is the same table: refused with
  // the engine's message, the first list untouched.
  EXPECT_TRUE(CreateMassMailTable("LEADS 2024", nullptr));
  // Only the start of the message is fixed; the full text is printed if the check fails.
  EXPECT_TRUE(dialogs.last().startsWith("Table already exists.")) << dialogs.last().toStdString();
  // Exactly one .DB file remains, so the refused create wrote nothing.
  EXPECT_EQ(QDir(mm).entryList({"*.DB"}, QDir::Files), QStringList{"Leads 2024.DB"});
}

// Three answers are queued. The empty name and the 256-character name are each refused with
// "Invalid Table Name" and the prompt is shown again; the third answer is accepted. That makes two
// messages for two bad names.
TEST_F(MassMailTableTest, NamesAreAskedAgainUntilValidAndCancelGivesNone) {
  dialogs.type("");
  dialogs.type(QString(256, 'x'));
  dialogs.type("Prospects");
  QString name;
  EXPECT_TRUE(AskMassMailTableName(name));
  EXPECT_EQ(name, "Prospects");
  EXPECT_EQ(dialogs.texts(), (QStringList{"Invalid Table Name", "Invalid Table Name"}));
  EXPECT_EQ(dialogs.prompts.first(), "Table Name|");

  // The name still held "Prospects" from the first call, so this also shows that Cancel clears it
  // rather than leaving it unchanged.
  dialogs.cancelInput();
  EXPECT_FALSE(AskMassMailTableName(name));
  EXPECT_TRUE(name.isEmpty());
}

TEST_F(MassMailTableTest, NamesThatCouldLeaveTheFolderOrTheQuotesAreRefused) {
  for (const QString& bad : {QString("../outside"), QString("a\"b"), QString("x/y"), QString("C:\\TEMP\\z")}) {
    // Cleared on each pass so last() holds only the message for the current name.
    dialogs.clear();
    EXPECT_TRUE(CreateMassMailTable(bad, nullptr)) << bad.toStdString();
    EXPECT_TRUE(dialogs.last().startsWith("Invalid table name")) << bad.toStdString();
  }
  EXPECT_TRUE(listNames().isEmpty());
  // Looks in the parent of MASSMAIL, where "../outside" would have landed.
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.DB"}, QDir::Files).isEmpty());
}

// Drop matches names regardless of case ("drop ME" removes "Drop me") and returns false on
// success. Dropping the same list again returns true.
TEST_F(MassMailTableTest, DroppingAListRemovesOnlyItsTable) {
  ASSERT_FALSE(CreateMassMailTable("Keep Me", nullptr));
  ASSERT_FALSE(CreateMassMailTable("Drop me", nullptr));
  EXPECT_FALSE(DropMassMailTable("drop ME", nullptr));
  EXPECT_EQ(listNames(), QStringList{"Keep Me"});
  EXPECT_TRUE(DropMassMailTable("Drop me", nullptr));  // gone: the engine's message
  EXPECT_TRUE(dialogs.last().startsWith("Table does not exist.")) << dialogs.last().toStdString();
}

TEST_F(MassMailTableTest, TheChooserListsSortedNamesAndReturnsTheChosenOne) {
  // Each expect() handles the next modal form of the given type; the value the lambda returns
  // becomes that form's modal result.
  TModalScript script;
  // Empty folder: OK does nothing, Cancel gives no name.
  script.expect<TfmDBOpen>([](TfmDBOpen& f) {
    EXPECT_EQ(f.FileNameList->count(), 0);
    ClickButton(f.OKBtn);
    // With an empty list, OK leaves the form open or sets no modal result.
    EXPECT_TRUE(f.isVisible() || f.ModalResult() == mrNone);
    return int(mrCancel);
  });
  // The second argument is appended after "Mass Mailing -"; the later check shows " Delete"
  // producing "Mass Mailing - Delete".
  EXPECT_EQ(PickMassMailTable(" Open", nullptr), QString());

  for (const char* n : {"Zeta", "alpha", "Mid List"}) ASSERT_FALSE(CreateMassMailTable(n, nullptr));
  script.expect<TfmDBOpen>([](TfmDBOpen& f) {
    EXPECT_EQ(f.Caption(), "Mass Mailing - Delete");
    QStringList shown;
    for (int i = 0; i < f.FileNameList->count(); ++i) shown << f.FileNameList->item(i)->text();
    // The sort ignores case. Plain code-point order would give "Mid List", "Zeta", "alpha".
    EXPECT_EQ(shown, (QStringList{"alpha", "Mid List", "Zeta"}));
    // The first row starts out selected.
    EXPECT_EQ(f.FileNameList->currentRow(), 0);
    f.FileNameList->setCurrentRow(1);
    ClickButton(f.OKBtn);
    // mrNone leaves the result to the OK click, and the name returned is the row selected at that
    // moment (row 1, "Mid List").
    return int(mrNone);
  });
  EXPECT_EQ(PickMassMailTable(" Delete", nullptr), "Mid List");
}

// A query row over LCLIENT-like columns, as the list reports hand it over.
class TransferTest : public MassMailTableTest {
 protected:
  // LCLIENT is created from its schema definition in a separate DATA folder and opened by path.
  // The "Transfer" list is created and opened through the dbMM alias.
  void SetUp() override {
    MassMailTableTest::SetUp();
    data = dir.mkdir("DATA");
    std::vector<const schema::TableDef*> defs{schema::FindTableDef("LCLIENT")};
    schema::CreateTables(data, defs);
    lclient.setDatabaseName(data);
    lclient.setTableName("LCLIENT");
    lclient.Open();
    ASSERT_FALSE(CreateMassMailTable("Transfer", nullptr));
    list.setDatabaseName("dbMM");
    list.setTableName("Transfer");
    list.Open();
  }
  // Fills both the main and the alternate address with different values, so each check shows which
  // one was copied. A nonzero dep gives the first name "Jane".
  void addContact(int id, int dep, bool reportCompany, bool alt, bool dob) {
    lclient.Append();
    auto set = [&](const char* f, const QVariant& v) { lclient.FieldByName(f)->setValue(v); };
    set("ClientID", id);
    set("DependentID", dep);
    set("LastName", "Smith");
    set("FirstName", dep ? "Jane" : "John");
    set("MI", "Q");
    set("Company", "Acme Mills");
    set("ReportCompany", reportCompany);
    set("PrintAltAddress", alt);
    set("Address1", "1 Main St");
    set("City", "Springfield");
    set("State", "IL");
    set("ZipCode", "62701");
    set("Aaddress1", "PO Box 9");
    set("Acity", "Shelbyville");
    set("Astate", "IN");
    set("AzipCode", "46176");
    set("Home", "217-555-0101");
    set("Office", "217-555-0102");
    set("Fax", "217-555-0103");
    set("Email", "js@example.com");
    // When dob is false, DOB is left null.
    if (dob) set("DOB", QDate(1961, 3, 4));
    set("SSN", "123-45-6789");
    set("Tag", "Prospect");
    set("Greeting", "Johnny");
    set("Title", "Mr.");
    lclient.Post();
  }
  TTable lclient, list;
  QString data;
};

TEST_F(TransferTest, ContactsArriveOnceWithTheAddressCompanyAndOriginTheRulesChoose) {
  addContact(7, 0, /*reportCompany*/ true, /*alt*/ true, /*dob*/ true);
  addContact(7, 1, false, true, false);
  TQuery q;
  q.setDatabaseName(data);
  q.setSQL("select * from lclient order by ClientID, DependentID");
  q.Open();
  // One transfer per query row, passing that row's keys; each call must return false (success).
  for (q.First(); !q.Eof(); q.Next())
    EXPECT_FALSE(TransferToMassMail(list, q, q.FieldByName("ClientID")->AsInteger(),
                                    q.FieldByName("DependentID")->AsInteger(), false));
  ASSERT_EQ(list.RecordCount(), 2);

  // Reads in the table's default order, in which the client row, added first, comes first.
  list.setIndexName("");
  list.First();
  auto f = [&](const char* n) { return list.FieldByName(n)->AsString(); };
  // The client: alternate address, its company, a birth date.
  EXPECT_EQ(f("Address1"), "PO Box 9");
  EXPECT_EQ(f("City"), "Shelbyville");
  EXPECT_EQ(f("ZipCode"), "46176");
  EXPECT_EQ(f("Company"), "Acme Mills");
  // Both meta codes are the Soundex of the copied value: company for one, last name for the other.
  EXPECT_EQ(f("CompanyMetaCode"), Soundex("Acme Mills"));
  EXPECT_EQ(f("NameMetaCode"), Soundex("Smith"));
  EXPECT_EQ(list.FieldByName("DOB")->AsDate(), QDate(1961, 3, 4));
  EXPECT_EQ(f("PhoneHome"), "217-555-0101");
  EXPECT_EQ(f("PhoneFax"), "217-555-0103");
  // Records the origin as "ID:<ClientID>,<DependentID>", here "ID:7,0".
  EXPECT_EQ(f("Comments"), "ID:7,0");
  EXPECT_TRUE(list.FieldByName("AppIssDate")->IsNull());
  list.Next();
  // The dependent: main address whatever the flag, no company, no birth date.
  EXPECT_EQ(f("Address1"), "1 Main St");
  EXPECT_EQ(f("City"), "Springfield");
  EXPECT_EQ(f("Company"), "");
  EXPECT_EQ(f("CompanyMetaCode"), "");
  EXPECT_TRUE(list.FieldByName("DOB")->IsNull());
  EXPECT_EQ(f("Comments"), "ID:7,1");
  // The greeting is copied for the dependent as well.
  EXPECT_EQ(f("Greeting"), "Johnny");
}

// The literal column takes the name Company, so the table's own column comes through as Company_1.
// Passing true makes the transfer read Company_1 and get "Acme Mills". Because alt is false, the
// main address is used.
TEST_F(TransferTest, TheSecondCompanyFlagTakesTheContactsCompanyFromCompany1) {
  addContact(9, 0, true, false, true);
  TQuery q;
  q.setDatabaseName(data);
  q.setSQL("select 'Carrier Co' as Company, l.* from lclient l");
  q.Open();
  // Confirms the duplicate column is named Company_1 before the test relies on it.
  ASSERT_TRUE(q.FindField("Company_1") != nullptr);
  EXPECT_FALSE(TransferToMassMail(list, q, 9, 0, true));
  list.First();
  EXPECT_EQ(list.FieldByName("Company")->AsString(), "Acme Mills");
  EXPECT_EQ(list.FieldByName("Address1")->AsString(), "1 Main St");
}

TEST_F(TransferTest, ASourceWithoutTheNeededColumnsFailsWithAMessageAndLeavesNoPendingRow) {
  TQuery q;
  q.setDatabaseName(data);
  q.setSQL("select ClientID from lclient");
  // The contact is added after setSQL but before Open, so the query sees it.
  addContact(3, 0, false, false, false);
  q.Open();
  // A failing transfer returns true, shows a message and cancels its appended row. The list is
  // back in browse state with no records.
  EXPECT_TRUE(TransferToMassMail(list, q, 3, 0, false));
  EXPECT_FALSE(dialogs.last().isEmpty());
  EXPECT_EQ(list.State(), dsBrowse);
  EXPECT_EQ(list.RecordCount(), 0);
}

// The list file is an SQLite database, so the sqlite3 shell's integrity_check should print "ok".
// The test is skipped when the shell is not installed.
TEST_F(MassMailTableTest, TheTableFileOpensInTheSqliteShell) {
  if (QStandardPaths::findExecutable("sqlite3").isEmpty()) GTEST_SKIP() << "sqlite3 not installed";
  ASSERT_FALSE(CreateMassMailTable("Shell Check", nullptr));
  QProcess p;
  p.start("sqlite3", {mm + "/Shell Check.DB", "PRAGMA integrity_check;"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), "ok");
}

}  // namespace
