#include "platform/db/internal/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "platform/db/db_error.h"
#include "platform/db/internal/lock_registry.h"

namespace dbi {

QString tableFileStem(const QString& name) {
  QString n = QFileInfo(name.trimmed()).fileName();
  if (n.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive)) n.chop(3);
  return n;
}

QString tableBaseName(const QString& name) { return tableFileStem(name).toUpper(); }

// A table file that is a link must lead to a file in its own folder (or
// below it): a link leading elsewhere (another user's files, a system file)
// is not opened, written or made through.
QString tableFileTarget(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.isSymLink()) return fi.absoluteFilePath();
  const QString real = fi.canonicalFilePath();  // empty for a dangling link
  const QString root = QFileInfo(fi.absolutePath()).canonicalFilePath();
  if (real.isEmpty() || root.isEmpty() || !real.startsWith(root + QLatin1Char('/')))
    DatabaseErrorFmt(kMsgTableLinkOutside, fi.fileName());
  return real;
}

namespace {

QString insideFolder(const QString& path) {
  tableFileTarget(path);
  return path;
}

bool present(const QString& path) {
  const QFileInfo fi(path);
  return fi.exists() || fi.isSymLink();
}

}  // namespace

QString tableFilePath(const QString& folder, const QString& tableName) {
  const QString stem = tableFileStem(tableName);
  const QString base = stem.toUpper();
  QString exact = QDir(folder).filePath(base + QStringLiteral(".DB"));
  if (present(exact)) return insideFolder(exact);
  const QString typed = QDir(folder).filePath(stem + QStringLiteral(".DB"));
  if (present(typed)) return insideFolder(typed);
  // Files copied from elsewhere may carry another case.
  QDir dir(folder);
  if (dir.exists()) {
    const QStringList entries = dir.entryList(QDir::Files | QDir::System);
    for (const QString& e : entries)
      if (e.compare(base + QStringLiteral(".DB"), Qt::CaseInsensitive) == 0) return insideFolder(dir.filePath(e));
  }
  // A new table file takes the name as it was written.
  return typed;
}

namespace {

bool isTextType(TFieldType t) { return t == ftString || t == ftMemo || t == ftFmtMemo; }

QString indexColumns(const TableSchema& s, const QStringList& fields, bool desc, bool tieBreak) {
  QStringList cols;
  QStringList used;
  auto add = [&](const QString& f) {
    const TFieldDef* d = s.fields.Find(f);
    if (!d) EngineError(DBIERR_NOSUCHFIELD, QString(), f);
    for (const QString& u : used)
      if (u.compare(d->Name, Qt::CaseInsensitive) == 0) return;
    used << d->Name;
    QString c = quoteIdent(d->Name);
    if (isTextType(d->DataType)) c += QStringLiteral(" COLLATE NOCASE");
    if (desc) c += QStringLiteral(" DESC");
    cols << c;
  };
  for (const QString& f : fields) add(f);
  if (tieBreak)
    for (const QString& f : s.primaryFields) add(f);
  return cols.join(QStringLiteral(", "));
}

bool sqliteIndexExists(Connection& c, const QString& name) {
  return c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"),
                  {name})
      .isValid();
}

void ensureCatalog(Connection& c) {
  c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (Name TEXT, Slot INTEGER, Fields TEXT, Options INTEGER)")
             .arg(QLatin1String(kIndexCatalog)));
}

bool catalogExists(Connection& c) {
  return c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                  {QString::fromLatin1(kIndexCatalog)})
      .isValid();
}

}  // namespace

