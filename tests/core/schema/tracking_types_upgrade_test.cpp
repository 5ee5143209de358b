// The start-up upgrade of a tracking types table made before the carrier
// contact columns: it opens with every row and gains the three columns, a
// second start leaves it alone, a table held elsewhere ends the start with
// the engine's message, and a run killed at any moment leaves the table
// either as it was or upgraded, with every row.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <iostream>
#include <random>

#include "../tools/child_process.h"
#include "upgrade_startup.h"
#include "core/schema/startup_upgrade.h"
#include "core/startup/app_state.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/db/table_tools.h"
#include "support/crash_child.h"
#include "support/temp_dir.h"

namespace {

constexpr int kTypes = 300;

// UWTYPES as older data folders hold it: four columns and its key.
void MakeOldTrackingTypes(const QString& folder, int rows) {
  TQuery q;
  q.setDatabaseName(folder);
  q.setSQL(QStringLiteral("CREATE TABLE \"UWTYPES\" (TypeID CHAR(5), TypeName CHAR(40), StatusDays INTEGER, "
                          "MergeDocument CHAR(64), PRIMARY KEY (TypeID))"));
  q.ExecSQL();
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(QStringLiteral("UWTYPES"));
  t.Open();
  t.StartBatch();
  for (int r = 0; r < rows; ++r) {
    t.Append();
    t.FieldByName("TypeID")->setAsString(QStringLiteral("T%1").arg(r, 4, 10, QLatin1Char('0')));
    t.FieldByName("TypeName")->setAsString(QStringLiteral("Type number %1").arg(r));
    t.FieldByName("StatusDays")->setAsInteger(r % 45);
    if (r % 3 == 0) t.FieldByName("MergeDocument")->setAsString(QStringLiteral("Letter %1").arg(r));
    t.Post();
  }
  t.CommitBatch();
  t.Close();
}

// The columns and rows of the table: its column names, and each row's
// values joined with "|".
struct TTableText {
  QStringList columns;
  QStringList rows;
};
TTableText Read(const QString& folder) {
  TTableText out;
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(QStringLiteral("UWTYPES"));
  t.Open();
  for (int i = 0; i < t.FieldCount(); ++i) out.columns << t.Fields(i)->FieldName();
  for (t.First(); !t.Eof(); t.Next()) {
    QStringList v;
    for (const char* f : {"TypeID", "TypeName", "StatusDays", "MergeDocument"}) v << t.FieldByName(f)->AsString();
    out.rows << v.join('|');
  }
  return out;
}

const QStringList kOldColumns = {"TypeID", "TypeName", "StatusDays", "MergeDocument"};
const QStringList kNewColumns = kOldColumns + QStringList{"CompanyURL", "ContactPerson", "ContactPhone1"};

class TrackingTypesUpgradeStartup : public UpgradeStartupTest {
 protected:
  bool Start() { return StartWith(UpgradeStartupSchema); }
};

}  // namespace

TEST_F(TrackingTypesUpgradeStartup, OlderTableGainsTheContactColumnsWithEveryRowAndASecondStartDoesNothing) {
  MakeOldTrackingTypes(data, kTypes);
  const QStringList rows = Read(data).rows;
  ASSERT_EQ(rows.size(), kTypes);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
  const TTableText after = Read(data);
  EXPECT_EQ(after.columns, kNewColumns);
  EXPECT_EQ(after.rows, rows);
  // The new columns take their declared widths.
  TTable t;
  t.setDatabaseName(data);
  t.setTableName(QStringLiteral("UWTYPES"));
  t.Open();
  EXPECT_EQ(t.FieldByName("CompanyURL")->Size(), 128);
  EXPECT_EQ(t.FieldByName("ContactPerson")->Size(), 40);
  EXPECT_EQ(t.FieldByName("ContactPhone1")->Size(), 12);
  EXPECT_TRUE(t.FieldByName("ContactPerson")->IsNull());
  t.Close();
  // Only the table that was there is touched: no annuity tables appear.
  EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.DB")}, QDir::Files), QStringList{"UWTYPES.DB"});

  const QByteArray before = readFileBytes(TableFilePath(data, QStringLiteral("UWTYPES")));
  ASSERT_TRUE(Start());
  EXPECT_EQ(readFileBytes(TableFilePath(data, QStringLiteral("UWTYPES"))), before);
}

