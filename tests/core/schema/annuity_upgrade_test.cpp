// The start-up upgrade of an annuity table in the layout before indexed
// annuities: every row and value kept, a second start does nothing, a
// refusal ends start-up, and a process killed at any point of the upgrade
// leaves tables that open with every row.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../tools/child_process.h"
#include "upgrade_startup.h"
#include "core/schema/annuity_upgrade.h"
#include "core/schema/catalogue.h"
#include "core/schema/create_tables.h"
#include "core/startup/app_state.h"
#include "core/startup/install_layout.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/db/table_tools.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "../startup/private_home.h"

namespace {

// ClientID is 1 + r/3 and DependentID is r % 3, so each client gets three rows and 1000 rows reach
// ClientID 1 + 999/3 = 334.
constexpr int kRows = 1000;

// ANNUITY as data folders made before indexed annuities hold it: the first
// 42 columns of today's layout, its key and indexes, and rows with a value
// in every column kind.
void MakeOldAnnuity(const QString& folder, int rows) {
  // Builds the old layout from today's catalogue entry by taking only its first kOldAnnuityColumns
  // columns.
  const schema::TableDef* def = schema::FindTableDef(QStringLiteral("ANNUITY"));
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(QStringLiteral("ANNUITY"));
  for (int i = 0; i < schema::kOldAnnuityColumns; ++i) {
    // Turns the declared type text into a field type, size, precision and scale. Declared keeps
    // the original text as well.
    const TDeclaredType d = ParseDeclaredType(def->columns[size_t(i)].type);
    TFieldDef& f = t.FieldDefs().Add(def->columns[size_t(i)].name, d.type, d.size);
    f.Precision = d.precision;
    f.Scale = d.scale;
    f.Declared = def->columns[size_t(i)].type;
  }
  // An unnamed primary key followed by each catalogue index, none of them unique.
  t.IndexDefs().Add(QString(), def->primaryKeyText(), ixPrimary);
  for (const schema::Index& ix : def->indexes) t.IndexDefs().Add(ix.name, ix.fields.join(';'), 0);
  t.CreateTable();
  t.Open();
  // All appends go into one batch, committed once after the last row.
  t.StartBatch();
  for (int r = 0; r < rows; ++r) {
    t.Append();
    // Example: r = 4 gives ClientID 2 and DependentID 1. SequenceNo is always 1, so ClientID and
    // DependentID alone keep the key unique.
    t.FieldByName("ClientID")->setAsInteger(1 + r / 3);
    t.FieldByName("DependentID")->setAsInteger(r % 3);
    t.FieldByName("SequenceNo")->setAsInteger(1);
    // Zero-padded to five digits (r = 42 gives A-00042), so ByNumber order matches row order.
    t.FieldByName("Number")->setAsString(QStringLiteral("A-%1").arg(r, 5, 10, QLatin1Char('0')));
    t.FieldByName("Company")->setAsString(QStringLiteral("Company %1").arg(r % 17));
    t.FieldByName("TxDate")->setAsDate(QDate(2001, 1, 1).addDays(r));
    t.FieldByName("IRA")->setAsBoolean(r % 2 == 0);
    t.FieldByName("CurrentValue")->setAsCurrency(1000.25 + r);
    t.FieldByName("InitialRate")->setAsFloat(0.0425);
    // Rows with r divisible by 5 get no comment, so empty memo values are carried through as well.
    if (r % 5) t.FieldByName("Comments")->setAsString(QStringLiteral("Note for annuity %1\r\nsecond line").arg(r));
    t.FieldByName("IRAQStatus")->setAsBoolean(r % 3 == 0);
    t.Post();
  }
  t.CommitBatch();
  t.Close();
}

// Every row and value of the old layout, with the new columns as a fixed
// annuity has them.
void ExpectUpgraded(const QString& folder, int rows) {
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(QStringLiteral("ANNUITY"));
  t.Open();
  // 46 columns: the 42 old ones, then the four added columns at zero-based positions 42 to 45.
  ASSERT_EQ(t.FieldCount(), 46);
  const QStringList added = {"SubType", "IndexPartRate", "IndexCapRate", "Year1Bonus"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.Fields(42 + i)->FieldName(), added[i]);
  ASSERT_EQ(t.RecordCount(), rows);
  int r = 0;
  // Walks in key order. The rows were written in that order, so the counter r matches each row.
  for (t.First(); !t.Eof(); t.Next(), ++r) {
    ASSERT_EQ(t.FieldByName("ClientID")->AsInteger(), 1 + r / 3);
    ASSERT_EQ(t.FieldByName("DependentID")->AsInteger(), r % 3);
    ASSERT_EQ(t.FieldByName("Number")->AsString(), QStringLiteral("A-%1").arg(r, 5, 10, QLatin1Char('0')));
    ASSERT_EQ(t.FieldByName("TxDate")->AsDateTime().date(), QDate(2001, 1, 1).addDays(r));
    ASSERT_EQ(t.FieldByName("IRA")->AsBoolean(), r % 2 == 0);
    ASSERT_DOUBLE_EQ(t.FieldByName("CurrentValue")->AsFloat(), 1000.25 + r);
    ASSERT_EQ(t.FieldByName("Comments")->AsString(),
              r % 5 ? QStringLiteral("Note for annuity %1\r\nsecond line").arg(r) : QString());
    // Rows that existed before the upgrade get SubType "0" and leave the three new rate columns
    // null.
    ASSERT_EQ(t.FieldByName("SubType")->AsString(), "0");
    ASSERT_TRUE(t.FieldByName("IndexPartRate")->IsNull());
    ASSERT_TRUE(t.FieldByName("IndexCapRate")->IsNull());
    ASSERT_TRUE(t.FieldByName("Year1Bonus")->IsNull());
  }
  // The indexes came along.
  t.setIndexName(QStringLiteral("ByNumber"));
  // With 1000 rows the probe is row 500: number A-00500 and ClientID 1 + 500/3 = 167.
  const int probe = rows / 2;
  EXPECT_TRUE(t.FindKey({QStringLiteral("A-%1").arg(probe, 5, 10, QLatin1Char('0'))}));
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 1 + probe / 3);
  // The rebuilt ANNUITY file must come back from the verifier at level 0.
  EXPECT_EQ(VerifyTableFile(TableFilePath(folder, QStringLiteral("ANNUITY"))).Level, 0);
}