TableSchema readSchema(Connection& c) {
  TableSchema s;
  QVariant t = c.scalar(QStringLiteral(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 10) <> '__corvanta' "
      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid LIMIT 1"));
  if (!t.isValid()) EngineError(DBIERR_CORRUPT, c.context);
  s.table = t.toString();
  {
    Stmt& st = c.cached(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    StmtUse u(st);
    st.bind(1, s.table);
    while (st.step()) {
      TDeclaredType d = ParseDeclaredType(st.text(1));
      TFieldDef& f = s.fields.Add(st.text(0), d.type == ftUnknown ? ftString : d.type, d.size);
      f.Precision = d.precision;
      f.Scale = d.scale;
      f.Declared = st.text(1);
      if (d.type == ftUnknown) f.Size = 255;
    }
  }
  // Primary index.
  if (sqliteIndexExists(c, QString::fromLatin1(kPrimaryIndexName))) {
    Stmt& st = c.cached(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
    StmtUse u(st);
    st.bind(1, QString::fromLatin1(kPrimaryIndexName));
    while (st.step()) s.primaryFields << st.text(0);
    s.hasPrimary = true;
    TIndexDef& d = s.indexes.Add(QString(), s.primaryFields.join(QLatin1Char(';')), ixPrimary | ixUnique);
    d.Slot = -1;
  }
  // Secondary indexes from the catalogue, by number.
  QStringList known;
  if (catalogExists(c)) {
    Stmt& all = c.cached(QStringLiteral("SELECT Name, Slot, Fields, Options FROM \"%1\" ORDER BY Slot")
                             .arg(QLatin1String(kIndexCatalog)));
    StmtUse u(all);
    while (all.step()) {
      int slot = int(all.int64(1));
      TIndexDef& d = s.catalog.Add(slot < 0 ? QString() : all.text(0), all.text(2),
                                   slot < 0 ? (ixPrimary | ixUnique) : TIndexOptions(all.int64(3)) & ~ixPrimary);
      d.Slot = slot;
    }
  }
  if (catalogExists(c)) {
    Stmt& st = c.cached(QStringLiteral("SELECT Name, Slot, Fields, Options FROM \"%1\" WHERE Slot >= 0 ORDER BY Slot")
                            .arg(QLatin1String(kIndexCatalog)));
    std::vector<std::tuple<QString, int, QString, int>> rows;
    {
      StmtUse u(st);
      while (st.step()) rows.emplace_back(st.text(0), int(st.int64(1)), st.text(2), int(st.int64(3)));
    }
    for (auto& [name, slot, fields, opts] : rows) {
      if (!sqliteIndexExists(c, name)) continue;
      TIndexDef& d = s.indexes.Add(name, fields, TIndexOptions(opts) & ~ixPrimary);
      d.Slot = slot;
      known << name.toUpper();
    }
  }
  // Indexes made by other tools (no catalogue row): listed after, unnumbered.
  {
    Stmt& st = c.cached(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL ORDER BY rowid"));
    QStringList extra;
    {
      StmtUse u(st);
      st.bind(1, s.table);
      while (st.step()) extra << st.text(0);
    }
    for (const QString& n : extra) {
      if (n.compare(QLatin1String(kPrimaryIndexName), Qt::CaseInsensitive) == 0 || known.contains(n.toUpper()))
        continue;
      QStringList f;
      Stmt& ii = c.cached(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
      StmtUse u(ii);
      ii.bind(1, n);
      while (ii.step()) f << ii.text(0);
      s.indexes.Add(n, f.join(QLatin1Char(';')), 0).Slot = 1000 + int(s.indexes.Count());
    }
  }
  return s;
}

void installAutoInc(Connection& c, const QString& table, const QString& column) {
  QString lit = column;
  lit.replace(QLatin1Char('\''), QStringLiteral("''"));
  const QString trig = quoteIdent(QStringLiteral("__corvanta_ai_") + column);
  const QString given = quoteIdent(QStringLiteral("__corvanta_aiv_") + column);
  c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (Name TEXT PRIMARY KEY, Seq INTEGER)")
             .arg(QLatin1String(kSeqTable)));
  // The counter row starts at the highest number the table holds; from then
  // on a new row costs one counter step, whatever the table's size.
  c.exec(QStringLiteral("INSERT OR IGNORE INTO \"%1\" (Name, Seq) VALUES ('%2', (SELECT coalesce(max(%3), 0) FROM %4))")
             .arg(QLatin1String(kSeqTable), lit, quoteIdent(column), quoteIdent(table)));
  c.exec(QStringLiteral(
             "CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 WHEN NEW.%3 IS NULL BEGIN "
             "UPDATE \"%4\" SET Seq = Seq + 1 WHERE Name = '%5'; "
             "UPDATE %2 SET %3 = (SELECT Seq FROM \"%4\" WHERE Name = '%5') WHERE rowid = NEW.rowid; "
             "END")
             .arg(trig, quoteIdent(table), quoteIdent(column), QLatin1String(kSeqTable), lit));
  // A row that brings its own number moves the counter past it.
  c.exec(QStringLiteral(
             "CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 WHEN NEW.%3 IS NOT NULL BEGIN "
             "UPDATE \"%4\" SET Seq = max(Seq, NEW.%3) WHERE Name = '%5'; "
             "END")
             .arg(given, quoteIdent(table), quoteIdent(column), QLatin1String(kSeqTable), lit));
}

void upgradeAutoInc(Connection& c, const TableSchema& s) {
  for (const TFieldDef& f : s.fields) {
    if (f.DataType != ftAutoInc) continue;
    const QString trig = QStringLiteral("__corvanta_ai_") + f.Name;
    const QVariant sql =
        c.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {trig});
    // Files made before the counter kept itself scanned the table on every
    // insert: their trigger is replaced once.
    if (!sql.isValid() || !sql.toString().contains(QLatin1String("max(Seq, (SELECT"))) continue;
    Transaction tx(c);
    c.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quoteIdent(trig)));
    c.exec(QStringLiteral("DELETE FROM \"%1\" WHERE Name = ?").arg(QLatin1String(kSeqTable)), {f.Name});
    installAutoInc(c, s.table, f.Name);
    tx.commit();
  }
}

void installRowCounter(Connection& c, const QString& table) {
  c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (Name TEXT PRIMARY KEY, Seq INTEGER)")
             .arg(QLatin1String(kSeqTable)));
  c.exec(QStringLiteral("INSERT OR REPLACE INTO \"%1\" (Name, Seq) VALUES ('__rows', (SELECT count(*) FROM %2))")
             .arg(QLatin1String(kSeqTable), quoteIdent(table)));
  c.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"__corvanta_rows_ins\" AFTER INSERT ON %1 BEGIN "
                        "UPDATE \"%2\" SET Seq = Seq + 1 WHERE Name = '__rows'; END")
             .arg(quoteIdent(table), QLatin1String(kSeqTable)));
  c.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"__corvanta_rows_del\" AFTER DELETE ON %1 BEGIN "
                        "UPDATE \"%2\" SET Seq = Seq - 1 WHERE Name = '__rows'; END")
             .arg(quoteIdent(table), QLatin1String(kSeqTable)));
}

