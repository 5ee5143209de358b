// Table Verify/Repair: a table whose index the sqlite3 command line damaged
// is found by Verify and repaired by Rebuild with its rows kept; a file
// that is no table is reported and never rewritten; a table another process
// holds is refused with the engine's message.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "child_process.h"
#include "core/tools/table_repair_window.h"
#include "tool_fixture.h"

namespace {

class RepairTest : public ToolFixture {
 protected:
  TfmTableRepair* open(std::function<QString()> chooseFile = {}) {
    auto* f = CreateForm<TfmTableRepair>(nullptr, std::move(chooseFile));
    f->show();
    return f;
  }
  using ToolFixture::choose;
  static void choose(QComboBox* combo, const QString& text) {
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    ToolFixture::choose(combo, i);
  }
};

}  // namespace

TEST_F(RepairTest, OpensOnTheMainDatabaseAndShowsAChosenTable) {
  MakePeople(klds(), "PEOPLE", 20);
  MakePeople(klds(), "OTHERS", 2);
  MakePeople(folders["dbCONTACT"], "ACTIVITY", 2);
  TfmTableRepair* f = open();
  EXPECT_EQ(f->Caption(), "Table Repair");
  EXPECT_EQ(f->AliasCombo->currentText(), "dbKLDS");
  EXPECT_TRUE(itemsOf(f->AliasCombo).contains("dbCONTACT"));
  EXPECT_EQ(itemsOf(f->TableCombo), QStringList({"OTHERS.DB", "PEOPLE.DB"}));
  EXPECT_FALSE(f->VerifyBtn->isEnabled());
  EXPECT_FALSE(f->RebuildBtn->isEnabled());
  EXPECT_EQ(f->FieldsLB->text(), "0");

  choose(f->TableCombo, "PEOPLE.DB");
  EXPECT_EQ(f->TableLocEdit->text(), klds() + "/PEOPLE.DB");
  EXPECT_TRUE(f->VerifyBtn->isEnabled());
  EXPECT_EQ(f->FieldsLB->text(), "3");
  EXPECT_EQ(f->IndexLB->text(), "2");
  EXPECT_EQ(f->RecSizeLB->text(), QString::number(4 + 30 + 8));

  // Another database clears what was shown.
  choose(f->AliasCombo, "dbCONTACT");
  EXPECT_EQ(itemsOf(f->TableCombo), QStringList({"ACTIVITY.DB"}));
  EXPECT_EQ(f->FieldsLB->text(), "0");
  EXPECT_TRUE(f->TableLocEdit->text().isEmpty());
  EXPECT_FALSE(f->VerifyBtn->isEnabled());

  ClickButton(f->VerifyBtn);  // disabled: nothing happens
  EXPECT_TRUE(f->MessageLB->text().isEmpty());
  f->Free();
}

TEST_F(RepairTest, DamagedIndexIsFoundByVerifyAndRebuildKeepsEveryRow) {
  MakePeople(klds(), "PEOPLE", 500);
  const QString path = TableFilePath(klds(), "PEOPLE");
  // The index's definition no longer matches what it holds.
  Sqlite3(path, QStringLiteral(".dbconfig defensive off\nPRAGMA writable_schema=ON;\n"
                               "UPDATE sqlite_master SET sql = replace(sql, '\"Name\"', '\"Amount\"') "
                               "WHERE type = 'index' AND name = 'ByName';\n"));
  ASSERT_NE(Sqlite3(path, QStringLiteral("PRAGMA integrity_check;\n")).trimmed(), "ok");

  TfmTableRepair* f = open();
  choose(f->TableCombo, "PEOPLE.DB");
  ClickButton(f->VerifyBtn);
  EXPECT_EQ(f->MessageLB->text(), "Verification Successful. Verification completed.");
  EXPECT_FALSE(f->MessageLB->toolTip().isEmpty());

  ClickButton(f->RebuildBtn);
  EXPECT_EQ(f->MessageLB->text(), "Rebuild was successful.");
  EXPECT_EQ(f->PBRebuild->value(), 100);
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
  EXPECT_EQ(Sqlite3(path, QStringLiteral("PRAGMA integrity_check;\n")).trimmed(), "ok");

  ClickButton(f->VerifyBtn);
  EXPECT_EQ(f->MessageLB->text(), "Verification Successful. Table has no errors.");
  EXPECT_EQ(f->PBHeader->value(), 100);
  EXPECT_EQ(f->PBIndexes->value(), 100);
  f->Free();

  // Every row, and the index sorts by name again.
  EXPECT_EQ(RowCount(klds(), "PEOPLE"), 500);
  TTable t;
  t.setDatabaseName(klds());
  t.setTableName("PEOPLE");
  t.setIndexName("ByName");
  t.Open();
  t.First();
  EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 500);
  EXPECT_TRUE(t.FindKey({QStringLiteral("Name 000250")}));
  EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 250);
}