// The Description column of AIXDESC, in the table's order.
QStringList Descriptions(const QString& folder) {
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(QStringLiteral("AIXDESC"));
  t.Open();
  QStringList names;
  for (t.First(); !t.Eof(); t.Next()) names << t.FieldByName("Description")->AsString();
  return names;
}

// The descriptions the upgrade seeds, in sorted order.
const QStringList kStrategies = {"Dow Jones Index", "Lehman US Aggregate", "NASDAQ-100", "S&P 500"};

// The table files of a folder.
QStringList TableFiles(const QString& folder) {
  // Table files of the folder sorted by name, so leftover or missing tables show in the
  // comparison.
  return QDir(folder).entryList({QStringLiteral("*.DB")}, QDir::Files, QDir::Name);
}

}  // namespace

// Start-up on a data folder of the older layout, through the main window's
// start-up halves with the upgrade the program plugs in.
class AnnuityUpgradeStartup : public UpgradeStartupTest {
 protected:
  // Runs start-up with the annuity upgrade plugged in and returns whether start-up went on.
  bool Start() { return StartWith(UpgradeAnnuitySchema); }
};

// After the first start only the three annuity tables exist. The second start is checked by both
// file bytes and modification time.
TEST_F(AnnuityUpgradeStartup, OlderLayoutIsUpgradedWithEveryRowAndASecondStartDoesNothing) {
  MakeOldAnnuity(data, kRows);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
  ExpectUpgraded(data, kRows);
  EXPECT_EQ(Descriptions(data), kStrategies);
  EXPECT_EQ(TableFiles(data), QStringList({"AIXALLOC.DB", "AIXDESC.DB", "ANNUITY.DB"}));
  // No work folder is left behind.
  EXPECT_TRUE(QDir(data).entryList({QStringLiteral("~upgrade-*")}, QDir::Dirs).isEmpty());

  // The second start finds nothing to do: the files are not touched.
  const QDateTime stamp = QFileInfo(TableFilePath(data, QStringLiteral("ANNUITY"))).lastModified();
  const QByteArray before = readFileBytes(TableFilePath(data, QStringLiteral("ANNUITY")));
  ASSERT_TRUE(Start());
  EXPECT_EQ(readFileBytes(TableFilePath(data, QStringLiteral("ANNUITY"))), before);
  EXPECT_EQ(QFileInfo(TableFilePath(data, QStringLiteral("ANNUITY"))).lastModified(), stamp);
  EXPECT_EQ(Descriptions(data), kStrategies);
}

