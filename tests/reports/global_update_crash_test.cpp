// A global distribution update killed with SIGKILL at random moments and at
// every step of its commit: every holding has its new transaction and value,
// or none has. The run is this executable started again with
// CORVANTA_GLOBAL_UPDATE_JOB (GlobalUpdateCrashChild.Run).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <iostream>
#include <random>

#include "core/schema/catalogue.h"
#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "reports/updates/global_update.h"
#include "reports/update_test_data.h"
#include "support/crash_child.h"
#include "support/temp_dir.h"

namespace {

// Checks that a distribution update over 300 holdings is all-or-nothing when its process is
// killed. The fixture builds STOCK, SDEPOSIT and SPHIST with one holding and one deposit per
// client, and keeps a baseline copy of the table files. The parent test times one clean run, then
// has a TCrashServer start GlobalUpdateCrashChild.Run in a child that serves runs against the
// folder named in the environment. After each kill, state() reads the files as before or after,
// and any after state is reset from the baseline so the next run starts from the same data.
constexpr int kHoldings = 300;

// Parent and child build the same request, so the child's expected count and the parent's after
// state agree: 1 per share dated 2026-06-30 on the fixture's Acme Life Growth holdings.
TGlobalUpdateRequest Distribution() { return AcmeGrowthUpdate(guDistribution, 1, QDate(2026, 6, 30)); }

// Child side: serves runs of the update on the data folder in
// CORVANTA_GLOBAL_UPDATE_JOB.
TEST(GlobalUpdateCrashChild, Run) {
  const QString folder = qEnvironmentVariable("CORVANTA_GLOBAL_UPDATE_JOB");
  // In an ordinary test run the variable is unset, so this test only does work in a child the
  // parent started.
  if (folder.isEmpty()) GTEST_SKIP() << "only run as a child process";
  // The alias points at the parent's folder, so RunGlobalUpdate writes the tables the parent
  // inspects after each kill.
  Session.AddAlias("dbKLDS", folder);
  ServeCrashRuns([](int step) {
    // The parent picks the step, so KillAtEachCommitStep can stop a run at each step of its commit
    // in turn.
    ArmCommitStepFault(step);
    EXPECT_EQ(RunGlobalUpdate(Distribution()), kHoldings);
  });
}

class GlobalUpdateCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = dir.mkdir("DATA");
    std::vector<const schema::TableDef*> defs;
    for (const char* n : {"STOCK", "SDEPOSIT", "SPHIST"}) defs.push_back(schema::FindTableDef(n));
    schema::CreateTables(data, defs);
    Session.AddAlias("dbKLDS", data);
    // One transaction fills both tables: 300 holdings at price 10 with DDO '0', each with one
    // 1-share deposit on 2026-01-01.
    TTransaction fill;
    fill.AddTable(data, "STOCK");
    fill.AddTable(data, "SDEPOSIT");
    fill.Start();
    for (int i = 1; i <= kHoldings; ++i) {
      fill.Exec("STOCK", "INSERT INTO %t (ClientID, DependentID, SequenceNo, Company, ProductType, CurrentPrice, DDO) "
                "VALUES (?, 0, 1, 'Acme Life', 'Growth', 10, '0')", {i});
      fill.Exec("SDEPOSIT", "INSERT INTO %t (ClientID, DependentID, SequenceNo, DepositDate, Shares) "
                "VALUES (?, 0, 1, '2026-01-01', 1)", {i});
    }
    fill.Commit();
    // Every after result is reset from this copy, so each killed run starts on identical files.
    CopyTableFiles(data, baseline.path());
  }
  void TearDown() override { Session.DeleteAlias("dbKLDS"); }

  // "before", "after", or what is wrong.
  QString state() {
    // File damage is reported before any row count, since counts from a broken table would mean
    // nothing.
    const QStringList problems = TableFileProblems({data});
    if (!problems.isEmpty()) return problems.join("; ");
    TQuery q;
    q.setDatabaseName(data);
    q.setSQL("SELECT (SELECT count(*) FROM SDEPOSIT), (SELECT count(*) FROM STOCK WHERE AsOf IS NOT NULL)");
    q.Open();
    const int deposits = q.Fields(0)->AsInteger(), revalued = q.Fields(1)->AsInteger();
    // A distribution adds one SDEPOSIT row per holding and sets AsOf on each STOCK row: before is
    // 300 deposits and 0 dated holdings, after is 600 and 300, and any other pair is a partial
    // commit.
    if (deposits == kHoldings && revalued == 0) return "before";
    if (deposits == 2 * kHoldings && revalued == kHoldings) return "after";
    return QString("half-way: %1 transactions, %2 holdings revalued").arg(deposits).arg(revalued);
  }

  // The tables live in a folder in memory (see CrashTestTempBase).
  TempDir dir{CrashTestTempBase()}, baseline{CrashTestTempBase()};
  QString data;
};

TEST_F(GlobalUpdateCrashTest, ADistributionKilledAnywhereChangesEveryHoldingOrNone) {
  QElapsedTimer clock;
  clock.start();
  QElapsedTimer one;
  one.start();
  ASSERT_EQ(RunGlobalUpdate(Distribution()), kHoldings);
  // The clean run's time, floored at 10 ms, sets the kill window with a quarter added: 80 ms
  // becomes 100 ms.
  const int span = int(std::max<qint64>(one.elapsed(), 10));
  ASSERT_EQ(state(), "after");
  // The timing run left the after state, so the files go back to baseline before any killed run.
  CopyTableFiles(baseline.path(), data);
  // A fixed seed makes the random draws repeat from one test run to the next.
  std::mt19937 rng(43);
  TCrashServer server("GlobalUpdateCrashChild.Run", {{"CORVANTA_GLOBAL_UPDATE_JOB", data}});
  const int midRun = KillAtRandom([&](int ms) { return server.RunAndKill(ms); }, rng, span + span / 4, 20, 11,
                                  [&](int kill) {
                                    const QString s = state();
                                    ASSERT_TRUE(s == "before" || s == "after") << "kill " << kill << ": " << s.toStdString();
                                    // Only after needs a reset; a run killed before its commit
                                    // left the baseline files in place.
                                    if (s == "after") CopyTableFiles(baseline.path(), data);
                                  });
  // An ASSERT inside the lambda only returns from the lambda, so a fatal failure there must be
  // checked here.
  ASSERT_FALSE(HasFatalFailure());
  // Requires more than 10 kills to land while a run was in progress, so interrupted runs were
  // really tested.
  EXPECT_GT(midRun, 10);
  TStepKills steps;
  ASSERT_NO_FATAL_FAILURE(KillAtEachCommitStep(
      server, [&] { return state(); }, "before", "after", [&] { CopyTableFiles(baseline.path(), data); }, steps));
  // The state must first read after only past step 1, so a kill at the first step still leaves
  // before.
  EXPECT_GT(steps.firstAfter, 1);
  std::cout << "[ crash    ] global update: runs killed at random (" << midRun << " mid-run), one killed before each of " << steps.steps - 1
            << " commit steps, in " << clock.elapsed() << " ms" << std::endl;
}

}  // namespace