QString rowCounterSql(Connection& c) {
  QVariant n = c.scalar(QStringLiteral(
      "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN ('__corvanta_rows_ins', "
      "'__corvanta_rows_del')"));
  if (n.toInt() != 2) return QString();
  return QStringLiteral("SELECT Seq FROM \"%1\" WHERE Name = '__rows'").arg(QLatin1String(kSeqTable));
}

void createTableFile(const QString& path, const QString& tableName, const TFieldDefs& fields,
                     const TIndexDefs& indexes, bool scratch) {
  QFileInfo fi(path);
  const QString name = tableBaseName(tableName);
  if (!fi.absoluteDir().exists()) EngineError(DBIERR_INVALIDPATH, fi.absolutePath());
  // Table names are found regardless of letter case, so a file that differs
  // only in case is the same table.
  if (fi.exists() || QFileInfo::exists(tableFilePath(fi.absolutePath(), fi.fileName())))
    EngineError(DBIERR_TABLEEXISTS, name);
  if (fields.Count() == 0) EngineError(DBIERR_INVALIDPARAM, name, QStringLiteral("no fields"));
  QStringList cols;
  for (const TFieldDef& f : fields) {
    if (f.Name.trimmed().isEmpty()) EngineError(DBIERR_NOSUCHFIELD, name, QStringLiteral("empty field name"));
    QString decl = f.Declared.isEmpty() ? DeclaredTypeText(f.DataType, f.Size, f.Precision, f.Scale) : f.Declared;
    cols << quoteIdent(f.Name) + QLatin1Char(' ') + decl;
  }
  try {
    auto c = Connection::open(path, true, name);
    if (scratch) writeAsScratch(*c, QStringLiteral("main"));
    else c->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    Transaction tx(*c);
    c->exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(name), cols.join(QStringLiteral(", "))));
    ensureCatalog(*c);
    TableSchema s;
    s.table = name;
    s.fields = fields;
    for (const TFieldDef& f : fields)
      if (f.DataType == ftAutoInc || f.Declared.trimmed().compare(QLatin1String("AUTOINC"), Qt::CaseInsensitive) == 0)
        installAutoInc(*c, name, f.Name);
    installRowCounter(*c, name);
    if (const TIndexDef* p = indexes.Primary()) addIndex(*c, s, QString(), p->Fields, ixPrimary);
    for (const TIndexDef& d : indexes)
      if (!(d.Options & ixPrimary)) addIndex(*c, s, d.Name, d.Fields, d.Options);
    tx.commit();
  } catch (...) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    throw;
  }
}

