// Table Viewer and Data Dictionary: browsing, index choice, search, folder
// browse, editing a row through the navigator (the change is in the file),
// and the dictionary's lists.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/tools/table_defs_window.h"
#include "core/tools/table_view_window.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_navigator.h"
#include "platform/win/crash_handler.h"
#include "tool_fixture.h"

namespace {

// Fixture that opens the table viewer on the data folder with the password "secret" and an
// optional folder chooser.
class ViewTest : public ToolFixture {
 protected:
  TfmTableView* open(std::function<QString(const QString&)> chooseFolder = {}) {
    auto* f = CreateForm<TfmTableView>(nullptr, klds(), QStringLiteral("secret"), std::move(chooseFolder));
    f->show();
    return f;
  }
  // Focuses the box, selects all and inserts, so the new text replaces the whole old text as
  // typing over it would.
  static void type(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    e->insert(text);
  }
};

}  // namespace

// The viewer opens on the first table by name, PEOPLE, and shows its 30 rows; ZEBRA is second in
// the list.
TEST_F(ViewTest, ShowsTheFirstTableAndEditsARowIntoTheFile) {
  MakePeople(klds(), "PEOPLE", 30);
  MakePeople(klds(), "ZEBRA", 1);
  TfmTableView* f = open();
  EXPECT_EQ(f->Caption(), "Table Viewer");
  EXPECT_EQ(itemsOf(f->ComboBox1), QStringList({"PEOPLE.DB", "ZEBRA.DB"}));
  EXPECT_EQ(f->DirEdit->text(), klds());
  ASSERT_TRUE(f->Table1.Active());
  EXPECT_EQ(f->RxDBGrid1->model()->rowCount(), 30);
  // The index list starts with "No Index" and then names each index.
  EXPECT_EQ(itemsOf(f->DBIndexCombo1), QStringList({"No Index", "ID", "Name"}));
  EXPECT_EQ(f->DBNavigator1->Hints(),
            QStringList({"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Save", "Cancel", "Refresh"}));

  // Typing into the grid changes nothing until Edit is pressed.
  const QModelIndex cell = f->RxDBGrid1->model()->index(4, f->RxDBGrid1->ColumnOf("Name"));
  // Before Edit is pressed the grid model refuses the change and returns false.
  EXPECT_FALSE(f->RxDBGrid1->model()->setData(cell, QStringLiteral("Not yet"), Qt::EditRole));
  // Grid row 4 holds ID 5, which is the row the sqlite3 query below reads back.
  ASSERT_TRUE(f->RxDBGrid1->SelectRow(4));
  ASSERT_TRUE(f->DBNavigator1->BtnClick(nbEdit));
  EXPECT_TRUE(f->RxDBGrid1->model()->setData(cell, QStringLiteral("Edited Person"), Qt::EditRole));
  ASSERT_TRUE(f->DBNavigator1->BtnClick(nbPost));
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();

  // The sqlite3 command line reads the change from the file.
  EXPECT_EQ(Sqlite3(TableFilePath(klds(), "PEOPLE"), "SELECT \"Name\" FROM \"PEOPLE\" WHERE \"ID\" = 5;\n").trimmed(),
            "Edited Person");

  // A new row through Insert.
  ASSERT_TRUE(f->DBNavigator1->BtnClick(nbInsert));
  // Insert leaves a blank row whose fields are filled directly; Post then adds it, giving 30 + 1 =
  // 31 rows.
  f->Table1.FieldByName("ID")->setAsInteger(99);
  f->Table1.FieldByName("Name")->setAsString("Added");
  ASSERT_TRUE(f->DBNavigator1->BtnClick(nbPost));
  EXPECT_EQ(RowCount(klds(), "PEOPLE"), 31);

  // Another table.
  choose(f->ComboBox1, 1);
  // Choosing position 1 in the table list switches the viewer to ZEBRA.DB and its single row.
  EXPECT_EQ(f->Table1.TableName(), "ZEBRA.DB");
  EXPECT_EQ(f->RxDBGrid1->model()->rowCount(), 1);
  f->Close();
}

TEST_F(ViewTest, SearchFollowsTheChosenIndexAndRefusesLettersInANumber) {
  MakePeople(klds(), "PEOPLE", 30);
  TfmTableView* f = open();
  // Position 2 is the index on Name. A search for the prefix "Name 00001" lands on the first
  // matching name, "Name 000010".
  choose(f->DBIndexCombo1, 2);  // by Name
  EXPECT_EQ(f->Table1.IndexName(), "ByName");
  type(f->Edit1, "Name 00001");
  EXPECT_EQ(f->Table1.FieldByName("Name")->AsString(), "Name 000010");
  EXPECT_TRUE(dialogs.messages().empty());

  choose(f->DBIndexCombo1, 1);  // by ID
  type(f->Edit1, "17");
  EXPECT_EQ(f->Table1.FieldByName("ID")->AsInteger(), 17);
  // With the ID index chosen, letters cannot form a key, so a warning is shown instead of a
  // search.
  type(f->Edit1, "abc");
  ASSERT_FALSE(dialogs.messages().empty());
  EXPECT_EQ(dialogs.last(), "Invalid key or key type search not supported");
  EXPECT_EQ(dialogs.messages().back().type, mtWarning);
  f->Close();
}

