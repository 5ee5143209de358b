// Ranges on a leading part of a key, master-detail links (also across
// databases) and the grid model's lazy reading.
#include "db_fixture.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset_model.h"
#include "platform/db/internal/sqlite_util.h"

// Fixture adding a PCOMM table whose primary key has three parts, filled so that each row's Agent
// spells out its own key.
class RangeTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    makeClients();
    exec("CREATE TABLE \"PCOMM\" (ClientID INTEGER, DependentID SMALLINT, SequenceNo SMALLINT, Agent CHAR(20), "
         "PRIMARY KEY (ClientID, DependentID, SequenceNo))");
    TQuery q;
    q.setDatabaseName("dbTEST");
    q.setSQL("INSERT INTO PCOMM (ClientID, DependentID, SequenceNo, Agent) VALUES (:c, :d, :s, :a)");
    // Three values for each key part give 27 rows; Agent is "A" followed by the three parts, so
    // (2, 1, 3) gets "A213".
    for (int c = 1; c <= 3; ++c)
      for (int d = 0; d <= 2; ++d)
        for (int s = 1; s <= 3; ++s) {
          q.ParamByName("c")->setAsInteger(c);
          q.ParamByName("d")->setAsInteger(d);
          q.ParamByName("s")->setAsInteger(s);
          q.ParamByName("a")->setAsString(QString("A%1%2%3").arg(c).arg(d).arg(s));
          q.ExecSQL();
        }
  }
};

TEST_F(RangeTest, RangeOnTwoPartsOfAThreePartKey) {
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("PCOMM");
  t.Open();
  // The bounds name only the first two key parts, so the range takes every SequenceNo under
  // ClientID 2, DependentID 1, which is three rows.
  t.SetRange({2, 1}, {2, 1});
  EXPECT_EQ(column(t, "Agent"), (QStringList{"A211", "A212", "A213"}));
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_TRUE(t.HasRange());
  EXPECT_FALSE(t.FindKey({1, 0, 1}));  // outside the range
  EXPECT_TRUE(t.FindKey({2, 1, 2}));
  // Appending inside the range shows the row; the range stays.
  t.Append();
  t.FieldByName("ClientID")->setAsInteger(2);
  t.FieldByName("DependentID")->setAsInteger(1);
  t.FieldByName("SequenceNo")->setAsInteger(4);
  t.Post();
  // The new key (2, 1, 4) falls inside the range, so the count goes from 3 to 4 without applying
  // the range again.
  EXPECT_EQ(t.RecordCount(), 4);
  // Only ClientID is set on each bound, so three DependentIDs times three SequenceNos give 9 rows,
  // the first being (3, 0, 1), "A301".
  t.SetRangeStart();
  t.FieldByName("ClientID")->setAsInteger(3);
  t.SetRangeEnd();
  t.FieldByName("ClientID")->setAsInteger(3);
  t.ApplyRange();
  EXPECT_EQ(t.RecordCount(), 9);
  EXPECT_EQ(t.FieldByName("Agent")->AsString(), "A301");
  t.CancelRange();
  // The 27 seeded rows plus the one appended give 28.
  EXPECT_EQ(t.RecordCount(), 28);
}

// The master table lives under a second alias while the detail stays in dbTEST.
TEST_F(RangeTest, MasterDetailAcrossDatabases) {
  QString other = tmp.mkdir("other");
  Session.AddAlias("dbOTHER", other);
  makeClients("dbOTHER");
  TTable master;
  master.setDatabaseName("dbOTHER");
  master.setTableName("CLIENT");
  master.Open();
  // Master rows are (2, 1) and (3, 2); First lands on (2, 1), whose detail rows are A211 to A213.
  addClient(master, 2, 1, "Two-One");
  addClient(master, 3, 2, "Three-Two");
  master.First();
  TDataSource ds;
  ds.setDataSet(&master);
  TTable detail;
  detail.setDatabaseName("dbTEST");
  detail.setTableName("PCOMM");
  detail.setMasterSource(&ds);
  // The two master fields are matched against the detail's first two key parts.
  detail.setMasterFields("ClientID;DependentID");
  int scrolls = 0;
  detail.AfterScroll = [&](TDataSet&) { ++scrolls; };
  detail.Open();
  EXPECT_EQ(column(detail, "Agent"), (QStringList{"A211", "A212", "A213"}));
  scrolls = 0;
  // Moving the master to (3, 2) narrows the detail to that key and scrolls it to its first row,
  // A321.
  master.Next();
  EXPECT_GT(scrolls, 0);
  EXPECT_EQ(detail.FieldByName("Agent")->AsString(), "A321");
  EXPECT_EQ(detail.RecordCount(), 3);
  // Controls disabled on the master: the detail follows once enabled.
  master.DisableControls();
  // While controls are disabled the detail keeps showing the (3, 2) rows; EnableControls brings it
  // back in step with (2, 1).
  master.First();
  EXPECT_EQ(detail.FieldByName("Agent")->AsString(), "A321");
  master.EnableControls();
  EXPECT_EQ(detail.FieldByName("Agent")->AsString(), "A211");
  // A new detail row starts with the master's key.
  detail.Append();
  EXPECT_EQ(detail.FieldByName("ClientID")->AsInteger(), 2);
  EXPECT_EQ(detail.FieldByName("DependentID")->AsInteger(), 1);
  detail.FieldByName("SequenceNo")->setAsInteger(9);
  detail.Post();
  // The posted row (2, 1, 9) matches the master, so the detail now holds four rows.
  EXPECT_EQ(detail.RecordCount(), 4);
  master.Close();
  EXPECT_TRUE(detail.IsEmpty());
  Session.DeleteAlias("dbOTHER");
}

