#include "platform/db/query.h"

#include <deque>
#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QTimer>

#include "platform/db/data_source.h"
#include "platform/db/database.h"
#include "platform/db/internal/dataset_p.h"
#include "platform/db/internal/lock_registry.h"
#include "platform/db/internal/sql_translate.h"
#include "platform/db/internal/table_file.h"
#include "platform/db/internal/values.h"
#include "platform/win/paths.h"

using dbi::Token;

// ---------------------------------------------------------------- params

void TParam::setValue(const QVariant& v) {
  value_ = v;
  bound_ = true;
  if (type_ == ftUnknown && v.isValid()) {
    switch (v.typeId()) {
      case QMetaType::Int:
      case QMetaType::LongLong: type_ = ftInteger; break;
      case QMetaType::Double: type_ = ftFloat; break;
      case QMetaType::Bool: type_ = ftBoolean; break;
      case QMetaType::QDate: type_ = ftDate; break;
      case QMetaType::QTime: type_ = ftTime; break;
      case QMetaType::QDateTime: type_ = ftDateTime; break;
      case QMetaType::QByteArray: type_ = ftBlob; break;
      default: type_ = ftString; break;
    }
  }
}

TParam* TParams::FindParam(const QString& name) const {
  for (const auto& p : items_)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
  return nullptr;
}

TParam* TParams::ParamByName(const QString& name) const {
  TParam* p = FindParam(name);
  if (!p) DatabaseErrorFmt(kMsgParamNotFound, name);
  return p;
}

void TParams::SetNames(const QStringList& names) {
  std::vector<std::unique_ptr<TParam>> next;
  for (const QString& n : names) {
    std::unique_ptr<TParam> keep;
    for (auto& p : items_)
      if (p && p->Name().compare(n, Qt::CaseInsensitive) == 0) keep = std::move(p);
    next.push_back(keep ? std::move(keep) : std::make_unique<TParam>(n));
  }
  items_ = std::move(next);
}

// ---------------------------------------------------------------- links

class ParamLink : public TDataLink {
 public:
  explicit ParamLink(TQuery* q) : q_(q) {}
  void DataEvent(TDataEvent event, TField*) override {
    switch (event) {
      case deDataSetChange:
      case deDataSetScroll:
      case deRecordChange:
      case deActiveChange:
        q_->ParamsChangedByMaster();
        break;
      default:
        break;
    }
  }

 private:
  TQuery* q_;
};

// ---------------------------------------------------------------- impl

struct TQuery::Impl {
  // One connection per query, kept between runs with its tables attached:
  // reopening the same statement costs neither a connection nor attaches.
  std::shared_ptr<dbi::Connection> conn;
  struct Attached {
    QString schema, table;
    QString versionSql;  // reads the file's schema version (asked on every reopen)
    std::vector<dbi::Column> columns;
    quint64 inode = 0;          // a table made anew under the same name is another file
    qint64 schemaVersion = 0;   // a table altered since is translated again
    quint64 lastUse = 0;
  };
  QHash<QString, Attached> attached;  // file path -> attachment
  int attachSeq = 0;
  quint64 useSeq = 0;
  std::vector<std::unique_ptr<dbi::FileLockRef>> locks;
  // A statement translated for the files it names, kept while its text and
  // those files stay as they are.
  struct PlanFile {
    QString path, display, key;
    // What its open lock kept of the last run's look at the path.
    mutable dbi::FileLockHint lockHint;
  };
  struct Plan {
    bool valid = false;
    QString text;
    bool allowPaths = false;
    QString folder;
    dbi::Translated tr;
    std::vector<PlanFile> files;
    QString firstTableName;
    // SELECT results: output columns and the statement that fills temp._r.
    QStringList names, decls, origins;
    bool liveOk = false;
    QString layout, insertSql;
    // The field definitions, when the declared types alone give them (a
    // column without one takes its kind from the rows of each run).
    TFieldDefs defs;
    bool defsKnown = false;
    // The result's columns quoted for the cursor's statements.
    QStringList quoted;
    QString selectList;
  };
  Plan openPlan, execPlan;
  std::unique_ptr<dbi::Stmt> execStmt;
  QString resultLayout;  // columns of temp._r as last created
  // Live results.
  bool live = false;
  QString baseTable;          // qualified
  QString basePath;
  QStringList baseColumns;    // per result column
  struct Op {
    int kind;  // 0 insert, 1 update, 2 delete
    qint64 tempRowid;
    qint64 baseRowid;
  };
  std::vector<Op> ops;
  QString firstTableName;
  // A live result keeps its table open (shared) like a table would.
  std::unique_ptr<dbi::FileLockRef> liveLock;
  // The SQL pieces and first read's statement of the last open's cursor: a
  // query reopened row after row reads its result with the same statement,
  // so the next cursor starts with them (each checks itself against the
  // columns, the order and the connection's statements it was made for).
  TDataSetCursor::SqlPieces pieces;
  TDataSetCursor::ReadMemo seekMemo;
  // The rows the last open put in temp._r (many when unknown).
  qint64 lastResultRows = kManyResultRows;
  static constexpr qint64 kFewResultRows = 16, kManyResultRows = 1LL << 62;
};

TQuery::TQuery() : q_(std::make_unique<Impl>()) {}

namespace {
// A result's rows live in the connection's temporary database: up to this
// much in memory, the rest in an unnamed temporary file (a result of any
// size holds bounded memory; a small one never touches the disk).
constexpr int kResultCacheKiB = 16384;

// The result's rows are copies of stored rows, emptied at every reopen: the
// engine's overwriting of freed pages (built in for the table files) would
// only write, and journal, the pages of each result once more as it goes.
std::shared_ptr<dbi::Connection> openQueryConnection() {
  auto c = dbi::Connection::open(QStringLiteral(":memory:"), true, QString());
  c->exec(QStringLiteral("PRAGMA temp_store=FILE; PRAGMA temp.cache_size=-%1; PRAGMA temp.secure_delete=OFF")
              .arg(kResultCacheKiB));
  return c;
}

// A connection whose result spilled into its temporary file is not kept
// for reuse: it would hold the file's disk space while it waits.
bool resultSpilled(dbi::Connection& c) {
  const qint64 pages = c.scalar(QStringLiteral("PRAGMA temp.page_count")).toLongLong();
  const qint64 size = c.scalar(QStringLiteral("PRAGMA temp.page_size")).toLongLong();
  return pages * size > qint64(kResultCacheKiB) * 1024;
}
}  // namespace

namespace {
quint64 inodeOf(const QString& path) { return dbi::fileIdentity(path); }
}  // namespace

// ---------------------------------------------------------------- reuse

