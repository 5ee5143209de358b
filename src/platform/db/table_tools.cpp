#include "platform/db/table_tools.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/internal/fault_point.h"
#include "platform/db/internal/table_file.h"

QString TableFilePath(const QString& databaseName, const QString& tableName) {
  return dbi::tableFilePath(Session.ResolveDirectory(databaseName), tableName);
}

namespace {

void needTable(const QString& path, const QString& name) {
  if (!QFileInfo::exists(path)) EngineError(DBIERR_NOSUCHTABLE, name);
}

// Writes a folder's entries (a rename, a new name) through to the disk.
void syncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void removeWithJournal(const QString& path) {
  QFile::remove(path + QStringLiteral("-journal"));
  QFile::remove(path);
}

[[noreturn]] void systemError(const QString& name, int error) {
  EngineError(DBIERR_IOERROR, name, QString::fromLocal8Bit(std::strerror(error)));
}

// The rebuild's new file: hidden, and no table's name ends like it.
QString rebuildTempPath(const QString& path) {
  const QFileInfo fi(path);
  return fi.absoluteDir().filePath(QLatin1Char('.') + fi.fileName() + QStringLiteral(".rebuild"));
}

// Keeps the table as it is under `keep` while it keeps its name: a second
// name of the same file, or a copy where the file system has no links.
void keepOldFile(const QString& path, const QString& keep, const QString& name) {
  removeWithJournal(keep);
  if (::link(QFile::encodeName(path).constData(), QFile::encodeName(keep).constData()) == 0) return;
  const QString part = keep + QStringLiteral(".part");
  QFile::remove(part);
  if (!QFile::copy(path, part)) EngineError(DBIERR_IOERROR, name);
  {
    QFile f(part);
    if (f.open(QIODevice::ReadWrite)) ::fsync(f.handle());
  }
  if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(keep).constData()) != 0)
    systemError(name, errno);
}

}  // namespace

void PackTableFile(const QString& databaseName, const QString& tableName) {
  QString path = TableFilePath(databaseName, tableName);
  QString name = dbi::tableBaseName(tableName);
  needTable(path, name);
  dbi::FileLockRef lock(path, true, name);
  auto c = dbi::Connection::open(path, false, name);
  dbi::readSchema(*c);
  c->exec(QStringLiteral("VACUUM"));
}

void ReindexTableFile(const QString& databaseName, const QString& tableName) {
  QString path = TableFilePath(databaseName, tableName);
  QString name = dbi::tableBaseName(tableName);
  needTable(path, name);
  dbi::FileLockRef lock(path, true, name);
  auto c = dbi::Connection::open(path, false, name);
  dbi::readSchema(*c);
  c->exec(QStringLiteral("REINDEX"));
}

TVerifyResult VerifyTableFile(const QString& path, const TTableToolProgress& progress) {
  TVerifyResult r;
  auto report = [&](int phase, int pct) {
    if (progress) progress(phase, pct);
  };
  if (!QFileInfo::exists(path)) {
    r.Level = 4;
    r.Problems << QString::fromUtf8(kMsgNoSuchTable);
    return r;
  }
  std::shared_ptr<dbi::Connection> c;
  try {
    c = dbi::Connection::open(path, false, QFileInfo(path).baseName());
    report(0, 0);
    dbi::readSchema(*c);
    report(0, 100);
  } catch (const EDatabaseError& e) {
    r.Level = 4;
    r.Problems << e.Message();
    return r;
  }
  try {
    report(1, 0);
    dbi::Stmt& s = c->cached(QStringLiteral("PRAGMA integrity_check"));
    dbi::StmtUse u(s);
    while (s.step()) {
      QString line = s.text(0);
      if (line != QLatin1String("ok")) r.Problems << line;
    }
    report(1, 100);
    report(2, 100);
  } catch (const EDatabaseError& e) {
    r.Problems << e.Message();
    r.Level = 3;
    return r;
  }
  r.Level = r.Problems.isEmpty() ? 0 : 1;
  return r;
}

