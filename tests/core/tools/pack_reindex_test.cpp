// Pack and Reindex: the window packs the chosen tables with progress, a
// table another process holds is refused with the engine's message while
// the others are packed, refusals inside the pack form the EPack family,
// and a pack killed mid-way loses no row.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <random>

#include "child_process.h"
#include "core/tools/rebuild_indexes_window.h"
#include "core/tools/table_pack.h"
#include "platform/win/crash_handler.h"
#include "tool_fixture.h"

namespace {

// Fixture for the Pack and Reindex window, with helpers to read and set the table list's
// selection.
class PackTest : public ToolFixture {
 protected:
  // A true dstOffered adds a fifth radio item, the DST database; dstConnected decides whether that
  // item lists any tables.
  TfmRebuildIndexes* open(bool dstOffered = false, bool dstConnected = false) {
    auto* f = CreateForm<TfmRebuildIndexes>(nullptr, dstOffered, dstConnected);
    f->show();
    return f;
  }
  // Returns the list's item texts in display order, which the tests compare against sorted table
  // file names.
  static QStringList items(const QListWidget* l) {
    QStringList s;
    for (int i = 0; i < l->count(); ++i) s << l->item(i)->text();
    return s;
  }
  // Sets the selection of every item: an item is selected exactly when its text is named, so any
  // earlier selection is cleared.
  static void select(QListWidget* l, const QStringList& names) {
    for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(names.contains(l->item(i)->text()));
  }
};

}  // namespace

// Each table's row count after ThinOut and its file size are kept. A pack must then shrink the
// file while keeping exactly the rows ThinOut left.
TEST_F(PackTest, ChosenTablesArePackedWithProgressAndKeepTheirRows) {
  for (const char* n : {"ALPHA", "BRAVO", "CHARLIE", "DELTA"}) {
    MakePeople(klds(), QLatin1String(n), 2000);
  }
  std::map<QString, int> left;
  std::map<QString, qint64> before;
  for (const char* n : {"ALPHA", "BRAVO", "CHARLIE", "DELTA"}) {
    left[QLatin1String(n)] = ThinOut(klds(), QLatin1String(n), 10);
    before[QLatin1String(n)] = FileSize(klds(), QLatin1String(n));
  }
  // DELTA is not chosen, so its bytes must be identical after the pack.
  const QByteArray untouched = readFileBytes(TableFilePath(klds(), QStringLiteral("DELTA")));

  TfmRebuildIndexes* f = open();
  EXPECT_EQ(f->Caption(), "Pack And Reindex");
  EXPECT_EQ(items(f->ListBox1), QStringList({"ALPHA.DB", "BRAVO.DB", "CHARLIE.DB", "DELTA.DB"}));
  // Focus is only checked when the window is active, since an inactive window holds no focus.
  EXPECT_TRUE(f->ListBox1->hasFocus() || !f->isActiveWindow());
  EXPECT_EQ(f->RadioItems.size(), 4);
  select(f->ListBox1, {"ALPHA.DB", "BRAVO.DB", "CHARLIE.DB"});
  QList<int> positions;
  // Records every progress position. At any position strictly between 0 and 100, both buttons must
  // be disabled while the pack runs.
  QObject::connect(f, &TfmRebuildIndexes::progressChanged, [&](int p) {
    positions << p;
    if (p > 0 && p < 100) {
      EXPECT_FALSE(f->OkBtn->isEnabled());
      EXPECT_FALSE(f->CloseBtn->isEnabled());
    }
  });
  ClickButton(f->OkBtn);
  // For three chosen tables the bar moves in steps of 33 (100/3 in integer arithmetic): 0, 33, 66,
  // 99. It then ends at 100 and is reset to 0.
  EXPECT_EQ(positions, QList<int>({0, 33, 66, 99, 100, 0}));
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
  EXPECT_TRUE(f->OkBtn->isEnabled());
  EXPECT_TRUE(f->CloseBtn->isEnabled());
  EXPECT_EQ(f->ProgressBar1->value(), 0);
  for (const char* n : {"ALPHA", "BRAVO", "CHARLIE"}) {
    SCOPED_TRACE(n);
    EXPECT_LT(FileSize(klds(), QLatin1String(n)), before[QLatin1String(n)]);
    EXPECT_EQ(RowCount(klds(), QLatin1String(n)), left[QLatin1String(n)]);
    // A verify Level of 0 is what these tests take as a file that opens sound.
    EXPECT_EQ(VerifyTableFile(TableFilePath(klds(), QLatin1String(n))).Level, 0);
  }
  EXPECT_EQ(readFileBytes(TableFilePath(klds(), QStringLiteral("DELTA"))), untouched);
  // The list keeps the user's choice.
  EXPECT_EQ(f->ListBox1->selectedItems().size(), 3);
  f->Free();
}

