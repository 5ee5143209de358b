// Queries: parameters, the local dialect, joins across databases, live results.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <functional>

#include "db_fixture.h"
#include "platform/db/data_source.h"

// Fixture with a second alias, dbCONTACT, in its own temp folder, so tests can join tables from
// two databases: LCLIENT is made under the default database and ACTIVITY under dbCONTACT.
class QueryTest : public DbTest {
 protected:
  // Base setup runs first. The rows below give two clients, 1 and 2, each with one activity. Later
  // tests count on these exact values: companies Acme and Bolt, dates 3/5/2024 and 12/31/2023,
  // statuses 0 and 1.
  void SetUp() override {
    DbTest::SetUp();
    contactDir = tmp.mkdir("contact");
    Session.AddAlias("dbCONTACT", contactDir);
    exec("CREATE TABLE \"LCLIENT\" (ClientID INTEGER, DependentID SMALLINT, SearchName CHAR(40), "
         "Company CHAR(30), Email CHAR(40), PRIMARY KEY (ClientID, DependentID))");
    // UniqueID is AUTOINC, so the two fixture inserts take 1 and 2, and the row a live query
    // appends later gets 3.
    exec("CREATE TABLE \"ACTIVITY\" (UniqueID AUTOINC, ClientID INTEGER, DependentID SMALLINT, ADate DATE, "
         "ATime TIME, Company CHAR(30), Status SMALLINT, NotUsed1 BOOLEAN, Description CHAR(60), "
         "PRIMARY KEY (UniqueID))",
         "dbCONTACT");
    exec("INSERT INTO LCLIENT (ClientID, DependentID, SearchName, Company) VALUES (1, 0, \"Smith, Ann\", \"Acme\")");
    exec("INSERT INTO LCLIENT (ClientID, DependentID, SearchName, Company) VALUES (2, 0, \"Jones, Bob\", \"Bolt\")");
    // Dates and times go in as text literals in month/day/year and 12-hour form. This row writes
    // the boolean bare as False; the next row writes it as the string "True", so both spellings
    // are stored.
    exec("INSERT INTO ACTIVITY (ClientID, DependentID, ADate, ATime, Company, Status, NotUsed1, Description) "
         "VALUES (1, 0, \"3/5/2024\", \"9:30 AM\", \"Visit Co\", 0, False, \"Call back\")",
         "dbCONTACT");
    exec("INSERT INTO ACTIVITY (ClientID, DependentID, ADate, ATime, Company, Status, NotUsed1, Description) "
         "VALUES (2, 0, \"12/31/2023\", \"2:00 PM\", \"Other Co\", 1, \"True\", \"Meet\")",
         "dbCONTACT");
  }
  // Undoes the AddAlias from SetUp, so no alias to this test's folder remains in Session after the
  // test.
  void TearDown() override {
    Session.DeleteAlias("dbCONTACT");
    DbTest::TearDown();
  }
  // Folder holding dbCONTACT's table files, made under tmp.
  QString contactDir;
};

// ORDER BY ADate puts client 2's 12/31/2023 activity first, so the current row shows A's Company
// "Other Co". B's duplicate Company and ClientID columns come back renamed with the suffix _1.
// Column types and sizes carry through the join. The joined result cannot be modified, so Edit
// throws.
TEST_F(QueryTest, JoinAcrossAliasesRenamesDuplicateColumns) {
  TQuery q;
  // Replaced at once by the next line; only the folder path given there is used.
  q.setDatabaseName("dbKLDS_unused_but_folder_works");
  q.setDatabaseName(dir);  // a folder path serves as the database name
  // Each << adds its own line to the text, so "AS B" and "ON" do not run together.
  q.SQL() << "SELECT A.*,B.* FROM \":dbCONTACT:ACTIVITY\" AS A JOIN \":dbTEST:LCLIENT\" AS B"
          << "ON A.CLIENTID = B.CLIENTID and A.DEPENDENTID = B.DependentID"
          << "ORDER BY A.ADate";
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("Company")->AsString(), "Other Co");
  EXPECT_EQ(q.FieldByName("Company_1")->AsString(), "Bolt");
  EXPECT_EQ(q.FieldByName("ClientID_1")->AsInteger(), 2);
  EXPECT_EQ(q.FieldByName("ADate")->DataType(), ftDate);
  EXPECT_EQ(q.FieldByName("ADate")->AsString(), "12/31/2023");
  EXPECT_EQ(q.FieldByName("SearchName")->DataType(), ftString);
  EXPECT_EQ(q.FieldByName("SearchName")->Size(), 40);
  EXPECT_FALSE(q.CanModify());
  EXPECT_THROW(q.Edit(), EDatabaseError);
  // Alias and table names in any case, table without an AS alias.
  TQuery l;
  l.setDatabaseName("dbTEST");
  l.SQL() << "SELECT a.*,b.clientid,b.searchname FROM \":dbcontact:activity\"  AS a JOIN \":dbtest:lclient\" as b"
          << "ON a.clientid = b.clientid and a.dependentid = b.dependentid WHERE b.SearchName = \"Smith, Ann\"";
  l.Open();
  EXPECT_EQ(l.RecordCount(), 1);
  EXPECT_EQ(l.FieldByName("ClientID_1")->AsInteger(), 1);
  // A bare table name used as a column qualifier, with no AS alias.
  TQuery u;
  u.setDatabaseName("dbTEST");
  u.setSQL("select lclient.SearchName from lclient where lclient.ClientID = 2");
  u.Open();
  EXPECT_EQ(u.FieldByName("SearchName")->AsString(), "Jones, Bob");
}

