// Table files: what lands on disk and what comes back from it.
#include <QFileInfo>
#include <QProcess>

#include "db_fixture.h"
#include "platform/db/batch_move.h"
#include "platform/db/internal/sqlite_util.h"

namespace {

// Runs the sqlite3 command-line tool on one file with one SQL argument and returns its standard
// output as UTF-8, one result row per line, which is why callers split on newlines or trim.
// Standard error is not read, so a failing statement gives empty text. The call waits at most 10
// seconds and returns whatever output exists by then.
QString sqliteCli(const QString& file, const QString& sql) {
  QProcess p;
  p.start(QStringLiteral("sqlite3"), {file, sql});
  p.waitForFinished(10000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Shows the table file is a plain SQLite database: an outside tool sees each column's declared
// type as written, and both the layer's indexes and those made by SQL.
TEST_F(DbTest, FilesOpenInSqliteCliWithDeclaredColumnsAndIndexes) {
  makeClients();
  exec("CREATE INDEX ByFirst ON \"CLIENT\" (FirstName, LastName)");
  QString file = dir + "/CLIENT.DB";
  ASSERT_TRUE(QFileInfo::exists(file));
  QString cols = sqliteCli(file, "SELECT name || ' ' || type FROM pragma_table_info('CLIENT')");
  EXPECT_EQ(cols.split('\n', Qt::SkipEmptyParts),
            (QStringList{"ClientID INTEGER", "DependentID SMALLINT", "LastName CHAR(20)", "FirstName CHAR(15)",
                         "BirthDate DATE", "Premium MONEY", "Active BOOLEAN", "Notes BLOB(10)"}));
  QString idx = sqliteCli(file, "SELECT name FROM sqlite_master WHERE type='index' ORDER BY name");
  EXPECT_TRUE(idx.contains("PRIMARY"));
  EXPECT_TRUE(idx.contains("ByName"));
  EXPECT_TRUE(idx.contains("ByFirst"));
  EXPECT_EQ(sqliteCli(file, "SELECT \"unique\" FROM pragma_index_list('CLIENT') WHERE name='PRIMARY'").trimmed(), "1");
}

// Size is reported only for CHAR lengths and the first BLOB number; every other kind reads 0.
// NUMERIC(3,4) maps to ftFloat. BLOB(240) reads as ftMemo of size 240, while BLOB(10,2) reads as
// ftBlob of size 10.
TEST_F(DbTest, FieldKindsAndSizesComeBackFromDeclaredTypes) {
  exec("CREATE TABLE \"KINDS\" (A CHAR(7), B SMALLINT, C INTEGER, D AUTOINC, E NUMERIC(3,4), F MONEY, G BOOLEAN, "
       "H DATE, I TIME, J TIMESTAMP, K BLOB(240), L BLOB(10,2))");
  TTable t;
  t.setDatabaseName("dbTEST");
  // The table name is given with its .DB suffix here and without it in the next test; both open
  // the same kind of file.
  t.setTableName("KINDS.DB");
  t.Open();
  struct Case {
    const char* name;
    TFieldType type;
    int size;
  } cases[] = {{"A", ftString, 7}, {"B", ftSmallint, 0}, {"C", ftInteger, 0}, {"D", ftAutoInc, 0},
               {"E", ftFloat, 0},  {"F", ftCurrency, 0}, {"G", ftBoolean, 0}, {"H", ftDate, 0},
               {"I", ftTime, 0},   {"J", ftDateTime, 0}, {"K", ftMemo, 240},  {"L", ftBlob, 10}};
  for (const auto& c : cases) {
    TField* f = t.FieldByName(c.name);
    EXPECT_EQ(f->DataType(), c.type) << c.name;
    EXPECT_EQ(f->Size(), c.size) << c.name;
  }
  // An AUTOINC column comes back read-only, matching the throw on writing it later in this file.
  EXPECT_TRUE(t.FieldByName("D")->ReadOnly());
}

TEST_F(DbTest, StoredFormsNullRulesAndTruncation) {
  exec("CREATE TABLE \"T\" (K CHAR(5), S CHAR(4), B BOOLEAN, D DATE, TM TIME, TS TIMESTAMP, M BLOB(10), "
       "PRIMARY KEY (K))");
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("T");
  t.Open();
  t.Append();
  // quote() later shows this empty key stored as '' and not NULL, while the empty memo M below is
  // stored as NULL.
  t.FieldByName("K")->setAsString("");  // key column keeps empty text
  // S is CHAR(4), so eight characters are cut to "abcd" when stored and when read back.
  t.FieldByName("S")->setAsString("abcdefgh");
  t.FieldByName("B")->setAsBoolean(true);
  // Text in m/d/yyyy form is stored as ISO '1960-07-04' but still reads back in the form it was
  // given.
  t.FieldByName("D")->setAsString("7/4/1960");
  // The 12-hour text "1:05 PM" is stored as the 24-hour '13:05:00'.
  t.FieldByName("TM")->setAsString("1:05 PM");
  t.FieldByName("TS")->setAsDateTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789)));
  t.FieldByName("M")->setAsString("");
  t.Post();
  EXPECT_EQ(t.FieldByName("S")->AsString(), "abcd");
  EXPECT_EQ(t.FieldByName("D")->AsString(), "7/4/1960");
  t.Close();
  // quote() tells NULL apart from empty text and numbers from text; the boolean true is stored as
  // the integer 1.
  QString raw = sqliteCli(dir + "/T.DB",
                          "SELECT quote(K)||'|'||quote(S)||'|'||quote(B)||'|'||quote(D)||'|'||quote(TM)||'|'||"
                          "quote(TS)||'|'||quote(M) FROM T");
  EXPECT_EQ(raw.trimmed(), "''|'abcd'|1|'1960-07-04'|'13:05:00'|'2001-02-03 04:05:06.789'|NULL");
  // Read back as stored; a time in another form (written by another
  // program) still reads as the time it gives.
  t.Open();
  // A time alone reads as that time on 1899-12-30, and a date alone reads at midnight.
  EXPECT_EQ(t.FieldByName("TM")->AsDateTime(), QDateTime(QDate(1899, 12, 30), QTime(13, 5)));
  EXPECT_EQ(t.FieldByName("D")->AsDateTime(), QDateTime(QDate(1960, 7, 4), QTime(0, 0)));
  EXPECT_EQ(t.FieldByName("TS")->AsDateTime(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789)));
  t.Close();
  // The CLI writes the row directly, bypassing the layer, and leaves a time in the 12-hour text
  // form; it must still read as 13:05.
  sqliteCli(dir + "/T.DB", "UPDATE T SET TM = '1:05 PM'");
  t.Open();
  EXPECT_EQ(t.FieldByName("TM")->AsDateTime(), QDateTime(QDate(1899, 12, 30), QTime(13, 5)));
}