void addIndex(Connection& c, TableSchema& s, const QString& name, const QString& fields, TIndexOptions options) {
  QStringList list = SplitFieldNames(fields);
  if (list.isEmpty()) EngineError(DBIERR_INVALIDPARAM, s.table, QStringLiteral("index without fields"));
  ensureCatalog(c);
  if (options & ixPrimary) {
    if (sqliteIndexExists(c, QString::fromLatin1(kPrimaryIndexName)))
      DatabaseError(QStringLiteral("Index already exists."));
    QString cols = indexColumns(s, list, false, false);
    try {
      c.exec(QStringLiteral("CREATE UNIQUE INDEX \"%1\" ON %2 (%3)")
                 .arg(QLatin1String(kPrimaryIndexName), quoteIdent(s.table), cols));
    } catch (EDBEngineError& e) {
      EngineError(e.ErrorCode(), s.table, e.Detail());
    }
    c.exec(QStringLiteral("DELETE FROM \"%1\" WHERE Slot = -1").arg(QLatin1String(kIndexCatalog)));
    c.exec(QStringLiteral("INSERT INTO \"%1\" (Name, Slot, Fields, Options) VALUES (?, -1, ?, ?)")
               .arg(QLatin1String(kIndexCatalog)),
           {QString::fromLatin1(kPrimaryIndexName), list.join(QLatin1Char(';')), int(options | ixUnique)});
    s.hasPrimary = true;
    s.primaryFields.clear();
    for (const QString& f : list) s.primaryFields << s.fields.Find(f)->Name;
    return;
  }
  if (name.trimmed().isEmpty()) EngineError(DBIERR_INVALIDPARAM, s.table, QStringLiteral("index without a name"));
  if (name.compare(QLatin1String(kPrimaryIndexName), Qt::CaseInsensitive) == 0 || sqliteIndexExists(c, name))
    DatabaseError(QStringLiteral("Index already exists."));
  // Number: the slot this name had before, else the lowest free one.
  int slot = -1;
  QVariant had = c.scalar(QStringLiteral("SELECT Slot FROM \"%1\" WHERE Name = ? COLLATE NOCASE AND Slot >= 0")
                              .arg(QLatin1String(kIndexCatalog)),
                          {name});
  if (had.isValid()) slot = had.toInt();
  if (slot < 0) {
    QList<int> used;
    Stmt& st = c.cached(QStringLiteral("SELECT Name, Slot FROM \"%1\" WHERE Slot >= 0").arg(QLatin1String(kIndexCatalog)));
    std::vector<std::pair<QString, int>> rows;
    {
      StmtUse u(st);
      while (st.step()) rows.emplace_back(st.text(0), int(st.int64(1)));
    }
    for (auto& [n, sl] : rows)
      if (sqliteIndexExists(c, n)) used << sl;
    slot = 0;
    while (used.contains(slot)) ++slot;
  }
  QString cols = indexColumns(s, list, options & ixDescending, !(options & ixUnique));
  c.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
             .arg((options & ixUnique) ? QStringLiteral("UNIQUE ") : QString(), quoteIdent(name), quoteIdent(s.table),
                  cols));
  c.exec(QStringLiteral("DELETE FROM \"%1\" WHERE Slot = ? OR Name = ? COLLATE NOCASE").arg(QLatin1String(kIndexCatalog)),
         {slot, name});
  QStringList canon;
  for (const QString& f : list) canon << s.fields.Find(f)->Name;
  c.exec(QStringLiteral("INSERT INTO \"%1\" (Name, Slot, Fields, Options) VALUES (?, ?, ?, ?)")
             .arg(QLatin1String(kIndexCatalog)),
         {name, slot, canon.join(QLatin1Char(';')), int(options)});
  TIndexDef& d = s.indexes.Add(name, canon.join(QLatin1Char(';')), options);
  d.Slot = slot;
}

void dropIndex(Connection& c, TableSchema& s, const QString& name) {
  QString n = name.trimmed().isEmpty() ? QString::fromLatin1(kPrimaryIndexName) : name;
  if (!sqliteIndexExists(c, n)) EngineError(DBIERR_NOSUCHINDEX, s.table, n);
  c.exec(QStringLiteral("DROP INDEX %1").arg(quoteIdent(n)));
  if (catalogExists(c))
    c.exec(QStringLiteral("DELETE FROM \"%1\" WHERE Name = ? COLLATE NOCASE").arg(QLatin1String(kIndexCatalog)), {n});
  if (n.compare(QLatin1String(kPrimaryIndexName), Qt::CaseInsensitive) == 0) {
    s.hasPrimary = false;
    s.primaryFields.clear();
  }
}