// Windows make a query, run it and drop it, again and again with the same
// text. The connection of a query that goes, with its files attached and its
// statement translated and prepared, waits here for the next query of the
// same text on the same folder. A waiting connection is outside any
// transaction and holds no lock; the files it names are checked on reuse
// like on any reopen (a file made anew or altered is attached afresh). A
// waiting connection keeps its page cache (the next run of its statement
// reads the same pages); the caches of all waiting connections together are
// bounded, the longest waiting giving theirs back first. A connection whose
// files were deleted or replaced meanwhile is closed, so that it holds no
// removed file's disk space: at once when this layer removes a table file,
// else within a few seconds. Kept until the process ends otherwise, so that
// none is closed after the session.
namespace {
constexpr size_t kParkedQueries = 32;
constexpr qint64 kParkedCacheTotal = 48LL * 1024 * 1024;
constexpr qint64 kStaleCheckMs = 2000;

std::deque<std::unique_ptr<TQuery::Impl>>& parkedQueries() {
  static auto* parked = new std::deque<std::unique_ptr<TQuery::Impl>>;
  return *parked;
}

qint64 cacheUsed(sqlite3* db) {
  int used = 0, highest = 0;
  if (sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0) != SQLITE_OK) return 0;
  return used;
}

bool holdsStaleFile(const TQuery::Impl& d) {
  for (auto it = d.attached.cbegin(); it != d.attached.cend(); ++it)
    if (inodeOf(it.key()) != it->inode) return true;
  return false;
}

QElapsedTimer& sinceStaleCheck() {
  static QElapsedTimer t;
  return t;
}

void closeStaleParked() {
  sinceStaleCheck().start();
  auto& parked = parkedQueries();
  parked.erase(std::remove_if(parked.begin(), parked.end(), [](const auto& d) { return holdsStaleFile(*d); }),
               parked.end());
}

// While connections wait, an idle program checks them now and then too.
void watchParked() {
  if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) return;
  static QTimer* timer = [] {
    auto* t = new QTimer;
    t->setInterval(int(kStaleCheckMs));
    QObject::connect(t, &QTimer::timeout, [t] {
      dbi::closeStaleKeptQueries();
      if (parkedQueries().empty()) t->stop();
    });
    return t;
  }();
  if (!timer->isActive()) timer->start();
}

void checkParkedNowAndThen() {
  if (!sinceStaleCheck().isValid() || sinceStaleCheck().elapsed() >= kStaleCheckMs) closeStaleParked();
}

void parkQuery(std::unique_ptr<TQuery::Impl> d) {
  if (!d || !d->conn || !d->openPlan.valid || !d->locks.empty() || d->liveLock || !d->ops.empty()) return;
  if (!sqlite3_get_autocommit(d->conn->db())) return;
  // A spilled result goes with its connection: emptying it first would only
  // write the pages it frees.
  try {
    if (resultSpilled(*d->conn)) return;
  } catch (const EDatabaseError&) {
    return;
  }
  // The rows of the last result are of no use to the next query.
  if (!d->resultLayout.isEmpty() &&
      sqlite3_exec(d->conn->db(), "DELETE FROM temp._r", nullptr, nullptr, nullptr) != SQLITE_OK)
    return;
  d->live = false;
  d->baseTable.clear();
  d->basePath.clear();
  d->baseColumns.clear();
  d->firstTableName.clear();
  checkParkedNowAndThen();
  auto& parked = parkedQueries();
  parked.push_back(std::move(d));
  while (parked.size() > kParkedQueries) parked.pop_front();
  // The newest keep their caches within the bound; older ones give theirs back.
  qint64 total = 0;
  for (auto it = parked.rbegin(); it != parked.rend(); ++it) {
    sqlite3* db = (*it)->conn->db();
    qint64 used = cacheUsed(db);
    if (total + used > kParkedCacheTotal) {
      sqlite3_db_release_memory(db);
      used = cacheUsed(db);
    }
    total += used;
  }
  watchParked();
}

std::unique_ptr<TQuery::Impl> unparkQuery(const QString& text, const QString& folder, bool allowPaths) {
  checkParkedNowAndThen();
  auto& parked = parkedQueries();
  for (auto it = parked.rbegin(); it != parked.rend(); ++it) {
    const auto& p = (*it)->openPlan;
    if (p.text != text || p.folder != folder || p.allowPaths != allowPaths) continue;
    std::unique_ptr<TQuery::Impl> d = std::move(*it);
    parked.erase(std::next(it).base());
    return d;
  }
  return nullptr;
}
}  // namespace

void dbi::closeStaleKeptQueries() {
  closeStaleParked();
  closeStaleIdleDescriptors();
}

TQuery::~TQuery() {
  try {
    Close();
  } catch (...) {
  }
  if (link_) link_->setDataSource(nullptr);
  try {
    parkQuery(std::move(q_));
  } catch (...) {
  }
}

void TQuery::setSQL(const QString& text) {
  sql_ = text.split(QLatin1Char('\n'));
}

TParams& TQuery::Params() {
  // The lines as last read share their data with sql_ until it is changed,
  // so an unchanged text is told at once (each bound value asks).
  if (sql_ != paramsForLines_) {
    const QString t = Text();
    if (t != paramsFor_) {
      params_.SetNames(dbi::paramNamesOf(t));
      paramsFor_ = t;
    }
    paramsForLines_ = sql_;
  }
  return params_;
}

TParam* TQuery::ParamByName(const QString& name) { return Params().ParamByName(name); }

TDataSource* TQuery::DataSource() const { return link_ ? link_->DataSource() : nullptr; }

void TQuery::setDataSource(TDataSource* s) {
  if (!s) {
    link_.reset();
    return;
  }
  if (!link_) link_ = std::make_unique<ParamLink>(this);
  link_->setDataSource(s);
}

void TQuery::ParamsChangedByMaster() {
  if (!Active() || state_ != dsBrowse) return;
  Close();
  Open();
}

void TQuery::Open() {
  if (Active() && Text() != openedText_) Close();
  TDataSet::Open();
}

void TQuery::Prepare() {
  Params();
  prepared_ = true;
}

QString TQuery::ContextName() const { return q_->firstTableName.isEmpty() ? Name : q_->firstTableName; }