// The bound value holds a single quote, a double quote, semicolons and a comment marker. It is
// stored and matched verbatim, and LCLIENT survives it.
TEST_F(QueryTest, ValuesWithQuotesAndSemicolonsStayValues) {
  const QString nasty = "O'Brien\"; DROP TABLE LCLIENT; --";
  TQuery q;
  q.setDatabaseName("dbTEST");
  q.SQL() << "INSERT INTO LCLIENT (ClientID, DependentID, SearchName) VALUES (:id, 0, :name)";
  q.ParamByName("id")->setAsInteger(3);
  q.ParamByName("name")->setAsString(nasty);
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 1);
  TQuery s;
  s.setDatabaseName("dbTEST");
  s.SQL() << "select * from lclient where SearchName = :n";
  s.ParamByName("n")->setAsString(nasty);
  s.Open();
  EXPECT_EQ(s.RecordCount(), 1);
  EXPECT_EQ(s.FieldByName("SearchName")->AsString(), nasty);
  // A second statement in the text is refused, not run.
  TQuery two;
  two.setDatabaseName("dbTEST");
  two.setSQL("DELETE FROM LCLIENT WHERE ClientID = 1; DROP TABLE LCLIENT");
  EXPECT_THROW(two.ExecSQL(), EDBEngineError);
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("LCLIENT");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3);
}

// Each case must match exactly one of the two activities. For example, ADate - "3/1/2024" = 4
// holds only for 3/5/2024, and ADate + 1 = "1/1/2024" holds only for 12/31/2023. On failure the
// translated text is printed, showing what actually ran.
TEST_F(QueryTest, DialectLiteralsDatesAndFunctions) {
  struct Case {
    const char* sql;
    int rows;
  } cases[] = {
      {"select * from activity where ADate = \"3/5/2024\"", 1},
      {"select * from activity where ADate < \"1/1/2024\"", 1},
      {"select * from activity where NotUsed1 = \"False\"", 1},
      {"select * from activity where NotUsed1 = True", 1},
      {"select * from \"ACTIVITY.DB\" where Description LIKE \"%back%\"", 1},
      {"select * from activity where EXTRACT(YEAR FROM ADate) = 2024", 1},
      {"select * from activity where EXTRACT(MONTH FROM ADate) = 12", 1},
      {"select * from activity where ADate - \"3/1/2024\" = 4", 1},
      {"select * from activity where ADate + 1 = \"1/1/2024\"", 1},
      {"select * from activity where status = 0 and description = 'Call back'", 1},
      {"select * from activity where upper(SUBSTRING(Description FROM 1 FOR 4)) = 'MEET'", 1},
  };
  for (const auto& c : cases) {
    TQuery q;
    q.setDatabaseName("dbCONTACT");
    q.setSQL(c.sql);
    q.Open();
    EXPECT_EQ(q.RecordCount(), c.rows) << c.sql << "\n" << q.TranslatedSQL().toStdString();
  }
  // Ordered by ClientID, the first row is client 1 on 3/5/2024. From 1/1/2024 that is 31 + 29
  // (2024 is a leap year) + 4 = 64 days. The one-space literal comes back as a one-space string,
  // not trimmed to empty.
  TQuery d;
  d.setDatabaseName("dbCONTACT");
  d.setSQL("select ClientID, ADate - \"1/1/2024\" AS Days, \" \" as IncludeIt from activity order by ClientID");
  d.Open();
  EXPECT_DOUBLE_EQ(d.FieldByName("Days")->AsFloat(), 64);
  EXPECT_EQ(d.FieldByName("IncludeIt")->AsString(), " ");
}