TEST_F(ViewTest, BrowsedFolderListsItsTablesAndAnEmptyOneLeavesTheTableClosed) {
  MakePeople(klds(), "PEOPLE", 3);
  const QString other = tmp.mkdir("other");
  MakePeople(other, "ARCHIVE", 7);
  const QString empty = tmp.mkdir("empty");
  QString asked;
  QString answer = other;
  TfmTableView* f = open([&](const QString& start) {
    asked = start;
    return answer;
  });
  // The chooser is asked starting from the current folder. Its answer replaces the table list and
  // opens ARCHIVE with its 7 rows.
  ClickButton(f->DirBtn);
  EXPECT_EQ(asked, klds());
  EXPECT_EQ(itemsOf(f->ComboBox1), QStringList({"ARCHIVE.DB"}));
  ASSERT_TRUE(f->Table1.Active());
  EXPECT_EQ(f->Table1.RecordCount(), 7);
  EXPECT_EQ(f->DirEdit->text(), other);

  // An empty folder empties the table list and leaves the table closed, with no message.
  answer = empty;
  ClickButton(f->DirBtn);
  EXPECT_EQ(f->ComboBox1->count(), 0);
  EXPECT_FALSE(f->Table1.Active());
  EXPECT_TRUE(dialogs.messages().empty());
  f->Close();
}

// AAA.DB sorts first and is not a table, so opening shows one error and leaves the table closed.
// Choosing PEOPLE afterwards works.
TEST_F(ViewTest, ATableThatCannotOpenIsShownAndTheWindowStaysUsable) {
  tmp.write("dbKLDS/AAA.DB", "not a table");
  MakePeople(klds(), "PEOPLE", 3);
  TfmTableView* f = open();
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].type, mtError);
  EXPECT_FALSE(f->Table1.Active());
  choose(f->ComboBox1, 1);
  EXPECT_TRUE(f->Table1.Active());
  EXPECT_EQ(f->RxDBGrid1->model()->rowCount(), 3);
  f->Close();
}

TEST_F(ViewTest, DataDictionaryListsTablesFieldsAndIndexes) {
  MakePeople(klds(), "PEOPLE", 1);
  MakePeople(klds(), "CLIENT", 1);
  MakePeople(folders["dbMM"], "LIST1", 1);
  auto* f = CreateForm<TfmTableDefs>(nullptr);
  f->show();
  EXPECT_EQ(f->Caption(), "Database Information");
  QStringList dbs;
  for (int i = 0; i < f->DatabaseListbox->count(); ++i) dbs << f->DatabaseListbox->item(i)->text();
  EXPECT_EQ(dbs, QStringList({"dbCONTACT", "dbKLDS", "dbMM", "dbSHARED"}));

  // Databases are listed in sorted order, so row 1 is dbKLDS. The click handlers are called
  // directly here.
  f->DatabaseListbox->setCurrentRow(1);
  f->DatabaseListboxClick();
  ASSERT_EQ(f->TableListbox->count(), 2);
  EXPECT_EQ(f->TableListbox->item(0)->text(), "CLIENT.DB");
  // CLIENT.DB sorts first, so row 1 is PEOPLE.DB.
  f->TableListbox->setCurrentRow(1);
  f->TableListboxClick();
  QStringList fields, indexes;
  for (int i = 0; i < f->FieldListbox->count(); ++i) fields << f->FieldListbox->item(i)->text();
  for (int i = 0; i < f->IndexListbox->count(); ++i) indexes << f->IndexListbox->item(i)->text();
  EXPECT_EQ(fields, QStringList({"ID", "Name", "Amount"}));
  EXPECT_EQ(indexes, QStringList({"PRIMARY", "ByName"}));
  // StructureLines gives the database and table, then one indented line per field with its type,
  // then one per index with its fields.
  EXPECT_EQ(f->StructureLines(), QStringList({"dbKLDS: PEOPLE.DB", "  ID INTEGER", "  Name CHAR(30)", "  Amount MONEY",
                                              "  Index PRIMARY (ID)", "  Index ByName (Name)"}));

  // A file that is no table: the engine's message goes to the handler of
  // uncaught errors and the window stays usable.
  tmp.write("dbKLDS/JUNK.DB", "not a table");
  // Errors raised by slots are collected by this handler, which is cleared again once the clicks
  // are done.
  QStringList uncaught;
  SetUncaughtErrorHandler([&](const QString& text) { uncaught << text; });
  // The clicks are emitted as signals so the engine's error travels through the slot path to the
  // handler. With JUNK.DB added, row 1 becomes JUNK.DB, between CLIENT.DB and PEOPLE.DB.
  emit f->DatabaseListbox->itemClicked(f->DatabaseListbox->item(1));
  f->TableListbox->setCurrentRow(1);
  ASSERT_EQ(f->TableListbox->currentItem()->text(), "JUNK.DB");
  emit f->TableListbox->itemClicked(f->TableListbox->currentItem());
  SetUncaughtErrorHandler({});
  ASSERT_EQ(uncaught.size(), 1);
  EXPECT_FALSE(uncaught[0].isEmpty());
  EXPECT_EQ(f->FieldListbox->count(), 0);

  // Another database clears the other lists.
  f->DatabaseListbox->setCurrentRow(2);
  // Row 2 is dbMM, which lists only LIST1. The field and index lists of the previous table are
  // cleared.
  f->DatabaseListboxClick();
  EXPECT_EQ(f->TableListbox->count(), 1);
  EXPECT_EQ(f->FieldListbox->count(), 0);
  EXPECT_EQ(f->IndexListbox->count(), 0);
  f->Free();
}