// A child process holds BRAVO open, so packing it must fail while ALPHA and CHARLIE are still
// packed.
TEST_F(PackTest, TableOpenInAnotherProcessIsRefusedAndTheOthersArePacked) {
  for (const char* n : {"ALPHA", "BRAVO", "CHARLIE"}) {
    MakePeople(klds(), QLatin1String(n), 1000);
    ThinOut(klds(), QLatin1String(n), 4);
  }
  const qint64 alpha = FileSize(klds(), QStringLiteral("ALPHA"));
  const qint64 charlie = FileSize(klds(), QStringLiteral("CHARLIE"));
  const QByteArray held = readFileBytes(TableFilePath(klds(), QStringLiteral("BRAVO")));
  ChildProcess other("HoldTable", {{"CORVANTA_CHILD_ROLE", "hold"}, {"CORVANTA_CHILD_DIR", klds()},
                                   {"CORVANTA_CHILD_TABLE", "BRAVO"}});
  // The window is only opened after the child prints READY, so the hold is in place before the
  // pack starts.
  ASSERT_TRUE(other.WaitFor("READY")) << other.Output().constData();

  TfmRebuildIndexes* f = open();
  select(f->ListBox1, {"ALPHA.DB", "BRAVO.DB", "CHARLIE.DB"});
  ClickButton(f->OkBtn);
  // Exactly one error dialog is expected. It carries the prefix plus non-empty engine text after
  // it.
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].type, mtError);
  EXPECT_TRUE(dialogs.last().startsWith("ERROR: PACK/REINDEX - ")) << dialogs.last().toStdString();
  EXPECT_GT(dialogs.last().size(), int(strlen("ERROR: PACK/REINDEX - ")));
  // BRAVO's bytes are unchanged, while the other two files still shrink, so one refusal does not
  // stop the rest.
  EXPECT_EQ(readFileBytes(TableFilePath(klds(), QStringLiteral("BRAVO"))), held);
  EXPECT_LT(FileSize(klds(), QStringLiteral("ALPHA")), alpha);
  EXPECT_LT(FileSize(klds(), QStringLiteral("CHARLIE")), charlie);
  f->Free();
}

TEST_F(PackTest, DatabasesOfferedAndNothingChosen) {
  MakePeople(folders["dbCONTACT"], "ACTIVITY", 1);
  MakePeople(folders["dbSHARED"], "ZIPCODE", 1);
  TfmRebuildIndexes* f = open();
  // SetItemIndex picks a database by radio position. Position 1 lists dbCONTACT's ACTIVITY, 3
  // lists dbSHARED's ZIPCODE, and 2 has no tables here.
  f->SetItemIndex(1);
  EXPECT_EQ(items(f->ListBox1), QStringList({"ACTIVITY.DB"}));
  EXPECT_EQ(f->DBtable.DatabaseName(), "dbCONTACT");
  f->SetItemIndex(3);
  EXPECT_EQ(items(f->ListBox1), QStringList({"ZIPCODE.DB"}));
  f->SetItemIndex(2);
  EXPECT_TRUE(items(f->ListBox1).isEmpty());

  // Pressing OK with nothing listed gives a single information message rather than an error.
  ClickButton(f->OkBtn);
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].type, mtInformation);
  f->Free();

  // The fund-data database: offered with the download item, listed only
  // while connected.
  TfmRebuildIndexes* g = open(true, false);
  // With the DST item offered but not connected, choosing it lists nothing. DBtable keeps the
  // database of the previously listed item.
  ASSERT_EQ(g->RadioItems.size(), 5);
  EXPECT_EQ(g->RadioItems[4]->text(), "&DST Database");
  g->SetItemIndex(4);
  EXPECT_TRUE(items(g->ListBox1).isEmpty());
  EXPECT_EQ(g->DBtable.DatabaseName(), "dbKLDS");  // unchanged from the last listed item
  g->Free();
}

// --- The pack component ------------------------------------------------------

namespace {

// Reports a table type other than the native one, so a pack of it is refused as
// EPack_IncorrectTblType.
class ForeignTypePack : public TTablePack {
 public:
  QString GetTableType() const override { return QStringLiteral("ASCIIDRV"); }
};

}  // namespace