// One ALTER with four comma-separated ADDs gives the 2 original columns plus 4, which is 6 fields.
// The new columns stay null until set. NUMERIC(3,4) reads back as ftFloat.
TEST_F(QueryTest, AlterTableWithSeveralAddsAndUpdate) {
  exec("CREATE TABLE \"ANNUITY\" (ClientID INTEGER, Premium MONEY, PRIMARY KEY (ClientID))");
  exec("INSERT INTO ANNUITY (ClientID, Premium) VALUES (1, 100)");
  TQuery q;
  q.setDatabaseName("dbTEST");
  q.SQL() << "ALTER Table ANNUITY "
          << "Add SubType CHAR(1),"
          << "Add IndexPartRate NUMERIC(3,4),"
          << "Add IndexCapRate NUMERIC(3,4),"
          << "Add Year1Bonus NUMERIC(3,4)";
  q.ExecSQL();
  q.SQL().clear();
  q.SQL() << "update ANNUITY set SubType = \"0\"";
  q.ExecSQL();
  q.SQL().clear();
  q.SQL() << "select * from annuity";
  q.Open();
  EXPECT_EQ(q.FieldCount(), 6);
  EXPECT_EQ(q.FieldByName("SubType")->AsString(), "0");
  EXPECT_EQ(q.FieldByName("SubType")->Size(), 1);
  EXPECT_TRUE(q.FieldByName("Year1Bonus")->IsNull());
  EXPECT_EQ(q.FieldByName("IndexCapRate")->DataType(), ftFloat);
  q.Close();
  // Altering needs the table free.
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("ANNUITY");
  // t stays open to the end of the test, so the ALTER below finds the table in use and throws.
  t.Open();
  q.SQL().clear();
  q.SQL() << "ALTER TABLE ANNUITY ADD Extra CHAR(2)";
  EXPECT_THROW(q.ExecSQL(), EDBEngineError);
}

// A folder path serves as the database. One INSERT text is run three times, rebinding p1 each
// time. Reading by the primary key on Name gives the names in sorted order. DROP TABLE removes the
// .DB file, so a later select reports DBIERR_NOSUCHTABLE. A misspelled keyword yields its own
// message.
TEST_F(QueryTest, SeedInsertsAndDdlOnFiles) {
  TQuery q;
  q.setDatabaseName(dir);
  q.SQL() << "CREATE TABLE \"MAILLIST\" (" << "Name CHAR(30)," << "PRIMARY KEY (Name))";
  q.ExecSQL();
  q.SQL().clear();
  q.SQL() << "INSERT INTO MAILLIST (Name)  Values (:p1)";
  for (const char* n : {"UPS", "Courier", "Airborne"}) {
    q.ParamByName("p1")->setAsString(n);
    q.ExecSQL();
  }
  q.SQL().clear();
  q.SQL() << "CREATE INDEX ByUpper ON \"MAILLIST\"" << "(Name)";
  q.ExecSQL();
  TTable t;
  t.setDatabaseName(dir);
  t.setTableName("MAILLIST");
  EXPECT_TRUE(t.hasIndex(0));
  t.Open();
  EXPECT_EQ(column(t, "Name"), (QStringList{"Airborne", "Courier", "UPS"}));
  t.Close();
  q.SQL().clear();
  q.SQL() << "DROP TABLE MAILLIST ";
  q.ExecSQL();
  EXPECT_FALSE(QFileInfo::exists(dir + "/MAILLIST.DB"));
  q.SQL().clear();
  q.SQL() << "select * from maillist";
  try {
    q.Open();
    FAIL();
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NOSUCHTABLE);
  }
  q.SQL().clear();
  q.SQL() << "selec * from lclient";
  try {
    q.Open();
    FAIL();
  } catch (const EDBEngineError& e) {
    EXPECT_TRUE(e.Message().startsWith("Invalid use of keyword."));
  }
}