TRebuildResult RebuildTableFile(const QString& tablePath, const TTableToolProgress& progress) {
  TRebuildResult res;
  QFileInfo fi(tablePath);
  QString name = fi.completeBaseName().toUpper();
  needTable(tablePath, name);
  // A table reached through a link is rebuilt where the link leads, so the
  // link keeps leading to the table.
  const QString path = dbi::tableFileTarget(tablePath);
  dbi::FileLockRef lock(path, true, name);
  auto src = dbi::Connection::open(path, false, name);
  dbi::TableSchema s = dbi::readSchema(*src);
  // A rebuild killed half-way left its new file behind: it is made again.
  const QString tmp = rebuildTempPath(path);
  removeWithJournal(tmp);
  dbi::faultPoint("swap");
  // The new file gets every index the table should have, also ones lost.
  TIndexDefs indexes;
  for (const TIndexDef& d : s.catalog) indexes.Add(d.Name, d.Fields, d.Options);
  for (const TIndexDef& d : s.indexes)
    if (!indexes.Find(d.Options & ixPrimary ? QString() : d.Name) ||
        (!(d.Options & ixPrimary) && d.Name.isEmpty()))
      indexes.Add(d.Name, d.Fields, d.Options);
  dbi::createTableFile(tmp, s.table, s.fields, indexes);
  dbi::faultPoint("swap");
  const QString folder = fi.absolutePath();
  // The key-violation table, found at the first row that needs it; its rows
  // are committed before the table is replaced.
  dbi::KeyViolSink kv;
  try {
    auto dst = dbi::Connection::open(tmp, false, name);
    QStringList cols, qs;
    for (const TFieldDef& f : s.fields) {
      cols << dbi::quoteIdent(f.Name);
      qs << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(dbi::quoteIdent(s.table), cols.join(QStringLiteral(", ")), qs.join(QStringLiteral(", ")));
    qint64 total = src->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(dbi::quoteIdent(s.table))).toLongLong();
    dbi::Transaction tx(*dst);
    dbi::Stmt& rd = src->cached(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                    .arg(cols.join(QStringLiteral(", ")), dbi::quoteIdent(s.table)));
    dbi::StmtUse u(rd);
    qint64 n = 0;
    while (rd.step()) {
      std::vector<QVariant> vals;
      for (int i = 0; i < cols.size(); ++i) vals.push_back(rd.value(i));
      try {
        dst->exec(insert, vals);
        ++res.Rows;
      } catch (const EDBEngineError& e) {
        if (e.ErrorCode() != DBIERR_KEYVIOL) throw;
        if (!kv.isOpen()) res.KeyViolTable = kv.open(folder, QStringLiteral("KEYVIOL"), s.fields);
        kv.add(vals);
        ++res.KeyViolations;
      }
      ++n;
      if (progress && total > 0 && n % 500 == 0) progress(8, int(n * 100 / total));
    }
    tx.commit();
    // The moved rows are kept before the table loses them.
    kv.commit();
  } catch (...) {
    kv.rollback();
    removeWithJournal(tmp);
    throw;
  }
  kv.close();
  dbi::faultPoint("swap");
  src.reset();
  // The table keeps its name at every moment: the old file gets a second,
  // hidden name, then the new one takes the table's name in one rename.
  try {
    keepOldFile(path, RebuildBackupPath(path), name);
    dbi::faultPoint("swap");
    ReplaceTableFile(tmp, path);
  } catch (...) {
    removeWithJournal(tmp);
    throw;
  }
  if (progress) progress(8, 100);
  res.Ok = true;
  return res;
}

QString RebuildBackupPath(const QString& path) {
  const QFileInfo fi(path);
  return fi.absoluteDir().filePath(QLatin1Char('.') + fi.fileName() + QStringLiteral(".old"));
}