namespace {

struct Target {
  QString path, base, display;
};

QString canonicalDir(const QString& dir) {
  QFileInfo fi(dir);
  QString c = fi.canonicalFilePath();
  return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

bool isAtOrBelow(const QString& dir, const QString& root) {
  if (root.isEmpty()) return false;
  return dir == root || dir.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// Folders a statement may reach by a path: its own database's and every
// alias's and open database's folder.
bool insideDataFolders(const QString& dir, const QString& folder) {
  const QString d = canonicalDir(dir);
  if (isAtOrBelow(d, canonicalDir(folder))) return true;
  QStringList names;
  Session.GetDatabaseNames(names);
  for (const QString& n : names) {
    QString root;
    try {
      root = Session.ResolveDirectory(n);
    } catch (const EDatabaseError&) {
      continue;
    }
    if (!root.isEmpty() && isAtOrBelow(d, canonicalDir(root))) return true;
  }
  return false;
}

bool looksLikePath(const QString& n) {
  return n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\')) ||
         (n.size() >= 2 && n[1] == QLatin1Char(':') && n[0].isLetter());
}

// Resolves a table name of a statement to its file. ":ALIAS:TABLE" names a
// known database; a path ("C:\DATA\CLIENT.DB", "/srv/data/CLIENT.DB") must lie
// in a data folder or below a drive-map root, unless the query allows paths
// (statements its user types on purpose).
Target resolveTarget(const QString& name, const QString& folder, bool allowPaths) {
  Target t;
  QString n = name.trimmed();
  QString dir = folder;
  if (n.startsWith(QLatin1Char(':'))) {
    int second = int(n.indexOf(QLatin1Char(':'), 1));
    if (second < 0) EngineError(DBIERR_NOSUCHTABLE, n);
    const QString db = n.mid(1, second - 1).trimmed();
    n = n.mid(second + 1);
    if (!allowPaths && !Session.IsAlias(db) && !Session.FindDatabase(db)) EngineError(DBIERR_UNKNOWNDB, db);
    dir = Session.ResolveDirectory(db);
    if (PathMap::isWindowsPath(dir)) dir = PathMap::toLocal(dir);
    if (!allowPaths && looksLikePath(n)) DatabaseErrorFmt(kMsgTableOutsideData, name.trimmed());
  }
  if (looksLikePath(n)) {
    // Drive and UNC paths map below their root and never climb out of it.
    const bool windowsForm = PathMap::isWindowsPath(n);
    const QString local = windowsForm ? PathMap::toLocal(n) : n;
    QFileInfo fi(QDir(dir).absoluteFilePath(local));
    dir = QDir::cleanPath(fi.absolutePath());
    n = fi.fileName();
    if (!allowPaths && !windowsForm && !insideDataFolders(dir, folder))
      DatabaseErrorFmt(kMsgTableOutsideData, name.trimmed());
  }
  t.base = dbi::tableBaseName(n);
  t.display = t.base;
  if (!QFileInfo(dir).isDir()) EngineError(DBIERR_INVALIDPATH, dir);
  t.path = dbi::tableFilePath(dir, n);
  return t;
}

std::vector<Token> significant(const std::vector<Token>& toks) {
  std::vector<Token> out;
  for (const Token& t : toks)
    if (t.kind != Token::Space && t.kind != Token::Comment) out.push_back(t);
  return out;
}

QString nameOf(const Token& t) { return t.kind == Token::DQuote || t.kind == Token::SQuote ? t.value() : t.text; }

// Splits tokens[b,e) at depth-0 commas.
std::vector<std::pair<int, int>> splitCommas(const std::vector<Token>& t, int b, int e) {
  std::vector<std::pair<int, int>> parts;
  int depth = 0, start = b;
  for (int i = b; i < e; ++i) {
    if (t[size_t(i)].op("(")) ++depth;
    else if (t[size_t(i)].op(")")) --depth;
    else if (depth == 0 && t[size_t(i)].op(",")) {
      parts.emplace_back(start, i);
      start = i + 1;
    }
  }
  if (start < e) parts.emplace_back(start, e);
  return parts;
}

QString joinText(const std::vector<Token>& t, int b, int e) {
  QString s;
  for (int i = b; i < e; ++i) {
    const Token& x = t[size_t(i)];
    if (!s.isEmpty() && x.kind == Token::Ident && (s.back().isLetterOrNumber())) s += QLatin1Char(' ');
    s += x.text;
  }
  return s;
}

[[noreturn]] void syntaxError(const QString& detail) { EngineError(DBIERR_SQLERROR, QString(), detail); }

}  // namespace

// Runs CREATE/DROP/ALTER on table files. Returns false when not DDL.
static bool runDdl(const std::vector<Token>& all, const QString& folder, bool allowPaths) {
  std::vector<Token> t = significant(all);
  if (t.size() < 3) return false;
  auto kw = [&](size_t i, const char* w) { return i < t.size() && t[i].is(w); };
  if (kw(0, "CREATE") && kw(1, "TABLE")) {
    Target tg = resolveTarget(nameOf(t[2]), folder, allowPaths);
    size_t open = 3;
    if (open >= t.size() || !t[open].op("(")) syntaxError(QStringLiteral("CREATE TABLE without columns"));
    int close = int(t.size()) - 1;
    while (close > int(open) && !t[size_t(close)].op(")")) --close;
    TFieldDefs defs;
    TIndexDefs idx;
    for (auto [b, e] : splitCommas(t, int(open) + 1, close)) {
      if (b >= e) continue;
      if (t[size_t(b)].is("PRIMARY")) {
        int p = b + 1;
        while (p < e && !t[size_t(p)].op("(")) ++p;
        QStringList fields;
        for (int k = p + 1; k < e; ++k)
          if (t[size_t(k)].kind == Token::Ident || t[size_t(k)].kind == Token::DQuote) fields << nameOf(t[size_t(k)]);
        idx.Add(QString(), fields.join(QLatin1Char(';')), ixPrimary);
        continue;
      }
      QString col = nameOf(t[size_t(b)]);
      int te = b + 1;
      int depth = 0;
      while (te < e) {
        const Token& x = t[size_t(te)];
        if (x.op("(")) ++depth;
        if (x.op(")")) --depth;
        if (depth == 0 && (x.is("NOT") || x.is("NULL") || x.is("DEFAULT") || x.is("PRIMARY") || x.is("UNIQUE") ||
                           x.is("CHECK")))
          break;
        ++te;
      }
      QString decl = joinText(t, b + 1, te).toUpper();
      TDeclaredType d = ParseDeclaredType(decl);
      TFieldDef& f = defs.Add(col, d.type == ftUnknown ? ftString : d.type, d.size);
      f.Precision = d.precision;
      f.Scale = d.scale;
      f.Declared = decl;
    }
    dbi::createTableFile(tg.path, tg.base, defs, idx);
    return true;
  }
  if (kw(0, "CREATE") && (kw(1, "INDEX") || (kw(1, "UNIQUE") && kw(2, "INDEX")))) {
    bool unique = kw(1, "UNIQUE");
    size_t i = unique ? 3 : 2;
    if (i >= t.size()) syntaxError(QStringLiteral("CREATE INDEX without a name"));
    QString name = nameOf(t[i]);
    if (!kw(i + 1, "ON") || i + 2 >= t.size()) syntaxError(QStringLiteral("CREATE INDEX without ON"));
    Target tg = resolveTarget(nameOf(t[i + 2]), folder, allowPaths);
    QStringList fields;
    bool desc = false;
    for (size_t k = i + 3; k < t.size(); ++k) {
      if (t[k].is("DESC")) desc = true;
      else if (t[k].is("ASC")) continue;
      else if (t[k].kind == Token::Ident || t[k].kind == Token::DQuote) fields << nameOf(t[k]);
    }
    if (!QFileInfo::exists(tg.path)) EngineError(DBIERR_NOSUCHTABLE, tg.display);
    dbi::FileLockRef lock(tg.path, false, tg.display);
    auto c = dbi::Connection::open(tg.path, false, tg.display);
    dbi::TableSchema s = dbi::readSchema(*c);
    dbi::Transaction tx(*c);
    dbi::addIndex(*c, s, name, fields.join(QLatin1Char(';')),
                  (unique ? ixUnique : 0u) | (desc ? ixDescending : 0u));
    tx.commit();
    return true;
  }
  if (kw(0, "DROP") && kw(1, "TABLE")) {
    Target tg = resolveTarget(nameOf(t[2]), folder, allowPaths);
    if (!QFileInfo::exists(tg.path)) EngineError(DBIERR_NOSUCHTABLE, tg.display);
    if (!dbi::fileIsFree(tg.path)) EngineError(DBIERR_FILEBUSY, tg.display);
    if (!QFile::remove(tg.path)) EngineError(DBIERR_IOERROR, tg.display);
    QFile::remove(tg.path + QStringLiteral("-journal"));
    dbi::closeStaleKeptQueries();
    return true;
  }
  if (kw(0, "DROP") && kw(1, "INDEX")) {
    // DROP INDEX table.index | DROP INDEX index ON table
    QString table, index;
    if (t.size() >= 5 && t[3].op(".")) {
      table = nameOf(t[2]);
      index = nameOf(t[4]);
    } else if (t.size() >= 5 && t[3].is("ON")) {
      index = nameOf(t[2]);
      table = nameOf(t[4]);
    } else {
      syntaxError(QStringLiteral("DROP INDEX needs table.index"));
    }
    Target tg = resolveTarget(table, folder, allowPaths);
    if (!QFileInfo::exists(tg.path)) EngineError(DBIERR_NOSUCHTABLE, tg.display);
    dbi::FileLockRef lock(tg.path, false, tg.display);
    auto c = dbi::Connection::open(tg.path, false, tg.display);
    dbi::TableSchema s = dbi::readSchema(*c);
    dbi::dropIndex(*c, s, index.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0 ? QString() : index);
    return true;
  }
  if (kw(0, "ALTER") && kw(1, "TABLE")) {
    Target tg = resolveTarget(nameOf(t[2]), folder, allowPaths);
    if (!QFileInfo::exists(tg.path)) EngineError(DBIERR_NOSUCHTABLE, tg.display);
    dbi::FileLockRef lock(tg.path, true, tg.display);
    auto c = dbi::Connection::open(tg.path, false, tg.display);
    dbi::TableSchema s = dbi::readSchema(*c);
    dbi::Transaction tx(*c);
    for (auto [b, e] : splitCommas(t, 3, int(t.size()))) {
      if (b >= e) continue;
      int k = b;
      bool add = t[size_t(k)].is("ADD");
      bool drop = t[size_t(k)].is("DROP");
      if (!add && !drop) syntaxError(QStringLiteral("ALTER TABLE expects ADD or DROP"));
      ++k;
      if (k < e && t[size_t(k)].is("COLUMN")) ++k;
      if (k >= e) syntaxError(QStringLiteral("ALTER TABLE without a column"));
      QString col = nameOf(t[size_t(k)]);
      if (add) {
        QString decl = joinText(t, k + 1, e).toUpper();
        dbi::addColumn(*c, s, col, decl);
      } else {
        c->exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(dbi::quoteIdent(s.table), dbi::quoteIdent(col)));
      }
    }
    tx.commit();
    return true;
  }
  return false;
}

namespace {

[[noreturn]] void notOneStatement() {
  EngineError(DBIERR_SQLERROR, QString(), QStringLiteral("only one statement may be run at a time"));
}

std::vector<Token> singleStatement(const QString& text) {
  // SQLite would stop reading at a NUL and run only the part before it.
  if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
    EngineError(DBIERR_SQLERROR, QString(),
                QStringLiteral("the statement holds a NUL character at position %1").arg(nul + 1));
  std::vector<Token> toks = dbi::tokenize(text);
  // One statement per query: a ';' may only end the text.
  for (size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].op(";")) {
      for (size_t k = i + 1; k < toks.size(); ++k)
        if (toks[k].kind != Token::Space && toks[k].kind != Token::Comment && !toks[k].op(";")) notOneStatement();
      toks.resize(i);
      break;
    }
  }
  return toks;
}

}  // namespace