bool hasPrimaryIndex(Connection& c) { return sqliteIndexExists(c, QString::fromLatin1(kPrimaryIndexName)); }

bool hasSecondaryIndex(Connection& c, int slot) {
  if (!catalogExists(c)) return false;
  QVariant n = c.scalar(QStringLiteral("SELECT Name FROM \"%1\" WHERE Slot = ?").arg(QLatin1String(kIndexCatalog)),
                        {slot});
  return n.isValid() && sqliteIndexExists(c, n.toString());
}

void addColumn(Connection& c, const TableSchema& s, const QString& name, const QString& declared) {
  c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoteIdent(s.table), quoteIdent(name), declared));
  if (declared.trimmed().compare(QLatin1String("AUTOINC"), Qt::CaseInsensitive) == 0) {
    // Number the existing rows; the counter then starts past them.
    c.exec(QStringLiteral("UPDATE %1 SET %2 = rowid").arg(quoteIdent(s.table), quoteIdent(name)));
    installAutoInc(c, s.table, name);
  }
}

// ---------------------------------------------------------------- locks

// A path resolved to the file it reaches now.
struct ResolvedFile {
  QString key;    // the file's name in this process's open locks
  QString table;  // its name in the folder's lock registry
  bool haveId = false;
  dev_t dev{};
  ino_t ino{};
};

// A table file this process holds a descriptor of: in use (count > 0, its
// open lock held, shared or exclusive) or idle (count 0: unlocked, kept for
// the next shared open of the same file, so that a table reopened row after
// row costs no open and close). An idle descriptor serves only while its
// path still reaches the file it was opened on; exclusive opens always open
// afresh.
struct LockEntry {
  QString key;           // its name in the table of entries
  bool inTable = false;  // false once forgotten (its descriptor closed)
  int fd = -1;
  int count = 0;
  bool exclusive = false;
  int announced = 0;
  std::shared_ptr<LockRegistry> reg;
  QString table;
  // The file the descriptor is open on.
  dev_t dev{};
  ino_t ino{};
};

