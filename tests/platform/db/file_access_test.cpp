// What a query's text and a table name can reach on disk: statements that
// attach, detach, vacuum into or switch files are refused outside a tool
// that allows paths, and a table file that is a link leading out of its data
// folder is refused on open.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>

#include "db_fixture.h"

namespace {

class FileAccessTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    exec("CREATE TABLE \"T\" (ID INTEGER, Name CHAR(20), PRIMARY KEY (ID))");
    exec("CREATE TABLE \"U\" (ID INTEGER, Total INTEGER, PRIMARY KEY (ID))");
    for (int i = 1; i <= 3; ++i) {
      exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (%1, \"n%1\")").arg(i));
      exec(QStringLiteral("INSERT INTO U (ID, Total) VALUES (%1, %2)").arg(i).arg(i * 10));
    }
  }
  // Everything below the temporary folder, data folder included.
  QStringList files() const {
    QStringList all;
    QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) all << QDir(tmp.path()).relativeFilePath(it.next());
    all.sort();
    return all;
  }
};

TEST_F(FileAccessTest, QueriesOutsideTheQueryToolCannotReachOtherFiles) {
  const QStringList before = files();
  const QString copy = tmp.file("copy.db");
  struct Case {
    QString sql;
    const char* refused;
  } cases[] = {
      {"ATTACH DATABASE '" + tmp.file("evil.db") + "' AS evil", "ATTACH is not allowed here"},
      {"VACUUM INTO '" + copy + "'", "VACUUM INTO is not allowed here"},
      {"DETACH DATABASE s1", "DETACH is not allowed here"},
      {"PRAGMA journal_mode = WAL", "PRAGMA journal_mode is not allowed here"},
      {"PRAGMA locking_mode = EXCLUSIVE", "PRAGMA locking_mode is not allowed here"},
  };
  TQuery q;
  q.setDatabaseName("dbTEST");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql.toStdString());
    // The same connection has just attached the query's own tables.
    q.setSQL("SELECT T.Name, U.Total FROM T JOIN U ON U.ID = T.ID WHERE T.ID = 2");
    q.Open();
    EXPECT_EQ(q.FieldByName("Total")->AsInteger(), 20);
    q.Close();
    for (bool open : {false, true}) {
      q.setSQL(c.sql);
      QString message;
      try {
        open ? q.Open() : q.ExecSQL();
      } catch (const EDatabaseError& e) {
        message = e.Message();
      }
      EXPECT_TRUE(message.contains(QLatin1String(c.refused))) << message.toStdString();
    }
  }
  EXPECT_EQ(files(), before);

  // A tool whose user types SQL on purpose keeps the permission.
  TQuery tool;
  tool.setDatabaseName("dbTEST");
  tool.setAllowTablePaths(true);
  tool.setSQL("VACUUM INTO '" + copy + "'");
  tool.ExecSQL();
  EXPECT_TRUE(QFile::exists(copy));
}

TEST_F(FileAccessTest, TableFileLinkingOutOfItsFolderIsRefused) {
  const QString outside = tmp.mkdir("outside");
  exec("CREATE TABLE \"SECRET\" (ID INTEGER, PRIMARY KEY (ID))", outside);
  exec("INSERT INTO SECRET (ID) VALUES (7)", outside);
  ASSERT_TRUE(QFile::link(outside + "/SECRET.DB", dir + "/SECRET.DB"));
  ASSERT_TRUE(QFile::link(outside + "/NONE.DB", dir + "/GHOST.DB"));  // leads nowhere yet
  const QString refused = "is a link to a file outside its data folder";
  const auto messageOf = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const EDatabaseError& e) {
      return e.Message();
    }
    return QString();
  };
  TTable t;
  t.setDatabaseName("dbTEST");
  t.setTableName("SECRET");
  EXPECT_EQ(messageOf([&] { t.Open(); }), "Table 'SECRET.DB' " + refused);
  for (const QString& sql : {QStringLiteral("SELECT * FROM SECRET"), QStringLiteral("SELECT * FROM \"SECRET.DB\""),
                             QStringLiteral("SELECT * FROM \":dbTEST:SECRET\"")}) {
    TQuery q;
    q.setDatabaseName("dbTEST");
    q.setSQL(sql);
    EXPECT_TRUE(messageOf([&] { q.Open(); }).contains(refused)) << sql.toStdString();
  }
  // Nothing is made through a link that leads nowhere yet.
  EXPECT_TRUE(messageOf([&] { exec("CREATE TABLE \"GHOST\" (ID INTEGER, PRIMARY KEY (ID))"); }).contains(refused));
  EXPECT_FALSE(QFile::exists(outside + "/NONE.DB"));

  // A link that stays inside the data folder is followed.
  QDir(dir).mkdir("sub");
  exec("CREATE TABLE \"REAL\" (ID INTEGER, PRIMARY KEY (ID))", dir + "/sub");
  exec("INSERT INTO REAL (ID) VALUES (5)", dir + "/sub");
  ASSERT_TRUE(QFile::link(dir + "/sub/REAL.DB", dir + "/LINKED.DB"));
  TTable linked;
  linked.setDatabaseName("dbTEST");
  linked.setTableName("LINKED");
  linked.Open();
  EXPECT_EQ(linked.FieldByName("ID")->AsInteger(), 5);
}

}  // namespace