using Plan = TQuery::Impl::Plan;

static void dropConnection(TQuery::Impl& d) {
  d.openPlan = Plan();
  d.execPlan = Plan();
  d.execStmt.reset();
  d.resultLayout.clear();
  d.attached.clear();
  d.conn.reset();
}

// Statements prepared on the connection may name an attachment about to go.
static void forgetStatements(TQuery::Impl& d) {
  d.openPlan.valid = false;
  d.execPlan.valid = false;
  d.execStmt.reset();
  if (d.conn) d.conn->clearCache();
}

static void detach(TQuery::Impl& d, QHash<QString, TQuery::Impl::Attached>::iterator it) {
  forgetStatements(d);
  sqlite3_exec(d.conn->db(), QStringLiteral("DETACH DATABASE %1").arg(it->schema).toUtf8().constData(), nullptr,
               nullptr, nullptr);
  d.attached.erase(it);
}

static qint64 schemaVersionOf(TQuery::Impl& d, const TQuery::Impl::Attached& a) {
  return d.conn->scalar(a.versionSql).toLongLong();
}

static bool planMatches(const TQuery::Impl& d, const Plan& p, const QString& text, const QString& folder,
                        bool allowPaths) {
  return p.valid && d.conn && p.text == text && p.folder == folder && p.allowPaths == allowPaths;
}

// Whether a plan still fits its files: same text, files not made anew since
// it was translated and, with `sameLayout`, not altered either (a result's
// columns follow the tables'; a statement without a result SQLite prepares
// again by itself). With `lockedIds` (one per file of the plan, as its open
// lock found it) the files are not looked up again.
static bool planCurrent(TQuery::Impl& d, const Plan& p, const QString& text, const QString& folder, bool allowPaths,
                        bool sameLayout, const std::vector<quint64>* lockedIds = nullptr) {
  if (!planMatches(d, p, text, folder, allowPaths)) return false;
  for (size_t i = 0; i < p.files.size(); ++i) {
    const auto& f = p.files[i];
    auto it = d.attached.find(f.key);
    const quint64 id = lockedIds ? (*lockedIds)[i] : inodeOf(f.key);
    if (it == d.attached.end() || id == 0 || id != it->inode) return false;
    if (!sameLayout) continue;
    try {
      if (schemaVersionOf(d, *it) != it->schemaVersion) return false;
    } catch (const EDatabaseError&) {
      return false;
    }
  }
  return true;
}