namespace {

constexpr off_t kLockOffset = 0x50000000;

QHash<QString, std::shared_ptr<LockEntry>>& lockTable() {
  static QHash<QString, std::shared_ptr<LockEntry>> t;
  return t;
}

constexpr int kIdleFds = 64;

int& idleCount() {
  static int n = 0;
  return n;
}

bool statId(const char* path, dev_t& dev, ino_t& ino) {
  struct stat st {};
  if (::stat(path, &st) != 0) return false;
  dev = st.st_dev;
  ino = st.st_ino;
  return true;
}

bool fileIdOf(const QString& path, dev_t& dev, ino_t& ino) {
  return statId(QFile::encodeName(path).constData(), dev, ino);
}

QString resolveLockKey(const QString& path) {
  QString c = QFileInfo(path).canonicalFilePath();
  return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
}

// Resolving a path walks and reads every link on the way, on each open of
// a table. The name it resolved to (and the table's name in the registry) is
// kept with the file it reached; while the path still reaches that same file
// (one stat), the name stands.

ResolvedFile resolveFile(const QString& path) {
  struct Known {
    QByteArray encoded;  // the path as the system takes it
    QString key, table;
    dev_t dev;
    ino_t ino;
  };
  static QHash<QString, Known> known;
  ResolvedFile r;
  const auto it = known.constFind(path);
  const QByteArray encoded = it != known.cend() ? it->encoded : QFile::encodeName(path);
  if (!statId(encoded.constData(), r.dev, r.ino)) {
    r.key = resolveLockKey(path);
    r.table = registryTableName(r.key);
    return r;
  }
  r.haveId = true;
  if (it != known.cend() && it->dev == r.dev && it->ino == r.ino) {
    r.key = it->key;
    r.table = it->table;
    return r;
  }
  r.key = resolveLockKey(path);
  r.table = registryTableName(r.key);
  // Only a name that reaches the very file the path did is kept.
  dev_t kdev{};
  ino_t kino{};
  if (fileIdOf(r.key, kdev, kino) && kdev == r.dev && kino == r.ino) {
    if (known.size() > 4096) known.clear();
    known.insert(path, {encoded, r.key, r.table, r.dev, r.ino});
  }
  return r;
}

QString lockKey(const QString& path) { return resolveFile(path).key; }

bool setLock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockOffset;
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

int tryLock(const QString& path, bool exclusive) {
  int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -2;
  if (!setLock(fd, exclusive ? F_WRLCK : F_RDLCK)) {
    // Held elsewhere (a read-only descriptor cannot take a write lock either).
    ::close(fd);
    return -1;
  }
  return fd;
}

// Forgets an entry (its descriptor closed or handed on).
void forget(LockEntry& e) {
  e.inTable = false;
  lockTable().remove(e.key);
}

// Closes the idle descriptor of an entry and forgets the entry.
void dropIdle(LockEntry& e) {
  ::close(e.fd);
  --idleCount();
  forget(e);
}

// Whether anyone (another process, or this one through another descriptor)
// holds a lock anywhere on the file.
bool fileHasLocks(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

// Unlocks the descriptor of a table just closed (its entry's uses all
// ended) and keeps it idle.
void releaseFd(LockEntry& e) {
  if (e.exclusive || !setLock(e.fd, F_UNLCK)) {
    ::close(e.fd);
    forget(e);
    return;
  }
  e.reg.reset();
  e.announced = 0;
  e.count = 0;
  if (idleCount() >= kIdleFds) {
    // Closing a descriptor drops every lock this process holds on its file
    // through the engine's own descriptors: one goes while no one holds any.
    LockEntry* victim = nullptr;
    for (const auto& i : std::as_const(lockTable())) {
      if (i->count != 0 || i.get() == &e) continue;
      if (!victim) victim = i.get();
      if (!fileHasLocks(i->fd)) {
        victim = i.get();
        break;
      }
    }
    if (victim) dropIdle(*victim);
  }
  ++idleCount();
}

}  // namespace

// Idle descriptors of files deleted or replaced since go, unless a lock on
// the old file (an engine connection still reading it) needs them kept.
void closeStaleIdleDescriptors() {
  std::vector<std::shared_ptr<LockEntry>> stale;
  for (const auto& e : std::as_const(lockTable())) {
    dev_t dev{};
    ino_t ino{};
    if (e->count == 0 && (!fileIdOf(e->key, dev, ino) || dev != e->dev || ino != e->ino) && !fileHasLocks(e->fd))
      stale.push_back(e);
  }
  for (const auto& e : stale) dropIdle(*e);
}

namespace {

// Enters the first announced use of a table in its folder's registry.
void announce(LockEntry& e, const QString& key, bool exclusive) {
  if (!e.reg) e.reg = LockRegistry::forFolder(QFileInfo(key).absolutePath(), true, e.table);
  if (e.reg) e.reg->openTable(e.table, exclusive);
}

}  // namespace

QString registryTableName(const QString& path) { return QFileInfo(path).completeBaseName().toUpper(); }

namespace {
quint64 identityOf(dev_t dev, ino_t ino) { return quint64(ino) ^ (quint64(dev) << 40); }
}  // namespace

quint64 fileIdentity(const QString& path) {
  dev_t dev{};
  ino_t ino{};
  return fileIdOf(path, dev, ino) ? identityOf(dev, ino) : 0;
}

namespace {

[[noreturn]] void tableBusy(const QString& key, const QString& table, const QString& context) {
  // Name who has it when the registry knows.
  QString user;
  try {
    if (auto reg = LockRegistry::forFolder(QFileInfo(key).absolutePath(), false, table))
      user = reg->otherUserOf(table);
  } catch (const EDBEngineError&) {
    // The registry is busy too: the table is busy all the same.
  }
  LockConflictError(DBIERR_FILEBUSY, context, user);
}

}  // namespace

FileLockRef::FileLockRef(const QString& path, bool exclusive, const QString& context, bool announceUse) {
  take(path, exclusive, context, announceUse);
}

FileLockRef::FileLockRef(const QString& path, const QString& context, FileLockHint& hint) {
  // The path still reaching the file it reached last time (one look), the
  // name it resolved to stands and the entry kept serves.
  struct stat st {};
  if (hint.entry && hint.entry->inTable && ::stat(hint.encoded.constData(), &st) == 0 && st.st_dev == hint.dev &&
      st.st_ino == hint.ino) {
    LockEntry& e = *hint.entry;
    key_ = hint.key;
    fileId_ = identityOf(st.st_dev, st.st_ino);
    if (e.count > 0) {
      if (e.exclusive) EngineError(DBIERR_FILEBUSY, context);
      ++e.count;
      entry_ = hint.entry;
      return;
    }
    if (e.dev == st.st_dev && e.ino == st.st_ino) {
      // Its idle descriptor is open on that file.
      if (!setLock(e.fd, F_RDLCK)) tableBusy(e.key, e.table, context);
      --idleCount();
      e.count = 1;
      e.exclusive = false;
      entry_ = hint.entry;
      return;
    }
  }
  const ResolvedFile f = take(path, false, context, false);
  hint = FileLockHint();
  if (!f.haveId) return;
  hint.encoded = QFile::encodeName(path);
  hint.key = key_;
  hint.dev = f.dev;
  hint.ino = f.ino;
  hint.entry = entry_;
}

ResolvedFile FileLockRef::take(const QString& path, bool exclusive, const QString& context, bool announceUse) {
  const ResolvedFile f = resolveFile(path);
  key_ = f.key;
  if (f.haveId) fileId_ = identityOf(f.dev, f.ino);
  const bool enter = announceUse || exclusive;
  auto& t = lockTable();
  std::shared_ptr<LockEntry> found = t.value(key_);
  if (found && found->count > 0) {
    LockEntry& e = *found;
    if (exclusive || e.exclusive) EngineError(DBIERR_FILEBUSY, context);
    if (enter && e.announced == 0) announce(e, key_, false);
    ++e.count;
    entry_ = std::move(found);
    if (enter) {
      ++entry_->announced;
      announced_ = true;
    }
    return f;
  }
  if (found) {
    LockEntry& e = *found;
    if (!exclusive && f.haveId && e.dev == f.dev && e.ino == f.ino) {
      // The idle descriptor of the same file serves a shared open.
      if (!setLock(e.fd, F_RDLCK)) tableBusy(key_, f.table, context);
      --idleCount();
      e.count = 1;
      e.exclusive = false;
      e.table = f.table;
      if (enter) {
        try {
          announce(e, key_, false);
        } catch (...) {
          releaseFd(e);
          throw;
        }
        e.announced = 1;
        announced_ = true;
      }
      entry_ = std::move(found);
      return f;
    }
    // Exclusive opens open afresh, and the file may have been made anew.
    dropIdle(e);
  }
  auto e = std::make_shared<LockEntry>();
  const int fd = tryLock(path, exclusive);
  if (fd == -2) EngineError(DBIERR_NOSUCHTABLE, context);
  if (fd < 0) tableBusy(key_, f.table, context);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    tableBusy(key_, f.table, context);
  }
  e->key = key_;
  e->dev = st.st_dev;
  e->ino = st.st_ino;
  e->fd = fd;
  e->count = 1;
  e->exclusive = exclusive;
  e->table = f.table;
  if (enter) {
    try {
      announce(*e, key_, exclusive);
    } catch (...) {
      ::close(fd);
      throw;
    }
    e->announced = 1;
    announced_ = true;
  }
  e->inTable = true;
  t.insert(key_, e);
  entry_ = std::move(e);
  return f;
}