// Times read row after row: rows whose times share a minute, or lie a
// multiple of 128 minutes apart, each read as their own time.
TEST_F(DbTest, TimesReadRowAfterRowKeepTheirOwnValues) {
  // The values are chosen in pairs. Rows 1 and 4 both hold 13:05. 13:05:30 and 13:05:31 share a
  // minute. 15:13 is 128 minutes after 13:05, and 2:08 is 128 minutes after 0:00.
  exec("CREATE TABLE \"T\" (K INTEGER, TM TIME, PRIMARY KEY (K))");
  const QTime times[] = {QTime(13, 5),     QTime(13, 5, 30), QTime(15, 13),   QTime(13, 5),
                         QTime(23, 59, 59), QTime(0, 0),     QTime(2, 8),     QTime(13, 5, 31)};
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("T");
  t.Open();
  int k = 0;
  for (const QTime& tm : times) {
    t.Append();
    t.FieldByName("K")->setAsInteger(++k);
    t.FieldByName("TM")->setAsDateTime(QDateTime(QDate(1899, 12, 30), tm));
    t.Post();
  }
  // A second full pass checks that values read earlier give the same results when read again.
  for (int round = 0; round < 2; ++round) {
    k = 0;
    // K runs 1 to 8 in the same order as the array, so row k is checked against times[k].
    for (t.First(); !t.Eof(); t.Next(), ++k)
      EXPECT_EQ(t.FieldByName("TM")->AsDateTime(), QDateTime(QDate(1899, 12, 30), times[k])) << k;
    EXPECT_EQ(k, 8);
  }
}