// The parameters take their names from the master's fields and their values from its current
// record. The first LCLIENT row, client 1, gives "Call back". After master.Next the query shows
// client 2's "Meet" with no explicit reopen.
TEST_F(QueryTest, ParametersFromAMasterDataSource) {
  TTable master;
  master.setDatabaseName("dbTEST");
  master.setTableName("LCLIENT");
  master.Open();
  TDataSource ds;
  ds.setDataSet(&master);
  TQuery q;
  q.setDatabaseName("dbCONTACT");
  q.SQL() << "select * from activity where ClientID = :ClientID and DependentID = :DependentID";
  q.setDataSource(&ds);
  q.Open();
  EXPECT_EQ(q.FieldByName("Description")->AsString(), "Call back");
  master.Next();
  EXPECT_EQ(q.FieldByName("Description")->AsString(), "Meet");
  EXPECT_EQ(q.RecordCount(), 1);
}

// With RequestLive, Edit and Post on client 1's activity and the Append write straight into
// ACTIVITY. The appended row gets UniqueID 3, and a plain table confirms both changes by key.
TEST_F(QueryTest, LiveResultsWriteThroughOrWaitForApplyUpdates) {
  TQuery q;
  q.setDatabaseName("dbCONTACT");
  q.setRequestLive(true);
  q.SQL() << "Select * FROM ACTIVITY" << "Where ClientID = :cid";
  q.ParamByName("cid")->setAsInteger(1);
  q.Open();
  ASSERT_TRUE(q.CanModify());
  q.Edit();
  q.FieldByName("Status")->setAsInteger(2);
  q.Post();
  q.Append();
  q.FieldByName("ClientID")->setAsInteger(1);
  q.FieldByName("Description")->setAsString("Added");
  q.Post();
  EXPECT_EQ(q.FieldByName("UniqueID")->AsInteger(), 3);
  TTable t;
  t.setDatabaseName("dbCONTACT");
  t.setTableName("ACTIVITY");
  t.Open();
  EXPECT_TRUE(t.FindKey({1}));
  EXPECT_EQ(t.FieldByName("Status")->AsInteger(), 2);
  EXPECT_TRUE(t.FindKey({3}));
  t.Close();

  // With cached updates as well, the posted edit is only pending. A separate query finds no
  // 'Cached' row until ApplyUpdates, then finds one. It is closed and reopened so it runs again.
  TQuery c;
  c.setDatabaseName("dbCONTACT");
  c.setRequestLive(true);
  c.setCachedUpdates(true);
  c.setSQL("select * from activity");
  c.Open();
  c.Edit();
  c.FieldByName("Description")->setAsString("Cached");
  c.Post();
  EXPECT_TRUE(c.UpdatesPending());
  TQuery check;
  check.setDatabaseName("dbCONTACT");
  check.setSQL("select * from activity where Description = 'Cached'");
  check.Open();
  EXPECT_EQ(check.RecordCount(), 0);
  check.Close();
  c.ApplyUpdates();
  check.Open();
  EXPECT_EQ(check.RecordCount(), 1);
}

// Aggregate columns take their kinds from their values. count(*) of 2 rows is an integer.
// sum(Status) is 0 + 1 = 1, and times 1.5 gives the float 1.5. max(Description) of "Call back" and
// "Meet" is "Meet", since M sorts after C.
TEST_F(QueryTest, ExpressionColumnsGetKindsFromValues) {
  TQuery q;
  q.setDatabaseName("dbCONTACT");
  q.setSQL("select count(*) as N, sum(Status) * 1.5 as S, max(Description) as D from activity");
  q.Open();
  EXPECT_EQ(q.FieldByName("N")->DataType(), ftInteger);
  EXPECT_EQ(q.FieldByName("N")->AsInteger(), 2);
  EXPECT_EQ(q.FieldByName("S")->DataType(), ftFloat);
  EXPECT_DOUBLE_EQ(q.FieldByName("S")->AsFloat(), 1.5);
  EXPECT_EQ(q.FieldByName("D")->AsString(), "Meet");
  // New text on a query left open: Open shows the new result.
  q.setSQL("select Description from activity where Status = 1");
  q.Open();
  EXPECT_EQ(q.FieldCount(), 1);
  EXPECT_EQ(q.FieldByName("Description")->AsString(), "Meet");
}

