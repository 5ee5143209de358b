// What a killed run leaves behind, and table files copied while another
// connection writes them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <random>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backup/engine/ubackpro.h"
#include "backup_test_util.h"
#include "support/crash_child.h"
#include "support/table_writer.h"
#include "support/temp_dir.h"

namespace {

// A fatal assertion only returns from this helper, so a failed write stops the write but not the
// calling test.
void WriteFile(const QString& p, const QByteArray& bytes) { ASSERT_TRUE(WriteTestFile(p, bytes)); }

// Runs `job` in a child process and kills it with SIGKILL after `delayMs`
// (or lets it finish first).
void RunAndKill(const std::function<void()>& job, int delayMs) {
  // The child runs the job and leaves through _exit, which skips the parent's inherited atexit
  // handlers, static destructors and gtest teardown.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    job();
    ::_exit(0);
  }
  ::usleep(useconds_t(delayMs) * 1000);
  ::kill(pid, SIGKILL);
  // Reaping the killed child means no process is still writing when the test reads the
  // destination.
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// These are the shared settings: every file under src, recursively, into dest/ARCH.UBK, with no
// disk prompt and one thread.
void SetupEngine(TUBackPro& e, const QString& src, const QString& dest) {
  e.IncludeNames = {src + "/*.*"};
  e.RecurseSubDir = true;
  e.BackupDestination = dest;
  e.ArchiveBaseName = QStringLiteral("ARCH.UBK");
  e.AskForNextDisk = false;
  e.KeepArchiveFlags = true;
  e.Threads = 1;
}

// A restore of everything into the folder `out`, every file at its top.
void SetupFlatRestore(TUBackPro& r, const QString& src, const QString& dest, const QString& out) {
  // The source pattern is replaced by a bare pattern that matches every archive entry.
  SetupEngine(r, src, dest);
  r.IncludeNames = {QStringLiteral("*.*")};
  r.RedirectRestore = true;
  r.FlatRestore = true;
  r.RestoreTo = out;
}

}  // namespace

TEST(EngineCrash, AKilledBackupLeavesThePreviousArchive) {
  TempDir tmp;
  const QString src = tmp.mkdir(QStringLiteral("data"));
  const QString dest = tmp.mkdir(QStringLiteral("dest"));
  // Six 4 MiB files, 4 << 20 = 4,194,304 bytes each, give the backup 24 MiB to write, so kills can
  // land while it is still writing.
  for (int i = 0; i < 6; ++i) WriteFile(src + QStringLiteral("/f%1.bin").arg(i), RandomBytes(4 << 20, quint32(i)));
  {
    TUBackPro e;
    SetupEngine(e, src, dest);
    ASSERT_EQ(e.Backup(), 0);
  }
  // The good archive's bytes are kept. Each killed run must leave either these or a complete new
  // archive.
  const QByteArray previous = readFileBytes(dest + "/ARCH.UBK");
  // f0 gets new contents from another seed, so a finished new backup differs from the kept bytes.
  WriteFile(src + "/f0.bin", RandomBytes(4 << 20, 99));
  for (int delay : {0, 5, 20, 60, 150}) {
    RunAndKill([&] {
      TUBackPro e;
      SetupEngine(e, src, dest);
      e.CompressData = CDM_MaxCompression;
      e.Backup();
    }, delay);
    const QByteArray now = readFileBytes(dest + "/ARCH.UBK");
    // Identical bytes mean the run died before its archive replaced the old one.
    if (now == previous) continue;
    // Otherwise the new archive was complete before it took the name.
    TUBackPro v;
    SetupEngine(v, src, dest);
    // Any archive that took the name must pass Verify with result 0.
    EXPECT_EQ(v.Verify(), 0) << "delay " << delay;
  }
}

