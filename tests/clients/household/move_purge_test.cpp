// Client move and purge: every per-person row follows the person or goes,
// in one transaction over every table file.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "clients/client_purge_rows.h"
#include "clients/move/client_move.h"
#include "clients/purge/client_purge_window.h"
#include "household_fixture.h"

namespace household_test {
namespace {

// The second workstation: this executable run again with
// CORVANTA_HOUSEHOLD_CHILD = "folder|table|clientId|dependentId"; it holds
// the person's row of the table in edit until the file "go" appears.
TEST(HouseholdLockChild, Run) {
  const QString spec = qEnvironmentVariable("CORVANTA_HOUSEHOLD_CHILD");
  if (spec.isEmpty()) GTEST_SKIP() << "only run as a child process";
  const QStringList a = spec.split('|');
  Session.setUserName("bob");
  TTable t;
  t.setDatabaseName(a[0]);
  t.setTableName(a[1]);
  t.Open();
  ASSERT_TRUE(t.Locate("ClientID;DependentID", {a[2].toInt(), a[3].toInt()}));
  t.Edit();
  QFile ready(a[0] + "/ready");
  ready.open(QIODevice::WriteOnly);
  ready.close();
  QElapsedTimer timer;
  timer.start();
  while (!QFile::exists(a[0] + "/go") && timer.elapsed() < 60000) QThread::msleep(10);
  t.Cancel();
}

class MovePurgeTest : public HouseholdTest {
 protected:
  void SetUp() override {
    HouseholdTest::SetUp();
    // Household 10: client, spouse and two children; household 20: a client
    // with dependents 1, 2 and 5; client 30 alone.
    person(10, 0, "Abbott", "Ann");
    person(10, 1, "Abbott", "Bill");
    person(10, 2, "Abbott", "Cid");
    person(10, 3, "Abbott", "Dee");
    person(20, 0, "Baker", "Bob");
    for (int dep : {1, 2, 5}) person(20, dep, "Baker", QString("Kid%1").arg(dep));
    person(30, 0, "Cole", "Cy");
    for (int dep : {0, 1, 2, 3}) personRows(10, dep);
    personRows(20, 0);
    personRows(30, 0);
  }
  // Rows of a person in every keyed table, by table.
  QMap<QString, int> rowsOf(int id, int dep) {
    QMap<QString, int> out;
    for (const schema::TableDef* t : keyedTables()) out[t->name] = countOf(t->name, id, dep);
    return out;
  }
};

TEST_F(MovePurgeTest, ClientBecomesDependentWithEveryRowUnderTheNextNumber) {
  // The client's own container and one of a product; a tracking letter on
  // another household's product merged for this client.
  put("CIMAGE", {{"ClientID", 30}, {"DependentID", 0}, {"SequenceNo", 0}, {"FileType", 0}, {"ImageDesc", "Own papers"}});
  put("CIMAGE", {{"ClientID", 30}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 2}, {"ImageDesc", "Policy papers"}});
  put("UNDERW", {{"ClientID", 10}, {"DependentID", 0}, {"SequenceNo", 7}, {"FileType", 2}, {"UWType", "LTR"},
                 {"MergeClientID", 30}, {"MergeDependentID", 0}});
  const QMap<QString, int> before = rowsOf(30, 0);
  TContactKey key;
  ASSERT_TRUE(MoveClientData(cmClientToDependent, 20, 30, 0, {}, &key));
  EXPECT_EQ(key.ClientID, 20);
  EXPECT_EQ(key.DependentID, 6) << "one above the household's highest DependentID (5)";
  for (const schema::TableDef* t : keyedTables()) {
    if (t->name == "CLIENT") continue;
    EXPECT_EQ(countOf(t->name, 30, 0), 0) << t->name.toStdString() << " keeps rows under the old key";
    const int expected = t->name == "DEPEND" || t->name == "LCLIENT" ? 1 : before[t->name];
    EXPECT_EQ(countOf(t->name, 20, 6), expected) << t->name.toStdString();
  }
  EXPECT_EQ(count("CLIENT", "ClientID = 30"), 0);
  EXPECT_EQ(count("DEPEND", "ClientID = 20 AND DependentID = 6 AND LastName = 'Cole' AND Address1 = '30 Main St'"), 1);
  EXPECT_EQ(count("LCLIENT", "ClientID = 20 AND DependentID = 6 AND SearchName LIKE 'Cole Cy%'"), 1);
  EXPECT_EQ(count("POLICY", "ClientID = 20 AND DependentID = 6 AND SequenceNo = 1"), 1) << "SequenceNo unchanged";
  // Sub-accounts and transactions hang on the account number, unchanged.
  EXPECT_EQ(count("VANNSA", "Number = ?", {numberOf("VANN", 30, 0)}), 2);
  // The own container is now a dependent's; the product's keeps its kind.
  EXPECT_EQ(count("CIMAGE", "ClientID = 20 AND DependentID = 6 AND ImageDesc = 'Own papers' AND FileType = 1"), 1);
  EXPECT_EQ(count("CIMAGE", "ClientID = 20 AND DependentID = 6 AND ImageDesc = 'Policy papers' AND FileType = 2"), 1);
  EXPECT_EQ(count("UNDERW", "ClientID = 10 AND SequenceNo = 7 AND MergeClientID = 20 AND MergeDependentID = 6"), 1);
  EXPECT_EQ(count("UNDERW", "MergeClientID = 30"), 0);
  // A household with no dependents gives 1; a client with dependents is refused.
  person(40, 0, "Dunn", "Di");
  ASSERT_TRUE(MoveClientData(cmClientToDependent, 40, 20, 0, {}, &key) == false);
  EXPECT_EQ(count("CLIENT", "ClientID = 20"), 1);
  // A person no longer there is refused before anything changes.
  EXPECT_THROW(MoveClientData(cmDependentToClient, 70, 20, 9), EDatabaseError);
  EXPECT_EQ(count("CLIENT", "ClientID = 70"), 0);
}

TEST_F(MovePurgeTest, DependentBecomesClientAndFamilyMembersItsDependents) {
  put("FMEMBERS", {{"ClientID", 10}, {"DependentID", 2}, {"LastName", "Abbott"}, {"FirstName", "Eve"}, {"Sex", "F"}});
  put("FMEMBERS", {{"ClientID", 10}, {"DependentID", 2}, {"LastName", "Abbott"}, {"FirstName", "Fay"}, {"DOB", "2001-02-03"}});
  put("CIMAGE", {{"ClientID", 10}, {"DependentID", 2}, {"SequenceNo", 0}, {"FileType", 1}, {"ImageDesc", "Own papers"}});
  put("CIMAGE", {{"ClientID", 10}, {"DependentID", 2}, {"SequenceNo", 1}, {"FileType", 3}, {"ImageDesc", "Annuity papers"}});
  put("UNDERW", {{"ClientID", 10}, {"DependentID", 0}, {"SequenceNo", 7}, {"FileType", 2}, {"UWType", "LTR"},
                 {"MergeClientID", 10}, {"MergeDependentID", 2}});
  put("UNDERW", {{"ClientID", 10}, {"DependentID", 0}, {"SequenceNo", 8}, {"FileType", 2}, {"UWType", "LTR"},
                 {"MergeClientID", 10}, {"MergeDependentID", 1}});
  const QMap<QString, int> before = rowsOf(10, 2);
  TContactKey key;
  ASSERT_TRUE(MoveClientData(cmDependentToClient, 50, 10, 2, {}, &key));
  EXPECT_EQ(count("CIMAGE", "ClientID = 50 AND DependentID = 0 AND ImageDesc = 'Own papers' AND FileType = 0"), 1);
  EXPECT_EQ(count("CIMAGE", "ClientID = 50 AND DependentID = 0 AND ImageDesc = 'Annuity papers' AND FileType = 3"), 1);
  EXPECT_EQ(count("UNDERW", "SequenceNo = 7 AND MergeClientID = 50 AND MergeDependentID = 0"), 1);
  EXPECT_EQ(count("UNDERW", "SequenceNo = 8 AND MergeClientID = 10 AND MergeDependentID = 1"), 1) << "the spouse's stays";
  EXPECT_EQ(key.ClientID, 50);
  EXPECT_EQ(key.DependentID, 0);
  for (const schema::TableDef* t : keyedTables()) {
    EXPECT_EQ(countOf(t->name, 10, 2), 0) << t->name.toStdString() << " keeps rows under the old key";
    if (t->name == "FMEMBERS" || t->name == "DEPEND" || t->name == "CLIENT" || t->name == "LCLIENT") continue;
    EXPECT_EQ(countOf(t->name, 50, 0), before[t->name]) << t->name.toStdString();
  }
  EXPECT_EQ(count("CLIENT", "ClientID = 50 AND FirstName = 'Cid' AND Address1 = '10 Main St'"), 1);
  EXPECT_EQ(countOf("LCLIENT", 50, 0), 1);
  // The family members are dependents 1 and 2, active, and listed in LCLIENT.
  EXPECT_EQ(count("DEPEND", "ClientID = 50 AND DependentID = 1 AND FirstName = 'Eve' AND Greeting = 'Eve' AND "
                            "Profile = 'None' AND PreferredPhoneName = 'Home' AND Status = 'A' AND DOB IS NULL"), 1);
  EXPECT_EQ(count("DEPEND", "ClientID = 50 AND DependentID = 2 AND FirstName = 'Fay' AND DOB = '2001-02-03'"), 1);
  EXPECT_EQ(count("LCLIENT", "ClientID = 50 AND DependentID > 0 AND SearchName LIKE 'Abbott %'"), 2);
  EXPECT_EQ(count("FMEMBERS", "ClientID = 50"), 0);
  // The rest of household 10 is untouched.
  for (int dep : {0, 1, 3}) EXPECT_EQ(countOf("POLICY", 10, dep), 1);
}

TEST_F(MovePurgeTest, MoveThatMeetsALockedRowLeavesEveryFileByteForByte) {
  // bob, on another workstation, holds the moved person's variable life
  // contract (the last table the move re-keys).
  const QString klds = folders[Database::KLDS];
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CORVANTA_HOUSEHOLD_CHILD", QString("%1|VLIFE|10|3").arg(klds));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=HouseholdLockChild.Run"});
  QElapsedTimer timer;
  timer.start();
  while (!QFile::exists(klds + "/ready") && timer.elapsed() < 60000) QThread::msleep(10);
  ASSERT_TRUE(QFile::exists(klds + "/ready")) << child.readAll().toStdString();
  QFile::remove(klds + "/ready");

  const QMap<QString, QByteArray> before = snapshot();
  RunClientMove(nullptr, TContactKey{60, 0}, TContactKey{10, 3});
  ASSERT_FALSE(dlg.messages().empty());
  EXPECT_TRUE(dlg.last().startsWith("Record locked by another user.")) << dlg.last().toStdString();
  EXPECT_TRUE(dlg.last().contains("VLIFE"));
  EXPECT_FALSE(dlg.texts().contains(kMoveCompleted));
  const QMap<QString, QByteArray> after = snapshot();
  ASSERT_EQ(before.keys(), after.keys());
  for (const QString& file : before.keys()) EXPECT_TRUE(before[file] == after[file]) << file.toStdString() << " changed";

  QFile go(klds + "/go");
  go.open(QIODevice::WriteOnly);
  go.close();
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
  // Once bob lets go the same move goes through.
  dlg.clear();
  RunClientMove(nullptr, TContactKey{60, 0}, TContactKey{10, 3});
  EXPECT_EQ(dlg.last(), kMoveCompleted);
  EXPECT_EQ(countOf("VLIFE", 60, 0), 1);
  EXPECT_EQ(countOf("VLIFE", 10, 3), 0);
}