// With no ANNUITY table, neither the allocation table nor the description table is made.
TEST_F(AnnuityUpgradeStartup, WithoutAnAnnuityTableNothingIsMade) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(TableFiles(data).isEmpty());
}

// ANNUITY and AIXALLOC already have today's layout, so their bytes must not change. AIXDESC is
// missing, so it is made and seeded.
TEST_F(AnnuityUpgradeStartup, CurrentLayoutIsLeftAloneAndOnlyWhatIsMissingIsMade) {
  schema::CreateResult r;
  schema::EnsureTable(data, *schema::FindTableDef(QStringLiteral("ANNUITY")), r);
  schema::EnsureTable(data, *schema::FindTableDef(QStringLiteral("AIXALLOC")), r);
  const QByteArray annuity = readFileBytes(TableFilePath(data, QStringLiteral("ANNUITY")));
  const QByteArray alloc = readFileBytes(TableFilePath(data, QStringLiteral("AIXALLOC")));
  ASSERT_TRUE(Start());
  EXPECT_EQ(readFileBytes(TableFilePath(data, QStringLiteral("ANNUITY"))), annuity);
  EXPECT_EQ(readFileBytes(TableFilePath(data, QStringLiteral("AIXALLOC"))), alloc);
  EXPECT_EQ(Descriptions(data), kStrategies);
}

// An AIXDESC made beforehand by the create tool stays empty. Seeding happens only when the upgrade
// makes that table itself.
TEST_F(AnnuityUpgradeStartup, DescriptionsMadeByTheCreateToolStayEmpty) {
  MakeOldAnnuity(data, 3);
  schema::CreateResult r;
  schema::EnsureTable(data, *schema::FindTableDef(QStringLiteral("AIXDESC")), r);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Descriptions(data).isEmpty());
  ExpectUpgraded(data, 3);
}

// With 43 columns the table is neither the 42-column old layout nor the current one, so start-up
// leaves its bytes alone.
TEST_F(AnnuityUpgradeStartup, LayoutsOfOtherWidthsAreNotAltered) {
  // 43 columns: not the layout the upgrade knows.
  MakeOldAnnuity(data, 2);
  {
    TQuery q;
    q.setDatabaseName(data);
    q.setSQL(QStringLiteral("ALTER TABLE ANNUITY ADD SubType CHAR(1)"));
    q.ExecSQL();
  }
  const QByteArray before = readFileBytes(TableFilePath(data, QStringLiteral("ANNUITY")));
  ASSERT_TRUE(Start());
  EXPECT_EQ(readFileBytes(TableFilePath(data, QStringLiteral("ANNUITY"))), before);
}

