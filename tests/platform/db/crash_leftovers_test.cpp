// What killed runs leave in a data folder: the super-journal of a commit
// over several table files killed before its files' journals named it, and
// the new file of a rebuild killed half-way. The next start of the program
// (a database opening its folder) clears them where that is safe, keeps a
// super-journal that a hot journal still needs and anything of a table in
// use, and every table then reads all its rows. The killed runs and the
// restarts are this executable started again (LeftoversChild.Run).
#include <QDir>
#include <QElapsedTimer>
#include <iostream>
#include <random>

#include "db_fixture.h"
#include "fault_points.h"
#include "platform/db/table_tools.h"
#include "platform/db/transaction.h"
#include "support/crash_child.h"

namespace {

const QStringList kTables = {"A", "B", "C"};
constexpr int kRows = 400;

// Child side: CORVANTA_LEFTOVER_JOB =
//   "commit|FOLDER"   one transaction adding 1 to V in every row of A, B, C;
//   "rebuild|FOLDER"  a rebuild of A;
//   "start|FOLDER"    what the program does with its folder at start-up.
TEST(LeftoversChild, Run) {
  const QStringList a = qEnvironmentVariable("CORVANTA_LEFTOVER_JOB").split('|');
  if (a.size() < 2) GTEST_SKIP() << "only run as a child process";
  ServeCrashRuns([&](int step) {
    if (a[0] == "commit") {
      if (step > 0) ArmCommitStepFault(step);
      TTransaction tr;
      for (const QString& t : kTables) tr.AddTable(a[1], t);
      tr.Start();
      for (const QString& t : kTables) tr.Exec(t, "UPDATE %t SET V = V + 1");
      tr.Commit();
    } else if (a[0] == "rebuild") {
      if (step > 0) ArmFaultPoint("swap", step);
      EXPECT_TRUE(RebuildTableFile(a[1] + "/A.DB").Ok);
    } else {
      TDatabase db;
      db.setDatabaseName("dbSTART");
      db.setDirectory(a[1]);
      db.Open();
    }
  });
}

class LeftoversTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    for (const QString& t : kTables) {
      exec("CREATE TABLE \"" + t + "\" (ID INTEGER, V INTEGER, Pad CHAR(200), PRIMARY KEY (ID))");
      TTransaction tr;
      tr.AddTable("dbTEST", t);
      tr.Start();
      for (int i = 1; i <= kRows; ++i)
        tr.Exec(t, "INSERT INTO %t (ID, V, Pad) VALUES (?, 0, ?)", {i, QString(150, QChar('a' + i % 26))});
      tr.Commit();
    }
  }
  QStringList files(const QString& pattern) const {
    return QDir(dir).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
  }
  // "rows:low-high" of V per table; every table the same once whole.
  QString state(const QString& table) {
    TQuery q;
    q.setDatabaseName("dbTEST");
    q.setSQL("SELECT count(*) AS N, min(V) AS L, max(V) AS H FROM " + table);
    q.Open();
    return QStringLiteral("%1:%2-%3")
        .arg(q.FieldByName("N")->AsInteger())
        .arg(q.FieldByName("L")->AsInteger())
        .arg(q.FieldByName("H")->AsInteger());
  }
  // Every table whole, with all its rows, and the three changed together.
  void expectWhole(const char* when) {
    ASSERT_EQ(TableFileProblems({dir}), QStringList()) << when;
    const QString a = state("A");
    EXPECT_TRUE(a.startsWith(QString::number(kRows) + ":")) << when << " " << a.toStdString();
    EXPECT_EQ(a.section(':', 1).section('-', 0, 0), a.section('-', 1)) << when << " " << a.toStdString();
    EXPECT_EQ(state("B"), a) << when;
    EXPECT_EQ(state("C"), a) << when;
  }
};

TEST_F(LeftoversTest, ARestartClearsKilledCommitsAndRebuildsLeftoversAndKeepsWhatIsStillNeeded) {
  QElapsedTimer clock;
  clock.start();
  TCrashServer start("LeftoversChild.Run", {{"CORVANTA_LEFTOVER_JOB", "start|" + dir}});

  // A commit killed before each of its file steps in turn, the program
  // restarted after each kill.
  int steps = 0, cleared = 0, keptForRollback = 0;
  {
    TCrashServer commit("LeftoversChild.Run", {{"CORVANTA_LEFTOVER_JOB", "commit|" + dir}});
    for (int step = 1;; ++step) {
      steps = step;
      const bool killed = commit.RunToStep(step);
      const QStringList left = files("*-mj*");
      start.RunToStep(0);
      const QStringList kept = files("*-mj*");
      for (const QString& s : left) cleared += !kept.contains(s);
      // One that a hot journal names decides that journal's rollback: it
      // stays, and the restart after the journals were rolled back clears
      // it (the library leaves it when a journal not played back names it).
      keptForRollback += int(kept.size());
      ASSERT_NO_FATAL_FAILURE(expectWhole(qPrintable(QStringLiteral("step %1").arg(step))));
      start.RunToStep(0);
      EXPECT_EQ(files("*-mj*"), QStringList()) << "step " << step;
      if (!killed) break;
    }
  }
  EXPECT_GT(cleared, 0) << "a commit killed before its journals named its super-journal leaves it";
  EXPECT_GT(keptForRollback, 0) << "a commit killed after they named it needs it";
  EXPECT_NE(state("A"), QStringLiteral("%1:0-0").arg(kRows)) << "the last run committed";

  // Rebuilds killed at random moments and one killed once the new file holds
  // every row.
  {
    TCrashServer rebuild("LeftoversChild.Run", {{"CORVANTA_LEFTOVER_JOB", "rebuild|" + dir}});
    std::mt19937 rng(57);
    KillAtRandom([&](int ms) { return rebuild.RunAndKill(ms); }, rng, 80, 4, 2, [](int) {});
    ASSERT_TRUE(rebuild.RunToStep(3));
  }
  ASSERT_EQ(files(".A.DB.rebuild").size(), 1);
  const bool hadOld = QFileInfo::exists(RebuildBackupPath(dir + "/A.DB"));
  EXPECT_GT(QFileInfo(dir + "/.A.DB.rebuild").size(), qint64(kRows) * 150);

  // While A is open here (a rebuild could be running), its rebuild file and
  // a super-journal A's commit may be writing now stay.
  const QString fresh = dir + "/A.DB-mj01ABCD9EF";
  {
    QFile f(fresh);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  {
    TTable held;
    held.setDatabaseName("dbTEST");
    held.setTableName("A");
    held.Open();
    start.RunToStep(0);
    EXPECT_TRUE(QFileInfo::exists(dir + "/.A.DB.rebuild"));
    EXPECT_TRUE(QFileInfo::exists(fresh));
  }
  start.RunToStep(0);
  EXPECT_EQ(files(".*.rebuild*") + files("*-mj*") + files("*.part"), QStringList());
  EXPECT_EQ(QFileInfo::exists(RebuildBackupPath(dir + "/A.DB")), hadOld) << "the table before a rebuild is kept";
  ASSERT_NO_FATAL_FAILURE(expectWhole("after the restarts"));
  std::cout << "[ crash    ] commit killed before each of " << steps - 1 << " steps (" << cleared
            << " super-journals cleared at restart, " << keptForRollback << " kept for a rollback), rebuilds killed, in "
            << clock.elapsed() << " ms" << std::endl;
}

}  // namespace
