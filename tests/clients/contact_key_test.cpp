/*
 * Tests the contact key helpers on their own, without the client window: Soundex codes, the search
 * names built for clients and dependents, and the two numbering functions. NextClientID runs
 * against a real CLIENTID table through a second handle, a read-only handle, and two child
 * processes of this same test binary that draw numbers at the same time. NextDependentID is
 * checked against DEPEND rows. makeTables creates only the tables a test names, inside a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <set>

#include "clients/contact_key.h"
#include "core/schema/create_tables.h"
#include "platform/db/table.h"
#include "support/temp_dir.h"

namespace {

void makeTables(const QString& folder, const QStringList& names) {
  std::vector<const schema::TableDef*> defs;
  for (const QString& n : names) defs.push_back(schema::FindTableDef(n));
  schema::CreateTables(folder, defs);
}

}  // namespace

// Edge cases are pinned alongside the usual names: the empty name gives "000", lowercase matches
// uppercase, and a leading digit or space is kept as the first character.
TEST(Soundex, CodesNamesAsTheSearchesExpect) {
  const struct {
    const char* name;
    const char* code;
  } cases[] = {
      {"Smith", "S530"},   {"Pfister", "P123"}, {"Tymczak", "T520"}, {"Lloyd", "L430"},
      {"Lee", "L000"},     {"Ashcraft", "A261"}, {"", "000"},       {"smith", "S530"},
      {"1st Bank", "1231"}, {" Smith", " 253"},  {"O'Brien", "O165"}, {"Jackson", "J250"},
      {"Bb", "B1"  "00"},  // the first letter stays a letter, so its own code is kept
  };
  for (const auto& c : cases) EXPECT_EQ(Soundex(QString::fromUtf8(c.name)), c.code) << c.name;
}

// With the first argument true, a non-empty company becomes the search name; otherwise the name is
// "Last First MI" joined by single spaces. Without a last name, a client falls back to the company
// and a dependent to its company.
TEST(SearchName, FollowsClientAndDependentRules) {
  EXPECT_EQ(ClientSearchName(true, "Acme Inc", "Smith", "John", "Q"), "Acme Inc");
  EXPECT_EQ(ClientSearchName(true, "", "Smith", "John", "Q"), "Smith John Q");
  EXPECT_EQ(ClientSearchName(false, "Acme Inc", "Smith", "John", ""), "Smith John ");
  EXPECT_EQ(ClientSearchName(false, "Acme Inc", "", "John", "Q"), "Acme Inc");
  EXPECT_EQ(ClientSearchName(false, "", "", "", ""), "");
  EXPECT_EQ(ClientSearchName(false, "", "Smith", "", ""), "Smith  ");
  EXPECT_EQ(DependSearchName("Acme", "", "Ann", ""), "Acme");
  EXPECT_EQ(DependSearchName("Acme", "Doe", "Ann", "B"), "Doe Ann B");
}

// The counter is written to the file at each call, so a second handle reads 2, continues with 3,
// and the first handle's next call gives 4.
TEST(NextClientID, StartsAtOneAndAdvancesAndFlushes) {
  TempDir dir;
  makeTables(dir.path(), {"CLIENTID"});
  TTable t;
  t.setDatabaseName(dir.path());
  t.setTableName("CLIENTID");
  t.Open();
  EXPECT_EQ(NextClientID(t), 1);
  EXPECT_EQ(NextClientID(t), 2);
  // A second handle on the file (another workstation) sees the new value.
  TTable other;
  other.setDatabaseName(dir.path());
  other.setTableName("CLIENTID");
  other.Open();
  other.First();
  EXPECT_EQ(other.FieldByName("LastClientID")->AsInteger(), 2);
  EXPECT_EQ(NextClientID(other), 3);
  EXPECT_EQ(NextClientID(t), 4);
}

// A read-only table cannot store the counter; the call throws EDatabaseError instead of retrying.
TEST(NextClientID, ErrorsOtherThanAnotherUsersLockAreReportedNotRetried) {
  TempDir dir;
  makeTables(dir.path(), {"CLIENTID"});
  TTable t;
  t.setDatabaseName(dir.path());
  t.setTableName("CLIENTID");
  t.setReadOnly(true);
  t.Open();
  EXPECT_THROW(NextClientID(t), EDatabaseError);
}

// Runs inside a child process started by the concurrency test below.
TEST(NextClientIDChild, TakeNumbers) {
  // The environment value holds "folder|count|output file"; without it the test is skipped, so a
  // normal run ignores it.
  const QByteArray spec = qgetenv("CORVANTA_NEXTID_CHILD");
  if (spec.isEmpty()) GTEST_SKIP() << "only run as a child process";
  const QList<QByteArray> parts = spec.split('|');
  TTable t;
  t.setDatabaseName(QString::fromLocal8Bit(parts[0]));
  t.setTableName("CLIENTID");
  t.Open();
  QFile out(QString::fromLocal8Bit(parts[2]));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  const int n = parts[1].toInt();
  // One number per line, in the order taken, for the parent to check.
  for (int i = 0; i < n; ++i) out.write(QByteArray::number(NextClientID(t)) + '\n');
}

// Two processes take 500 numbers each from one counter. Every number from 1 to 1000 must appear
// exactly once, and each process's own numbers must rise.
TEST(NextClientID, TwoWorkstationsNeverShareOrLoseANumber) {
  TempDir dir;
  makeTables(dir.path(), {"CLIENTID"});
  const int perProcess = 500;
  std::vector<std::unique_ptr<QProcess>> procs;
  for (int i = 0; i < 2; ++i) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVANTA_NEXTID_CHILD",
               dir.path() + "|" + QString::number(perProcess) + "|" + dir.file(QString("out%1").arg(i)));
    p->setProcessEnvironment(env);
    // Reruns this test binary with a filter, so that only the child test runs in each process.
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=NextClientIDChild.*"});
    procs.push_back(std::move(p));
  }
  for (auto& p : procs) {
    ASSERT_TRUE(p->waitForFinished(300000));
    ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
  }
  std::set<int> seen;
  for (int i = 0; i < 2; ++i) {
    const QList<QByteArray> lines = readFileBytes(dir.file(QString("out%1").arg(i))).split('\n');
    int count = 0, previous = 0;
    for (const QByteArray& l : lines) {
      if (l.isEmpty()) continue;
      const int v = l.toInt();
      EXPECT_GT(v, previous) << "numbers of one workstation rise";
      previous = v;
      EXPECT_TRUE(seen.insert(v).second) << "number " << v << " handed out twice";
      ++count;
    }
    EXPECT_EQ(count, perProcess);
  }
  ASSERT_EQ(int(seen.size()), 2 * perProcess);
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 2 * perProcess);
}

// The next dependent number is the highest one left for that client plus one, not a stored
// counter. Deleting dependent 5 out of 1, 2, 5 therefore gives 3.
TEST(NextDependentID, HighestRemainingPlusOne) {
  TempDir dir;
  makeTables(dir.path(), {"DEPEND"});
  TTable d;
  d.setDatabaseName(dir.path());
  d.setTableName("DEPEND");
  d.Open();
  EXPECT_EQ(NextDependentID(dir.path(), 7), 1);
  for (int dep : {1, 2, 5}) {
    d.Append();
    d.FieldByName("ClientID")->setAsInteger(7);
    d.FieldByName("DependentID")->setAsInteger(dep);
    d.FieldByName("LastName")->setAsString("Doe");
    d.Post();
  }
  d.Append();  // another client's dependent does not count
  d.FieldByName("ClientID")->setAsInteger(8);
  d.FieldByName("DependentID")->setAsInteger(9);
  d.Post();
  EXPECT_EQ(NextDependentID(dir.path(), 7), 6);
  ASSERT_TRUE(d.FindKey({7, 5}));
  d.Delete();
  EXPECT_EQ(NextDependentID(dir.path(), 7), 3);
}