namespace {

// The super-journal a hot rollback journal names in its last record (how
// the library ends a journal of a commit over several files), empty when
// none. A journal whose header is zero (its transaction never synced it, or
// it was rolled back or committed since) is never played back, so what it
// names decides nothing.
QByteArray superJournalNamedBy(const QString& journal) {
  QFile f(journal);
  if (!f.open(QIODevice::ReadOnly)) return {};
  char first = 0;
  if (!f.getChar(&first) || first == 0) return {};
  const qint64 size = f.size();
  if (size < 16 || !f.seek(size - 16)) return {};
  const QByteArray tail = f.read(16);
  static const char kMagic[8] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7'};
  if (tail.size() != 16 || std::memcmp(tail.constData() + 8, kMagic, 8) != 0) return {};
  const auto* b = reinterpret_cast<const unsigned char*>(tail.constData());
  const qint64 length = (qint64(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  if (length <= 0 || length > size - 16 || length > 65536 || !f.seek(size - 16 - length)) return {};
  QByteArray name = f.read(length);
  const qsizetype end = name.indexOf('\0');
  if (end >= 0) name.truncate(end);
  return name;
}

// Whether a hot journal still needs the super-journal `superJournal` (it
// names it, so rolling it back or not hangs on the super-journal's being
// there). An unreadable list keeps the super-journal.
bool superJournalNeeded(const QString& superJournal) {
  QFile f(superJournal);
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray own = QFile::encodeName(QFileInfo(superJournal).fileName());
  for (const QByteArray& child : f.readAll().split('\0')) {
    if (child.isEmpty()) continue;
    const QByteArray named = superJournalNamedBy(QFile::decodeName(child));
    // Compared by file name: the folder may be written another way (links).
    if (!named.isEmpty() && named.mid(named.lastIndexOf('/') + 1) == own) return true;
  }
  return false;
}

// Holds `table` exclusively for the clean-up; false when someone uses it.
// A table that is gone holds nothing (nobody can be using it).
std::unique_ptr<dbi::FileLockRef> holdForCleanUp(const QString& table, bool& free) {
  free = true;
  if (!QFileInfo::exists(table)) return nullptr;
  try {
    return std::make_unique<dbi::FileLockRef>(table, true, QFileInfo(table).completeBaseName().toUpper());
  } catch (const EDatabaseError&) {
    free = false;
    return nullptr;
  }
}

}  // namespace

QStringList ClearCrashLeftovers(const QString& folder) {
  QStringList removed;
  const QDir dir(folder);
  static const QRegularExpression superJournal(QStringLiteral("^(.+)-mj[0-9A-F]{6}9[0-9A-F]{2}$"));
  static const QRegularExpression rebuildFile(QStringLiteral("^\\.(.+)\\.(rebuild|rebuild-journal|old\\.part)$"));
  const QStringList names =
      dir.entryList({QStringLiteral("*-mj*"), QStringLiteral(".*.rebuild*"), QStringLiteral(".*.old.part")},
                    QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& n : names) {
    const QString path = dir.filePath(n);
    if (const QRegularExpressionMatch m = superJournal.match(n); m.hasMatch()) {
      bool free = false;
      const auto lock = holdForCleanUp(dir.filePath(m.captured(1)), free);
      if (!free || superJournalNeeded(path)) continue;
    } else if (const QRegularExpressionMatch r = rebuildFile.match(n); r.hasMatch()) {
      // A rebuild holds its table for the whole run; a table that is gone
      // leaves its files alone (nothing tells what they were for).
      const QString table = dir.filePath(r.captured(1));
      bool free = false;
      const auto lock = holdForCleanUp(table, free);
      if (!free || !lock) continue;
    } else {
      continue;
    }
    if (QFile::remove(path)) removed << n;
  }
  if (!removed.isEmpty()) syncFolder(dir.absolutePath());
  return removed;
}

struct TTableFileLock::Impl {
  std::unique_ptr<dbi::FileLockRef> lock;
};

TTableFileLock::TTableFileLock(const QString& path) : d_(std::make_unique<Impl>()) {
  if (QFileInfo::exists(path))
    d_->lock = std::make_unique<dbi::FileLockRef>(path, true, QFileInfo(path).completeBaseName().toUpper());
}

TTableFileLock::~TTableFileLock() = default;

void ReplaceTableFile(const QString& newFile, const QString& tablePath) {
  const QString name = QFileInfo(tablePath).completeBaseName().toUpper();
  // The rename goes to the file a link leads to: over the link itself it
  // would leave the link's target with the old rows beside a plain file
  // with the new ones.
  const QString path = dbi::tableFileTarget(tablePath);
  const QFileInfo fi(path);
  std::shared_ptr<dbi::Connection> old;
  if (fi.exists()) {
    old = dbi::Connection::open(path, false, name);
    try {
      // Taking the file's lock rolls a hot journal back into it, so the old
      // file is whole should the rename never come; the exclusive lock keeps
      // every other writer out until the new file has the name.
      if (old->scalar(QStringLiteral("PRAGMA journal_mode")).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        old->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
      old->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    } catch (const EDBEngineError& e) {
      if (e.ErrorCode() == DBIERR_FILEBUSY) throw;
      old.reset();  // not a readable table: there is nothing to keep whole
    }
  }
  dbi::faultPoint("swap");
  // Whatever journal is left cannot belong to the old file (it is settled
  // and locked) and must not be rolled into the new one.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
  dbi::faultPoint("swap");
  if (::rename(QFile::encodeName(newFile).constData(), QFile::encodeName(path).constData()) != 0)
    systemError(name, errno);
  dbi::faultPoint("swap");
  syncFolder(fi.absolutePath());
  const QString from = QFileInfo(newFile).absolutePath();
  if (from != fi.absolutePath()) syncFolder(from);
  if (old) sqlite3_exec(old->db(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool GetTableProps(const QString& path, TTableProps& p) {
  if (!QFileInfo::exists(path)) return false;
  try {
    auto c = dbi::Connection::open(path, false, QFileInfo(path).baseName());
    dbi::TableSchema s = dbi::readSchema(*c);
    p = TTableProps();
    p.Fields = s.fields.Count();
    for (const TFieldDef& f : s.fields) {
      switch (f.DataType) {
        case ftString: p.RecordSize += f.Size; break;
        case ftSmallint: p.RecordSize += 2; break;
        case ftInteger:
        case ftAutoInc:
        case ftDate:
        case ftTime: p.RecordSize += 4; break;
        case ftBoolean: p.RecordSize += 1; break;
        case ftMemo:
        case ftFmtMemo:
        case ftBlob:
        case ftGraphic: p.RecordSize += f.Size + 10; break;
        default: p.RecordSize += 8; break;
      }
    }
    p.Indexes = s.indexes.Count();
    p.BlockSize = c->scalar(QStringLiteral("PRAGMA page_size")).toInt();
    p.Rows = c->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(dbi::quoteIdent(s.table))).toLongLong();
    return true;
  } catch (const EDatabaseError&) {
    return false;
  }
}
