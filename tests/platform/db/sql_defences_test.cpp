// What SQL text can do to the engine: no statement reads or registers the
// address of a tokenizer's code (a query that did could make the process
// call through any address), none undoes the connections' defensive mode,
// and the library is built without the options that hand SQL pointers or
// library files.
#include <sqlite3.h>

#include "db_fixture.h"
#include "platform/db/internal/sqlite_util.h"

namespace {

// Runs a statement on a connection of the library as it is (no layer):
// the first column of the first row, or "error: ..." .
QString rawSql(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
    return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
  QString out;
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  else if (rc != SQLITE_DONE) out = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
  sqlite3_finalize(st);
  return out;
}

TEST(SqlLibrary, HasTheRaisedAttachLimitAndNoTokenizerOrExtensionLoading) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  QStringList options;
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA compile_options", -1, &st, nullptr), SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW) options << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  EXPECT_TRUE(options.contains("MAX_ATTACHED=125")) << options.join(' ').toStdString();
  EXPECT_TRUE(options.contains("OMIT_LOAD_EXTENSION")) << options.join(' ').toStdString();
  EXPECT_TRUE(options.contains("ENABLE_FTS3")) << "full-text tables stay";
  for (const QString& o : options) {
    EXPECT_FALSE(o.contains("FTS3_TOKENIZER")) << o.toStdString();
    EXPECT_FALSE(o.startsWith("ENABLE_LOAD_EXTENSION")) << o.toStdString();
  }
  // Even with no guard of the layer, the library registers no tokenizer at
  // an address SQL gives, so none can be used.
  EXPECT_TRUE(rawSql(db, "SELECT fts3_tokenizer('evil', fts3_tokenizer('simple'))").startsWith("error:"));
  EXPECT_EQ(rawSql(db, "CREATE VIRTUAL TABLE v USING fts3(a, tokenize=evil)"), "error: unknown tokenizer: evil");
  EXPECT_TRUE(rawSql(db, "SELECT load_extension('libm.so.6')").startsWith("error: no such function"));
  sqlite3_close(db);
}

class SqlDefencesTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    exec("CREATE TABLE \"T\" (ID INTEGER, Name CHAR(20), PRIMARY KEY (ID))");
    exec("INSERT INTO T (ID, Name) VALUES (1, \"one\")");
  }
  // The message a statement gets (run, then opened), empty when it ran.
  static QString messageOf(TQuery& q, const QString& sql, bool open) {
    q.Close();
    q.setSQL(sql);
    try {
      open ? q.Open() : q.ExecSQL();
    } catch (const EDatabaseError& e) {
      return e.Message();
    }
    return QString();
  }
};

TEST_F(SqlDefencesTest, QueriesCannotReachTokenizerAddressesOrUndoTheDefensiveMode) {
  const QString tokenizer = "fts3_tokenizer() is not allowed";
  struct Case {
    QString sql;
    QString refused;      // in every query
    QString refusedHere;  // outside the query tool only
  } cases[] = {
      {"SELECT hex(fts3_tokenizer('simple')) AS P", tokenizer, {}},
      {"SELECT fts3_tokenizer('evil', zeroblob(8)) AS P", tokenizer, {}},
      {"SELECT fts3_tokenizer('evil', fts3_tokenizer('porter')) AS P", tokenizer, {}},
      {"SELECT Name FROM T WHERE length(fts3_tokenizer('simple')) > 0", tokenizer, {}},
      {"PRAGMA writable_schema=ON", "PRAGMA writable_schema is not allowed", {}},
      {"PRAGMA main.writable_schema(1)", "PRAGMA writable_schema is not allowed", {}},
      {"PRAGMA trusted_schema = 1", "PRAGMA trusted_schema is not allowed", {}},
      {"PRAGMA synchronous=OFF", {}, "PRAGMA synchronous is not allowed here"},
      {"PRAGMA synchronous", {}, "PRAGMA synchronous is not allowed here"},
  };
  for (bool tool : {false, true}) {
    TQuery q;
    q.setDatabaseName("dbTEST");
    q.setAllowTablePaths(tool);
    for (const Case& c : cases) {
      for (bool open : {false, true}) {
        SCOPED_TRACE((c.sql + (tool ? " in the query tool" : "") + (open ? " opened" : " run")).toStdString());
        const QString m = messageOf(q, c.sql, open);
        const QString refused = !c.refused.isEmpty() ? c.refused : tool ? QString() : c.refusedHere;
        if (!refused.isEmpty()) EXPECT_TRUE(m.contains(refused)) << m.toStdString();
        else EXPECT_FALSE(m.contains("not allowed")) << m.toStdString();
      }
    }
    // A full-text table can only use the tokenizers built in; the same
    // query goes on working.
    EXPECT_TRUE(messageOf(q, "CREATE VIRTUAL TABLE v USING fts3(a, tokenize=evil)", false).contains("unknown tokenizer"));
    EXPECT_EQ(messageOf(q, "CREATE VIRTUAL TABLE w USING fts3(a, tokenize=porter)", false), QString());
    EXPECT_EQ(messageOf(q, "SELECT Name FROM T", true), QString());
    EXPECT_EQ(q.FieldByName("Name")->AsString(), "one");
  }
}

TEST_F(SqlDefencesTest, EveryConnectionRunsInDefensiveModeWithTheSchemaUntrusted) {
  auto c = dbi::Connection::open(dir + "/T.DB", false, "T");
  const QVariant version = c->scalar("PRAGMA schema_version");
  // What would corrupt the file is ignored or refused, even in the layer's
  // own statements.
  c->exec("PRAGMA schema_version = 4242");
  EXPECT_EQ(c->scalar("PRAGMA schema_version"), version);
  EXPECT_EQ(c->scalar("PRAGMA journal_mode = OFF").toString(), "delete");
  c->exec("PRAGMA writable_schema = ON");
  EXPECT_THROW(c->exec("UPDATE sqlite_master SET sql = 'CREATE TABLE T (x)' WHERE name = 'T'"), EDatabaseError);
  EXPECT_EQ(c->scalar("PRAGMA trusted_schema").toInt(), 0);
  c.reset();
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("T");
  t.Open();
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "one");
}

}  // namespace

// A connection's statement cache lets go of what it holds when it is full:
// never of a statement a caller is still stepping.
TEST_F(SqlDefencesTest, AFullStatementCacheKeepsTheStatementsInUse) {
  auto c = dbi::Connection::open(dir + "/T.DB", false, "T");
  dbi::Stmt& rows = c->cached(QStringLiteral("SELECT v FROM (SELECT 1 AS v UNION ALL SELECT 2 UNION ALL SELECT 3) ORDER BY v"));
  dbi::StmtUse use(rows);
  QStringList seen;
  while (rows.step()) {
    seen << rows.text(0);
    // Each row looks something up, as a catalogue read does, until the
    // cache has overflowed more than once.
    for (int i = 0; i < 150; ++i) {
      dbi::Stmt& one = c->cached(QStringLiteral("SELECT %1 + %2").arg(seen.size()).arg(i));
      dbi::StmtUse u(one);
      ASSERT_TRUE(one.step());
      EXPECT_EQ(one.int64(0), seen.size() + i);
    }
  }
  EXPECT_EQ(seen, (QStringList{"1", "2", "3"}));
}
