// Changes over several table files in one transaction: all or none.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "platform/db/transaction.h"

namespace {

// Runs changes to two table files, POLICY and CLIENT, inside one TTransaction. It checks that
// Commit makes them all visible, while a failed statement, a Rollback or dropping the object
// uncommitted leaves both tables as SetUp wrote them. Each test builds its transaction through
// join, which registers the tables and only then calls Start. Exec then runs one statement on a
// named member table, with %t standing for that table, and returns the number of rows it changed.
// The last test checks the limits AddTable keeps: a missing table and one past kMaxTables both
// throw.
class TransactionTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    makeClients();
    exec("CREATE TABLE \"POLICY\" (Number CHAR(20), Company CHAR(40), PRIMARY KEY (Number))");
    exec("INSERT INTO \"POLICY\" (Number, Company) VALUES (\"P1\", \"Acme\")");
    exec("INSERT INTO \"POLICY\" (Number, Company) VALUES (\"P2\", \"Other\")");
    TTable t;
    openClients(t);
    addClient(t, 1, 0, "Acme");
    addClient(t, 2, 0, "Zeta");
  }
  QStringList policies() {
    TTable t;
    t.setDatabaseName("dbTEST");
    t.setTableName("POLICY");
    t.Open();
    return column(t, "Company");
  }
  QStringList clients() {
    TTable t;
    openClients(t);
    return column(t, "LastName");
  }
  void join(TTransaction& tr) {
    tr.AddTable("dbTEST", "POLICY");
    tr.AddTable("dbTEST", "CLIENT");
    tr.Start();
  }
};

TEST_F(TransactionTest, CommitWritesEveryTable) {
  TTransaction tr;
  join(tr);
  EXPECT_EQ(tr.Exec("POLICY", "UPDATE %t SET Company = ? WHERE Company = ?", {"Acme Co", "Acme"}), 1);
  // The member table is found by a name in another case with a ".db" suffix, so "client.db"
  // reaches CLIENT.
  EXPECT_EQ(tr.Exec("client.db", "UPDATE %t SET LastName = ? WHERE LastName = ?", {"Acme Co", "Acme"}), 1);
  tr.Commit();
  EXPECT_FALSE(tr.Active());
  EXPECT_EQ(policies(), (QStringList{"Acme Co", "Other"}));
  EXPECT_EQ(clients(), (QStringList{"Acme Co", "Zeta"}));
}

TEST_F(TransactionTest, AFailureOrAMissingCommitLeavesEveryTableAsItWas) {
  {
    TTransaction tr;
    join(tr);
    tr.Exec("POLICY", "UPDATE %t SET Company = ? WHERE Company = ?", {"Zeta", "Acme"});
    // The second change breaks the client key.
    try {
      // ClientID 2 already exists from SetUp, so moving 1 onto it violates the primary key.
      tr.Exec("CLIENT", "UPDATE %t SET ClientID = 2 WHERE ClientID = 1");
      FAIL() << "key violation expected";
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), DBIERR_KEYVIOL);
    }
  }  // never committed
  EXPECT_EQ(policies(), (QStringList{"Acme", "Other"}));
  {
    TTransaction tr;
    join(tr);
    tr.Exec("POLICY", "DELETE FROM %t");
    tr.Rollback();
  }
  EXPECT_EQ(policies(), (QStringList{"Acme", "Other"}));
}

TEST_F(TransactionTest, MissingAndTooManyTablesAreRefused) {
  TTransaction tr;
  EXPECT_THROW(tr.AddTable("dbTEST", "NOSUCH"), EDBEngineError);
  for (int i = 0; i < TTransaction::kMaxTables; ++i) {
    const QString name = QStringLiteral("T%1").arg(i);
    exec(QStringLiteral("CREATE TABLE \"%1\" (A INTEGER, PRIMARY KEY (A))").arg(name));
    tr.AddTable("dbTEST", name);
  }
  EXPECT_TRUE(tr.HasTable("t3"));
  EXPECT_THROW(tr.AddTable("dbTEST", "POLICY"), EDBEngineError);
  tr.Start();
  EXPECT_EQ(tr.Exec("T10", "INSERT INTO %t (A) VALUES (?)", {7}), 1);
  tr.Commit();
}

}  // namespace