// A child process keeps ANNUITY open. Start-up then fails with exactly one error dialog carrying
// the engine's text, and the file is unchanged.
TEST_F(AnnuityUpgradeStartup, TableInUseElsewhereEndsStartUpWithTheEngineMessageAndKeepsTheTable) {
  MakeOldAnnuity(data, 10);
  const QByteArray before = readFileBytes(TableFilePath(data, QStringLiteral("ANNUITY")));
  {
    ChildProcess other("HoldTable", {{"CORVANTA_CHILD_ROLE", "hold"}, {"CORVANTA_CHILD_DIR", data},
                                     {"CORVANTA_CHILD_TABLE", "ANNUITY"}});
    ASSERT_TRUE(other.WaitFor("READY")) << other.Output().constData();
    EXPECT_FALSE(Start());
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].type, mtError);
    EXPECT_FALSE(dialogs.last().isEmpty());
    EXPECT_EQ(readFileBytes(TableFilePath(data, QStringLiteral("ANNUITY"))), before);
  }
  // Once the other workstation lets go, the next start upgrades.
  dialogs.clear();
  // After the block the holding child is gone, so this start can rebuild the table.
  ASSERT_TRUE(Start());
  ExpectUpgraded(data, 10);
}

// kill -9 at each point of the upgrade, then start again: every row is there
// and every table opens.
TEST(AnnuityUpgradeInterrupted, KilledAtAnyStepTheNextRunFinishesWithEveryRow) {
  // The step names the upgrade reports through its hook. For each one a fresh folder is upgraded
  // in a child that stops at that step and is killed there.
  for (const char* step : {"annuity-copied", "annuity-verified", "annuity-replaced", "aixalloc-built",
                           "aixdesc-built"}) {
    SCOPED_TRACE(step);
    TempDir tmp;
    const QString data = tmp.mkdir(QStringLiteral("data"));
    MakeOldAnnuity(data, kRows);
    {
      ChildProcess child("Upgrade", {{"CORVANTA_CHILD_ROLE", "upgrade"}, {"CORVANTA_CHILD_DIR", data},
                                     {"CORVANTA_CHILD_STEP", QLatin1String(step)}});
      ASSERT_TRUE(child.WaitFor("STOPPED")) << child.Output().constData();
      child.Kill();
    }
    // Whatever the killed run left, the tables open.
    for (const QString& f : TableFiles(data)) {
      TTable t;
      t.setDatabaseName(data);
      t.setTableName(f);
      EXPECT_NO_THROW(t.Open()) << f.toStdString();
    }
    ScriptedDialogs dialogs;
    // Runs the upgrade directly rather than through start-up. It must finish the work the killed
    // run left, with every row.
    schema::UpgradeAnnuityTables(data);
    ExpectUpgraded(data, kRows);
    EXPECT_EQ(Descriptions(data), kStrategies);
    EXPECT_EQ(TableFiles(data), QStringList({"AIXALLOC.DB", "AIXDESC.DB", "ANNUITY.DB"}));
  }
}

// --- Child processes -------------------------------------------------------

TEST(ChildProcess, Upgrade) {
  // Does work only when launched by the parent test with this role; in a normal run it is skipped.
  if (!IsChildRole("upgrade")) GTEST_SKIP();
  const QString stopAt = ChildArg("CORVANTA_CHILD_STEP");
  // Called at each upgrade step. At the chosen step the child reports STOPPED and blocks until
  // killed, so the kill lands exactly at that step.
  schema::SetUpgradeStepHook([stopAt](const QString& step) {
    if (step != stopAt) return;
    ChildSays("STOPPED");
    ChildWaitForKill();
  });
  schema::UpgradeAnnuityTables(ChildArg("CORVANTA_CHILD_DIR"));
  // Reached only if no step matched the requested name.
  ChildSays("FINISHED");
}

// Opens the named table and holds it until killed, so the parent's start-up finds it in use.
TEST(ChildProcess, HoldTable) {
  if (!IsChildRole("hold")) GTEST_SKIP();
  TTable t;
  t.setDatabaseName(ChildArg("CORVANTA_CHILD_DIR"));
  t.setTableName(ChildArg("CORVANTA_CHILD_TABLE"));
  t.Open();
  ChildSays("READY");
  ChildWaitForKill();
}
