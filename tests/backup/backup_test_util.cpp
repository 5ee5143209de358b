/*
 * Builds, reads back and damages archive files for the backup tests by calling the archive layer
 * directly, without the wizard. WriteTestArchive puts the header, the catalogue and then each
 * file's blocks into the stream in that order. ReadTestArchive reads them back in the same order,
 * so contents[i] always belongs to entries[i]. Rewrite and DamagedCopy produce corrupted copies of
 * a good archive, and ResultOf turns what an action throws into a result code. The remaining
 * helpers make reproducible file contents, folder snapshots and small SQLite table files whose row
 * counts the tests check.
 */
#include "backup_test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include "backup/backup_support.h"
#include "support/temp_dir.h"

void WriteTestArchive(const QString& base, const QStringList& files, const ArchiveOptions& o,
                      TStreamSettings settings) {
  // `settings` is taken by value, so turning spanning on or off here affects only this one write.
  settings.SpanDisks = o.span;
  // Volumes of one folder need no one to change a medium.
  if (!settings.OnNextDisk) settings.AskForNextDisk = false;
  // Every entry is built before anything is written, because the catalogue comes ahead of the data
  // in the stream. Size, CRC and date are taken from each file as it is on disk now.
  QList<TCatalogEntry> entries;
  for (const QString& name : files) {
    TCatalogEntry e;
    e.Name = name;
    e.Size = int32_t(QFileInfo(name).size());
    e.CRC = FileCRC32(name);
    e.Date = DateTimeToDays(QFileInfo(name).lastModified());
    entries << e;
  }
  // The split size matters only for a spanned set; an unspanned write always gets 0.
  TArchiveStream stream(settings, base, amWrite, o.span ? o.split : 0);
  WriteArchiveHeader(stream, {o.compress, o.encrypt, o.span, o.comment});
  WriteCatalog(stream, entries);
  TBlockWriter writer(stream, {o.compress, o.encrypt, o.key, o.threads});
  // Files are opened a second time in the same list order as the catalogue, because a reader pairs
  // each block run with a catalogue entry by its position.
  for (const QString& name : files) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) throw EUB_FileOpenError(QStringLiteral("Could not open file ") + name);
    writer.WriteFile(f);
  }
  // Flush comes before Close so that whatever the writer still holds goes out while the stream is
  // open.
  writer.Flush();
  stream.Close();
}

void Rewrite(const QString& path, const std::function<void(QByteArray&)>& change) {
  // The whole file is read into memory, changed, and then written back with truncation, so
  // `change` may grow or shrink it.
  QByteArray bytes = readFileBytes(path);
  change(bytes);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot rewrite test file");
  f.write(bytes);
}

QString DamagedCopy(const TempDir& dir, const QString& good, const std::function<void(QByteArray&)>& damage,
                    const QString& name) {
  const QString path = dir.file(name);
  // QFile::copy does not overwrite an existing file, so an earlier copy of the same name is
  // removed first.
  QFile::remove(path);
  QFile::copy(good, path);
  Rewrite(path, damage);
  return path;
}

// `key` is handed to the block reader together with the header's Encrypted flag. One ReadFile call
// is made for each catalogue entry, in catalogue order.
ReadBack ReadTestArchive(const QString& base, const QString& key, TStreamSettings settings, int threads) {
  ReadBack r;
  TArchiveStream stream(settings, base, amRead);
  r.header = ReadArchiveHeader(stream);
  r.entries = ReadCatalog(stream);
  TBlockReader reader(stream, r.header.Encrypted, key, threads);
  for (int i = 0; i < r.entries.size(); ++i) {
    QByteArray content;
    // The callback can be called more than once per file; each chunk of n bytes is appended to
    // that file's content.
    reader.ReadFile([&](const char* data, int n) { content.append(data, n); });
    r.contents << content;
  }
  return r;
}

// EUB_Exception is handled first so that its own code and message are used. Any other
// std::exception gets its code from BackupResultCode. Anything that is not a std::exception is not
// caught here and propagates.
int ResultOf(const std::function<void()>& action, QString* message) {
  try {
    action();
    return 0;
  } catch (const EUB_Exception& e) {
    if (message) *message = e.Message();
    return e.Code();
  } catch (const std::exception& e) {
    if (message) *message = QString::fromStdString(e.what());
    return BackupResultCode(e);
  }
}

// The same seed always yields the same bytes. Only the low 8 bits of each 32-bit draw are kept.
QByteArray RandomBytes(int size, quint32 seed) {
  QRandomGenerator rng(seed);
  QByteArray out(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) out[i] = char(rng.generate() & 0xFF);
  return out;
}

// The fixed seed and the linear congruential step make the output identical on every call. Bits 16
// and up of the state choose one of the 10 words. The longest word is 11 bytes, so the overshoot
// is at most 10 bytes; that fits in the extra 16 reserved bytes, and truncate then cuts the result
// to exactly `size`.
QByteArray TextBytes(int size) {
  static const char* const words[] = {"policy ", "annuity ", "client ", "premium ", "renewal ",
                                      "agent ", "commission ", "\r\n", "2026 ", "Smith, "};
  QByteArray out;
  out.reserve(size + 16);
  quint32 x = 12345;
  while (out.size() < size) {
    x = x * 1103515245u + 12345u;
    out += words[(x >> 16) % 10];
  }
  out.truncate(size);
  return out;
}

bool WriteTestFile(const QString& path, const QByteArray& bytes) {
  // The parent folder is created first. The result is false when the open fails or when fewer
  // bytes are written than given.
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

Tree ReadTree(const QString& root, bool hidden) {
  Tree t;
  // Only files are listed, recursing into subfolders. Keys are paths relative to `root`, and since
  // a QMap orders its keys, two snapshots compare equal regardless of the order in which they were
  // read.
  QDirIterator it(root, hidden ? QDir::Files | QDir::Hidden : QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    t[QDir(root).relativeFilePath(p)] = readFileBytes(p);
  }
  return t;
}

// Statements run one after another; `rest` moves past each one through sqlite3_prepare_v2's tail
// pointer. `out` keeps the first column of the last row any statement returned. A prepare error
// replaces `out` and skips the remaining statements. A null statement means only whitespace or
// comments are left, so the loop ends. The busy timeout makes a locked file wait up to 5000 ms
// instead of failing at once.
QString Sql(const QString& file, const QString& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_busy_timeout(db, 5000);
  QString out;
  const QByteArray text = sql.toUtf8();
  const char* rest = text.constData();
  while (rest && *rest) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, rest, -1, &st, &rest) != SQLITE_OK) {
      out = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
      break;
    }
    if (!st) break;
    while (sqlite3_step(st) == SQLITE_ROW)
      out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

void MakeTable(const QString& path, int rows) {
  // journal_mode=DELETE keeps any journal out of the folder after each write. The recursive CTE
  // yields IDs 1..rows, and each Name carries random hex, so no two runs produce the same
  // contents.
  Sql(path, QStringLiteral("PRAGMA journal_mode=DELETE; CREATE TABLE T (ID INTEGER, Name CHAR(40)); "
                           "CREATE UNIQUE INDEX \"PRIMARY\" ON T (ID); "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO T SELECT i, printf('row %d %s', i, hex(randomblob(12))) FROM n;")
                .arg(rows));
}

// The count comes back as text; for example, after MakeTable(path, 10) this returns "10".
QString Rows(const QString& path) { return Sql(path, QStringLiteral("SELECT count(*) FROM T")); }