// Shared open locks on a plan's files for one run.
static void lockFiles(TQuery::Impl& d, const Plan& p) {
  d.locks.clear();
  for (const auto& f : p.files) d.locks.push_back(std::make_unique<dbi::FileLockRef>(f.path, f.display, f.lockHint));
}

// Locks a plan's files when its text still matches and tells whether the
// plan still fits them. The locks' own look at each path answers whether a
// file was made anew, so each file is looked up once a run. A lock that
// cannot be had leaves the answer to a fresh translation (whose locking
// reports why).
static bool lockCurrentPlan(TQuery::Impl& d, const Plan& p, const QString& text, const QString& folder,
                            bool allowPaths, bool sameLayout) {
  if (!planMatches(d, p, text, folder, allowPaths)) return false;
  try {
    lockFiles(d, p);
  } catch (const EDatabaseError&) {
    d.locks.clear();
    return false;
  }
  std::vector<quint64> ids;
  ids.reserve(d.locks.size());
  for (const auto& l : d.locks) ids.push_back(l->fileId());
  if (planCurrent(d, p, text, folder, allowPaths, sameLayout, &ids)) return true;
  d.locks.clear();
  return false;
}

// Translates a statement for the query's connection, attaching the files it
// names (and detaching the least recently used others when the engine's
// limit of attached files is reached).
static void translateFor(TQuery::Impl& d, const std::vector<Token>& toks, const QString& text, const QString& folder,
                         bool allowPaths, Plan& plan) {
  if (!d.conn) d.conn = openQueryConnection();
  plan = Plan();
  plan.text = text;
  plan.folder = folder;
  plan.allowPaths = allowPaths;
  // Ten files at once, as a stock SQLite allows: a query kept for reuse
  // holds its files (descriptors, page caches) open, and the project's
  // SQLite, built to attach 125 for transactions, would let it keep many.
  sqlite3_limit(d.conn->db(), SQLITE_LIMIT_ATTACHED, 10);
  const int limit = sqlite3_limit(d.conn->db(), SQLITE_LIMIT_ATTACHED, -1);
  QSet<QString> used;
  dbi::TranslateContext ctx;
  ctx.attach = [&](const QString& name, std::vector<dbi::Column>& cols) -> QString {
    Target tg = resolveTarget(name, folder, allowPaths);
    if (!QFileInfo::exists(tg.path)) EngineError(DBIERR_NOSUCHTABLE, tg.display);
    QString key = QFileInfo(tg.path).absoluteFilePath();
    auto it = d.attached.find(key);
    quint64 ino = inodeOf(key);
    if (it != d.attached.end() && !used.contains(key)) {
      // Made anew or altered since it was attached: attach it afresh.
      bool stale = it->inode != ino;
      if (!stale) {
        try {
          stale = schemaVersionOf(d, *it) != it->schemaVersion;
        } catch (const EDatabaseError&) {
          stale = true;
        }
      }
      if (stale) {
        detach(d, it);
        it = d.attached.end();
      }
    }
    if (it == d.attached.end()) {
      if (int(d.attached.size()) >= limit) {
        auto victim = d.attached.end();
        for (auto a = d.attached.begin(); a != d.attached.end(); ++a)
          if (!used.contains(a.key()) && (victim == d.attached.end() || a->lastUse < victim->lastUse)) victim = a;
        if (victim == d.attached.end()) DatabaseErrorFmt(kMsgTooManyTables, QString::number(limit));
        detach(d, victim);
      }
      TQuery::Impl::Attached a;
      a.schema = QStringLiteral("s%1").arg(++d.attachSeq);
      a.versionSql = QStringLiteral("PRAGMA %1.schema_version").arg(a.schema);
      a.inode = ino;
      d.conn->exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(a.schema), {key});
      dbi::cacheAsTable(*d.conn, a.schema);
      QVariant tn = d.conn->scalar(
          QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND substr(name, 1, 10) <> "
                         "'__corvanta' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid LIMIT 1")
              .arg(a.schema));
      if (!tn.isValid()) {
        sqlite3_exec(d.conn->db(), QStringLiteral("DETACH DATABASE %1").arg(a.schema).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
        EngineError(DBIERR_CORRUPT, tg.display);
      }
      a.table = tn.toString();
      a.schemaVersion = schemaVersionOf(d, a);
      dbi::Stmt& st = d.conn->cached(QStringLiteral("SELECT name, type FROM %1.pragma_table_info(?)").arg(a.schema));
      {
        dbi::StmtUse u(st);
        st.bind(1, a.table);
        while (st.step()) a.columns.push_back({st.text(0), ParseDeclaredType(st.text(1)).type});
      }
      it = d.attached.insert(key, a);
    }
    it->lastUse = ++d.useSeq;
    if (!used.contains(key)) {
      used.insert(key);
      plan.files.push_back({tg.path, tg.display, key});
    }
    cols = it->columns;
    if (plan.firstTableName.isEmpty()) plan.firstTableName = tg.display;
    return it->schema + QLatin1Char('.') + dbi::quoteIdent(it->table);
  };
  plan.tr = dbi::translateStatement(toks, ctx);
  plan.valid = true;
}

// Prepares a translated statement; anything after its end is refused.
static std::unique_ptr<dbi::Stmt> prepareOne(dbi::Connection& c, const QString& sql) {
  QString rest;
  auto st = c.prepare(sql, &rest);
  for (const Token& t : dbi::tokenize(rest))
    if (t.kind != Token::Space && t.kind != Token::Comment && !t.op(";")) notOneStatement();
  if (!st) DatabaseError(QString::fromUtf8(kMsgNoSql));
  return st;
}

static void bindArgs(TQuery& q, dbi::Stmt& s, const dbi::Translated& tr) {
  int i = 1;
  // Parameters are listed in the order they first appear, so the one after
  // the last found is most often the next one named.
  const TParams& params = q.Params();
  int nextParam = 0;
  for (const dbi::BoundArg& a : tr.args) {
    if (a.param.isEmpty()) {
      s.bind(i++, a.value);
      continue;
    }
    TParam* p = nullptr;
    if (nextParam < params.Count() && params[nextParam]->Name().compare(a.param, Qt::CaseInsensitive) == 0)
      p = params[nextParam++];
    else if ((p = params.FindParam(a.param)))
      for (int k = 0; k < params.Count(); ++k)
        if (params[k] == p) nextParam = k + 1;
    QVariant v;
    if (p && p->Bound()) {
      v = p->Value();
      if (v.typeId() == QMetaType::Bool) v = v.toBool() ? 1 : 0;
      // A short date given as text compares with stored dates like a literal.
      if (v.typeId() == QMetaType::QString) {
        QVariant lv = dbi::literalValue(v.toString());
        if (lv.typeId() == QMetaType::QString) v = lv;
      }
    } else if (q.DataSource() && q.DataSource()->DataSet() && q.DataSource()->DataSet()->Active()) {
      if (TField* f = q.DataSource()->DataSet()->FindField(a.param)) v = dbi::toStorage(f->Value(), f->DataType());
    }
    s.bind(i++, v);
  }
}