FileLockRef::~FileLockRef() {
  if (!entry_ || !entry_->inTable || entry_->count == 0) return;
  LockEntry& e = *entry_;
  if (announced_ && --e.announced == 0 && e.reg) e.reg->closeTable(e.table);
  if (--e.count == 0) releaseFd(e);
}

std::shared_ptr<LockRegistry> FileLockRef::registry() const {
  return announced_ && entry_ && entry_->inTable && entry_->count > 0 ? entry_->reg : nullptr;
}

QString FileLockRef::registryTable() const { return registryTableName(key_); }

bool fileIsFree(const QString& path) {
  if (const auto e = lockTable().value(lockKey(path)); e && e->count > 0) return false;
  int fd = tryLock(path, true);
  if (fd == -2) return true;
  if (fd < 0) return false;
  ::close(fd);
  // Workstations whose file locks do not reach this one.
  // A busy registry is told as such ("Table is busy." naming the holder
  // where known), never taken for a free table.
  if (auto reg = LockRegistry::forFolder(QFileInfo(lockKey(path)).absolutePath(), false, registryTableName(path))) {
    try {
      reg->openTable(registryTableName(path), true);
      reg->closeTable(registryTableName(path));
    } catch (const EDBEngineError& e) {
      if (e.ErrorCode() != DBIERR_FILEBUSY || isRegistryBusyError(e)) throw;
      return false;
    }
  }
  return true;
}