// Walks TTablePack through its refusals: closed, opened shared, wrong type, then a missing table
// handled by PackTable.
TEST_F(PackTest, RefusalsInsideThePackAreTheEPackKinds) {
  MakePeople(klds(), "ALPHA", 5);
  TTablePack t;
  t.setDatabaseName(QStringLiteral("dbKLDS"));
  t.setTableName(QStringLiteral("ALPHA.DB"));
  try {
    // Packing a table that is not open throws the base EPackError with a plain message.
    t.Pack();
    FAIL();
  } catch (const EPackError& e) {
    EXPECT_EQ(e.Message(), "Table must be opened to be packed");
  }
  // Opened shared: the engine wants the table to itself.
  t.Open();
  // Once opened shared, the pack throws EPack_NeedExclAccess, whose message starts with code
  // 10253.
  try {
    t.Pack();
    FAIL();
  } catch (const EPack_NeedExclAccess& e) {
    EXPECT_TRUE(e.Message().startsWith("Table Pack Error: 10253.  ")) << e.Message().toStdString();
  }
  t.Close();

  ForeignTypePack other;
  other.setDatabaseName(QStringLiteral("dbKLDS"));
  other.setTableName(QStringLiteral("ALPHA"));
  // PackTable lets the kind pass and does not leave the table held.
  EXPECT_THROW(PackTable(other), EPack_IncorrectTblType);
  // After PackTable rethrows the type refusal, the table is not left active.
  EXPECT_FALSE(other.Active());
  try {
    PackTable(other);
  } catch (const EPackError& e) {
    EXPECT_EQ(e.Message(), "Incorrect table type: ASCIIDRV");
  }
  EXPECT_TRUE(dialogs.messages().empty());

  // A missing table is a database error: shown, and PackTable returns.
  TTablePack missing;
  missing.setDatabaseName(QStringLiteral("dbKLDS"));
  missing.setTableName(QStringLiteral("NOSUCH"));
  // A missing table is not rethrown. PackTable shows it as an error dialog with the PACK/REINDEX
  // prefix and returns.
  PackTable(missing);
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_TRUE(dialogs.last().startsWith("ERROR: PACK/REINDEX - "));
}

// Message text is the code followed by its context, with a carriage return in the context shown as
// two spaces. With an empty context, code 10024 gives its own text "Table does not exist."
TEST(PackErrorText, CodeTextAndContextLines) {
  EXPECT_EQ(PackErrorMessage(10253, QStringLiteral("Table is open. Exclusive access is required.\rTable: CLIENT")),
            "Table Pack Error: 10253.  Table is open. Exclusive access is required.  Table: CLIENT");
  EXPECT_EQ(PackErrorMessage(10024, QString()), "Table Pack Error: 10024.  Table does not exist.");
}

// kill -9 while tables are being packed: every row is still there and the
// table opens sound.
TEST_F(PackTest, KilledWhilePackingLosesNoRow) {
  // 60000 rows are thinned so the pack has real work. Each of five rounds starts a packing child,
  // waits for PACKING, sleeps 10 to 60 ms and kills it. Seed 7 makes those delays repeat from run
  // to run.
  MakePeople(klds(), "BIG", 60000);
  const int rows = ThinOut(klds(), "BIG", 3);
  std::mt19937 random(7);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    {
      // The child lives in an inner scope, so its destructor's kill-and-wait has finished before
      // the table is checked.
      ChildProcess child("Pack", {{"CORVANTA_CHILD_ROLE", "pack"}, {"CORVANTA_CHILD_DIR", klds()},
                                  {"CORVANTA_CHILD_TABLE", "BIG"}});
      ASSERT_TRUE(child.WaitFor("PACKING")) << child.Output().constData();
      QThread::msleep(std::uniform_int_distribution<int>(10, 60)(random));
      child.Kill();
    }
    // After each kill every thinned row must remain and the file must verify at Level 0.
    EXPECT_EQ(RowCount(klds(), "BIG"), rows);
    EXPECT_EQ(VerifyTableFile(TableFilePath(klds(), "BIG")).Level, 0);
  }
}

// Child role only: it skips unless CORVANTA_CHILD_ROLE is "pack", so in a normal run it does
// nothing.
TEST(ChildProcess, Pack) {
  if (!IsChildRole("pack")) GTEST_SKIP();
  ScriptedDialogs dialogs;
  TTablePack t;
  t.setDatabaseName(ChildArg("CORVANTA_CHILD_DIR"));
  t.setTableName(ChildArg("CORVANTA_CHILD_TABLE"));
  // Prints PACKING before each of up to 1000 packs, so the parent's kill can land inside any one
  // of them.
  for (int i = 0; i < 1000; ++i) {
    ChildSays("PACKING");
    PackTable(t);
  }
}
