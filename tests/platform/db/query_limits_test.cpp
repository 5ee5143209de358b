// Queries at their limits: one statement per text, table names that try to
// leave the data folders, statements over many table files, statements
// reopened while their files change, and case-sensitive searches on text
// indexes.
#include <sqlite3.h>

#include <QDir>

#include "db_fixture.h"

namespace {

class QueryLimitsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    exec("CREATE TABLE \"T\" (ID INTEGER, Name CHAR(20), PRIMARY KEY (ID))");
    for (int i = 1; i <= 3; ++i) exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (%1, \"n%1\")").arg(i));
  }
  int count(const QString& table = "T", const QString& db = "dbTEST") {
    TQuery q;
    q.setDatabaseName(db);
    q.setSQL("SELECT count(*) AS N FROM " + table);
    q.Open();
    return q.FieldByName("N")->AsInteger();
  }
  // Table Tn (n = 1..count) with one row (ID = 1, V = n).
  void makeNumbered(int count) {
    for (int i = 1; i <= count; ++i) {
      exec(QStringLiteral("CREATE TABLE \"T%1\" (ID INTEGER, V INTEGER, PRIMARY KEY (ID))").arg(i));
      exec(QStringLiteral("INSERT INTO T%1 (ID, V) VALUES (1, %1)").arg(i));
    }
  }
  // SELECT summing V over T<first> .. T<first+n-1> joined on ID.
  static QString joinOf(int first, int n) {
    QString sql = QStringLiteral("SELECT T%1.V").arg(first);
    for (int i = first + 1; i < first + n; ++i) sql += QStringLiteral(" + T%1.V").arg(i);
    sql += QStringLiteral(" AS Total FROM T%1").arg(first);
    for (int i = first + 1; i < first + n; ++i) sql += QStringLiteral(" JOIN T%1 ON T%1.ID = T%2.ID").arg(i).arg(first);
    return sql;
  }
  static int sumOf(int first, int n) { return (first + first + n - 1) * n / 2; }
};

TEST_F(QueryLimitsTest, TextAfterTheStatementIsRefusedAndNothingRuns) {
  const QString cases[] = {
      QStringLiteral("DELETE FROM T") + QChar(0) + QStringLiteral(" WHERE ID = 2"),
      QStringLiteral("DELETE FROM T WHERE ID = 2") + QChar(0),
      QStringLiteral("DELETE FROM T; DELETE FROM T WHERE ID = 2"),
      QStringLiteral("DELETE FROM T WHERE ID = 2; -- done\n; SELECT 1"),
  };
  for (const QString& sql : cases) {
    TQuery q;
    q.setDatabaseName("dbTEST");
    q.setSQL(sql);
    try {
      q.ExecSQL();
      ADD_FAILURE() << "ran: " << sql.toStdString();
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains("NUL") || e.Message().contains("one statement")) << e.Message().toStdString();
    }
    EXPECT_EQ(count(), 3);
    // Opening it as a result is refused the same way.
    EXPECT_THROW(q.Open(), EDatabaseError);
    EXPECT_EQ(count(), 3);
  }
  // A lone trailing semicolon and comments still end one statement.
  exec("DELETE FROM T WHERE ID = 2; -- the second row\n");
  EXPECT_EQ(count(), 2);
}