// ins keeps one INSERT text across both rounds while ddl drops and remakes COMMRPT. A count of 3
// in each round shows that each round's inserts land in that round's new table.
TEST_F(QueryTest, ARepeatedStatementFollowsATableMadeAnew) {
  // Scratch tables are dropped and made again; a query object kept for the
  // inserts must write into the new file, not the dropped one.
  TQuery ins, ddl;
  ins.setDatabaseName("dbTEST");
  ddl.setDatabaseName("dbTEST");
  ins.setSQL("INSERT INTO COMMRPT (N) VALUES (:n)");
  for (int round = 0; round < 2; ++round) {
    ddl.setSQL("CREATE TABLE \"COMMRPT\" (N INTEGER)");
    ddl.ExecSQL();
    for (int i = 0; i < 3; ++i) {
      ins.ParamByName("n")->setAsInteger(i);
      ins.ExecSQL();
    }
    TTable t;
    t.setDatabaseName("dbTEST");
    t.setTableName("COMMRPT");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3) << "round " << round;
    t.Close();
    ddl.setSQL("DROP TABLE COMMRPT ");
    ddl.ExecSQL();
  }
}

// A name used again (in any case) or named out of the order the names
// first appear binds that name's value each time.
TEST_F(QueryTest, ParametersNamedAgainOrOutOfOrderTakeTheirOwnValues) {
  // The name parameter appears once. id and co each appear twice, the second time in another case
  // (:ID, :CO). All three are bound by lower-case name before each Open.
  TQuery q;
  q.setDatabaseName("dbTEST");
  q.setSQL("select ClientID from lclient where (ClientID = :id and Company = :co) or "
           "(SearchName = :name and Company = :CO) or ClientID = :ID + 10 order by ClientID");
  struct Case {
    int id;
    const char* co;
    const char* name;
    QStringList ids;
  };
  // Client 1 is Acme and client 2 is Bolt. As a worked case, {-9, "Acme", "Nobody"} fails the
  // first two clauses, but -9 + 10 = 1, so the third clause returns client 1. In {5, "Bolt",
  // "Jones, Bob"}, only the name clause matches, giving client 2.
  for (const Case& c : {Case{2, "Bolt", "Nobody", {"2"}}, Case{1, "Acme", "Jones, Bob", {"1"}},
                        Case{5, "Bolt", "Jones, Bob", {"2"}}, Case{-9, "Acme", "Nobody", {"1"}}}) {
    q.Close();
    q.ParamByName("id")->setAsInteger(c.id);
    q.ParamByName("co")->setAsString(c.co);
    q.ParamByName("name")->setAsString(c.name);
    q.Open();
    EXPECT_EQ(column(q, "ClientID"), c.ids) << c.id << " " << c.co << " " << c.name;
  }
}

// The same stored date 3/5/2024 must match whether the parameter is a QDate, a QDateTime at
// midnight, or the text "3/5/2024".
TEST_F(QueryTest, DateParametersMatchStoredDates) {
  struct Case {
    QVariant value;
    TFieldType type;
  } cases[] = {{QDate(2024, 3, 5), ftDate},
               {QDateTime(QDate(2024, 3, 5), QTime(0, 0)), ftDateTime},
               {QStringLiteral("3/5/2024"), ftString}};
  for (const auto& c : cases) {
    TQuery q;
    q.setDatabaseName("dbCONTACT");
    q.setSQL("select * from activity where ADate = :d");
    q.ParamByName("d")->setValue(c.value);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1) << c.value.toString().toStdString();
  }
}

TEST_F(QueryTest, AQueryMadeAgainReadsTheFilesAsTheyAreNow) {
  // Windows drop a query and make it again with the same text; the second
  // one must see rows added meanwhile, a column added, a file made anew,
  // and the dropped one must leave the table free for an exclusive open.
  auto run = [] {
    // Each run builds and destroys its own TQuery, so every call is a new query with the same
    // text.
    TQuery q;
    q.setDatabaseName("dbTEST");
    q.setSQL("SELECT * FROM LCLIENT WHERE ClientID >= :id ORDER BY ClientID");
    q.ParamByName("id")->setAsInteger(1);
    q.Open();
    QStringList seen;
    for (; !q.Eof(); q.Next()) seen << q.FieldByName("SearchName")->AsString();
    // Read before q is destroyed at the end of the lambda; the pair returns the rows seen and the
    // width of the result.
    const int fields = q.FieldCount();
    return std::make_pair(seen, fields);
  };
  const auto first = run();
  EXPECT_EQ(first.first, QStringList({"Smith, Ann", "Jones, Bob"}));
  {
    TTable t;
    t.setDatabaseName("dbTEST");
    t.setTableName("LCLIENT");
    t.setExclusive(true);
    EXPECT_NO_THROW(t.Open());
  }
  exec("INSERT INTO LCLIENT (ClientID, DependentID, SearchName) VALUES (3, 0, \"Lee, Cy\")");
  EXPECT_EQ(run().first.size(), 3);
  exec("ALTER TABLE LCLIENT ADD Extra CHAR(10)");
  // The fixture's 5 columns plus Extra; the remade table below has only 3.
  EXPECT_EQ(run().second, first.second + 1);
  exec("DROP TABLE LCLIENT");
  exec("CREATE TABLE \"LCLIENT\" (ClientID INTEGER, DependentID SMALLINT, SearchName CHAR(40), "
       "PRIMARY KEY (ClientID, DependentID))");
  exec("INSERT INTO LCLIENT (ClientID, DependentID, SearchName) VALUES (7, 0, \"New, Row\")");
  const auto fresh = run();
  EXPECT_EQ(fresh.first, QStringList({"New, Row"}));
  EXPECT_EQ(fresh.second, 3);
}