TEST_F(RepairTest, AFileThatIsNoTableIsReportedAndNeverOverwritten) {
  MakePeople(klds(), "PEOPLE", 3);
  const QString junk = tmp.write("elsewhere/NOTES.DB", "These are some notes, not a table.\n");
  const QByteArray before = readFileBytes(junk);
  TfmTableRepair* f = open([&] { return junk; });
  choose(f->TableCombo, "PEOPLE.DB");
  EXPECT_EQ(f->FieldsLB->text(), "3");

  ClickButton(f->ByDirectBtn);
  EXPECT_EQ(f->TableLocEdit->text(), junk);
  EXPECT_EQ(f->AliasCombo->currentIndex(), -1);
  EXPECT_EQ(f->TableCombo->count(), 0);
  // Its properties cannot be read: what was shown stays.
  EXPECT_EQ(f->FieldsLB->text(), "3");

  ClickButton(f->VerifyBtn);
  EXPECT_EQ(f->MessageLB->text(), "Verification Successful. Table cannot be rebuilt.");
  ClickButton(f->RebuildBtn);
  EXPECT_EQ(f->MessageLB->text(), "Rebuild was not successful.");
  EXPECT_EQ(readFileBytes(junk), before);
  EXPECT_EQ(QDir(QFileInfo(junk).absolutePath()).entryList(QDir::Files), QStringList({"NOTES.DB"}));
  f->Free();
}

TEST_F(RepairTest, RebuildOfATableHeldElsewhereIsRefusedWithTheEngineMessage) {
  MakePeople(klds(), "PEOPLE", 50);
  const QByteArray before = readFileBytes(TableFilePath(klds(), "PEOPLE"));
  ChildProcess other("HoldTable", {{"CORVANTA_CHILD_ROLE", "hold"}, {"CORVANTA_CHILD_DIR", klds()},
                                   {"CORVANTA_CHILD_TABLE", "PEOPLE"}});
  ASSERT_TRUE(other.WaitFor("READY")) << other.Output().constData();
  TfmTableRepair* f = open();
  choose(f->TableCombo, "PEOPLE.DB");
  ClickButton(f->RebuildBtn);
  EXPECT_EQ(f->MessageLB->text(), "Rebuild was not successful.");
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].type, mtError);
  EXPECT_FALSE(dialogs.last().isEmpty());
  EXPECT_EQ(readFileBytes(TableFilePath(klds(), "PEOPLE")), before);
  f->Free();
}

namespace {

// A keyed table whose key was broken behind the layer's back: its primary
// index dropped and `duplicate` (a row with the first row's key) added.
void MakeBrokenTable(const QString& folder, const QString& name, const QList<std::pair<QString, int>>& fields,
                     const QString& key, const QVariantList& first, const QString& duplicate) {
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(name);
  for (const auto& [field, size] : fields) t.FieldDefs().Add(field, size ? ftString : ftInteger, size);
  t.IndexDefs().Add(QString(), key, ixPrimary);
  t.CreateTable();
  t.Open();
  t.AppendRecord(first);
  t.Close();
  Sqlite3(TableFilePath(folder, name),
          QStringLiteral("DROP INDEX \"PRIMARY\";\nINSERT INTO %1 VALUES (%2);\n").arg(name, duplicate));
}

}  // namespace