TEST_F(TrackingTypesUpgradeStartup, TableInUseElsewhereEndsStartUpWithTheEngineMessageAndKeepsTheTable) {
  MakeOldTrackingTypes(data, 20);
  const QByteArray before = readFileBytes(TableFilePath(data, QStringLiteral("UWTYPES")));
  {
    ChildProcess other("HoldTable", {{"CORVANTA_CHILD_ROLE", "hold"}, {"CORVANTA_CHILD_DIR", data},
                                     {"CORVANTA_CHILD_TABLE", "UWTYPES"}});
    ASSERT_TRUE(other.WaitFor("READY")) << other.Output().constData();
    EXPECT_FALSE(Start());
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].type, mtError);
    EXPECT_FALSE(dialogs.last().isEmpty());
    EXPECT_EQ(readFileBytes(TableFilePath(data, QStringLiteral("UWTYPES"))), before);
  }
  dialogs.clear();
  ASSERT_TRUE(Start());
  EXPECT_EQ(Read(data).columns, kNewColumns);
}

// Child side: serves upgrade runs on CORVANTA_UWTYPES_DIR.
TEST(TrackingTypesUpgradeChild, Run) {
  const QString dir = qEnvironmentVariable("CORVANTA_UWTYPES_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "only run as a child process";
  ServeCrashRuns([&](int) { schema::UpgradeTrackingTypes(dir); });
}

// Real kills at random moments of the upgrade: the table opens, keeps every
// row and has either the old columns or all of the new ones.
TEST(TrackingTypesUpgradeKilled, AtAnyMomentTheTableIsWholeAndOldOrUpgraded) {
  TempDir tmp(CrashTestTempBase());
  const QString pristine = tmp.mkdir(QStringLiteral("pristine"));
  const QString dir = tmp.mkdir(QStringLiteral("data"));
  MakeOldTrackingTypes(pristine, kTypes);
  CopyTableFiles(pristine, dir);
  const QStringList rows = Read(pristine).rows;
  // One run uninterrupted sets the span the kills are drawn from.
  QElapsedTimer one;
  one.start();
  ASSERT_TRUE(schema::UpgradeTrackingTypes(dir));
  const int span = int(std::max<qint64>(one.elapsed(), 10));
  ASSERT_EQ(Read(dir).columns, kNewColumns);
  CopyTableFiles(pristine, dir);
  std::mt19937 rng(55);
  int upgraded = 0;  // runs that finished before their kill
  TCrashServer server(QStringLiteral("TrackingTypesUpgradeChild.Run"), {{"CORVANTA_UWTYPES_DIR", dir}});
  const int midRun = KillAtRandom([&](int ms) { return server.RunAndKill(ms); }, rng, span + span / 4, 12, 3, [&](int kill) {
    ASSERT_EQ(TableFileProblems({dir}), QStringList()) << "kill " << kill;
    const TTableText t = Read(dir);
    ASSERT_EQ(t.rows, rows) << "kill " << kill;
    ASSERT_TRUE(t.columns == kOldColumns || t.columns == kNewColumns) << t.columns.join(',').toStdString();
    if (t.columns == kNewColumns) {
      ++upgraded;
      CopyTableFiles(pristine, dir);  // the next run starts from the old layout again
    }
  });
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  EXPECT_GE(midRun, 3);
  std::cout << "[ crash    ] tracking types upgrade killed " << midRun << " times mid-run, " << upgraded
            << " runs finished" << std::endl;
}