TEST_F(RangeTest, DeclaredTablesAreSetUpAsTheirLinesSay) {
  TTable client, pcomm, byName, plain;
  TDataSource clientSource, pcommSource;
  plain.setReadOnly(true);  // kept: the line leaves it out
  DeclareTables({
      {client, "dbTEST", "CLIENT", {.name = "DBclient", .source = &clientSource}},
      {pcomm, "dbTEST", "PCOMM",
       {.source = &pcommSource, .master = &clientSource, .masterFields = "ClientID;DependentID"}},
      {byName, "dbTEST", "CLIENT", {.indexName = "ByName", .readOnly = true}},
      {plain, "dbTEST", "PCOMM"},
  });
  EXPECT_EQ(client.Name, "DBclient");
  EXPECT_EQ(client.TableName(), "CLIENT");
  EXPECT_EQ(clientSource.DataSet(), &client);
  EXPECT_EQ(pcommSource.DataSet(), &pcomm);
  EXPECT_EQ(pcomm.MasterSource(), &clientSource);
  // Declaring the tables sets them up but opens none of them.
  EXPECT_FALSE(client.Active() || pcomm.Active() || byName.Active() || plain.Active());
  EXPECT_TRUE(plain.ReadOnly());

  client.Open();
  // The clients are added out of key order, yet First still lands on (2, 1), so the detail starts
  // at A211.
  addClient(client, 3, 2, "Adams");
  addClient(client, 2, 1, "Zane");
  client.First();
  pcomm.Open();
  EXPECT_EQ(column(pcomm, "Agent"), (QStringList{"A211", "A212", "A213"}));
  client.Next();
  EXPECT_EQ(pcomm.FieldByName("Agent")->AsString(), "A321");

  byName.Open();
  // ByName orders by LastName, so Adams comes first despite its higher ClientID.
  EXPECT_EQ(column(byName, "LastName"), (QStringList{"Adams", "Zane"}));
  EXPECT_FALSE(byName.CanModify());
  EXPECT_TRUE(client.CanModify());
}

TEST_F(RangeTest, ModelReadsOnlyTheRowsShown) {
  TTable t;
  openClients(t);
  {
    // Filled in one transaction (an ExecSQL per row would write each through).
    auto c = dbi::Connection::open(dir + "/CLIENT.DB", false, "CLIENT");
    dbi::Transaction tx(*c);
    for (int i = 1; i <= 1000; ++i)
      c->exec("INSERT INTO CLIENT (ClientID, DependentID, LastName) VALUES (?, 0, ?)",
              {i, QString("Name%1").arg(1000 - i, 4, 10, QChar('0'))});
    tx.commit();
  }
  // The rows went in through a separate connection, so the open table is refreshed before it reads
  // them.
  t.Refresh();
  t.setIndexName("ByName");
  TDataSource ds;
  ds.setDataSet(&t);
  DataSetModel model(&ds);
  model.setColumns({"ClientID", "LastName", "Premium"});
  EXPECT_EQ(model.rowCount(), 1000);
  EXPECT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "LastName");
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Name0000");
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "1000");
  EXPECT_EQ(model.data(model.index(999, 1)).toString(), "Name0999");
  // Reading rows 0 and 999 fetches at most the block holding each, not the rows between them.
  EXPECT_LE(model.rowsFetched(), 2 * DataSetModel::kBlockSize);
  // Cells shown once show what the field makes of them now: a display
  // format given later applies to rows already read, and is dropped again.
  t.FieldByName("ClientID")->setDisplayFormat("#,##0 id");
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "1,000 id");
  t.FieldByName("ClientID")->setDisplayFormat(QString());
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "1000");
  // Premium was never set on the bulk rows, so the cell is empty.
  EXPECT_EQ(model.data(model.index(0, 2)).toString(), "");  // no premium
  model.moveToRow(500);
  // Moving the model's row moves the dataset's cursor, so row 500 under ByName is Name0500.
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Name0500");
  EXPECT_EQ(model.currentRow(), 500);
  // Editing through the model writes the field; posting lands in the table.
  EXPECT_TRUE(model.setData(model.index(500, 2), 12.5));
  EXPECT_EQ(t.State(), dsEdit);
  t.Post();
  // Premium shows with a currency format, so 12.5 reads as "$12.50".
  EXPECT_EQ(model.data(model.index(500, 2)).toString(), "$12.50");
  // A record being inserted shows as an extra last row.
  t.Append();
  EXPECT_EQ(model.rowCount(), 1001);
  t.FieldByName("LastName")->setAsString("New");
  EXPECT_EQ(model.data(model.index(1000, 1)).toString(), "New");
  t.Cancel();
  // Cancelling drops the pending row, so the count returns to 1000.
  EXPECT_EQ(model.rowCount(), 1000);
}