// A row added without a birth date reads as null, as day zero at midnight, and as empty text.
TEST_F(DbTest, EmptyDateReadsAsDayZero) {
  makeClients();
  TTable t;
  openClients(t);
  addClient(t, 1, 0, "A");
  EXPECT_TRUE(t.FieldByName("BirthDate")->IsNull());
  EXPECT_EQ(t.FieldByName("BirthDate")->AsDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
  EXPECT_EQ(t.FieldByName("BirthDate")->AsString(), "");
}

TEST_F(DbTest, AutoIncNumbersOneAboveTheLastGivenOut) {
  exec("CREATE TABLE \"ACT\" (UniqueID AUTOINC, Descr CHAR(10), PRIMARY KEY (UniqueID))");
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("ACT");
  t.Open();
  for (int i = 0; i < 3; ++i) {
    t.Append();
    t.FieldByName("Descr")->setAsString(QString("r%1").arg(i));
    t.Post();
    // Each number is given out at Post and can be read right after it: 1, 2, 3.
    EXPECT_EQ(t.FieldByName("UniqueID")->AsInteger(), i + 1);
  }
  t.Last();
  t.Delete();  // 3 is gone; the next is still 4
  // An SQL insert that omits the number also gets 4, so the counter lives in the file and not in
  // the TTable.
  exec("INSERT INTO ACT (Descr) VALUES (\"by sql\")");
  // Refresh is needed before the row inserted through SQL becomes visible to Locate.
  t.Refresh();
  EXPECT_TRUE(t.Locate("Descr", {"by sql"}));
  EXPECT_EQ(t.FieldByName("UniqueID")->AsInteger(), 4);
  t.Edit();
  // Writing an AutoInc field throws when the value is set, before any Post; Cancel then leaves
  // edit mode.
  EXPECT_THROW(t.FieldByName("UniqueID")->setAsInteger(9), EDatabaseError);
  t.Cancel();
}

// Rows that bring their own number move the counter past it, and files made
// with the older numbering trigger (a scan of the table per insert) get the
// current one when opened, numbering on from the highest value.
TEST_F(DbTest, AutoIncCountsPastGivenNumbersAndOlderFilesAreUpgraded) {
  exec("CREATE TABLE \"ACT\" (UniqueID AUTOINC, Descr CHAR(10), PRIMARY KEY (UniqueID))");
  // An explicit 10 pushes the counter past it, so the next generated number is 11, as checked
  // below.
  exec("INSERT INTO ACT (UniqueID, Descr) VALUES (10, \"given\")");
  exec("INSERT INTO ACT (Descr) VALUES (\"next\")");
  const QString file = dir + "/ACT.DB";
  EXPECT_EQ(sqliteCli(file, "SELECT UniqueID FROM ACT WHERE Descr = 'next'").trimmed(), "11");

  // Put back the older trigger and leave the counter behind the rows.
  sqliteCli(file,
            "DROP TRIGGER \"__corvanta_ai_UniqueID\"; DROP TRIGGER \"__corvanta_aiv_UniqueID\";"
            "UPDATE __corvanta_seq SET Seq = 2 WHERE Name = 'UniqueID';"
            "CREATE TRIGGER \"__corvanta_ai_UniqueID\" AFTER INSERT ON \"ACT\" WHEN NEW.\"UniqueID\" IS NULL BEGIN "
            "INSERT OR IGNORE INTO \"__corvanta_seq\" (Name, Seq) VALUES ('UniqueID', 0); "
            "UPDATE \"__corvanta_seq\" SET Seq = max(Seq, (SELECT coalesce(max(\"UniqueID\"), 0) FROM \"ACT\")) + 1 "
            "WHERE Name = 'UniqueID'; "
            "UPDATE \"ACT\" SET \"UniqueID\" = (SELECT Seq FROM \"__corvanta_seq\" WHERE Name = 'UniqueID') "
            "WHERE rowid = NEW.rowid; END;");
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("ACT");
  t.Open();
  // Opening through TTable has replaced the older trigger, so its max(Seq, (SELECT text is gone
  // from sqlite_master.
  EXPECT_FALSE(sqliteCli(file, "SELECT sql FROM sqlite_master WHERE name = '__corvanta_ai_UniqueID'").contains("max(Seq, (SELECT"));
  t.Append();
  t.FieldByName("Descr")->setAsString("after");
  t.Post();
  // 12 is the highest row value 11 plus one, not the stored Seq of 2 plus one.
  EXPECT_EQ(t.FieldByName("UniqueID")->AsInteger(), 12);
}

// Keys sort and clash without regard to case. "ABC" breaks the key held by "abc" with
// DBIERR_KEYVIOL, and FindKey("ABC") lands on the stored "abc" spelled as it was written.
TEST_F(DbTest, TextKeysCompareWithoutCase) {
  exec("CREATE TABLE \"CODES\" (Code CHAR(5), PRIMARY KEY (Code))");
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("CODES");
  t.Open();
  t.AppendRecord({"abc"});
  t.AppendRecord({"ABD"});
  t.AppendRecord({"Abb"});
  EXPECT_EQ(column(t, "Code"), (QStringList{"Abb", "abc", "ABD"}));
  try {
    t.AppendRecord({"ABC"});
    FAIL() << "duplicate key accepted";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_KEYVIOL);
    EXPECT_EQ(e.Message(), "Key violation.");
  }
  EXPECT_TRUE(t.FindKey({"ABC"}));
  EXPECT_EQ(t.FieldByName("Code")->AsString(), "abc");
}

