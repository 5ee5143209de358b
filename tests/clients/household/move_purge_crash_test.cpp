// Client moves and purges killed with SIGKILL, at random moments and at
// every step of their commit: each person is found wholly where it was or
// wholly where it went, in every table, and every table file is sound.
// The work runs in a child process: this executable started again with
// CORVANTA_CRASH_JOB naming it (HouseholdCrashChild.Run below).
#include <QElapsedTimer>
#include <iostream>
#include <limits>
#include <random>

#include "clients/client_purge_rows.h"
#include "clients/move/client_move.h"
#include "household_fixture.h"
#include "platform/db/transaction_set.h"
#include "support/crash_child.h"

namespace household_test {
namespace {

const Database kDatabases[] = {Database::KLDS, Database::CONTACT, Database::IMAGING, Database::SHARED};

// The moved person: client 30 (place A) or dependent 6 of client 20 (B).
constexpr int kMovedClient = 30, kHost = 20, kHostDependent = 6;
// The purged household: client 10 and its dependents 1 to 3.
constexpr int kPurged = 10;

bool PersonIsClient() {
  TTransaction tr;
  tr.AddTable("dbKLDS", "CLIENT");
  tr.Start();
  return tr.Select("CLIENT", "SELECT count(*) FROM %t WHERE ClientID = ?", {kMovedClient}).front().value(0).toInt() == 1;
}

// Child side: serves runs of CORVANTA_CRASH_JOB ("move" or "purge") on the
// folders in CORVANTA_CRASH_FOLDERS (KLDS, CONTACT, IMAGING, SHARED). A run
// killed by the parent moves back and forth until then; a run given a
// commit step makes one move.
TEST(HouseholdCrashChild, Run) {
  const QString job = qEnvironmentVariable("CORVANTA_CRASH_JOB");
  if (job.isEmpty()) GTEST_SKIP() << "only run as a child process";
  const QStringList folders = qEnvironmentVariable("CORVANTA_CRASH_FOLDERS").split('|');
  for (size_t i = 0; i < std::size(kDatabases); ++i) Session.AddAlias(aliasOf(kDatabases[i]), folders[int(i)]);
  ScriptedDialogs dlg;
  ServeCrashRuns([&](int step) {
    ArmCommitStepFault(step);
    if (job == "purge") {
      ASSERT_EQ(PurgeContactData(kPurged, 0), 0) << dlg.last().toStdString();
      return;
    }
    do {
      if (PersonIsClient())
        ASSERT_TRUE(MoveClientData(cmClientToDependent, kHost, kMovedClient, 0));
      else
        ASSERT_TRUE(MoveClientData(cmDependentToClient, kMovedClient, kHost, kHostDependent));
    } while (step == 0);
  });
}

class MovePurgeCrashTest : public HouseholdTest {
 protected:
  using Rows = QMap<QString, QMap<QString, int>>;

  void SetUp() override {
    HouseholdTest::SetUp();
    // The purged household (client, spouse, two children) and the moved
    // client each with a row in every per-person table, beside a household
    // that must stay as it is.
    person(kPurged, 0, "Abbott", "Ann");
    for (int dep : {1, 2, 3}) person(kPurged, dep, "Abbott", QString("Kid%1").arg(dep));
    person(kHost, 0, "Baker", "Bob");
    for (int dep : {1, 2, 5}) person(kHost, dep, "Baker", QString("Kid%1").arg(dep));
    person(kMovedClient, 0, "Cole", "Cy");
    for (int dep : {0, 1, 2, 3}) personRows(kPurged, dep);
    personRows(kHost, 0);
    personRows(kMovedClient, 0);
    // Family members of a client moved back to a client of its own would
    // become its dependents (and stop the next move): the moved client has
    // none.
    {
      TTransaction tr;
      tr.AddTable("dbKLDS", "FMEMBERS");
      tr.Start();
      tr.Exec("FMEMBERS", "DELETE FROM %t WHERE ClientID = ?", {kMovedClient});
      tr.Commit();
    }
    // The tables move to a folder in memory (see CrashTestTempBase).
    for (Database db : kDatabases) {
      const QString live = ram.mkdir(aliasOf(db));
      CopyTableFiles(folders[db], live);
      CopyTableFiles(folders[db], baseline.mkdir(aliasOf(db)));
      folders[db] = live;
      Session.AddAlias(aliasOf(db), live);
      folderList << live;
    }
    before = rowsByKey();
  }