namespace {

// "held by USER on HOST, not heard from since hh:mm" when a silent session
// keeps the file (open here) locked; empty otherwise.
QString silentHolderOf(const QString& path) {
  const QString key = lockKey(path);
  const auto e = lockTable().value(key);
  if (!e || e->count == 0) return QString();
  qint64 pid = 0;
  if (!engineLockHolder(e->fd, pid)) return QString();
  try {
    if (auto reg = LockRegistry::forFolder(QFileInfo(key).absolutePath(), false, e->table))
      return reg->silentHolder(e->table, pid);
  } catch (const EDatabaseError&) {
    // The registry is busy too: the table is busy all the same.
  }
  return QString();
}

}  // namespace

void rethrowTableError(const EDBEngineError& e, Connection& c, const QString& context) {
  if (isFileLockBusy(e)) {
    QStringList files;
    try {
      Stmt& s = c.cached(QStringLiteral("SELECT file FROM pragma_database_list"));
      StmtUse u(s);
      while (s.step())
        if (!s.text(0).isEmpty()) files << s.text(0);
    } catch (const EDatabaseError&) {
    }
    for (const QString& f : std::as_const(files)) {
      const QString holder = silentHolderOf(f);
      if (holder.isEmpty()) continue;
      // The file held, which in a change over several tables may be another
      // than the statement's.
      const QString table = files.size() == 1 ? context : registryTableName(lockKey(f));
      throw EDBEngineError(DBIERR_FILEBUSY,
                           EngineErrorText(DBIERR_FILEBUSY) + QStringLiteral("\rTable: ") + table +
                               QStringLiteral(", ") + holder,
                           e.Detail());
    }
  }
  EngineError(e.ErrorCode(), context, e.Detail());
}

namespace {

// Whether a table with `to` as its fields takes the rows of one with `from`
// whole: the same fields in the same order, of the same kinds and sizes.
bool sameFields(const TFieldDefs& from, const TFieldDefs& to) {
  if (from.Count() != to.Count()) return false;
  for (int i = 0; i < from.Count(); ++i)
    if (from[i].Name.compare(to[i].Name, Qt::CaseInsensitive) != 0 || from[i].DataType != to[i].DataType ||
        from[i].Size != to[i].Size)
      return false;
  return true;
}

// The first of NAME, NAME1, NAME2, ... in `folder` that takes rows of
// `fields` whole (see KeyViolSink), locked in `lock` and open in `conn`;
// `tableName` gets its table inside the file. Returns its path.
QString openKeyViolTable(const QString& folder, const QString& name, const TFieldDefs& fields,
                         std::unique_ptr<FileLockRef>& lock, std::shared_ptr<Connection>& conn, QString& tableName) {
  const QString stem = tableFileStem(name);
  for (int n = 0; n < 1000; ++n) {
    const QString candidate = stem + (n > 0 ? QString::number(n) : QString());
    const QString path = tableFilePath(folder, candidate);
    const QString context = tableBaseName(candidate);
    try {
      if (!QFileInfo::exists(path)) createTableFile(path, context, fields, TIndexDefs());
      lock = std::make_unique<FileLockRef>(path, true, context);
      conn = Connection::open(path, false, context);
      const TableSchema ks = readSchema(*conn);
      if (sameFields(fields, ks.fields)) {
        tableName = ks.table;
        return path;
      }
    } catch (const EDatabaseError&) {
      // Busy or not a table: the next name.
    }
    conn.reset();
    lock.reset();
  }
  EngineError(DBIERR_CANTOPEN, tableBaseName(name));
}

}  // namespace

QString KeyViolSink::open(const QString& folder, const QString& name, const TFieldDefs& fields) {
  QString table;
  const QString path = openKeyViolTable(folder, name, fields, lock_, conn_, table);
  QStringList cols, marks;
  for (const TFieldDef& f : fields) {
    cols << quoteIdent(f.Name);
    marks << QStringLiteral("?");
  }
  insert_ = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoteIdent(table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
  return path;
}

void KeyViolSink::add(const std::vector<QVariant>& values) {
  if (!tx_) tx_.emplace(*conn_);
  conn_->exec(insert_, values);
}

void KeyViolSink::commit() {
  if (tx_) tx_->commit();
}

void KeyViolSink::close() {
  tx_.reset();
  conn_.reset();
  lock_.reset();
}

}  // namespace dbi
