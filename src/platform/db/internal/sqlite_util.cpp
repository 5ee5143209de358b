#include "platform/db/internal/sqlite_util.h"

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "platform/db/database.h"
#include "platform/db/db_error.h"

namespace dbi {

Stmt::~Stmt() { sqlite3_finalize(s_); }

void Stmt::bind(int i, const QVariant& v) {
  if (!v.isValid() || v.isNull()) {
    sqlite3_bind_null(s_, i);
    return;
  }
  switch (v.typeId()) {
    case QMetaType::Bool:
      sqlite3_bind_int(s_, i, v.toBool() ? 1 : 0);
      break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      sqlite3_bind_int64(s_, i, v.toLongLong());
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      sqlite3_bind_double(s_, i, v.toDouble());
      break;
    case QMetaType::QByteArray: {
      QByteArray b = v.toByteArray();
      sqlite3_bind_blob64(s_, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
      break;
    }
    case QMetaType::QDate:
      sqlite3_bind_text(s_, i, v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8().constData(), -1,
                        SQLITE_TRANSIENT);
      break;
    case QMetaType::QTime:
      sqlite3_bind_text(s_, i, v.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8().constData(), -1,
                        SQLITE_TRANSIENT);
      break;
    case QMetaType::QDateTime: {
      // A date-time at midnight is a date (DATE columns hold "yyyy-MM-dd").
      QDateTime dt = v.toDateTime();
      QString text = dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                              : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
      sqlite3_bind_text(s_, i, text.toUtf8().constData(), -1, SQLITE_TRANSIENT);
      break;
    }
    default: {
      QByteArray u = v.toString().toUtf8();
      sqlite3_bind_text(s_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
  }
}

void Stmt::bindAll(const std::vector<QVariant>& args, int first) {
  for (size_t k = 0; k < args.size(); ++k) bind(first + int(k), args[k]);
}

bool Stmt::step() {
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  int ext = sqlite3_extended_errcode(db_);
  sqlite3_reset(s_);
  (void)ext;
  throwSqlite(db_, rc, QString());
}

void Stmt::reset() {
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
}

QVariant Stmt::value(int col) const {
  switch (sqlite3_column_type(s_, col)) {
    case SQLITE_INTEGER:
      return QVariant(qint64(sqlite3_column_int64(s_, col)));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(s_, col));
    case SQLITE_TEXT:
      return QVariant(text(col));
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(s_, col);
      int n = sqlite3_column_bytes(s_, col);
      return QVariant(QByteArray(static_cast<const char*>(p), n));
    }
    default:
      return QVariant();
  }
}

QString Stmt::text(int col) const {
  const unsigned char* p = sqlite3_column_text(s_, col);
  int n = sqlite3_column_bytes(s_, col);
  return p ? QString::fromUtf8(reinterpret_cast<const char*>(p), n) : QString();
}

std::shared_ptr<Connection> Connection::open(const QString& path, bool create, const QString& context) {
  auto c = std::shared_ptr<Connection>(new Connection);
  c->path_ = path;
  c->context = context;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI * 0;
  if (create) flags |= SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(path.toUtf8().constData(), &c->db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    QString detail = c->db_ ? QString::fromUtf8(sqlite3_errmsg(c->db_)) : QString();
    if (c->db_) sqlite3_close(c->db_);
    c->db_ = nullptr;
    EngineError(DBIERR_CANTOPEN, context, detail);
  }
  sqlite3_extended_result_codes(c->db_, 1);
  // Text the user writes (the query tool, query files, criteria) runs on
  // these connections, so nothing SQL says may corrupt a file or reach
  // memory: defensive mode refuses writable_schema, journal_mode=OFF,
  // schema_version=N and writes to shadow tables; with the schema untrusted,
  // a file made elsewhere runs only harmless functions from its views,
  // triggers and defaults; fts3_tokenizer() cannot register a tokenizer at
  // an address. A library that cannot do this is not used.
  if (sqlite3_db_config(c->db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
      sqlite3_db_config(c->db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK ||
      sqlite3_db_config(c->db_, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 0, nullptr) != SQLITE_OK ||
      sqlite3_db_config(c->db_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr) != SQLITE_OK) {
    sqlite3_close(c->db_);
    c->db_ = nullptr;
    EngineError(DBIERR_CANTOPEN, context, QStringLiteral("the SQLite library has no defensive mode"));
  }
  // Installed before the first statement: setting it later would expire
  // every prepared statement. It refuses nothing outside a UserText scope.
  sqlite3_set_authorizer(c->db_, &Connection::authorize, c.get());
  c->setBusyTimeout(Session.BusyTimeout());
  // Shared folders: classic rollback journal (no WAL), no memory-mapped I/O.
  // Durability: every commit (each Post outside a batch) is synced to the
  // disk, journal and table file alike, before it returns. A process killed
  // after Post returned loses nothing (the data has left it), and neither
  // does a crash of the machine or file server that holds the folder; stated
  // here rather than left to how the library was built.
  const QByteArray settings =
      "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-" + QByteArray::number(kTableCacheKiB) + "; PRAGMA synchronous=FULL";
  sqlite3_exec(c->db_, settings.constData(), nullptr, nullptr, nullptr);
  return c;
}

Connection::~Connection() {
  cache_.clear();
  for (auto& t : txn_) t.reset();
  if (db_) sqlite3_close_v2(db_);
}

Stmt& Connection::cached(const QString& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) return **it;
  QByteArray u = sql.toUtf8();
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v3(db_, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
  if (rc != SQLITE_OK) throwSqlite(db_, rc, context);
  if (cache_.size() > 200) {
    // Statements a caller is stepping or holds in a StmtUse scope stay:
    // freeing one would leave the caller's reference dangling.
    for (auto i = cache_.begin(); i != cache_.end();) {
      if ((*i)->uses_ == 0 && !sqlite3_stmt_busy((*i)->get())) i = cache_.erase(i);
      else ++i;
    }
    cacheGeneration_ = newGeneration();
  }
  auto st = std::make_shared<Stmt>(db_, s);
  cache_.insert(sql, st);
  return *st;
}

bool Connection::run(Txn t) {
  static const char* const kSql[] = {"BEGIN", "COMMIT", "ROLLBACK"};
  std::unique_ptr<Stmt>& st = txn_[int(t)];
  if (!st) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v3(db_, kSql[int(t)], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) return false;
    st = std::make_unique<Stmt>(db_, s);
  }
  const int rc = sqlite3_step(st->get());
  sqlite3_reset(st->get());
  return rc == SQLITE_DONE;
}

std::unique_ptr<Stmt> Connection::prepare(const QString& sql, QString* rest) {
  QByteArray u = sql.toUtf8();
  sqlite3_stmt* s = nullptr;
  const char* t = nullptr;
  int rc = sqlite3_prepare_v2(db_, u.constData(), int(u.size()), &s, &t);
  if (rc != SQLITE_OK) throwSqlite(db_, rc, context);
  if (rest) *rest = QString::fromUtf8(t, qsizetype(u.constData() + u.size() - t));
  if (!s) return nullptr;
  return std::make_unique<Stmt>(db_, s);
}

void Connection::exec(const QString& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
  if (err) sqlite3_free(err);
  if (rc != SQLITE_OK) throwSqlite(db_, rc, context);
}

void Connection::exec(const QString& sql, const std::vector<QVariant>& args) {
  Stmt& s = cached(sql);
  StmtUse u(s);
  s.bindAll(args);
  while (s.step()) {
  }
}

QVariant Connection::scalar(const QString& sql, const std::vector<QVariant>& args) {
  Stmt& s = cached(sql);
  StmtUse u(s);
  s.bindAll(args);
  if (s.step()) return s.value(0);
  return QVariant();
}

void Connection::clearCache() {
  cache_.clear();
  cacheGeneration_ = newGeneration();
}

quint64 Connection::newGeneration() {
  static std::atomic<quint64> last{0};
  return ++last;
}

void Connection::setBusyTimeout(int ms) {
  busyMs_ = ms;
  sqlite3_busy_handler(db_, ms > 0 ? &Connection::busyWait : nullptr, this);
}

// Waits in short, slightly random steps: other workstations commit one
// after another, and a reader polling rarely (as the library's own timeout
// does, up to 100 ms apart) can miss every gap between their commits.
int Connection::busyWait(void* self, int count) {
  auto* c = static_cast<Connection*>(self);
  const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
  if (count == 0) c->busyStart_ = now;
  if (now - c->busyStart_ >= c->busyMs_) return 0;
  thread_local std::minstd_rand rng(std::random_device{}());
  std::this_thread::sleep_for(std::chrono::microseconds(300 + rng() % 1200));
  return 1;
}

namespace {

// Why the authorizer refused the last statement on this thread, for the
// error that follows it.
thread_local QString refusedDetail;

bool namedIn(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (sqlite3_stricmp(name, n) == 0) return true;
  return false;
}

bool filePragma(const char* name) {
  return namedIn(name, {"journal_mode", "locking_mode", "temp_store_directory", "data_store_directory", "temp_store",
                        "mmap_size", "wal_checkpoint", "wal_autocheckpoint", "journal_size_limit"});
}

int refuse(const QString& detail) {
  refusedDetail = detail;
  return SQLITE_DENY;
}

int refuseFileStatement(const QString& statement) {
  return refuse(QString::fromUtf8(kMsgFileStatementRefused).arg(statement));
}

// The statement of the connection now running VACUUM (whose INTO file is
// attached while it runs), if any.
bool vacuumRunning(sqlite3* db) {
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
    if (!sqlite3_stmt_busy(s)) continue;
    const QString sql = QString::fromUtf8(sqlite3_sql(s)).trimmed();
    if (sql.startsWith(QLatin1String("VACUUM"), Qt::CaseInsensitive)) return true;
  }
  return false;
}

}  // namespace

Connection::UserText::UserText(Connection& c, bool allowFiles) : c_(c), allowFiles_(allowFiles) {
  ++c_.userText_;
  if (!allowFiles_) ++c_.restricted_;
}

Connection::UserText::~UserText() {
  --c_.userText_;
  if (!allowFiles_) --c_.restricted_;
}

int Connection::authorize(void* self, int action, const char* a1, const char* a2, const char*, const char*) {
  auto* c = static_cast<Connection*>(self);
  // With one argument it hands out the address of a tokenizer's code, with
  // two it takes one; nothing the program runs needs it.
  if (action == SQLITE_FUNCTION && a2 && sqlite3_stricmp(a2, "fts3_tokenizer") == 0)
    return refuse(QString::fromUtf8(kMsgTokenizerRefused));
  if (c->userText_ == 0) return SQLITE_OK;
  // Reading these is harmless; setting them would undo the defensive set-up.
  if (action == SQLITE_PRAGMA && a1 && a2 && namedIn(a1, {"writable_schema", "trusted_schema"}))
    return refuse(QString::fromUtf8(kMsgSchemaPragmaRefused).arg(QString::fromUtf8(a1).toLower()));
  if (c->restricted_ == 0) return SQLITE_OK;
  switch (action) {
    case SQLITE_ATTACH:
      return refuseFileStatement(vacuumRunning(c->db_) ? QStringLiteral("VACUUM INTO") : QStringLiteral("ATTACH"));
    case SQLITE_DETACH:
      return refuseFileStatement(QStringLiteral("DETACH"));
    case SQLITE_PRAGMA:
      if (a1 && filePragma(a1)) return refuseFileStatement(QStringLiteral("PRAGMA ") + QString::fromUtf8(a1));
      if (a1 && sqlite3_stricmp(a1, "synchronous") == 0) return refuse(QString::fromUtf8(kMsgSyncPragmaRefused));
      return SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

void throwSqlite(sqlite3* db, int rc, const QString& context) {
  int ext = db ? sqlite3_extended_errcode(db) : rc;
  QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
  // A refused statement fails with SQLITE_AUTH, a refused function as a
  // plain error naming it; either way the authorizer's reason is told.
  if (!refusedDetail.isEmpty()) {
    const QString reason = std::exchange(refusedDetail, QString());
    if ((rc & 0xff) == SQLITE_AUTH || detail.startsWith(QLatin1String("not authorized")))
      EngineError(DBIERR_SQLERROR, context, reason);
  }
  switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
      if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
        EngineError(DBIERR_KEYVIOL, context, detail);
      if (ext == SQLITE_CONSTRAINT_NOTNULL) EngineError(DBIERR_REQDERR, context, detail);
      EngineError(DBIERR_KEYVIOL, context, detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      EngineError(DBIERR_FILEBUSY, context, detail);
    case SQLITE_READONLY:
    case SQLITE_PERM:
      EngineError(DBIERR_READONLY, context, detail);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      EngineError(DBIERR_CORRUPT, context, detail);
    case SQLITE_FULL:
      EngineError(DBIERR_DISKFULL, context, detail);
    case SQLITE_CANTOPEN:
      EngineError(DBIERR_CANTOPEN, context, detail);
    case SQLITE_IOERR:
      EngineError(DBIERR_IOERROR, context, detail);
    default:
      if (detail.startsWith(QLatin1String("no such table"))) EngineError(DBIERR_NOSUCHTABLE, context, detail);
      if (detail.startsWith(QLatin1String("no such column"))) EngineError(DBIERR_NOSUCHFIELD, context, detail);
      EngineError(DBIERR_SQLERROR, context, detail);
  }
}

Transaction::Transaction(Connection& c, bool immediate) : c_(c) {
  c_.exec(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction() {
  if (!done_) sqlite3_exec(c_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  c_.exec(QStringLiteral("COMMIT"));
  done_ = true;
}

QString quoteIdent(const QString& name) {
  QString n = name;
  n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

void requireAtomicCommit(Connection& c, const QString& schema, const QString& context) {
  const auto mode = [&] {
    return c.scalar(QStringLiteral("PRAGMA %1.journal_mode").arg(schema)).toString().toLower();
  };
  const auto fit = [](const QString& m) {
    return m == QLatin1String("delete") || m == QLatin1String("truncate") || m == QLatin1String("persist");
  };
  if (!fit(mode())) {
    try {
      c.exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(schema));
    } catch (const EDBEngineError&) {
    }
    if (!fit(mode())) EngineError(DBIERR_FILEBUSY, context, QStringLiteral("the file is not in rollback journal mode"));
  }
  c.exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(schema));
}

void cacheAsTable(Connection& c, const QString& schema) {
  c.exec(QStringLiteral("PRAGMA %1.cache_size=-%2").arg(schema).arg(kTableCacheKiB));
}

void writeAsScratch(Connection& c, const QString& schema) {
  c.exec(QStringLiteral("PRAGMA %1.journal_mode=MEMORY; PRAGMA %1.synchronous=OFF").arg(schema));
}

}  // namespace dbi