  // Rows of every keyed table, by table and "ClientID/DependentID"; the
  // sub-accounts and transactions of variable contracts by account number.
  Rows rowsByKey() {
    TTransactionSet tr;
    for (const schema::TableDef* t : keyedTables()) tr.AddTable(aliasOf(t->database), t->name);
    for (const char* t : {"VANNSA", "VANNTX", "VLIFESA", "VLIFETX"}) tr.AddTable("dbKLDS", t);
    tr.Start();
    Rows out;
    for (const schema::TableDef* t : keyedTables())
      for (const QVariantList& r : tr.Select(t->name, "SELECT ClientID, DependentID, count(*) FROM %t GROUP BY 1, 2"))
        out[t->name][QString("%1/%2").arg(r[0].toInt()).arg(r[1].toInt())] = r[2].toInt();
    for (const char* t : {"VANNSA", "VANNTX", "VLIFESA", "VLIFETX"})
      for (const QVariantList& r : tr.Select(t, "SELECT Number, count(*) FROM %t GROUP BY 1"))
        out[t][r[0].toString()] = r[1].toInt();
    return out;
  }

  // The rows as they were with the moved client found as the host's
  // dependent.
  Rows movedRows() const {
    Rows out = before;
    const QString from = QString("%1/0").arg(kMovedClient), to = QString("%1/%2").arg(kHost).arg(kHostDependent);
    for (auto t = out.begin(); t != out.end(); ++t)
      if (t->contains(from)) (*t)[to] += t->take(from);
    out["CLIENT"].remove(to);
    out["DEPEND"][to] = 1;
    return out;
  }

  // The rows as they were without the purged household (its accounts'
  // numbers carry its client number).
  Rows purgedRows() const {
    Rows out = before;
    for (auto t = out.begin(); t != out.end(); ++t)
      for (auto k = t->begin(); k != t->end();)
        if (k.key().startsWith(QString("%1/").arg(kPurged)) || k.key().contains(QString("-%1-").arg(kPurged)))
          k = t->erase(k);
        else
          ++k;
    return out;
  }

  // Where the moved person is ("A" or "B"), or what is wrong.
  QString movedState() { return stateAgainst(movedRows(), "A", "B"); }
  // Whether household 10 is "whole" or "gone", or what is wrong.
  QString purgedState() { return stateAgainst(purgedRows(), "whole", "gone"); }

  // `was` while the rows are as before, `becomes` once they are `changed`,
  // or what is wrong.
  QString stateAgainst(const Rows& changed, const char* was, const char* becomes) {
    const QStringList problems = TableFileProblems(folderList);
    if (!problems.isEmpty()) return problems.join("; ");
    const Rows now = rowsByKey();
    if (now == before) return was;
    if (now == changed) return becomes;
    return describeDifference(now);
  }

  QString describeDifference(const Rows& now) const {
    QStringList d;
    for (auto t = before.cbegin(); t != before.cend(); ++t)
      if (now.value(t.key()) != t.value()) d << t.key();
    return "half-way in " + d.join(", ");
  }

  void restoreBaseline() {
    for (Database db : kDatabases) CopyTableFiles(baseline.file(aliasOf(db)), folders[db]);
  }

  QMap<QString, QString> childEnv(const QString& job) const {
    return {{"CORVANTA_CRASH_JOB", job}, {"CORVANTA_CRASH_FOLDERS", folderList.join('|')}};
  }