TEST_F(QueryTest, OneQueryReopenedFollowsItsTextItsFilesAndItsResultSize) {
  // A window reopens the same query object as its master scrolls; what the
  // query keeps between opens (its statements, its fields as found by name,
  // its files' descriptors) must follow every change made meanwhile.
  for (int i = 3; i <= 40; ++i)
    exec(QStringLiteral("INSERT INTO LCLIENT (ClientID, DependentID, SearchName, Company) VALUES (%1, 0, "
                        "\"Name %1\", \"Co %1\")")
             .arg(i));
  // Rows 3..40 added above let a step swing between a 40-row result and one of 1 or 2 rows.
  const QString path = dir + "/LCLIENT.DB";
  TQuery q;
  q.setDatabaseName("dbTEST");
  q.setSQL("SELECT ClientID, SearchName FROM LCLIENT WHERE ClientID <= :id ORDER BY ClientID");
  auto reopen = [&](int id) {
    q.Close();
    q.ParamByName("id")->setAsInteger(id);
    q.Open();
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    int id;
    int rows;
    const char* field;    // read by name after the change
    const char* first;    // its value on the first row
    const char* leading;  // the result's first field
  };
  // "columns swapped in place" edits SQL()[0] directly rather than calling setSQL, which moves
  // SearchName to the front. "a name given another column" returns Company under the name
  // ClientID, so the first row reads Acme.
  const Step steps[] = {
      {"a few rows", [] {}, 1, 1, "SearchName", "Smith, Ann", "ClientID"},
      {"many rows after a few", [] {}, 40, 40, "SearchName", "Smith, Ann", "ClientID"},
      {"a few rows after many", [] {}, 2, 2, "ClientID", "1", "ClientID"},
      {"a row changed", [&] { exec("UPDATE LCLIENT SET SearchName = \"Smith, Al\" WHERE ClientID = 1"); }, 1, 1,
       "SearchName", "Smith, Al", "ClientID"},
      {"columns swapped in place",
       [&] { q.SQL()[0] = "SELECT SearchName, ClientID FROM LCLIENT WHERE ClientID <= :id ORDER BY ClientID"; }, 3,
       3, "ClientID", "1", "SearchName"},
      {"a name given another column",
       [&] { q.setSQL("SELECT Company AS ClientID FROM LCLIENT WHERE ClientID <= :id ORDER BY ClientID"); }, 3, 3,
       "ClientID", "Acme", "ClientID"},
      {"back to the first text",
       [&] { q.setSQL("SELECT ClientID, SearchName FROM LCLIENT WHERE ClientID <= :id ORDER BY ClientID"); }, 2, 2,
       "SearchName", "Smith, Al", "ClientID"},
      {"the file replaced outside",
       [&] {
         // Another program (a restore) puts a file with other rows in its place.
         ASSERT_TRUE(QFile::copy(path, path + ".new"));
         // The copy taken just before still holds "Smith, Al". This update writes "Old, Row" into
         // the file in place, and the rename then puts the copy over it. The expected "Smith, Al"
         // shows the reopened query reads the replacement, not the old file.
         exec("UPDATE LCLIENT SET SearchName = \"Old, Row\" WHERE ClientID = 1");
         ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
       },
       1, 1, "SearchName", "Smith, Al", "ClientID"},
  };
  // Each step applies its change, then reopens with its id. It checks the row count, the name of
  // the first field, the named field's value on the first row, and that iterating that column
  // yields exactly the expected number of rows.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    reopen(s.id);
    EXPECT_EQ(q.RecordCount(), s.rows);
    EXPECT_EQ(q.Fields(0)->FieldName(), s.leading);
    q.First();
    EXPECT_EQ(q.FieldByName(s.field)->AsString(), s.first);
    EXPECT_EQ(int(column(q, s.field).size()), s.rows);
    // Closed, the query leaves the table free for an exclusive open.
    q.Close();
    TTable t;
    t.setDatabaseName("dbTEST");
    t.setTableName("LCLIENT");
    t.setExclusive(true);
    EXPECT_NO_THROW(t.Open());
  }
  // While this process has the table exclusively, the query is refused.
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("LCLIENT");
  t.setExclusive(true);
  t.Open();
  EXPECT_THROW(reopen(1), EDatabaseError);
  t.Close();
  reopen(1);
  EXPECT_EQ(q.RecordCount(), 1);
}

