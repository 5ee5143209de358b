// A transaction over more table files than one connection can join: all of
// them change together or none does.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "platform/db/transaction.h"
#include "platform/db/transaction_set.h"

namespace {

class TransactionSetTest : public DbTest {
 protected:
  // More files than a stock SQLite attaches (ten), as many as a purge touches.
  static constexpr int kTables = 40;
  void SetUp() override {
    DbTest::SetUp();
    for (int i = 0; i < kTables; ++i) {
      exec(QStringLiteral("CREATE TABLE \"T%1\" (A INTEGER, PRIMARY KEY (A))").arg(i));
      exec(QStringLiteral("INSERT INTO \"T%1\" (A) VALUES (1)").arg(i));
    }
  }
  void join(TTransactionSet& tr) {
    for (int i = 0; i < kTables; ++i) tr.AddTable("dbTEST", QStringLiteral("T%1").arg(i));
    tr.Start();
  }
  // The value of every table's one row.
  QList<int> values() {
    QList<int> out;
    for (int i = 0; i < kTables; ++i) {
      TTable t;
      t.setDatabaseName("dbTEST");
      t.setTableName(QStringLiteral("T%1").arg(i));
      t.Open();
      out << t.FieldByName("A")->AsInteger();
    }
    return out;
  }
};

TEST_F(TransactionSetTest, EveryFileCommitsTogether) {
  TTransactionSet tr;
  join(tr);
  EXPECT_EQ(tr.TableCount(), kTables);
  for (int i = 0; i < kTables; ++i) EXPECT_EQ(tr.Exec(QStringLiteral("t%1").arg(i), "UPDATE %t SET A = 2"), 1);
  EXPECT_EQ(tr.Select("T24", "SELECT A FROM %t").front().value(0).toInt(), 2);
  tr.Commit();
  EXPECT_FALSE(tr.Active());
  EXPECT_EQ(values(), QList<int>(kTables, 2));
}

TEST_F(TransactionSetTest, AFailureAtTheLastFileLeavesEveryFileAsItWas) {
  {
    TTransactionSet tr;
    join(tr);
    for (int i = 0; i < kTables - 1; ++i) tr.Exec(QStringLiteral("T%1").arg(i), "UPDATE %t SET A = 2");
    tr.Exec(QStringLiteral("T%1").arg(kTables - 1), "INSERT INTO %t (A) VALUES (3)");
    EXPECT_THROW(tr.Exec(QStringLiteral("T%1").arg(kTables - 1), "INSERT INTO %t (A) VALUES (3)"), EDBEngineError);
  }  // left without Commit
  EXPECT_EQ(values(), QList<int>(kTables, 1));
  TTransactionSet tr;
  EXPECT_THROW(tr.AddTable("dbTEST", "NOSUCH"), EDBEngineError);
}

}  // namespace
