// A product's cascade over its detail tables killed with SIGKILL, at random
// moments of moves back and forth and at every step of a delete's commit:
// the product with all its rows is found wholly before or wholly after, and
// every table file is sound. The work runs in this executable started again
// with CORVANTA_CASCADE_JOB (CascadeCrashChild.Run).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <iostream>
#include <random>

#include "platform/db/transaction_set.h"
#include "products/center/product_cascade.h"
#include "products/center/product_kinds.h"
#include "support/crash_child.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"

namespace {

const QString KLDS = QStringLiteral("dbKLDS");
const QString IMG = QStringLiteral("dbIMAGING");
const QStringList kDetails = {"PCOMM", "PPAY", "PCRD", "PRBALHST", "UNDERW"};
// The policy moves between client 7 and client 8 (A and B).
const TProductKey kAtA{7, 0, 1}, kAtB{8, 0, 1};

bool PolicyAtA() { return ColumnValues(KLDS, "POLICY", "ClientID").contains("7"); }

// Child side: serves runs of CORVANTA_CASCADE_JOB, "move" (back and forth
// until killed) or "delete" (the policy at A, once), on the folders in
// CORVANTA_CASCADE_FOLDERS.
TEST(CascadeCrashChild, Run) {
  const QString job = qEnvironmentVariable("CORVANTA_CASCADE_JOB");
  if (job.isEmpty()) GTEST_SKIP() << "only run as a child process";
  const QStringList folders = qEnvironmentVariable("CORVANTA_CASCADE_FOLDERS").split('|');
  Session.AddAlias(KLDS, folders[0]);
  Session.AddAlias(IMG, folders[1]);
  ServeCrashRuns([&](int step) {
    ArmCommitStepFault(step);
    if (job == "delete") {
      ASSERT_TRUE(DeleteProductRows(pkPolicy, kAtA, "P7"));
      return;
    }
    for (;;) {
      const bool atA = PolicyAtA();
      const TProductKey from = atA ? kAtA : kAtB, to = atA ? kAtB : kAtA;
      ASSERT_TRUE(MoveProductRows(pkPolicy, from, to.ClientID, to.DependentID, to.SequenceNo));
    }
  });
}

class CascadeCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.make({"POLICY", "PCOMM", "PPAY", "PCRD", "PRBALHST", "UNDERW", "CIMAGE"});
    // The moving policy and another person's, each with a row in every
    // detail table.
    for (int id : {7, 9}) {
      AddRow(KLDS, "POLICY", {{"ClientID", id}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", QString("P%1").arg(id)}});
      const QList<QPair<QString, QVariant>> key = {{"ClientID", id}, {"DependentID", 0}, {"SequenceNo", 1}};
      AddRow(KLDS, "PCOMM", key + QList<QPair<QString, QVariant>>{{"Agent", "Al"}});
      AddRow(KLDS, "PPAY", key + QList<QPair<QString, QVariant>>{{"Number", QString("P%1").arg(id)}, {"DateRecv", QDate(2021, 1, 1)}});
      AddRow(KLDS, "PCRD", key + QList<QPair<QString, QVariant>>{{"FileType", 1}, {"DateRecv", QDate(2021, 1, 1)}});
      AddRow(KLDS, "PRBALHST", key + QList<QPair<QString, QVariant>>{{"FileType", 1}, {"YearNo", 2021}});
      AddRow(KLDS, "UNDERW", key + QList<QPair<QString, QVariant>>{{"FileType", 1}, {"UWType", "EXAM"}});
      AddRow(IMG, "CIMAGE", key + QList<QPair<QString, QVariant>>{{"FileType", 2}, {"ImageDesc", "app"}});
    }
    // The tables move to a folder in memory (see CrashTestTempBase).
    for (const QString& alias : {KLDS, IMG}) {
      const QString live = ram.mkdir(alias);
      CopyTableFiles(TDataFolders::folder(alias), live);
      CopyTableFiles(live, baseline.mkdir(QString::number(folders.size())));
      Session.AddAlias(alias, live);
      folders << live;
    }
    before = keys();
  }

  // ClientID of every row of the policy's tables, by table.
  QMap<QString, QStringList> keys() {
    QMap<QString, QStringList> out;
    for (const QString& t : QStringList{"POLICY"} + kDetails) out[t] = ColumnValues(KLDS, t, "ClientID");
    out["CIMAGE"] = ColumnValues(IMG, "CIMAGE", "ClientID");
    for (QStringList& v : out) v.sort();
    return out;
  }
  // The rows as they were with client 7's policy under `to` ("" drops it).
  QMap<QString, QStringList> policyAt(const QString& to) const {
    QMap<QString, QStringList> out = before;
    for (QStringList& v : out) {
      v.removeOne("7");
      if (!to.isEmpty()) v << to;
      v.sort();
    }
    return out;
  }
  // "A", "B", "gone", or what is wrong.
  QString state() {
    const QStringList problems = TableFileProblems(folders);
    if (!problems.isEmpty()) return problems.join("; ");
    const auto now = keys();
    if (now == before) return "A";
    if (now == policyAt("8")) return "B";
    if (now == policyAt(QString())) return "gone";
    QStringList d;
    for (auto it = now.cbegin(); it != now.cend(); ++it) d << it.key() + "=" + it.value().join(",");
    return "half-way: " + d.join(" ");
  }
  void restoreBaseline() {
    for (int i = 0; i < folders.size(); ++i) CopyTableFiles(baseline.file(QString::number(i)), folders[i]);
  }
  QMap<QString, QString> env(const QString& job) const {
    return {{"CORVANTA_CASCADE_JOB", job}, {"CORVANTA_CASCADE_FOLDERS", folders.join('|')}};
  }

  TempDir tmp, ram{CrashTestTempBase()}, baseline{CrashTestTempBase()};
  TDataFolders data{tmp};
  QStringList folders;
  QMap<QString, QStringList> before;
};

TEST_F(CascadeCrashTest, MovesKilledAtRandomAndDeletesKilledAtEachCommitStepLeaveTheProductWhole) {
  QElapsedTimer clock;
  clock.start();
  QElapsedTimer one;
  one.start();
  ASSERT_TRUE(MoveProductRows(pkPolicy, kAtA, kAtB.ClientID, kAtB.DependentID, kAtB.SequenceNo));
  ASSERT_EQ(state(), "B");
  ASSERT_TRUE(MoveProductRows(pkPolicy, kAtB, kAtA.ClientID, kAtA.DependentID, kAtA.SequenceNo));
  const int span = int(std::max<qint64>(one.elapsed(), 10)) * 2;
  ASSERT_EQ(state(), "A");
  std::mt19937 rng(42);
  {
    TCrashServer server("CascadeCrashChild.Run", env("move"));
    for (int kill = 0; kill < 20; ++kill) {
      ASSERT_TRUE(server.RunAndKill(int(rng() % unsigned(span))));
      const QString s = state();
      ASSERT_TRUE(s == "A" || s == "B") << "kill " << kill << ": " << s.toStdString();
    }
  }
  restoreBaseline();
  TCrashServer server("CascadeCrashChild.Run", env("delete"));
  TStepKills steps;
  ASSERT_NO_FATAL_FAILURE(
      KillAtEachCommitStep(server, [&] { return state(); }, "A", "gone", [&] { restoreBaseline(); }, steps));
  EXPECT_GT(steps.firstAfter, 1);
  std::cout << "[ crash    ] product: 20 moves killed at random, a delete killed before each of " << steps.steps - 1
            << " commit steps, in " << clock.elapsed() << " ms" << std::endl;
}

}  // namespace