void TQuery::ExecSQL() {
  CheckInactive();
  QString text = Text();
  rowsAffected_ = 0;
  struct Release {
    TQuery::Impl& d;
    ~Release() { d.locks.clear(); }
  } release{*q_};
  const QString folder = Directory();
  Plan& plan = q_->execPlan;
  if (!q_->execStmt || !lockCurrentPlan(*q_, plan, text, folder, allowTablePaths_, false)) {
    q_->execStmt.reset();
    std::vector<Token> toks = singleStatement(text);
    if (significant(toks).empty()) DatabaseError(QString::fromUtf8(kMsgNoSql));
    if (runDdl(toks, folder, allowTablePaths_)) {
      // The files' layouts changed under the attachments: start afresh.
      dropConnection(*q_);
      return;
    }
    translateFor(*q_, toks, text, folder, allowTablePaths_, plan);
    {
      dbi::Connection::UserText userText(*q_->conn, allowTablePaths_);
      q_->execStmt = prepareOne(*q_->conn, plan.tr.sql);
    }
    lockFiles(*q_, plan);
  }
  q_->firstTableName = plan.firstTableName;
  dbi::Stmt& st = *q_->execStmt;
  st.reset();
  bindArgs(*this, st, plan.tr);
  dbi::LockedRowCheck lockedRows(*q_->conn, st.get());  // rows other sessions hold are refused
  try {
    dbi::Connection::UserText userText(*q_->conn, allowTablePaths_);
    while (st.step()) {
    }
  } catch (EDBEngineError& e) {
    st.reset();
    dbi::rethrowTableError(e, *q_->conn, ContextName());
  }
  st.reset();
  lockedRows.finish();
  rowsAffected_ = sqlite3_changes(q_->conn->db());
}

QString TQuery::TranslatedSQL() {
  std::vector<Token> toks = singleStatement(Text());
  Plan plan;
  translateFor(*q_, toks, Text(), Directory(), allowTablePaths_, plan);
  return plan.tr.sql;
}

// Output columns of a SELECT and the statement that copies its rows into
// temp._r (kept in the plan, so a reopen prepares nothing).
static void describeResult(TQuery::Impl& d, Plan& p, bool requestLive) {
  std::unique_ptr<dbi::Stmt> st;
  {
    dbi::Connection::UserText userText(*d.conn, p.allowPaths);
    st = prepareOne(*d.conn, p.tr.sql);
  }
  const int n = st->columnCount();
  p.names.clear();
  p.decls.clear();
  p.origins.clear();
  if (n == 0) return;
  // Output names, duplicates numbered Name_1, Name_2.
  QHash<QString, int> seen;
  bool liveOk = requestLive && p.tr.singleTable;
  for (int i = 0; i < n; ++i) {
    QString name = QString::fromUtf8(sqlite3_column_name(st->get(), i));
    QString key = name.toUpper();
    int k = seen.value(key, 0);
    seen[key] = k + 1;
    if (k > 0) {
      QString cand;
      do {
        cand = QStringLiteral("%1_%2").arg(name).arg(k++);
      } while (seen.contains(cand.toUpper()));
      seen[key] = k;
      seen[cand.toUpper()] = 1;
      name = cand;
    }
    p.names << name;
    const char* dt = sqlite3_column_decltype(st->get(), i);
    p.decls << (dt ? QString::fromUtf8(dt) : QString());
    const char* origin = sqlite3_column_origin_name(st->get(), i);
    p.origins << (origin ? QString::fromUtf8(origin) : QString());
    if (!origin) liveOk = false;
  }
  for (int i = 0; i < n && liveOk; ++i)
    for (int j = i + 1; j < n; ++j)
      if (p.origins[i].compare(p.origins[j], Qt::CaseInsensitive) == 0) liveOk = false;
  QString select = p.tr.sql.trimmed();
  if (liveOk) {
    if (select.left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0) liveOk = false;
    else select = QStringLiteral("SELECT rowid AS __rid, ") + select.mid(6);
  }
  // The result's columns take no type: its rows are copies of what the
  // statement gave, kept as they came (a declared type would have each
  // value tried for a conversion once more as it is copied).
  QStringList cols;
  for (int i = 0; i < n; ++i) cols << dbi::quoteIdent(p.names[i]);
  if (liveOk) cols.prepend(QStringLiteral("__rid INTEGER"));
  p.liveOk = liveOk;
  p.layout = cols.join(QStringLiteral(", "));
  p.insertSql = QStringLiteral("INSERT INTO temp._r ") + select;
}

