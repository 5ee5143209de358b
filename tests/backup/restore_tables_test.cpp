// Restoring table files into a data folder: a restored table holds exactly
// the archived rows whatever journal the file it replaces left, a table
// someone has open is not replaced under them, the folder's lock registry
// is never replaced, a killed restore leaves no temporary file behind the
// next one, and no folder is made outside the restore folder. Other
// processes are this executable started again (RestoreChild.Run).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <random>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/backup_support.h"
#include "backup/engine/ubackpro.h"
#include "backup_test_util.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/table_tools.h"
#include "support/crash_child.h"
#include "support/temp_dir.h"

namespace {

// Child side: CORVANTA_RESTORE_JOB =
//   "journal|FILE"           changes rows of FILE with its cache written
//                            out and dies before committing (a hot journal);
//   "hold|FOLDER|TABLE|READY" keeps TABLE open as user bob until READY.go;
//   "restore|ARCHIVE FOLDER|TARGET|READY" restores everything into TARGET.
TEST(RestoreChild, Run) {
  const QStringList a = qEnvironmentVariable("CORVANTA_RESTORE_JOB").split('|');
  if (a.size() < 2) GTEST_SKIP() << "only run as a child process";
  if (a[0] == "journal") {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(a[1]).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN; DELETE FROM T WHERE ID % 3 = 0; INSERT INTO T SELECT ID + 100000, Name FROM T "
                               "WHERE ID <= 11",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_db_cacheflush(db), SQLITE_OK);
    ::_exit(0);  // no commit, no rollback: the journal stays hot
  }
  if (a[0] == "hold") {
    Session.setUserName("bob");
    TTable t;
    t.setDatabaseName(a[1]);
    t.setTableName(a[2]);
    t.Open();
    SignalReady(a[3]);
    while (!QFile::exists(a[3] + ".go")) ::usleep(5000);
    return;
  }
  if (a[0] == "restore") {
    TUBackPro r;
    r.BackupDestination = a[1];
    r.ArchiveBaseName = QStringLiteral("ARCH.UBK");
    r.IncludeNames = {QStringLiteral("*.*")};
    r.RecurseSubDir = true;
    r.RedirectRestore = true;
    r.FlatRestore = true;
    r.RestoreTo = a[2];
    SignalReady(a[3]);
    r.Restore();
  }
}

class RestoreTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = tmp.mkdir(QStringLiteral("data"));
    dest = tmp.mkdir(QStringLiteral("dest"));
  }
  void Setup(TUBackPro& e) {
    e.BackupDestination = dest;
    e.ArchiveBaseName = QStringLiteral("ARCH.UBK");
    e.AskForNextDisk = false;
    e.RecurseSubDir = true;
    e.LogFileMode = LFM_CreateNew;
    e.LogFileName = tmp.file(QStringLiteral("run.log"));
  }
  void BackUp(bool hidden = false) {
    TUBackPro b;
    Setup(b);
    b.IncludeNames = {data + QStringLiteral("/*.*")};
    b.BackupHiddenSysFiles = hidden;
    ASSERT_EQ(b.Backup(), 0);
  }
  // Restores everything back into the data folder (or into `to`).
  int RestoreAll(const QString& to = {}) {
    TUBackPro r;
    Setup(r);
    r.IncludeNames = {QStringLiteral("*.*")};
    r.RedirectRestore = true;
    r.FlatRestore = true;
    r.RestoreTo = to.isEmpty() ? data : to;
    return r.Restore();
  }
  QString Log() const { return QString::fromLatin1(readFileBytes(tmp.file(QStringLiteral("run.log")))); }
  QStringList TempFiles() const {
    QStringList out;
    QDirIterator it(tmp.path(), {QStringLiteral(".~*")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
  }

  TempDir tmp;
  QString data, dest;
};

TEST_F(RestoreTablesTest, ARestoredTableHoldsExactlyTheArchivedRowsWhateverJournalItMeets) {
  // Each case leaves a journal beside the table's name before the restore:
  // the hot journal of the file being replaced (its writer died), or a
  // journal left where no table file is any more.
  for (const bool tableThere : {true, false}) {
    SCOPED_TRACE(tableThere ? "hot journal of the replaced file" : "journal without its file");
    const QString table = data + QStringLiteral("/CLIENT.DB");
    QFile::remove(table);
    MakeTable(table, 5000);
    BackUp();
    const QByteArray archived = readFileBytes(table);
    // The table changes after the backup, then a writer dies mid-change.
    Sql(table, QStringLiteral("DELETE FROM T WHERE ID > 4000"));
    {
      TCrashChild child("RestoreChild.Run", {{"CORVANTA_RESTORE_JOB", "journal|" + table}});
      child.Wait();
      ASSERT_EQ(child.ExitCode(), 0) << child.Output().toStdString();
    }
    ASSERT_TRUE(QFileInfo::exists(table + "-journal"));
    if (!tableThere) QFile::remove(table);
    ASSERT_EQ(RestoreAll(), 0) << Log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(table + "-journal"));
    EXPECT_EQ(Rows(table), "5000");
    EXPECT_EQ(Sql(table, "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(readFileBytes(table) == archived) << "the archived file, byte for byte";
  }
}

TEST_F(RestoreTablesTest, ATableHeldOpenElsewhereIsNotReplacedAndTheRunSaysWhoHasIt) {
  MakeTable(data + "/CLIENT.DB", 100);
  MakeTable(data + "/POLICY.DB", 100);
  tmp.write(QStringLiteral("data/notes.txt"), "archived");
  BackUp();
  Sql(data + "/CLIENT.DB", "DELETE FROM T WHERE ID > 50");
  Sql(data + "/POLICY.DB", "DELETE FROM T WHERE ID > 50");
  tmp.write(QStringLiteral("data/notes.txt"), "changed");
  const QStringList names = {"CLIENT.DB", "POLICY.DB", "notes.txt"};
  QMap<QString, QByteArray> before;
  for (const QString& n : names) before[n] = readFileBytes(data + "/" + n);
  // Another workstation (bob) keeps POLICY open.
  const QString ready = tmp.file(QStringLiteral("ready"));
  TCrashChild bob("RestoreChild.Run", {{"CORVANTA_RESTORE_JOB", "hold|" + data + "|POLICY|" + ready}});
  ASSERT_TRUE(bob.WaitReady(ready)) << bob.Output().toStdString();
  EXPECT_EQ(RestoreAll(), 4);
  EXPECT_TRUE(Log().contains("Table is busy.")) << Log().toStdString();
  EXPECT_TRUE(Log().contains("User: bob")) << Log().toStdString();
  for (const QString& n : names) EXPECT_TRUE(readFileBytes(data + "/" + n) == before[n]) << n.toStdString() << " replaced";
  tmp.write(QStringLiteral("ready.go"), "");
  bob.Wait();

  // A window of this program that has the table open holds it as well.
  {
    Session.AddAlias("dbRESTORE", data);
    TTable open;
    open.setDatabaseName("dbRESTORE");
    open.setTableName("CLIENT");
    open.Open();
    EXPECT_EQ(RestoreAll(), 4);
    EXPECT_TRUE(readFileBytes(data + "/CLIENT.DB") == before["CLIENT.DB"]);
  }
  Session.DeleteAlias("dbRESTORE");
  // Once everyone lets go the restore goes through.
  ASSERT_EQ(RestoreAll(), 0) << Log().toStdString();
  EXPECT_EQ(Rows(data + "/POLICY.DB"), "100");
  EXPECT_EQ(readFileBytes(data + "/notes.txt"), "archived");
}

TEST_F(RestoreTablesTest, TheLockRegistryAndTableJournalsInAnArchiveAreNeverWritten) {
  MakeTable(data + "/CLIENT.DB", 10);
  // A table opened once leaves the folder's lock registry; an old journal
  // without its table lies beside.
  {
    Session.AddAlias("dbRESTORE", data);
    TTable t;
    t.setDatabaseName("dbRESTORE");
    t.setTableName("CLIENT");
    t.setExclusive(true);
    t.Open();
  }
  Session.DeleteAlias("dbRESTORE");
  const QString registry = data + "/" + kLockRegistryFileName;
  ASSERT_TRUE(QFileInfo::exists(registry));
  tmp.write(QStringLiteral("data/GONE.DB-journal"), RandomBytes(2048, 3));
  BackUp(true);
  EXPECT_FALSE(Log().contains(kLockRegistryFileName)) << "a backup never takes the registry";
  // An archive that holds them all the same.
  WriteTestArchive(dest + "/ARCH.UBK", {registry, data + "/CLIENT.DB", data + "/GONE.DB-journal"}, {});
  QFile::remove(data + "/GONE.DB-journal");
  struct stat was {};
  ASSERT_EQ(::stat(QFile::encodeName(registry).constData(), &was), 0);
  ASSERT_EQ(RestoreAll(), 0) << Log().toStdString();
  struct stat now {};
  ASSERT_EQ(::stat(QFile::encodeName(registry).constData(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino) << "the registry file was replaced";
  EXPECT_FALSE(QFileInfo::exists(data + "/GONE.DB-journal"));
  EXPECT_EQ(Rows(data + "/CLIENT.DB"), "10");
}

TEST_F(RestoreTablesTest, KilledRestoresLeaveNoTemporaryFileBehindTheNextRun) {
  for (int i = 0; i < 6; ++i) tmp.write(QStringLiteral("data/big%1.bin").arg(i), RandomBytes(3 << 20, quint32(i)));
  MakeTable(data + "/CLIENT.DB", 20000);
  BackUp();
  QMap<QString, QByteArray> archived;
  for (const QFileInfo& f : QDir(data).entryInfoList(QDir::Files)) archived[f.fileName()] = readFileBytes(f.filePath());
  const QString target = tmp.mkdir(QStringLiteral("target"));
  const QString ready = tmp.file(QStringLiteral("ready"));
  // The kills are spread over the time a whole restore takes here (a child
  // run, in a fresh process, takes longer).
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(RestoreAll(tmp.mkdir(QStringLiteral("scratch"))), 0) << Log().toStdString();
  const int span = int(std::max<qint64>(clock.elapsed(), 20));
  std::mt19937 rng(7);
  const int killed = KillAtRandom(
      [&](int ms) {
        TCrashChild child("RestoreChild.Run", {{"CORVANTA_RESTORE_JOB", "restore|" + dest + "|" + target + "|" + ready}});
        EXPECT_TRUE(child.WaitReady(ready)) << child.Output().toStdString();
        child.KillAfterMs(ms);
        return child.Killed();
      },
      rng, span, 8, 5, [](int) {});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(killed, 4);
  ASSERT_EQ(RestoreAll(target), 0) << Log().toStdString();
  EXPECT_EQ(TempFiles(), QStringList());
  for (auto it = archived.cbegin(); it != archived.cend(); ++it)
    EXPECT_TRUE(readFileBytes(target + "/" + it.key()) == it.value()) << it.key().toStdString();
  EXPECT_EQ(Sql(target + "/CLIENT.DB", "PRAGMA integrity_check"), "ok");
}

TEST_F(RestoreTablesTest, NoFolderIsMadeOutsideTheRestoreFolderThroughALink) {
  const QString payload = tmp.write(QStringLiteral("payload"), "data");
  {
    TStreamSettings s;
    TArchiveStream stream(s, dest + "/ARCH.UBK", amWrite);
    WriteArchiveHeader(stream, {});
    TCatalogEntry e;
    e.Name = QStringLiteral("\\link\\made\\deeper\\file.txt");
    e.Size = 4;
    e.CRC = FileCRC32(payload);
    WriteCatalog(stream, {e});
    TBlockWriter w(stream, {});
    w.WriteBlock("data", 4);
    w.EndFile();
    stream.Close();
  }
  const QString into = tmp.mkdir(QStringLiteral("into"));
  const QString outside = tmp.mkdir(QStringLiteral("outside"));
  ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(into + "/link").constData()), 0);
  TUBackPro r;
  Setup(r);
  r.IncludeNames = {QStringLiteral("*.*")};
  r.RedirectRestore = true;
  r.RestoreTo = into;
  EXPECT_NE(r.Restore(), 0);
  EXPECT_TRUE(Log().contains("File name leaves the restore folder")) << Log().toStdString();
  EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(RestoreTablesTest, ATableReachedThroughALinkIsRestoredIntoTheFileTheLinkLeadsTo) {
  const QString src = tmp.mkdir(QStringLiteral("src"));
  MakeTable(src + "/LINKED.DB", 25);
  {
    TUBackPro b;
    Setup(b);
    b.IncludeNames = {src + QStringLiteral("/*.*")};
    ASSERT_EQ(b.Backup(), 0);
  }
  QDir().mkpath(data + "/sub");
  MakeTable(data + "/sub/REAL.DB", 10);
  ASSERT_EQ(::symlink("sub/REAL.DB", QFile::encodeName(data + "/LINKED.DB").constData()), 0);
  ASSERT_EQ(RestoreAll(), 0) << Log().toStdString();
  EXPECT_TRUE(QFileInfo(data + "/LINKED.DB").isSymLink()) << "the link stays a link";
  EXPECT_EQ(Rows(data + "/sub/REAL.DB"), "25");
  EXPECT_TRUE(readFileBytes(data + "/sub/REAL.DB") == readFileBytes(src + "/LINKED.DB"));
}

TEST_F(RestoreTablesTest, AFolderWithATableLinkInsideItRestoresWholeAndKeepsTheLink) {
  QDir().mkpath(data + "/sub");
  MakeTable(data + "/sub/INNER.DB", 20);
  ASSERT_EQ(::symlink("sub/INNER.DB", QFile::encodeName(data + "/LINKIN.DB").constData()), 0);
  MakeTable(data + "/OTHER.DB", 5);
  BackUp();
  ASSERT_TRUE(Log().contains("LINKIN.DB")) << Log().toStdString();
  Sql(data + "/sub/INNER.DB", QStringLiteral("DELETE FROM T WHERE ID > 3"));
  Sql(data + "/OTHER.DB", QStringLiteral("DELETE FROM T WHERE ID > 1"));
  ASSERT_EQ(Rows(data + "/LINKIN.DB"), "3");
  // Back to the places the files came from: the link and the file it leads
  // to are one table, taken once.
  TUBackPro r;
  Setup(r);
  r.IncludeNames = {QStringLiteral("*.*")};
  ASSERT_EQ(r.Restore(), 0) << Log().toStdString();
  EXPECT_FALSE(Log().contains("busy")) << Log().toStdString();
  EXPECT_TRUE(QFileInfo(data + "/LINKIN.DB").isSymLink()) << "the link stays a link";
  EXPECT_EQ(Rows(data + "/sub/INNER.DB"), "20");
  EXPECT_EQ(Rows(data + "/LINKIN.DB"), "20");
  EXPECT_EQ(Rows(data + "/OTHER.DB"), "5");
  EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
}

}  // namespace