// Descriptors of this process open on a file: its path, or the path with
// " (deleted)" once the file is gone.
static int descriptorsOn(const QString& path) {
  // Linux only: each entry of /proc/self/fd is a symlink to what the descriptor refers to. The
  // kernel appends " (deleted)" to the target once the file is unlinked. Matching compares against
  // the absolute path without resolving symlinks.
  int n = 0;
  const QString canonical = QFileInfo(path).absoluteFilePath();
  // System is included so entries whose targets are not regular files, or no longer exist, are
  // still listed. Without Dirs, "." and ".." are left out.
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
    const QString target = fd.symLinkTarget();
    if (target == canonical || target == canonical + QStringLiteral(" (deleted)")) ++n;
  }
  return n;
}

TEST_F(QueryTest, KeptQueryConnectionsLetGoOfDeletedOrReplacedFiles) {
  // A dropped query's connection waits with its file attached for the next
  // query of the same text; once the file is deleted or replaced, no
  // descriptor may keep the old file's disk space.
  enum How { DropTable, DeleteTable, ReplacedOutside };
  // SCRATCH is created afresh each round; the previous round's removal leaves no file at the path.
  for (How how : {DropTable, DeleteTable, ReplacedOutside}) {
    SCOPED_TRACE(int(how));
    exec("CREATE TABLE \"SCRATCH\" (N INTEGER, Txt CHAR(20))");
    exec("INSERT INTO SCRATCH (N, Txt) VALUES (1, \"one\")");
    const QString path = dir + "/SCRATCH.DB";
    {
      TQuery q;
      q.setDatabaseName("dbTEST");
      q.setSQL("SELECT * FROM SCRATCH");
      q.Open();
      EXPECT_EQ(q.FieldByName("Txt")->AsString(), "one");
    }
    // The query object is already destroyed here, so any descriptor still counted belongs to a
    // connection kept for reuse.
    ASSERT_GT(descriptorsOn(path), 0) << "the kept connection holds the file";
    switch (how) {
      case DropTable:
        exec("DROP TABLE SCRATCH");
        break;
      case DeleteTable: {
        TTable t;
        t.setDatabaseName("dbTEST");
        t.setTableName("SCRATCH");
        t.DeleteTable();
        break;
      }
      case ReplacedOutside: {
        // Another program (a restore) puts a new file in its place.
        ASSERT_TRUE(QFile::copy(path, path + ".new"));
        // The rename swaps in a new inode at the same path. Only a descriptor still on the old
        // inode would show as " (deleted)".
        ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
        break;
      }
    }
    // At once for the layer's own removals; within seconds otherwise.
    QElapsedTimer t;
    t.start();
    // Only the replaced case polls, for up to 10 s: up to 100 ms of event processing plus a 20 ms
    // sleep per pass. For the two removals the condition is false at once, so they must already be
    // free.
    while (how == ReplacedOutside && descriptorsOn(path) > 0 && t.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
      QThread::msleep(20);
    }
    if (how == ReplacedOutside) {
      // Only the new file may be open (none is, with nothing kept on it).
      EXPECT_EQ(descriptorsOn(path), 0);
      // The rename left the replacement at the path; removing it leaves SCRATCH absent, as in the
      // other cases.
      QFile::remove(path);
    } else {
      EXPECT_EQ(descriptorsOn(path), 0);
    }
  }
}