namespace {
// A read transaction over an open: each attached file is locked, checked for
// changes and read once, not once per statement.
// Its statements are prepared once per connection, not parsed on each open.
struct ReadTransaction {
  dbi::Connection& c;
  bool open = false;
  void begin() {
    // A BEGIN that fails runs again through exec, which names the error.
    if (!c.run(dbi::Connection::Txn::Begin)) c.exec(QStringLiteral("BEGIN"), {});
    open = true;
  }
  void end(bool commit) {
    if (!open) return;
    open = false;
    c.run(commit ? dbi::Connection::Txn::Commit : dbi::Connection::Txn::Rollback);
    if (!sqlite3_get_autocommit(c.db())) sqlite3_exec(c.db(), commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  }
  ~ReadTransaction() { end(false); }
};
}  // namespace

void TQuery::InternalOpen() {
  if (openedText_.isNull() || sql_ != openedLines_) {
    openedText_ = Text();
    openedLines_ = sql_;
  }
  const QString folder = Directory();
  if (!q_->conn)
    if (auto d = unparkQuery(openedText_, folder, allowTablePaths_)) q_ = std::move(d);
  q_->ops.clear();
  Plan& plan = q_->openPlan;
  if (!q_->conn) q_->conn = openQueryConnection();
  auto& conn = q_->conn;
  struct Release {
    TQuery::Impl& d;
    ~Release() { d.locks.clear(); }
  } release{*q_};
  ReadTransaction tx{*conn};
  // Translates the statement afresh for its files (attaching them anew
  // where they were made anew or altered) and locks them for this run.
  auto translateAfresh = [&] {
    // Attaching is not possible inside a transaction.
    tx.end(false);
    q_->locks.clear();
    std::vector<Token> toks = singleStatement(openedText_);
    if (significant(toks).empty()) DatabaseError(QString::fromUtf8(kMsgNoSql));
    if (runDdl(toks, folder, allowTablePaths_)) {
      dropConnection(*q_);
      DatabaseError(QString::fromUtf8(kMsgNoResultSet));
    }
    translateFor(*q_, toks, openedText_, folder, allowTablePaths_, plan);
    try {
      describeResult(*q_, plan, requestLive_);
    } catch (...) {
      plan.valid = false;
      throw;
    }
    if (!plan.names.isEmpty()) tx.begin();
    lockFiles(*q_, plan);
  };
  // A kept plan is reused while its files are the ones it was made for
  // (their open locks' look at each path tells). Whether one of them was
  // altered since is left to SQLite, which reads each file's schema cookie
  // under its shared lock as the statement starts: a statement made for an
  // older schema is prepared again (or fails), and only then are the
  // files' schema versions asked and the plan made afresh if one moved.
  // The last result's rows go before the read transaction starts: pages
  // freed inside it would be saved to its journal again as the new rows
  // take them over. A result of a few rows (a page or so) goes inside it:
  // one transaction then journals the page once, where two would each.
  bool emptied = false;
  if (!q_->resultLayout.isEmpty() && q_->lastResultRows > Impl::kFewResultRows) {
    conn->exec(QStringLiteral("DELETE FROM temp._r"), {});
    emptied = true;
  }
  if (plan.valid) tx.begin();
  bool reused = lockCurrentPlan(*q_, plan, openedText_, folder, allowTablePaths_, false);
  if (!reused) translateAfresh();
  q_->firstTableName = plan.firstTableName;
  if (plan.names.isEmpty()) {
    tx.end(false);
    dbi::Connection::UserText userText(*conn, allowTablePaths_);
    auto st = prepareOne(*conn, plan.tr.sql);
    bindArgs(*this, *st, plan.tr);
    while (st->step()) {
    }
    rowsAffected_ = sqlite3_changes(conn->db());
    plan.valid = false;
    DatabaseError(QString::fromUtf8(kMsgNoResultSet));
  }
  for (;;) {
    // The result table keeps its layout between opens of the same statement:
    // emptying it leaves the connection's prepared statements valid.
    // (A failed open leaves the layout unknown, so the next one makes it anew.)
    if (q_->resultLayout != plan.layout) {
      q_->resultLayout.clear();
      conn->exec(QStringLiteral("DROP TABLE IF EXISTS temp._r"));
      conn->exec(QStringLiteral("CREATE TEMP TABLE _r (%1)").arg(plan.layout));
    } else {
      q_->resultLayout.clear();
      if (!emptied) conn->exec(QStringLiteral("DELETE FROM temp._r"), {});
    }
    emptied = false;
    std::optional<EDBEngineError> failed;
    bool prepared = false;
    {
      dbi::Connection::UserText userText(*conn, allowTablePaths_);
      dbi::Stmt& ins = conn->cached(plan.insertSql);
      dbi::StmtUse use(ins);
      const int before = sqlite3_stmt_status(ins.get(), SQLITE_STMTSTATUS_REPREPARE, 0);
      bindArgs(*this, ins, plan.tr);
      try {
        while (ins.step()) {
        }
      } catch (EDBEngineError& e) {
        failed = e;
      }
      prepared = sqlite3_stmt_status(ins.get(), SQLITE_STMTSTATUS_REPREPARE, 0) != before;
      q_->lastResultRows = failed ? Impl::kManyResultRows : sqlite3_changes64(conn->db());
    }
    if (reused && (failed || prepared)) {
      bool current = false;
      try {
        current = planCurrent(*q_, plan, openedText_, folder, allowTablePaths_, true);
      } catch (const EDatabaseError&) {
      }
      if (!current) {
        // A file was altered since the plan was made: make it afresh and
        // read the rows again under the new plan.
        reused = false;
        q_->resultLayout.clear();
        translateAfresh();
        continue;
      }
    }
    if (failed) EngineError(failed->ErrorCode(), ContextName(), failed->Detail());
    break;
  }
  tx.end(true);
  q_->resultLayout = plan.layout;
  const int n = int(plan.names.size());
  const QStringList& names = plan.names;
  const QStringList& decls = plan.decls;
  const bool liveOk = plan.liveOk;
  // Field definitions: declared types, else what the values hold.
  TFieldDefs defs;
  bool fromValues = false;
  for (int i = 0; i < n && !plan.defsKnown; ++i) {
    TDeclaredType d = ParseDeclaredType(decls[i]);
    fromValues = fromValues || d.type == ftUnknown;
    if (d.type == ftUnknown) {
      QString col = dbi::quoteIdent(names[i]);
      QString ty = conn->scalar(QStringLiteral("SELECT typeof(%1) FROM temp._r WHERE %1 IS NOT NULL LIMIT 1").arg(col))
                       .toString();
      if (ty == QLatin1String("integer")) {
        qint64 mx = conn->scalar(QStringLiteral("SELECT max(abs(%1)) FROM temp._r").arg(col)).toLongLong();
        d.type = mx > 2147483647LL ? ftLargeint : ftInteger;
      } else if (ty == QLatin1String("real")) {
        d.type = ftFloat;
      } else if (ty == QLatin1String("blob")) {
        d.type = ftBlob;
      } else {
        d.type = ftString;
        int len = conn->scalar(QStringLiteral("SELECT max(length(%1)) FROM temp._r").arg(col)).toInt();
        d.size = std::max(len, 1);
      }
    }
    TFieldDef& f = defs.Add(names[i], d.type, d.size);
    f.Precision = d.precision;
    f.Scale = d.scale;
    f.Declared = decls[i];
  }
  if (plan.defsKnown) {
    defs = plan.defs;
  } else if (!fromValues) {
    plan.defs = defs;
    plan.defsKnown = true;
  }
  c_->conn = conn;
  c_->from = QStringLiteral("temp._r");
  c_->table = c_->from;
  c_->columns = names;
  if (plan.quoted.size() != names.size()) {
    c_->quotedColumns();
    plan.quoted = c_->quoted;
    plan.selectList = c_->selectListText;
  } else {
    c_->quoted = plan.quoted;
    c_->quotedFor = names;
    c_->selectListText = plan.selectList;
  }
  c_->types.clear();
  for (const TFieldDef& f : defs) c_->types.push_back(f.DataType);
  c_->keyColumn.assign(size_t(n), false);
  c_->autoInc.assign(size_t(n), false);
  c_->order.clear();
  c_->readOnly = !liveOk;
  q_->live = liveOk;
  if (liveOk) {
    q_->baseTable = plan.tr.firstTable;
    q_->baseColumns = plan.origins;
    if (!plan.files.empty())
      q_->liveLock = std::make_unique<dbi::FileLockRef>(plan.files.front().path, false, plan.files.front().display);
  }
  c_->pieces = q_->pieces;
  c_->seekMemo = q_->seekMemo;
  BindFields(defs, {});
  if (liveOk) {
    // The base table's AUTOINC columns stay read-only in a live result.
    for (int i = 0; i < n; ++i)
      if (defs[i].DataType == ftAutoInc) fields_[size_t(i)]->setReadOnly(true);
  }
}

void TQuery::InternalClose() {
  if (c_) {
    q_->pieces = c_->pieces;
    q_->seekMemo = c_->seekMemo;
  }
  q_->locks.clear();
  q_->liveLock.reset();
  q_->ops.clear();
  q_->live = false;
}

bool TQuery::CanModify() const { return Active() && q_->live; }

bool TQuery::UpdatesPending() const { return !q_->ops.empty(); }

namespace {

std::vector<QVariant> tempRow(dbi::Connection& c, const QStringList& names, qint64 rowid) {
  QStringList cols;
  for (const QString& n : names) cols << dbi::quoteIdent(n);
  dbi::Stmt& s = c.cached(QStringLiteral("SELECT %1 FROM temp._r WHERE rowid = ?").arg(cols.join(QStringLiteral(", "))));
  dbi::StmtUse u(s);
  s.bind(1, rowid);
  std::vector<QVariant> out;
  if (s.step())
    for (int i = 0; i < names.size(); ++i) out.push_back(s.value(i));
  return out;
}

}  // namespace

static qint64 baseInsert(TQuery::Impl& d, const std::vector<QVariant>& values) {
  QStringList cols, qs;
  std::vector<QVariant> args;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i].isValid() || values[i].isNull()) continue;
    cols << dbi::quoteIdent(d.baseColumns[int(i)]);
    qs << QStringLiteral("?");
    args.push_back(values[i]);
  }
  QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(d.baseTable)
                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(d.baseTable, cols.join(QStringLiteral(", ")), qs.join(QStringLiteral(", ")));
  d.conn->exec(sql, args);
  return sqlite3_last_insert_rowid(d.conn->db());
}