TEST_F(QueryLimitsTest, TableNamesStayInsideTheDataFolders) {
  const QString app = tmp.mkdir("app");
  const QByteArray savedHome = qgetenv("CORVANTA_HOME");
  const bool hadHome = qEnvironmentVariableIsSet("CORVANTA_HOME");
  qputenv("CORVANTA_HOME", app.toLocal8Bit());
  // A table outside every data folder, beside the program folder.
  const QString outside = tmp.mkdir("outside");
  exec("CREATE TABLE \"SECRET\" (ID INTEGER, PRIMARY KEY (ID))", outside);
  exec("INSERT INTO SECRET (ID) VALUES (7)", outside);
  QDir().mkpath(app + "/drive_c");
  const QString upToOutside = QDir(dir).relativeFilePath(outside + "/SECRET.DB");
  const QString refused[] = {
      "SELECT * FROM \":..:SECRET\"",
      "SELECT * FROM \":" + outside + ":SECRET\"",
      "SELECT * FROM \"" + upToOutside + "\"",
      "SELECT * FROM \"" + outside + "/SECRET.DB\"",
      "SELECT * FROM \":dbTEST:../outside/SECRET\"",
      "DELETE FROM \"" + upToOutside + "\"",
      // Drive paths stay below the drive's folder (where no SECRET exists).
      "SELECT * FROM \"C:\\..\\..\\" + QFileInfo(outside).fileName() + "\\SECRET.DB\"",
  };
  for (const QString& sql : refused) {
    TQuery q;
    q.setDatabaseName("dbTEST");
    q.setSQL(sql);
    EXPECT_THROW(q.Open(), EDatabaseError) << sql.toStdString();
  }
  EXPECT_EQ(count("SECRET", outside), 1);
  // The user's own SQL in a query tool may name such a path on purpose.
  TQuery tool;
  tool.setDatabaseName("dbTEST");
  tool.setAllowTablePaths(true);
  tool.setSQL("SELECT ID FROM \"" + upToOutside + "\"");
  tool.Open();
  EXPECT_EQ(tool.FieldByName("ID")->AsInteger(), 7);
  // Paths inside a data folder stay allowed.
  TQuery inside;
  inside.setDatabaseName("dbTEST");
  inside.setSQL("SELECT count(*) AS N FROM \"" + dir + "/T.DB\"");
  inside.Open();
  EXPECT_EQ(inside.FieldByName("N")->AsInteger(), 3);
  if (hadHome) qputenv("CORVANTA_HOME", savedHome);
  else qunsetenv("CORVANTA_HOME");
}

TEST_F(QueryLimitsTest, StatementsUseUpToTheEngineLimitOfTables) {
  // The most files a query attaches at once (the library attaches more, for
  // transactions over many files).
  const int limit = 10;
  makeNumbered(2 * limit + 1);
  TQuery q;
  q.setDatabaseName("dbTEST");
  // Nine tables and the limit in one statement; then as many others on the
  // same query (the first ones make room), then a mix of both.
  for (auto [first, n] : {std::pair{1, 9}, std::pair{1, limit}, std::pair{limit + 1, limit}, std::pair{2, limit}}) {
    q.Close();
    q.setSQL(joinOf(first, n));
    q.Open();
    EXPECT_EQ(q.FieldByName("Total")->AsInteger(), sumOf(first, n)) << first << "+" << n;
  }
  q.Close();
  q.setSQL(joinOf(1, limit + 1));
  try {
    q.Open();
    ADD_FAILURE() << "more tables than the limit opened";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("at most %1 tables").arg(limit))) << e.Message().toStdString();
  }
  // The query still works afterwards, and so does ExecSQL over many tables.
  q.setSQL(joinOf(limit + 2, limit));
  q.Open();
  EXPECT_EQ(q.FieldByName("Total")->AsInteger(), sumOf(limit + 2, limit));
  q.Close();
  q.setSQL("UPDATE T1 SET V = (SELECT T2.V + T3.V + T4.V + T5.V + T6.V + T7.V + T8.V + T9.V + T10.V FROM T2, T3, "
           "T4, T5, T6, T7, T8, T9, T10)");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 1);
  q.setSQL("SELECT V FROM T1");
  q.Open();
  EXPECT_EQ(q.FieldByName("V")->AsInteger(), sumOf(2, 9));
}