// Tables of different fields rebuilt in turn: the rows each one loses to
// its key land whole (every column) in a key-violation table of its own
// fields, and the user is told how many went where.
TEST_F(RepairTest, RowsMovedForKeyViolationsStayWholeAndAreReported) {
  const QString dir = klds();
  MakeBrokenTable(dir, "CNOTE", {{"ClientID", 0}, {"NoteID", 0}, {"Note", 60}}, "ClientID;NoteID",
                  {7, 1, "Called about renewal"}, "7, 1, 'Sent the forms'");
  MakeBrokenTable(dir, "DEPEND", {{"ClientID", 0}, {"DependentID", 0}, {"LastName", 30}, {"FirstName", 20}, {"Address", 40}},
                  "ClientID;DependentID", {7, 1, "Jones", "Robert", "9 Elm St"}, "7, 1, 'Jones', 'Bob', '2 Oak Ave'");
  MakeBrokenTable(dir, "QDIAL", {{"Name", 30}, {"Phone", 20}}, "Name", {"Smith", "555-0100"}, "'Smith', '555-0199'");

  TfmTableRepair* f = open();
  const auto rebuild = [&](const QString& table) {
    choose(f->TableCombo, table + ".DB");
    dialogs.clear();
    ClickButton(f->RebuildBtn);
    EXPECT_EQ(f->MessageLB->text(), "Rebuild was successful.") << table.toStdString();
  };
  const auto rows = [&](const QString& table) {
    return Sqlite3(TableFilePath(dir, table), "SELECT * FROM " + table + ";\n").trimmed();
  };
  const QString native = QDir::toNativeSeparators(dir);
  const struct {
    const char* table;
    const char* keyViol;
    const char* moved;
    const char* kept;
  } steps[] = {
      {"CNOTE", "KEYVIOL", "7|1|Sent the forms", "7|1|Called about renewal"},
      {"DEPEND", "KEYVIOL1", "7|1|Jones|Bob|2 Oak Ave", "7|1|Jones|Robert|9 Elm St"},
      {"QDIAL", "KEYVIOL2", "Smith|555-0199", "Smith|555-0100"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.table);
    rebuild(s.table);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].type, mtInformation);
    EXPECT_EQ(dialogs.last(), QStringLiteral("1 row broke the table's key and was moved, with all its values, to %1.DB in %2.")
                                  .arg(s.keyViol, native));
    EXPECT_EQ(rows(s.keyViol), s.moved);
    EXPECT_EQ(rows(s.table), s.kept);
  }
  // A later rebuild of a table adds to the key-violation table of its
  // fields; the others keep what they hold.
  Sqlite3(TableFilePath(dir, "CNOTE"), "DROP INDEX \"PRIMARY\";\nINSERT INTO CNOTE VALUES (7, 1, 'Faxed');\n");
  rebuild("CNOTE");
  EXPECT_EQ(dialogs.last(),
            QStringLiteral("1 row broke the table's key and was moved, with all its values, to KEYVIOL.DB in %1.").arg(native));
  EXPECT_EQ(rows("KEYVIOL"), "7|1|Sent the forms\n7|1|Faxed");
  EXPECT_EQ(rows("KEYVIOL1"), "7|1|Jones|Bob|2 Oak Ave");
  EXPECT_EQ(rows("KEYVIOL2"), "Smith|555-0199");

  // A sound table says nothing more than that.
  rebuild("QDIAL");
  EXPECT_TRUE(dialogs.messages().empty());
  f->Free();
}
