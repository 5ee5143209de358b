// Long forward scans: rows read in large chunks copy only the fields in use,
// and a field first read late in the scan still shows its stored value.
#include "db_fixture.h"

namespace {

class ScanTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    makeClients();
    // One batch (one transaction) keeps the setup quick.
    TTable t;
    openClients(t);
    t.StartBatch();
    for (int i = 1; i <= kRows; ++i) {
      t.Append();
      t.FieldByName("ClientID")->setAsInteger(i);
      t.FieldByName("DependentID")->setAsInteger(0);
      t.FieldByName("LastName")->setAsString(QStringLiteral("Last%1").arg(i));
      if (i % 7 != 0) t.FieldByName("FirstName")->setAsString(QStringLiteral("First%1").arg(i));
      t.FieldByName("Premium")->setAsFloat(i * 1.5);
      t.Post();
    }
    t.CommitBatch();
  }
  static constexpr int kRows = 3000;
};

TEST_F(ScanTest, FieldsFirstReadLateInAScanShowTheirValues) {
  TTable t;
  openClients(t);
  TField* id = t.FieldByName("ClientID");
  int n = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    ++n;
    ASSERT_EQ(id->AsInteger(), n);
    // Only ClientID for the first rows, so the later chunks leave the rest out.
    if (n < 2000) continue;
    ASSERT_EQ(t.FieldByName("LastName")->AsString(), QStringLiteral("Last%1").arg(n));
    ASSERT_EQ(t.FieldByName("FirstName")->AsString(), n % 7 == 0 ? QString() : QStringLiteral("First%1").arg(n));
    ASSERT_DOUBLE_EQ(t.FieldByName("Premium")->AsFloat(), n * 1.5);
  }
  EXPECT_EQ(n, kRows);
  // Backwards over the same rows, every field.
  for (t.Last(); !t.Bof(); t.Prior()) {
    ASSERT_EQ(t.FieldByName("LastName")->AsString(), QStringLiteral("Last%1").arg(n));
    --n;
  }
  EXPECT_EQ(n, 0);
}

TEST_F(ScanTest, RowsChangedOrDeletedDuringAScanReadConsistently) {
  TTable t;
  openClients(t);
  TField* id = t.FieldByName("ClientID");
  for (t.First(); !t.Eof() && id->AsInteger() < 1000; t.Next()) {
  }
  // Now in a chunk that holds only ClientID: change a row ahead in it and
  // delete another through a second dataset.
  TQuery other;
  other.setDatabaseName("dbTEST");
  other.setSQL("UPDATE CLIENT SET LastName = \"Changed\", FirstName = \"Both\" WHERE ClientID = 1010");
  other.ExecSQL();
  other.setSQL("DELETE FROM CLIENT WHERE ClientID = 1011");
  other.ExecSQL();
  QStringList names;
  for (; !t.Eof() && id->AsInteger() <= 1012; t.Next())
    names << t.FieldByName("LastName")->AsString() + "/" + t.FieldByName("FirstName")->AsString();
  // The changed row shows its new values together; the row deleted after it
  // was read keeps its key and shows empty fields rather than stale ones.
  EXPECT_TRUE(names.contains("Changed/Both")) << names.join(",").toStdString();
  EXPECT_FALSE(names.contains("Last1010/First1010"));
  EXPECT_TRUE(names.contains("/"));
  EXPECT_TRUE(names.contains("Last1012/First1012"));
  // Editing a row of such a chunk starts from every stored value.
  t.Edit();
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), QStringLiteral("Last%1").arg(id->AsInteger()));
  t.FieldByName("FirstName")->setAsString("Edited");
  t.Post();
  EXPECT_EQ(t.Lookup("ClientID", {id->AsInteger()}, "FirstName").toString(), "Edited");
}

TEST_F(ScanTest, FilterCallbacksSeeEveryField) {
  TTable t;
  openClients(t);
  t.OnFilterRecord = [](TDataSet& ds) { return ds.FieldByName("ClientID")->AsInteger() % 500 == 0; };
  t.setFiltered(true);
  QStringList names;
  for (t.First(); !t.Eof(); t.Next()) names << t.FieldByName("LastName")->AsString();
  EXPECT_EQ(names.size(), kRows / 500);
  EXPECT_EQ(names.back(), QStringLiteral("Last%1").arg(kRows));
}

}  // namespace
