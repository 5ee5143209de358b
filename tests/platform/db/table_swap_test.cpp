// Rebuilding and packing a table file killed at every step and at random
// moments: the table stays readable with all its rows. A table named BACKUP
// is a table like any other. The killed runs are this executable started
// again with CORVANTA_SWAP_JOB (TableSwapChild.Run).
#include <QElapsedTimer>
#include <iostream>
#include <random>

#include "db_fixture.h"
#include "fault_points.h"
#include "platform/db/table_tools.h"
#include "platform/db/transaction.h"
#include "support/crash_child.h"

namespace {

// Child side: serves runs of CORVANTA_SWAP_JOB = "rebuild|FOLDER" or
// "pack|FOLDER"; a run given a step kills itself at that fault point.
TEST(TableSwapChild, Run) {
  const QStringList a = qEnvironmentVariable("CORVANTA_SWAP_JOB").split('|');
  if (a.size() < 2) GTEST_SKIP() << "only run as a child process";
  ServeCrashRuns([&](int step) {
    if (step > 0) ArmFaultPoint("swap", step);
    if (a[0] == "rebuild")
      EXPECT_TRUE(RebuildTableFile(a[1] + "/CLIENT.DB").Ok);
    else
      PackTableFile(a[1], "CLIENT");
  });
}

class TableSwapTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    makeClients();
    fill("CLIENT", 1, 3000);
  }
  // Rows first..last with a name of some length (pages to rewrite).
  void fill(const QString& table, int first, int last) {
    TTransaction tr;
    tr.AddTable("dbTEST", table);
    tr.Start();
    for (int i = first; i <= last; ++i)
      tr.Exec(table, "INSERT INTO %t (ClientID, DependentID, LastName, Notes) VALUES (?, 0, ?, ?)",
              {i, QString("Name %1").arg(i), QByteArray(200, char('a' + i % 26))});
    tr.Commit();
  }
  // Rows of a table read through the layer; -1 when it cannot be read.
  int rows(const QString& table) {
    try {
      TTable t;
      t.setDatabaseName("dbTEST");
      t.setTableName(table);
      t.Open();
      return t.RecordCount();
    } catch (const EDatabaseError&) {
      return -1;
    }
  }
  QString path() const { return dir + "/CLIENT.DB"; }
};

TEST_F(TableSwapTest, ATableNamedBackupSurvivesItsNeighboursRebuildsAndTheOldFileStaysHidden) {
  exec("CREATE TABLE \"BACKUP\" (ClientID INTEGER, DependentID SMALLINT, LastName CHAR(20), Notes BLOB(10), "
       "PRIMARY KEY (ClientID, DependentID))");
  fill("BACKUP", 1, 5);
  for (int round = 0; round < 2; ++round) {
    TRebuildResult r = RebuildTableFile(path());
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Rows, 3000);
  }
  EXPECT_EQ(rows("BACKUP"), 5);
  EXPECT_EQ(rows("CLIENT"), 3000);
  // The table as it was before its last rebuild, under a name no table has.
  EXPECT_TRUE(QFileInfo::exists(RebuildBackupPath(path())));
  QStringList names;
  Session.GetTableNames("dbTEST", "*.*", true, false, names);
  EXPECT_EQ(names, (QStringList{"BACKUP.DB", "CLIENT.DB"}));
  // A rebuild of BACKUP itself keeps its rows too.
  EXPECT_TRUE(RebuildTableFile(dir + "/BACKUP.DB").Ok);
  EXPECT_EQ(rows("BACKUP"), 5);
}

TEST_F(TableSwapTest, ARebuildKilledBetweenAnyTwoFileStepsLeavesTheTableWhole) {
  QElapsedTimer clock;
  clock.start();
  int point = 1;
  {
    TCrashServer server("TableSwapChild.Run", {{"CORVANTA_SWAP_JOB", "rebuild|" + dir}});
    for (;; ++point) {
      const bool killed = server.RunToStep(point);
      EXPECT_EQ(rows("CLIENT"), 3000) << "killed at step " << point;
      EXPECT_EQ(TableFileProblems({dir}), QStringList()) << "killed at step " << point;
      if (!killed) break;
    }
  }
  EXPECT_GE(point, 6) << "the swap has its steps";
  // Real kills at random moments of rebuilds and packs.
  std::mt19937 rng(44);
  int killed = 0;
  int runs = 0;
  for (const char* job : {"rebuild", "pack"}) {
    TCrashServer server("TableSwapChild.Run", {{"CORVANTA_SWAP_JOB", job + ("|" + dir)}});
    killed += KillAtRandom([&](int ms) { return server.RunAndKill(ms); }, rng, 120, 10, 5, [&](int kill) {
      ++runs;
      ASSERT_EQ(rows("CLIENT"), 3000) << job << " kill " << kill;
      ASSERT_EQ(TableFileProblems({dir}), QStringList()) << job << " kill " << kill;
    });
    ASSERT_FALSE(HasFatalFailure());
  }
  EXPECT_GE(killed, 10);
  // The next rebuild clears what the killed ones left.
  ASSERT_TRUE(RebuildTableFile(path()).Ok);
  EXPECT_EQ(QDir(dir).entryList({"*.rebuild*"}, QDir::Files | QDir::Hidden), QStringList());
  std::cout << "[ crash    ] rebuild killed before each of " << point - 1 << " file steps, " << runs << " rebuilds/packs killed at "
            << "random (" << killed << " mid-run), in " << clock.elapsed() << " ms" << std::endl;
}

}  // namespace
