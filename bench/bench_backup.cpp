// Backs up and restores a data folder of generated clients (a client table,
// products, notes and letter files; a few hundred MB) with the backup engine,
// compressed, against the same folder through `tar | pigz` at the archive's
// own deflate level with the same number of threads, and back through
// `pigz -dc | tar x`. Every writer syncs its output, as the engine does.
// Each side runs three times, interleaved with the other; the figures are
// the medians (wall time). Last line:
//   pigz_ratio=<engine backup / tar | pigz -9 -b 32 -i -p N>
//   restore_ratio=<engine restore / pigz -dc | tar x, sync -f>
// Baselines do the engine's work and no more: pigz writes independent 32 KB
// blocks (-b 32 -i) as the engine does (was plain `pigz -9`, whose blocks
// share their dictionaries and compress smaller, for more work); the raw
// restore syncs the file system it wrote to (`sync -f`), as the engine syncs
// its own files (was a system-wide `sync`, which also waited for whatever
// the machine's other work had left unwritten).
// pigz decompresses on one thread (its -p threads only read, write and
// check), while the engine inflates its independent blocks on every core:
// the restore figure compares a parallel restore with a serial inflate.
// Debian packages no parallel gzip decompressor to compare with instead.
// Sizes and threads for experiments: BENCH_BACKUP_CLIENTS (default 100000),
// BENCH_BACKUP_THREADS (default 0 = one per core the process may use, as the
// engine counts them: a `taskset` of two cores gives both sides two threads).
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <thread>

#include <sqlite3.h>
#include <sys/resource.h>

#include "backup/archive_format.h"
#include "backup/engine/ubackpro.h"
#include "platform/format/format.h"

namespace {

int gClients = 100000;
int gThreads = 0;

const char* const kWords[] = {
    "policy", "annuity", "client", "premium", "renewal", "agent", "commission", "beneficiary",
    "Smith", "Johnson", "insurance", "variable", "fixed", "deposit", "surrender", "rider",
    "the", "of", "and", "to", "for", "with", "account", "statement", "December", "2026"};

QByteArray Words(int size, QRandomGenerator& rng) {
  QByteArray out;
  out.reserve(size + 16);
  while (out.size() < size) {
    out += kWords[rng.bounded(int(std::size(kWords)))];
    out += rng.bounded(9) == 0 ? "\r\n" : " ";
    if (rng.bounded(12) == 0) out += QByteArray::number(rng.bounded(100000));
  }
  out.truncate(size);
  return out;
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    fprintf(stderr, "sqlite: %s\n", err);
    exit(1);
  }
}