TEST_F(QueryLimitsTest, ReopenSeesChangedRowsAndRemadeOrAlteredTables) {
  TQuery q;
  q.setDatabaseName("dbTEST");
  q.setSQL("SELECT * FROM T WHERE ID = :id");
  q.ParamByName("id")->setAsInteger(2);
  q.Open();
  EXPECT_EQ(q.FieldByName("Name")->AsString(), "n2");
  q.Close();
  exec("UPDATE T SET Name = \"changed\" WHERE ID = 2");
  q.Open();
  EXPECT_EQ(q.FieldByName("Name")->AsString(), "changed");
  q.Close();
  // Altered: the new column shows.
  exec("ALTER TABLE T ADD Extra INTEGER");
  exec("UPDATE T SET Extra = 5");
  q.Open();
  ASSERT_NE(q.FindField("Extra"), nullptr);
  EXPECT_EQ(q.FieldByName("Extra")->AsInteger(), 5);
  q.Close();
  // Dropped and made anew under the same name.
  exec("DROP TABLE T");
  exec("CREATE TABLE \"T\" (ID INTEGER, Name CHAR(20), PRIMARY KEY (ID))");
  exec("INSERT INTO T (ID, Name) VALUES (2, \"anew\")");
  q.Open();
  EXPECT_EQ(q.FieldByName("Name")->AsString(), "anew");
  EXPECT_EQ(q.FindField("Extra"), nullptr);
  q.Close();
  // Removed altogether.
  exec("DROP TABLE T");
  EXPECT_THROW(q.Open(), EDatabaseError);
  // A repeated ExecSQL follows the same changes.
  exec("CREATE TABLE \"T\" (ID INTEGER, Name CHAR(20), PRIMARY KEY (ID))");
  TQuery ins;
  ins.setDatabaseName("dbTEST");
  ins.setSQL("INSERT INTO T (ID, Name) VALUES (:id, \"x\")");
  for (int i = 1; i <= 3; ++i) {
    if (i == 3) {
      exec("DROP TABLE T");
      exec("CREATE TABLE \"T\" (ID INTEGER, Name CHAR(20), PRIMARY KEY (ID))");
    }
    ins.ParamByName("id")->setAsInteger(i);
    ins.ExecSQL();
  }
  EXPECT_EQ(count(), 1);
}

TEST_F(QueryLimitsTest, CaseSensitiveSearchesOnTextIndexesCompareExactly) {
  makeClients();
  TTable t;
  openClients(t);
  const char* names[] = {"SMITH", "smith", "Smith", "Smithers", "SMITHERS", "Jones"};
  int id = 0;
  for (const char* n : names) addClient(t, ++id, 0, n, "Ann");
  t.setIndexName("ByName");
  // Locate, exact and partial, with and without case.
  EXPECT_TRUE(t.Locate("LastName", {"Smith"}, {}));
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 3);
  EXPECT_TRUE(t.Locate("LastName", {"smith"}, {}));
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 2);
  EXPECT_FALSE(t.Locate("LastName", {"sMITH"}, {}));
  EXPECT_TRUE(t.Locate("LastName", {"sMITH"}, {loCaseInsensitive}));
  EXPECT_TRUE(t.Locate("LastName", {"SMITHE"}, {loPartialKey}));
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 5);
  EXPECT_FALSE(t.Locate("LastName", {"smithe"}, {loPartialKey}));
  EXPECT_EQ(t.Lookup("LastName", {"smith"}, "ClientID").toInt(), 2);
  // Filters: exact and partial comparisons keep case unless told otherwise.
  t.setFilter("LastName = 'Smith'");
  t.setFiltered(true);
  EXPECT_EQ(column(t, "ClientID"), QStringList({"3"}));
  t.setFilter("LastName = 'SMITH*'");
  EXPECT_EQ(column(t, "ClientID"), QStringList({"1", "5"}));
  t.setFilter("LastName = 'Smith' or LastName = 'Jones'");
  EXPECT_EQ(column(t, "ClientID"), QStringList({"6", "3"}));
  t.setFilterOptions(foCaseInsensitive);
  t.setFilter("LastName = 'smith'");
  EXPECT_EQ(column(t, "ClientID").size(), 3);
  t.setFiltered(false);
  // A range over two text fields of an index.
  t.Close();
  exec("CREATE INDEX ByFull ON \"CLIENT\" (LastName, FirstName)");
  openClients(t);
  t.setIndexName("ByFull");
  t.SetRange({"smith", "a"}, {"SMITHERS", "z"});
  EXPECT_EQ(column(t, "LastName").size(), 5);
  t.CancelRange();
  // Nearest on both fields: past every "smith" with a first name before B.
  t.FindNearest({"smith", "B"});
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 4);
}

}  // namespace