  TempDir ram{CrashTestTempBase()}, baseline{CrashTestTempBase()};
  QStringList folderList;
  Rows before;
};

TEST_F(MovePurgeCrashTest, MovesKilledAtRandomMomentsLeaveThePersonWholeOnOneSide) {
  QElapsedTimer clock;
  clock.start();
  // One move there and back, for the span the kills are spread over.
  QElapsedTimer one;
  one.start();
  ASSERT_TRUE(MoveClientData(cmClientToDependent, kHost, kMovedClient, 0));
  ASSERT_TRUE(MoveClientData(cmDependentToClient, kMovedClient, kHost, kHostDependent));
  const int span = int(std::max<qint64>(one.elapsed(), 10)) * 2;
  ASSERT_EQ(movedState(), "A");
  TCrashServer server("HouseholdCrashChild.Run", childEnv("move"));
  std::mt19937 rng(40);
  QMap<QString, int> seen;
  for (int kill = 0; kill < 50; ++kill) {
    ASSERT_TRUE(server.RunAndKill(int(rng() % unsigned(span)))) << "the moves never end by themselves";
    const QString state = movedState();
    ASSERT_TRUE(state == "A" || state == "B") << "kill " << kill << ": " << state.toStdString();
    ++seen[state];
  }
  std::cout << "[ crash    ] 50 moves killed at random (A " << seen["A"] << ", B " << seen["B"] << ") in "
            << clock.elapsed() << " ms" << std::endl;
}

TEST_F(MovePurgeCrashTest, PurgesKilledAtRandomMomentsLeaveTheHouseholdWholeOrGone) {
  QElapsedTimer clock;
  clock.start();
  TCrashServer server("HouseholdCrashChild.Run", childEnv("purge"));
  // The kills are spread over the time one purge takes in a child run (a
  // fresh process takes longer than this warm one): the shortest of three,
  // as other work on the machine only makes runs longer.
  qint64 span = std::numeric_limits<qint64>::max();
  for (int i = 0; i < 3; ++i) {
    QElapsedTimer one;
    one.start();
    ASSERT_FALSE(server.RunToStep(1 << 30));
    span = std::max<qint64>(std::min(span, one.elapsed()), 10);
    ASSERT_EQ(purgedState(), "gone");
    restoreBaseline();
  }
  std::mt19937 rng(41);
  QMap<QString, int> seen;
  const int midRun = KillAtRandom([&](int ms) { return server.RunAndKill(ms); }, rng, int(span), 50, 26,
                                  [&](int kill) {
                                    const QString state = purgedState();
                                    ASSERT_TRUE(state == "whole" || state == "gone")
                                        << "kill " << kill << ": " << state.toStdString();
                                    ++seen[state];
                                    if (state == "gone") restoreBaseline();
                                  });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(midRun, 25);
  std::cout << "[ crash    ] " << seen["whole"] + seen["gone"] << " purges killed at random (" << midRun << " mid-run; whole " << seen["whole"]
            << ", gone " << seen["gone"] << ") in " << clock.elapsed() << " ms" << std::endl;
}

// Killed before each step of the commit in turn: every kill up to the
// super-journal's removal leaves the state before, every later one the
// state after, and nothing in between.
TEST_F(MovePurgeCrashTest, AKillBeforeAnyCommitStepLeavesBeforeOrAfter) {
  struct Case {
    const char* job;
    const char* was;
    const char* becomes;
  };
  for (const Case& c : {Case{"move", "A", "B"}, Case{"purge", "whole", "gone"}}) {
    SCOPED_TRACE(c.job);
    QElapsedTimer clock;
    clock.start();
    const bool move = QString(c.job) == "move";
    TCrashServer server("HouseholdCrashChild.Run", childEnv(c.job));
    TStepKills steps;
    ASSERT_NO_FATAL_FAILURE(KillAtEachCommitStep(
        server, [&] { return move ? movedState() : purgedState(); }, c.was, c.becomes, [&] { restoreBaseline(); },
        steps));
    EXPECT_GT(steps.steps, 10) << "a commit over many files has many steps";
    EXPECT_GT(steps.firstAfter, 1);
    std::cout << "[ crash    ] " << c.job << ": killed before each of " << steps.steps - 1
              << " commit steps (after from step " << steps.firstAfter << ") in " << clock.elapsed() << " ms"
              << std::endl;
  }
}

}  // namespace
}  // namespace household_test