TEST(EngineCrash, AKilledBackupNeverLeavesVolumesOfTwoSetsInAFolder) {
  // Volumes of a size limit in one folder with a prompt before each one (the
  // medium might be changed there, so each volume takes its name before it):
  // wherever the run is killed, the folder holds the previous set's volumes
  // or the new set's first volumes, never some of each.
  TempDir tmp;
  const QString src = tmp.mkdir(QStringLiteral("data"));
  const QString dest = tmp.mkdir(QStringLiteral("dest"));
  // Writes eight 256 KiB files from consecutive seeds. With a 262,144-byte volume limit, they span
  // several volumes.
  const auto fill = [&](quint32 seed) {
    for (int i = 0; i < 8; ++i)
      WriteFile(src + QStringLiteral("/f%1.bin").arg(i), RandomBytes(256 << 10, seed + quint32(i)));
  };
  const auto setup = [&](TUBackPro& e) {
    SetupEngine(e, src, dest);
    e.ArchiveBaseName = QStringLiteral("ARCH");
    e.SpanDisks = true;
    e.MaxSplitSize = 256 << 10;
    e.AskForNextDisk = true;
    // The callback returns at once, so each prompt is answered and the next volume goes to the
    // same folder.
    e.OnNextDisk = [](int, int&) {};  // go on, the same folder
  };
  const auto volumes = [&] {
    QMap<int, QByteArray> v;
    // mid(5) skips "ARCH." and toInt parses the number, so ARCH.007 maps to 7.
    for (const QString& name : QDir(dest).entryList({QStringLiteral("ARCH.[0-9][0-9][0-9]")}, QDir::Files))
      v[name.mid(5).toInt()] = readFileBytes(dest + "/" + name);
    return v;
  };
  fill(1);
  {
    TUBackPro e;
    setup(e);
    ASSERT_EQ(e.Backup(), 0);
  }
  const QMap<int, QByteArray> previous = volumes();
  ASSERT_GE(previous.size(), 6);
  fill(100);  // every volume of the new set differs from the old one
  // Empties dest and writes the previous set back under zero-padded names, so key 7 becomes
  // ARCH.007. Every killed run then starts from the same folder.
  const auto reset = [&] {
    for (const QString& name : QDir(dest).entryList(QDir::Files)) QFile::remove(dest + "/" + name);
    for (auto it = previous.begin(); it != previous.end(); ++it)
      WriteFile(dest + QStringLiteral("/ARCH.%1").arg(it.key(), 3, 10, QLatin1Char('0')), it.value());
  };
  reset();
  // A fixed seed makes the kill times the same on every test run.
  std::mt19937 rng(52);
  const int midRun = KillAtRandom(
      [&](int ms) {
        const pid_t pid = ::fork();
        if (pid == 0) {
          TUBackPro e;
          setup(e);
          ::_exit(e.Backup());
        }
        ::usleep(useconds_t(ms) * 1000);
        int status = 0;
        // With WNOHANG, waitpid returns 0 only while the child is alive. A child that had already
        // finished makes this lambda return false.
        const bool running = ::waitpid(pid, &status, WNOHANG) == 0;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return running;
      },
      rng, 1500, 12, 6,
      [&](int run) {
        const QMap<int, QByteArray> now = volumes();
        int old = 0;
        // Counts the volumes equal byte for byte to the previous set's volume of the same number.
        // Each comparison adds 0 or 1.
        for (auto it = now.begin(); it != now.end(); ++it) old += previous.value(it.key()) == it.value();
        // Either every volume present is old or none is, whatever the kill time.
        EXPECT_TRUE(old == 0 || old == now.size()) << "run " << run << ": " << old << " of " << now.size()
                                                    << " volumes are the previous set's";
        // A new set must be numbered from 1 with no gap. Volumes 1, 2 and 3 give firstKey 1,
        // lastKey 3 and size 3, while 1 and 3 alone would fail.
        if (old == 0 && !now.isEmpty()) {
          EXPECT_EQ(now.firstKey(), 1) << "run " << run;
          EXPECT_EQ(now.lastKey(), now.size()) << "run " << run << ": the new set's first volumes";
        }
        reset();
      });
  EXPECT_GE(midRun, 6);
}

TEST(EngineCrash, AKilledRestoreLeavesEveryFileWhole) {
  TempDir tmp;
  const QString src = tmp.mkdir(QStringLiteral("data"));
  const QString dest = tmp.mkdir(QStringLiteral("dest"));
  // Two different 24 MiB contents, 25,165,824 bytes each. big.bin is backed up as fresh and
  // overwritten with old before each restore, so a killed restore can only leave one of the two
  // whole.
  const QByteArray fresh = RandomBytes(24 << 20, 1);
  const QByteArray old = RandomBytes(24 << 20, 2);
  WriteFile(src + "/big.bin", fresh);
  // A second file in the archive, made from the first 1 MiB of fresh.
  WriteFile(src + "/second.bin", fresh.left(1 << 20));
  {
    TUBackPro e;
    SetupEngine(e, src, dest);
    ASSERT_EQ(e.Backup(), 0);
  }
  for (int delay : {0, 10, 40, 100, 250}) {
    WriteFile(src + "/big.bin", old);
    RunAndKill([&] {
      TUBackPro r;
      SetupEngine(r, src, dest);
      // There is no redirect, so the restore writes back to the original paths under src.
      r.IncludeNames = {QStringLiteral("*.*")};
      r.Restore();
    }, delay);
    const QByteArray now = readFileBytes(src + "/big.bin");
    // Anything else, such as a shorter file, would mean a partly written file took the name.
    EXPECT_TRUE(now == old || now == fresh) << "delay " << delay << " size " << now.size();
  }
}