// One table file filled by `row(i, stmt)` for `rows` rows.
void MakeTable(const QString& file, const char* create, const char* insert, int rows,
               const std::function<void(int, sqlite3_stmt*)>& row) {
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(file).constData(), &db);
  Exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF;");
  Exec(db, create);
  Exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, insert, -1, &st, nullptr);
  for (int i = 0; i < rows; ++i) {
    row(i, st);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

void MakeDataFolder(const QString& folder) {
  QRandomGenerator rng(20261213);
  const auto text = [](sqlite3_stmt* st, int col, const QByteArray& v) {
    sqlite3_bind_text(st, col, v.constData(), int(v.size()), SQLITE_TRANSIENT);
  };
  MakeTable(folder + "/CLIENT.DB",
            "CREATE TABLE CLIENT(ClientNo INTEGER PRIMARY KEY, LastName CHAR(30), FirstName CHAR(20),"
            " Address CHAR(40), City CHAR(25), Zip CHAR(10), Phone CHAR(14), Birth DATE, Notes TEXT);"
            "CREATE INDEX CLIENT1 ON CLIENT(LastName, FirstName);",
            "INSERT INTO CLIENT VALUES(?,?,?,?,?,?,?,?,?)", gClients, [&](int i, sqlite3_stmt* st) {
              sqlite3_bind_int(st, 1, i + 1);
              text(st, 2, "Name" + QByteArray::number(rng.bounded(20000)));
              text(st, 3, "First" + QByteArray::number(rng.bounded(500)));
              text(st, 4, QByteArray::number(rng.bounded(9999)) + " Main Street");
              text(st, 5, "City" + QByteArray::number(rng.bounded(300)));
              text(st, 6, QByteArray::number(10000 + rng.bounded(89999)));
              text(st, 7, "(555) " + QByteArray::number(1000000 + rng.bounded(8999999)));
              text(st, 8, "19" + QByteArray::number(40 + rng.bounded(59)) + "-06-15");
              text(st, 9, Words(200 + rng.bounded(600), rng));
            });
  MakeTable(folder + "/POLICY.DB",
            "CREATE TABLE POLICY(PolicyNo INTEGER PRIMARY KEY, ClientNo INTEGER, Company CHAR(30),"
            " Premium REAL, Face REAL, Issued DATE, Status CHAR(10));"
            "CREATE INDEX POLICY1 ON POLICY(ClientNo);",
            "INSERT INTO POLICY VALUES(?,?,?,?,?,?,?)", gClients * 3, [&](int i, sqlite3_stmt* st) {
              sqlite3_bind_int(st, 1, i + 1);
              sqlite3_bind_int(st, 2, 1 + rng.bounded(gClients));
              text(st, 3, "Company" + QByteArray::number(rng.bounded(80)));
              sqlite3_bind_double(st, 4, rng.bounded(500000) / 100.0);
              sqlite3_bind_double(st, 5, rng.bounded(100000000) / 100.0);
              text(st, 6, "20" + QByteArray::number(10 + rng.bounded(16)) + "-01-01");
              text(st, 7, rng.bounded(5) ? "Active" : "Lapsed");
            });
  MakeTable(folder + "/NOTES.DB",
            "CREATE TABLE NOTES(NoteNo INTEGER PRIMARY KEY, ClientNo INTEGER, Written TIMESTAMP, Body TEXT);"
            "CREATE INDEX NOTES1 ON NOTES(ClientNo);",
            "INSERT INTO NOTES VALUES(?,?,?,?)", gClients, [&](int i, sqlite3_stmt* st) {
              sqlite3_bind_int(st, 1, i + 1);
              sqlite3_bind_int(st, 2, i + 1);
              text(st, 3, "2026-12-13 10:00:00.000");
              text(st, 4, "{\\rtf1\\ansi " + Words(1000 + rng.bounded(2000), rng) + "}");
            });
  // Letters and scanned pictures beside the tables.
  QDir().mkpath(folder + "/LETTERS");
  for (int i = 0; i < gClients / 50; ++i) {
    QFile f(folder + QStringLiteral("/LETTERS/L%1.RTF").arg(i, 6, 10, QLatin1Char('0')));
    f.open(QIODevice::WriteOnly);
    f.write(Words(4000 + rng.bounded(30000), rng));
  }
  QDir().mkpath(folder + "/IMAGES");
  for (int i = 0; i < gClients / 1000; ++i) {
    QFile f(folder + QStringLiteral("/IMAGES/I%1.TIF").arg(i, 5, 10, QLatin1Char('0')));
    f.open(QIODevice::WriteOnly);
    QByteArray data(200000 + rng.bounded(200000), Qt::Uninitialized);
    rng.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
    f.write(data);
  }
}

double Shell(const QString& command) {
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) {
    fprintf(stderr, "failed: %s\n%s\n", qPrintable(command), p.readAllStandardError().constData());
    exit(1);
  }
  return t.nsecsElapsed() / 1e9;
}

qint64 FolderBytes(const QString& folder) {
  qint64 total = 0;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) total += QFileInfo(it.next()).size();
  return total;
}

