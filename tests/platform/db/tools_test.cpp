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
  // KEYED, keyed on ClientID and DependentID, with a Name (and a date
  // `Since`), open.
  void makeKeyed(TTable& keyed, bool since) {
    keyed.setDatabaseName("dbTEST");
    keyed.setTableName("KEYED");
    keyed.FieldDefs().Add("ClientID", ftInteger);
    keyed.FieldDefs().Add("DependentID", ftSmallint);
    keyed.FieldDefs().Add("Name", ftString, 10);
    if (since) keyed.FieldDefs().Add("Since", ftDate);
    keyed.IndexDefs().Add("", "ClientID;DependentID", ixPrimary);
    keyed.CreateTable();
    keyed.Open();
  }
  // The clients appended to `keyed`, the rows that break its key set aside
  // in KEYVIOL.
  TBatchMove appendTo(TTable& keyed) {
    TBatchMove bm;
    bm.Source = &src;
    bm.Destination = &keyed;
    bm.Mode = batAppend;
    bm.Mappings << "ClientID" << "DependentID" << "Name=LastName";
    bm.AbortOnKeyViol = false;
    bm.KeyViolTableName = "KEYVIOL";
    return bm;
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
  makeKeyed(keyed, false);
  keyed.AppendRecord({2, 0, "Old"});
  TBatchMove ap = appendTo(keyed);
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

// Rows that break the key keep every value they had: a key-violation table
// of other fields (one left by another job) is not written into; the rows
// go to the first of KEYVIOL1, KEYVIOL2, ... that is new or has the
// destination's fields, and the next move adds to that one.
TEST_F(ToolsTest, BatchMoveKeyViolationsKeepEveryColumnOfTheirRows) {
  TTable keyed;
  makeKeyed(keyed, true);
  keyed.AppendRecord({2, 0, "Old", QDate(2001, 2, 3)});
  keyed.AppendRecord({3, 0, "Older", QDate(2001, 2, 4)});
  // Tables of other fields already named KEYVIOL: one sharing a column, one
  // sharing none.
  for (const auto& [name, shared] : {std::pair{"KEYVIOL", true}, std::pair{"KEYVIOL2", false}}) {
    TTable other;
    other.setDatabaseName("dbTEST");
    other.setTableName(name);
    if (shared) other.FieldDefs().Add("ClientID", ftInteger);
    other.FieldDefs().Add("Reason", ftString, 30);
    other.CreateTable();
    other.Open();
    other.AppendRecord(shared ? QVariantList{77, "from another job"} : QVariantList{"from another job"});
  }
  const auto rows = [&](const char* name) {
    TTable t;
    t.setDatabaseName("dbTEST");
    t.setTableName(name);
    t.Open();
    QStringList out;
    for (t.First(); !t.Eof(); t.Next()) {
      QStringList values;
      for (const auto& f : t.FieldList()) values << f->AsString();
      out << values.join("|");
    }
    return out;
  };
  TBatchMove bm = appendTo(keyed);
  bm.Execute();
  EXPECT_EQ(bm.KeyViolCount(), 2);
  EXPECT_EQ(QFileInfo(bm.KeyViolTablePath()).fileName(), "KEYVIOL1.DB");
  EXPECT_EQ(rows("KEYVIOL"), (QStringList{"77|from another job"}));
  EXPECT_EQ(rows("KEYVIOL2"), (QStringList{"from another job"}));
  // Each moved row has every field of the destination: the mapped values,
  // and the unmapped date empty as it would have been in the table.
  EXPECT_EQ(rows("KEYVIOL1"), (QStringList{"2|0|Brown|", "3|0|Clark|"}));
  // The next move's key breakers join them.
  keyed.EmptyTable();
  keyed.AppendRecord({1, 0, "First", QDate(2001, 2, 5)});
  keyed.AppendRecord({2, 0, "Second", QDate(2001, 2, 6)});
  keyed.AppendRecord({3, 0, "Third", QDate(2001, 2, 7)});
  TBatchMove again;
  again.Source = &src;
  again.Destination = &keyed;
  again.Mode = batAppend;
  again.AbortOnKeyViol = false;
  again.KeyViolTableName = "KEYVIOL";
  again.Execute();
  EXPECT_EQ(again.KeyViolCount(), 3);
  EXPECT_EQ(QFileInfo(again.KeyViolTablePath()).fileName(), "KEYVIOL1.DB");
  EXPECT_EQ(rows("KEYVIOL1"), (QStringList{"2|0|Brown|", "3|0|Clark|", "1|0||", "2|0||", "3|0||"}));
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
