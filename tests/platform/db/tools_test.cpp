// Batch moves, the in-memory table, databases and the table tools.
#include "db_fixture.h"
#include "platform/db/batch_move.h"
#include "platform/db/internal/sqlite_util.h"
#include "platform/db/mem_table.h"
#include "platform/db/table_tools.h"

class ToolsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    makeClients();
    openClients(src);
    addClient(src, 1, 0, "Adams", "Ann");
    addClient(src, 2, 0, "Brown", "Bob");
    addClient(src, 3, 0, "Clark", "Cy");
  }
  TTable src;
};

TEST_F(ToolsTest, BatchMoveCopyAppendAndUpdate) {
  TTable dst;
  dst.setDatabaseName("dbTEST");
  dst.setTableName("COPY");
  TBatchMove bm;
  bm.Source = &src;
  bm.Destination = &dst;
  bm.Mode = batCopy;
  bm.Execute();
  EXPECT_EQ(bm.MovedCount(), 3);
  ASSERT_TRUE(dst.Active());
  EXPECT_EQ(dst.FieldByName("LastName")->Size(), 20);
  EXPECT_EQ(dst.FieldByName("Premium")->DataType(), ftCurrency);
  EXPECT_EQ(column(dst, "LastName"), (QStringList{"Adams", "Brown", "Clark"}));

  // Append into a keyed table: key breakers are counted and set aside.
  TTable keyed;
  keyed.setDatabaseName("dbTEST");
  keyed.setTableName("KEYED");
  keyed.FieldDefs().Add("ClientID", ftInteger);
  keyed.FieldDefs().Add("DependentID", ftSmallint);
  keyed.FieldDefs().Add("Name", ftString, 10);
  keyed.IndexDefs().Add("", "ClientID;DependentID", ixPrimary);
  keyed.CreateTable();
  keyed.Open();
  keyed.AppendRecord({2, 0, "Old"});
  TBatchMove ap;
  ap.Source = &src;
  ap.Destination = &keyed;
  ap.Mode = batAppend;
  ap.Mappings << "ClientID" << "DependentID" << "Name=LastName";
  ap.AbortOnKeyViol = false;
  ap.KeyViolTableName = "KEYVIOL";
  ap.Execute();
  EXPECT_EQ(ap.MovedCount(), 2);
  EXPECT_EQ(ap.KeyViolCount(), 1);
  EXPECT_EQ(column(keyed, "Name"), (QStringList{"Adams", "Old", "Clark"}));
  TTable kv;
  kv.setDatabaseName("dbTEST");
  kv.setTableName("KEYVIOL");
  kv.Open();
  EXPECT_EQ(column(kv, "Name"), (QStringList{"Brown"}));

  // Append-update replaces the matching row.
  TBatchMove au = ap;
  au.Mode = batAppendUpdate;
  au.KeyViolTableName.clear();
  au.Execute();
  EXPECT_EQ(column(keyed, "Name"), (QStringList{"Adams", "Brown", "Clark"}));
  EXPECT_EQ(keyed.RecordCount(), 3);

  // Aborting on a key violation keeps the rows moved before it.
  keyed.EmptyTable();
  keyed.AppendRecord({3, 0, "Third"});
  TBatchMove ab = ap;
  ab.AbortOnKeyViol = true;
  ab.KeyViolTableName.clear();
  EXPECT_THROW(ab.Execute(), EDBEngineError);
  EXPECT_EQ(column(keyed, "Name"), (QStringList{"Adams", "Brown", "Third"}));
}

TEST_F(ToolsTest, MemTableLoadsAndEdits) {
  TMemTable m;
  m.LoadFromDataSet(src, true);
  EXPECT_EQ(m.RecordCount(), 3);
  EXPECT_EQ(m.FieldByName("LastName")->AsString(), "Adams");
  EXPECT_EQ(src.RecNo(), 3);  // the source stays where it was (last posted row)
  m.Edit();
  m.FieldByName("LastName")->setAsString("Changed");
  m.Post();
  m.AppendRecord({9, 0, "Nine"});
  EXPECT_EQ(m.RecordCount(), 4);
  m.EmptyTable();
  EXPECT_TRUE(m.IsEmpty());
  TMemTable fresh;
  fresh.FieldDefs().Add("Name", ftString, 5);
  fresh.Open();
  fresh.AppendRecord({"abcdefg"});
  EXPECT_EQ(fresh.FieldByName("Name")->AsString(), "abcde");
}