TEST_F(DbTest, PrimaryAndNumberedSecondaryIndexesAnswerFromTheFile) {
  makeClients();
  exec("CREATE INDEX ByFirst ON \"CLIENT\" (FirstName)");
  exec("CREATE INDEX ByBirth ON \"CLIENT\" (BirthDate)");
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("CLIENT");
  // These checks run without opening the table and answer from the file. The primary index is
  // counted apart, and secondary indexes are numbered from 0: ByName, ByFirst, ByBirth.
  EXPECT_TRUE(t.hasPrimaryIndex());
  EXPECT_TRUE(t.hasIndex(0));
  EXPECT_TRUE(t.hasIndex(1));
  EXPECT_TRUE(t.hasIndex(2));
  EXPECT_FALSE(t.hasIndex(3));
  // Dropping ByFirst leaves a gap at number 1, and ByBirth keeps number 2.
  t.DeleteIndex("ByFirst");
  EXPECT_TRUE(t.hasIndex(0));
  EXPECT_FALSE(t.hasIndex(1));
  EXPECT_TRUE(t.hasIndex(2));
  // Recreating the missing one fills its number again.
  t.AddIndex("ByFirst", "FirstName", 0);
  EXPECT_TRUE(t.hasIndex(1));
  QStringList names;
  t.GetIndexNames(names);
  EXPECT_EQ(names, (QStringList{"ByName", "ByFirst", "ByBirth"}));
  // Primary index dropped and added back, rows kept.
  t.Open();
  addClient(t, 5, 0, "Five");
  t.Close();
  // An empty name drops the primary index; the table was closed first.
  t.DeleteIndex("");
  EXPECT_FALSE(t.hasPrimaryIndex());
  t.setExclusive(true);
  t.Open();
  // The primary index is added back while the table is open exclusively; the row added earlier
  // must survive this.
  t.AddIndex("", "ClientID;DependentID", ixPrimary);
  t.Close();
  EXPECT_TRUE(t.hasPrimaryIndex());
  t.setExclusive(false);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(DbTest, OpeningFailuresGiveEngineMessages) {
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("NOPE");
  try {
    t.Open();
    FAIL();
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NOSUCHTABLE);
    EXPECT_TRUE(e.Message().startsWith("Table does not exist."));
  }
  EXPECT_FALSE(t.Active());
  TTable m;
  // A folder path works as the database name; a folder that does not exist gives
  // DBIERR_INVALIDPATH.
  m.setDatabaseName(dir + "/missing");
  m.setTableName("CLIENT");
  try {
    m.Open();
    FAIL();
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_INVALIDPATH);
    EXPECT_TRUE(e.Message().startsWith("Path not found."));
  }
  makeClients();
  try {
    // Creating the same table a second time fails with DBIERR_TABLEEXISTS.
    makeClients();
    FAIL();
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_TABLEEXISTS);
  }
  // A garbage file is refused without being changed.
  QByteArray junk(4096, 'x');
  tmp.write("data/JUNK.DB", junk);
  TTable j;
  j.setDatabaseName("dbTEST");
  j.setTableName("JUNK");
  EXPECT_THROW(j.Open(), EDBEngineError);
  // The rejected open must leave all 4096 bytes as they were.
  EXPECT_EQ(readFileBytes(dir + "/JUNK.DB"), junk);
  TTable u;
  u.setDatabaseName("dbNOWHERE");
  u.setTableName("X");
  try {
    u.Open();
    FAIL();
  } catch (const EDBEngineError& e) {
    // A database alias that is not known gives DBIERR_UNKNOWNDB.
    EXPECT_EQ(e.ErrorCode(), DBIERR_UNKNOWNDB);
  }
}