TEST_F(MovePurgeTest, PurgedHouseholdLeavesNoRowInAnyTable) {
  RunClientPurgeWindow(nullptr, 10, 0);
  EXPECT_TRUE(dlg.messages().empty()) << dlg.last().toStdString();
  for (const schema::TableDef* t : keyedTables())
    EXPECT_EQ(count(t->name, "ClientID = 10"), 0) << t->name.toStdString();
  for (const char* contract : {"VANN", "VLIFE"})
    for (int dep : {0, 1, 2, 3})
      for (const char* detail : {"SA", "TX"})
        EXPECT_EQ(count(QString(contract) + detail, "Number = ?", {numberOf(contract, 10, dep)}), 0);
  // The other households keep all theirs.
  for (const schema::TableDef* t : keyedTables())
    EXPECT_GE(countOf(t->name, 20, t->name == "DEPEND" ? 1 : 0), 1) << t->name.toStdString();
  EXPECT_EQ(count("VANNSA", "Number = ?", {numberOf("VANN", 20, 0)}), 2);
}

TEST_F(MovePurgeTest, PurgedDependentTakesOnlyItsOwnRows) {
  EXPECT_EQ(PurgeContactData(10, 2), 0);
  for (const schema::TableDef* t : keyedTables()) {
    EXPECT_EQ(countOf(t->name, 10, 2), 0) << t->name.toStdString();
    if (t->name == "CLIENT") continue;
    for (int dep : {1, 3}) EXPECT_EQ(countOf(t->name, 10, dep), 1) << t->name.toStdString();
  }
  EXPECT_EQ(countOf("CLIENT", 10, 0), 1);
  EXPECT_EQ(count("VLIFETX", "Number = ?", {numberOf("VLIFE", 10, 2)}), 0);
  EXPECT_EQ(count("VLIFETX", "Number = ?", {numberOf("VLIFE", 10, 1)}), 1);
}

TEST_F(MovePurgeTest, PurgeThatFailsHalfWayChangesNothingAndNamesTheTable) {
  // A tracking table whose key column is gone (a damaged file) fails its
  // delete after a dozen tables have already been purged.
  {
    TTransaction tr;
    tr.AddTable("dbKLDS", "UNDERW");
    tr.Start();
    tr.Exec("UNDERW", "ALTER TABLE %t RENAME COLUMN DependentID TO DepID");
    tr.Commit();
  }
  const QMap<QString, QByteArray> before = snapshot();
  EXPECT_EQ(PurgeContactData(10, 0), 1);
  ASSERT_EQ(dlg.messages().size(), 1u);
  EXPECT_TRUE(dlg.last().startsWith("Error deleting data from UNDERW : ")) << dlg.last().toStdString();
  EXPECT_TRUE(snapshot() == before);
  EXPECT_EQ(countOf("POLICY", 10, 0), 1);
}

}  // namespace
}  // namespace household_test