TEST_F(ToolsTest, DatabasesAndTableLists) {
  TDatabase db;
  db.setDatabaseName("dbLOCAL");
  db.setDirectory(dir);
  db.Open();
  TTable t;
  t.setDatabaseName("dbLOCAL");
  t.setTableName("CLIENT");
  t.Open();
  EXPECT_EQ(db.DataSets().size(), 1u);
  db.Close();
  EXPECT_FALSE(t.Active());
  TDatabase missing;
  missing.setDatabaseName("dbMISSING");
  missing.setDirectory(dir + "/nope");
  EXPECT_THROW(missing.Open(), EDBEngineError);
  exec("CREATE TABLE \"ZIPCODE\" (Zip CHAR(5))");
  tmp.write("data/readme.txt", "x");
  QStringList names;
  Session.GetTableNames("dbTEST", "*.*", true, false, names);
  EXPECT_EQ(names, (QStringList{"CLIENT.DB", "ZIPCODE.DB"}));
  Session.GetTableNames(dir, "Z*", false, false, names);
  EXPECT_EQ(names, (QStringList{"ZIPCODE"}));
}

TEST_F(ToolsTest, PackVerifyRebuildAndProperties) {
  // Pack needs the table free.
  EXPECT_THROW(PackTableFile("dbTEST", "CLIENT"), EDBEngineError);
  src.Close();
  PackTableFile("dbTEST", "CLIENT");
  ReindexTableFile("dbTEST", "CLIENT");
  QString path = TableFilePath("dbTEST", "CLIENT");
  std::vector<std::pair<int, int>> phases;
  TVerifyResult v = VerifyTableFile(path, [&](int ph, int pct) { phases.emplace_back(ph, pct); });
  EXPECT_EQ(v.Level, 0);
  EXPECT_FALSE(phases.empty());
  TTableProps p;
  ASSERT_TRUE(GetTableProps(path, p));
  EXPECT_EQ(p.Fields, 8);
  EXPECT_EQ(p.Indexes, 2);
  EXPECT_EQ(p.Rows, 3);
  EXPECT_GT(p.BlockSize, 0);
  EXPECT_FALSE(GetTableProps(dir + "/NONE.DB", p));
  EXPECT_EQ(VerifyTableFile(dir + "/NONE.DB").Level, 4);

  // A table whose primary index is gone gets duplicate keys; a rebuild puts
  // the breakers into KEYVIOL and restores the key.
  {
    auto c = dbi::Connection::open(path, false, "CLIENT");
    c->exec("DROP INDEX \"PRIMARY\"");
    c->exec("INSERT INTO CLIENT (ClientID, DependentID, LastName) VALUES (2, 0, 'Dup')");
  }
  TRebuildResult r = RebuildTableFile(path);
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Rows, 3);
  EXPECT_EQ(r.KeyViolations, 1);
  EXPECT_TRUE(QFileInfo::exists(dir + "/KEYVIOL.DB"));
  EXPECT_FALSE(QFileInfo::exists(dir + "/BACKUP.DB"));
  TTable t;
  openClients(t);
  EXPECT_TRUE(t.hasPrimaryIndex());
  EXPECT_TRUE(t.hasIndex(0));
  EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(ToolsTest, TableFileOperations) {
  EXPECT_THROW(src.PackTable(), EDBEngineError);  // shared open
  src.Close();
  src.setExclusive(true);
  src.Open();
  src.Last();
  src.PackTable();
  src.ReindexTable();
  EXPECT_EQ(src.FieldByName("ClientID")->AsInteger(), 3);
  src.Close();
  TTable defs;
  defs.setDatabaseName("dbTEST");
  defs.setTableName("CLIENT");
  defs.UpdateFieldDefs();
  EXPECT_EQ(defs.FieldDefs().Count(), 8);
  EXPECT_EQ(defs.FieldDefs()[2].Declared, "CHAR(20)");
  EXPECT_EQ(defs.IndexDefs().Count(), 2);
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("CLIENT");
  t.RenameTable("CLIENT2");
  EXPECT_TRUE(QFileInfo::exists(dir + "/CLIENT2.DB"));
  EXPECT_FALSE(QFileInfo::exists(dir + "/CLIENT.DB"));
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_THROW(t.DeleteTable(), EDatabaseError);  // open
  t.Close();
  t.EmptyTable();
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  t.Close();
  t.DeleteTable();
  EXPECT_FALSE(t.Exists());
}