TEST_F(DbTest, ExclusiveOpenAndBusyTables) {
  makeClients();
  TTable a, b;
  openClients(a);
  b.setDatabaseName("dbTEST");
  b.setTableName("CLIENT");
  b.setExclusive(true);
  try {
    // An exclusive open fails while a shares the table. After a closes, b gets it, and a shared
    // open then fails until b closes.
    b.Open();
    FAIL();
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_FILEBUSY);
    EXPECT_TRUE(e.Message().startsWith("Table is busy."));
  }
  a.Close();
  b.Open();
  EXPECT_THROW(openClients(a), EDBEngineError);
  b.Close();
  openClients(a);
  EXPECT_TRUE(a.Active());
}

TEST_F(DbTest, WriteLockedByAnotherConnectionFailsCleanly) {
  makeClients();
  TTable t;
  openClients(t);
  addClient(t, 1, 0, "Before");
  // Another workstation holds a write transaction on the file.
  auto other = dbi::Connection::open(dir + "/CLIENT.DB", false, "CLIENT");
  // BEGIN IMMEDIATE takes SQLite's write lock on the file and holds it until the ROLLBACK below.
  other->exec("BEGIN IMMEDIATE");
  t.Edit();
  t.FieldByName("LastName")->setAsString("After");
  try {
    t.Post();
    FAIL();
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_FILEBUSY);
  }
  // The failed Post leaves the record in edit mode with its new value, so the Post after the
  // ROLLBACK can write it.
  EXPECT_EQ(t.State(), dsEdit);
  other->exec("ROLLBACK");
  t.Post();
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "After");
}

// A scratch table keeps its rollback journal in memory (no journal file
// beside it while a change is open, made as a copy's destination or opened
// for edits) and still rolls back; a user table keeps its journal on disk.
TEST_F(DbTest, ScratchTablesJournalInMemoryAndStillRollBack) {
  makeClients();
  TTable clients;
  clients.setDatabaseName("dbTEST");
  clients.setTableName("CLIENT");
  clients.Open();
  addClient(clients, 1, 0, "Adams");
  addClient(clients, 2, 0, "Baker");
  // Runs once as a user table (COPY) and once as a scratch table (SCRATCH), each filled by a batch
  // copy of the two clients.
  for (const bool scratch : {false, true}) {
    SCOPED_TRACE(scratch ? "scratch" : "user table");
    TTable t;
    t.setDatabaseName("dbTEST");
    t.setTableName(scratch ? "SCRATCH" : "COPY");
    t.setScratch(scratch);
    TBatchMove copy;
    copy.Source = &clients;
    copy.Destination = &t;
    copy.Mode = batCopy;
    copy.Execute();
    // The copy may leave the destination open, so Open is called only when it is not.
    if (!t.Active()) t.Open();
    EXPECT_EQ(t.RecordCount(), 2);
    t.StartBatch();
    t.First();
    t.Delete();
    // With StartBatch's change still open, a -journal file lies beside the user table only.
    EXPECT_EQ(QFileInfo::exists(t.FileName() + "-journal"), !scratch);
    t.RollbackBatch();
    EXPECT_EQ(t.RecordCount(), 2);
    t.Close();
  }
}