void Drop(const QString& path) { QDir(path).removeRecursively(); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  NameLocalTimeZone();  // as the program does at start
  if (qEnvironmentVariableIsSet("BENCH_BACKUP_CLIENTS")) gClients = qEnvironmentVariableIntValue("BENCH_BACKUP_CLIENTS");
  if (qEnvironmentVariableIsSet("BENCH_BACKUP_THREADS")) gThreads = qEnvironmentVariableIntValue("BENCH_BACKUP_THREADS");
  const int threads = gThreads > 0 ? gThreads : UsableCores();  // as the engine counts its cores
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  const QString root = dir.path();
  const QString data = root + "/data";
  QDir().mkpath(data);
  printf("generating a data folder of %d clients...\n", gClients);
  MakeDataFolder(data);
  const qint64 bytes = FolderBytes(data);
  printf("data folder: %lld MB, threads=%d\n", bytes >> 20, threads);
  const QString q = QStringLiteral("'%1'");

  auto median3 = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const QString parent = q.arg(root), name = QStringLiteral("data");
  TUBackPro backup;
  backup.IncludeNames = {data + "/*.* /S"};
  backup.BackupDestination = root + "/arc";
  backup.ArchiveBaseName = QStringLiteral("BENCH.UBK");
  backup.CompressData = CDM_MaxCompression;
  backup.KeepArchiveFlags = true;
  backup.AskForNextDisk = false;
  backup.Threads = threads;
  std::vector<double> engineBackups, pigzBackups, engineRestores, pigzRestores;
  qint64 archive = 0, pgz = 0;
  for (int run = 0; run < 3; ++run) {
    Drop(root + "/arc");
    QFile::remove(root + "/out.pgz");
    Shell(QStringLiteral("sync"));
    QElapsedTimer t;
    t.start();
    if (const int rc = backup.Backup()) {
      fprintf(stderr, "backup failed: %d\n", rc);
      return 1;
    }
    engineBackups.push_back(t.nsecsElapsed() / 1e9);
    archive = QFileInfo(root + "/arc/BENCH.UBK").size();
    Shell(QStringLiteral("sync"));
    pigzBackups.push_back(Shell(QStringLiteral("cd %1 && tar cf - %2 | pigz -9 -b 32 -i -p %3 > out.pgz && sync out.pgz")
                                    .arg(parent, name)
                                    .arg(threads)));
    pgz = QFileInfo(root + "/out.pgz").size();

    TUBackPro restore;
    restore.IncludeNames = {QStringLiteral("*.*")};
    restore.RecurseSubDir = true;
    restore.BackupDestination = backup.BackupDestination;
    restore.ArchiveBaseName = backup.ArchiveBaseName;
    restore.RedirectRestore = true;
    restore.RestoreTo = root + "/restored";
    restore.AskForNextDisk = false;
    restore.Threads = threads;
    Shell(QStringLiteral("sync"));
    t.restart();
    if (const int rc = restore.Restore()) {
      fprintf(stderr, "restore failed: %d\n", rc);
      return 1;
    }
    engineRestores.push_back(t.nsecsElapsed() / 1e9);
    Drop(root + "/restored");
    QDir().mkpath(root + "/untar");
    Shell(QStringLiteral("sync"));
    pigzRestores.push_back(Shell(
        QStringLiteral("cd %1/untar && pigz -dc -p %2 ../out.pgz | tar xf - && sync -f .").arg(parent).arg(threads)));
    Drop(root + "/untar");
  }
  const double engineBackup = median3(engineBackups), tarPigz = median3(pigzBackups);
  const double engineRestore = median3(engineRestores), pigzTar = median3(pigzRestores);
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  printf("engine backup:  %.3f s, archive %lld MB (%.1f%%)\n", engineBackup, archive >> 20, 100.0 * archive / bytes);
  printf("tar | pigz -9 -b 32 -i -p %d: %.3f s, %lld MB\n", threads, tarPigz, pgz >> 20);
  printf("engine restore: %.3f s\n", engineRestore);
  printf("pigz -dc | tar, sync -f: %.3f s\n", pigzTar);
  printf("peak_rss_mb=%ld\n", ru.ru_maxrss / 1024);
  printf("pigz_ratio=%.3f restore_ratio=%.3f\n", engineBackup / tarPigz, engineRestore / pigzTar);
  return 0;
}
