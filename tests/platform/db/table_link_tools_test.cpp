// A table file that is a link inside its data folder: a rebuild and a
// replacement of the file (what a restore does) write the file the link
// leads to, so the link and its target stay one table with the new rows. A
// link leading out of the folder, or nowhere, is refused and nothing
// changes.
#include <QDir>
#include <QFile>
#include <functional>

#include "db_fixture.h"
#include "platform/db/table_tools.h"

namespace {

class TableLinkToolsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    sub = dir + "/sub";
    QDir().mkpath(sub);
    makeTable(sub, "REAL", 30);
    ASSERT_TRUE(QFile::link("sub/REAL.DB", dir + "/LINKED.DB"));
  }
  void makeTable(const QString& folder, const QString& name, int rows) {
    exec("CREATE TABLE \"" + name + "\" (ID INTEGER, Name CHAR(20), PRIMARY KEY (ID))", folder);
    for (int i = 1; i <= rows; ++i) exec(QStringLiteral("INSERT INTO %1 (ID, Name) VALUES (%2, \"r%2\")").arg(name).arg(i), folder);
  }
  int rows(const QString& folder, const QString& table) {
    TQuery q;
    q.setDatabaseName(folder);
    q.setSQL("SELECT count(*) AS N FROM " + table);
    q.Open();
    return q.FieldByName("N")->AsInteger();
  }
  static QString messageOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const EDatabaseError& e) {
      return e.Message();
    }
    return QString();
  }
  // The link still a link to the same file, and both names one table.
  void expectOneTable(int n) {
    const QFileInfo link(dir + "/LINKED.DB");
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.canonicalFilePath(), QFileInfo(sub + "/REAL.DB").canonicalFilePath());
    EXPECT_EQ(rows(dir, "LINKED"), n);
    EXPECT_EQ(rows(sub, "REAL"), n);
    exec("INSERT INTO LINKED (ID, Name) VALUES (1000, \"through the link\")");
    EXPECT_EQ(rows(sub, "REAL"), n + 1);
    exec("DELETE FROM REAL WHERE ID = 1000", sub);
  }
  QString sub;
};

TEST_F(TableLinkToolsTest, ARebuildThroughALinkRebuildsTheFileItLeadsTo) {
  TRebuildResult r = RebuildTableFile(dir + "/LINKED.DB");
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Rows, 30);
  expectOneTable(30);
  // The table as it was, and nothing of the rebuild's, lie beside the file.
  EXPECT_TRUE(QFileInfo::exists(RebuildBackupPath(sub + "/REAL.DB")));
  EXPECT_EQ(QDir(dir).entryList({".*.rebuild*", ".*.old"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(TableLinkToolsTest, AReplacementThroughALinkWritesTheFileItLeadsTo) {
  // The new file beside the link, as a restore writes it.
  const QString fresh = tmp.mkdir("fresh");
  makeTable(fresh, "REAL", 45);
  ASSERT_TRUE(QFile::rename(fresh + "/REAL.DB", dir + "/.LINKED.DB.new"));
  {
    TTableFileLock lock(dir + "/LINKED.DB");
    ReplaceTableFile(dir + "/.LINKED.DB.new", dir + "/LINKED.DB");
  }
  EXPECT_FALSE(QFileInfo::exists(dir + "/.LINKED.DB.new"));
  expectOneTable(45);
}

TEST_F(TableLinkToolsTest, LinksLeadingOutOfTheFolderOrNowhereAreRefusedAndNothingChanges) {
  const QString outside = tmp.mkdir("outside");
  makeTable(outside, "SECRET", 7);
  ASSERT_TRUE(QFile::link(outside + "/SECRET.DB", dir + "/OUT.DB"));
  ASSERT_TRUE(QFile::link(outside + "/NONE.DB", dir + "/GHOST.DB"));
  const QString refused = "is a link to a file outside its data folder";
  EXPECT_TRUE(messageOf([&] { RebuildTableFile(dir + "/OUT.DB"); }).contains(refused));
  const QString fresh = tmp.mkdir("fresh");
  makeTable(fresh, "NEW", 3);
  for (const char* target : {"OUT.DB", "GHOST.DB"}) {
    SCOPED_TRACE(target);
    EXPECT_TRUE(messageOf([&] { ReplaceTableFile(fresh + "/NEW.DB", dir + "/" + target); }).contains(refused));
    EXPECT_TRUE(QFileInfo(dir + "/" + target).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(fresh + "/NEW.DB"));
  }
  EXPECT_EQ(rows(outside, "SECRET"), 7);
  EXPECT_FALSE(QFileInfo::exists(outside + "/NONE.DB"));
  EXPECT_EQ(QDir(outside).entryList({"*.DB*"}, QDir::Files | QDir::Hidden), QStringList{"SECRET.DB"});
}

}  // namespace