TEST(EngineTables, ATableIsCopiedUnderAReadLock) {
  TempDir tmp;
  const QString src = tmp.mkdir(QStringLiteral("data"));
  const QString dest = tmp.mkdir(QStringLiteral("dest"));
  const QByteArray table = QFile::encodeName(src + "/CLIENT.DB");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(table.constData(), &db), SQLITE_OK);
  // The DELETE journal mode keeps a rollback journal beside the table while a write is open.
  sqlite3_exec(db, "PRAGMA journal_mode=DELETE; CREATE TABLE c(id INTEGER PRIMARY KEY, name TEXT);", nullptr,
               nullptr, nullptr);
  // One transaction for all 3000 inserts, so the table is committed in a single step.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 0; i < 3000; ++i)
    sqlite3_exec(db, "INSERT INTO c(name) VALUES(hex(randomblob(40)))", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  // A zero busy timeout makes a write that meets a lock fail at once with SQLITE_BUSY instead of
  // waiting.
  sqlite3_busy_timeout(db, 0);

  TUBackPro e;
  SetupEngine(e, src, dest);
  int writeDuringCopy = -1;
  // The table holds 3000 rows of 80 hex characters, far more than 32,768 bytes. The callback
  // therefore fires at that count while the table's copy is still under way.
  e.OnNextBlock = [&](const QString& name, qint64 done, qint64) {
    // Another workstation tries to write while the table is being copied.
    if (name.endsWith(QLatin1String("CLIENT.DB")) && done == 32768)
      writeDuringCopy = sqlite3_exec(db, "INSERT INTO c(name) VALUES('late')", nullptr, nullptr, nullptr);
  };
  ASSERT_EQ(e.Backup(), 0);
  // SQLITE_BUSY shows the engine held a lock that blocks writers during the copy.
  EXPECT_EQ(writeDuringCopy, SQLITE_BUSY);
  // After the copy the table takes writes again.
  EXPECT_EQ(sqlite3_exec(db, "INSERT INTO c(name) VALUES('after')", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  TUBackPro r;
  SetupFlatRestore(r, src, dest, tmp.file(QStringLiteral("out")));
  ASSERT_EQ(r.Restore(), 0);
  sqlite3* copy = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(tmp.file(QStringLiteral("out/CLIENT.DB"))).constData(), &copy), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(copy, "SELECT count(*) FROM c", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // The copy holds exactly the 3000 committed rows. The 'late' insert was refused, and the 'after'
  // insert came once the copy was done.
  EXPECT_EQ(sqlite3_column_int(st, 0), 3000);
  sqlite3_finalize(st);
  sqlite3_close(copy);
}

// A table that another workstation's change holds (its pages already in the
// file) past the wait is left out and named, never copied as it lies.
TEST(EngineTables, ATableHeldPastTheWaitIsLeftOutNotCopiedTorn) {
  TempDir tmp;
  const QString src = tmp.mkdir(QStringLiteral("data"));
  const QString dest = tmp.mkdir(QStringLiteral("dest"));
  MakeTable(src + "/CLIENT.DB", 5000);
  WriteFile(src + "/notes.txt", TextBytes(500));
  // Opens a writer on CLIENT.DB with the two statements. WaitHolding reports when it holds its
  // change, and the writer's output is shown if it does not.
  TTableWriter bob(src + "/CLIENT.DB",
                   {"DELETE FROM T WHERE ID % 3 = 0", "INSERT INTO T SELECT ID + 100000, Name || hex(randomblob(150)) FROM T"},
                   60000);
  ASSERT_TRUE(bob.WaitHolding()) << bob.Output().toStdString();
  TUBackPro e;
  SetupEngine(e, src, dest);
  // The engine gets half a second to obtain the table before it leaves it out.
  e.TableWaitMs = 500;
  // With read errors ignored, the run goes on past CLIENT.DB, so notes.txt is still archived and
  // the log is written.
  e.HandleFileReadError = AW_IGNORE;
  e.LogFileMode = LFM_CreateNew;
  e.LogFileName = tmp.file(QStringLiteral("backup.log"));
  e.Backup();
  const QString log = QString::fromLatin1(readFileBytes(e.LogFileName));
  EXPECT_TRUE(log.contains("CLIENT.DB not backed up due to read errors")) << log.toStdString();
  EXPECT_TRUE(log.contains("Table is busy.")) << log.toStdString();
  EXPECT_FALSE(log.contains("CLIENT.DB-journal")) << "a table's journal is never backed up";

  TUBackPro r;
  SetupFlatRestore(r, src, dest, tmp.file(QStringLiteral("out")));
  r.Restore();
  // The left-out table is absent from the restore, while the other file comes back exactly.
  EXPECT_FALSE(QFile::exists(tmp.file(QStringLiteral("out/CLIENT.DB"))));
  EXPECT_EQ(readFileBytes(tmp.file(QStringLiteral("out/notes.txt"))), TextBytes(500));
}