static void baseUpdate(TQuery::Impl& d, qint64 baseRowid, const std::vector<QVariant>& values,
                       const std::vector<bool>& changed) {
  QStringList sets;
  std::vector<QVariant> args;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!changed[i]) continue;
    sets << dbi::quoteIdent(d.baseColumns[int(i)]) + QStringLiteral(" = ?");
    args.push_back(values[i]);
  }
  if (sets.isEmpty()) return;
  args.push_back(baseRowid);
  d.conn->exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(d.baseTable, sets.join(QStringLiteral(", "))),
               args);
  if (sqlite3_changes(d.conn->db()) == 0) EngineError(DBIERR_KEYDELETED, d.firstTableName);
}

static qint64 ridOf(TQuery::Impl& d, qint64 tempRowid) {
  return d.conn->scalar(QStringLiteral("SELECT __rid FROM temp._r WHERE rowid = ?"), {tempRowid}).toLongLong();
}

qint64 TQuery::InternalInsert(const std::vector<QVariant>& values) {
  if (!q_->live) DatabaseError(QString::fromUtf8(kMsgReadOnlyDataSet));
  if (cachedUpdates_) {
    qint64 id = TDataSet::InternalInsert(values);
    q_->ops.push_back({0, id, 0});
    return id;
  }
  qint64 rid;
  try {
    rid = baseInsert(*q_, values);
  } catch (EDBEngineError& e) {
    EngineError(e.ErrorCode(), ContextName(), e.Detail());
  }
  // Read the stored row back (numbered columns) into the result.
  QStringList cols;
  for (const QString& b : q_->baseColumns) cols << dbi::quoteIdent(b);
  std::vector<QVariant> stored;
  {
    dbi::Stmt& s = q_->conn->cached(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(QStringLiteral(", ")), q_->baseTable));
    dbi::StmtUse u(s);
    s.bind(1, rid);
    if (s.step())
      for (int i = 0; i < cols.size(); ++i) stored.push_back(s.value(i));
  }
  if (stored.empty()) stored = values;
  qint64 id = TDataSet::InternalInsert(stored);
  q_->conn->exec(QStringLiteral("UPDATE temp._r SET __rid = ? WHERE rowid = ?"), {rid, id});
  return id;
}

void TQuery::InternalUpdate(qint64 rowid, const std::vector<QVariant>& values, const std::vector<bool>& changed) {
  if (!q_->live) DatabaseError(QString::fromUtf8(kMsgReadOnlyDataSet));
  if (!cachedUpdates_) {
    try {
      baseUpdate(*q_, ridOf(*q_, rowid), values, changed);
    } catch (EDBEngineError& e) {
      EngineError(e.ErrorCode(), ContextName(), e.Detail());
    }
  } else {
    bool inserted = false;
    for (const auto& op : q_->ops) inserted = inserted || (op.kind == 0 && op.tempRowid == rowid);
    if (!inserted) q_->ops.push_back({1, rowid, 0});
  }
  TDataSet::InternalUpdate(rowid, values, changed);
}

void TQuery::InternalDelete(qint64 rowid) {
  if (!q_->live) DatabaseError(QString::fromUtf8(kMsgReadOnlyDataSet));
  qint64 rid = ridOf(*q_, rowid);
  if (!cachedUpdates_) {
    q_->conn->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(q_->baseTable), {rid});
  } else {
    bool inserted = false;
    for (auto it = q_->ops.begin(); it != q_->ops.end();) {
      if (it->tempRowid == rowid) {
        inserted = inserted || it->kind == 0;
        it = q_->ops.erase(it);
      } else {
        ++it;
      }
    }
    if (!inserted) q_->ops.push_back({2, rowid, rid});
  }
  TDataSet::InternalDelete(rowid);
}

void TQuery::ApplyUpdates() {
  CheckActive();
  CheckBrowseMode();
  if (q_->ops.empty()) return;
  dbi::Transaction tx(*q_->conn);
  for (const auto& op : q_->ops) {
    if (op.kind == 2) {
      q_->conn->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(q_->baseTable), {op.baseRowid});
      continue;
    }
    std::vector<QVariant> vals = tempRow(*q_->conn, c_->columns, op.tempRowid);
    if (vals.empty()) continue;
    if (op.kind == 0) {
      qint64 rid = baseInsert(*q_, vals);
      q_->conn->exec(QStringLiteral("UPDATE temp._r SET __rid = ? WHERE rowid = ?"), {rid, op.tempRowid});
    } else {
      baseUpdate(*q_, ridOf(*q_, op.tempRowid), vals, std::vector<bool>(vals.size(), true));
    }
  }
  tx.commit();
  q_->ops.clear();
}

void TQuery::CommitUpdates() { q_->ops.clear(); }

void TQuery::CancelUpdates() {
  CheckActive();
  if (q_->ops.empty()) return;
  q_->ops.clear();
  // Re-read the result from the tables.
  Close();
  Open();
}
