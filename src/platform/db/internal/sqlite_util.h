// SQLite connections and statements used inside the layer.
#pragma once

#include <sqlite3.h>

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

namespace dbi {

class Stmt {
 public:
  Stmt(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
  ~Stmt();
  Stmt(const Stmt&) = delete;
  sqlite3_stmt* get() const { return s_; }
  void bind(int i, const QVariant& v);  // 1-based
  void bindNull(int i) { sqlite3_bind_null(s_, i); }
  void bindAll(const std::vector<QVariant>& args, int first = 1);
  // Steps once; true while a row is available. Throws on error (and resets).
  bool step();
  void reset();
  int columnCount() const { return sqlite3_column_count(s_); }
  QVariant value(int col) const;  // storage value: qint64, double, QString, QByteArray, null
  qint64 int64(int col) const { return sqlite3_column_int64(s_, col); }
  QString text(int col) const;
  bool isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

 private:
  friend class StmtUse;
  friend class Connection;
  sqlite3* db_;
  sqlite3_stmt* s_;
  int uses_ = 0;  // open StmtUse scopes: a full cache never frees it then
};

// Resets a cached statement when leaving scope; while it lasts, the
// statement stays in its connection's cache (a statement cached inside the
// scope may fill the cache, which then lets go of the others).
class StmtUse {
 public:
  explicit StmtUse(Stmt& s) : s_(s) { ++s_.uses_; }
  ~StmtUse() {
    --s_.uses_;
    s_.reset();
  }
  Stmt* operator->() { return &s_; }
  Stmt& operator*() { return s_; }

 private:
  Stmt& s_;
};

class Connection {
 public:
  // Opens a file (or ":memory:"). create=false refuses a missing file.
  static std::shared_ptr<Connection> open(const QString& path, bool create, const QString& context);
  ~Connection();
  sqlite3* db() const { return db_; }
  const QString& path() const { return path_; }
  // Cached prepared statement (reset before returned).
  Stmt& cached(const QString& sql);
  // BEGIN, COMMIT or ROLLBACK, through statements prepared once for the
  // connection and never evicted: a read transaction opens and ends on every
  // search, where a look-up by text would cost more than the step. True when
  // the statement ran to its end.
  enum class Txn { Begin, Commit, Rollback };
  bool run(Txn t);
  // Changes whenever cached statements go (clearCache, a full cache): a
  // statement kept from cached() is valid while this stays the same. No two
  // connections ever share a value, so a value names the connection too.
  quint64 cacheGeneration() const { return cacheGeneration_; }
  // Prepares the first statement of the text; `rest` receives what follows it.
  std::unique_ptr<Stmt> prepare(const QString& sql, QString* rest = nullptr);
  void exec(const QString& sql);
  void exec(const QString& sql, const std::vector<QVariant>& args);
  // First column of the first row, invalid when none.
  QVariant scalar(const QString& sql, const std::vector<QVariant>& args = {});
  void clearCache();
  // How long a statement waits for another connection's lock (ms).
  void setBusyTimeout(int ms);
  // Context (table name) for error messages.
  QString context;

  // Statements of outside text (a query's SQL) are prepared and stepped
  // inside this scope. While one is open, the connection refuses what would
  // reach files other than the tables the layer attached: ATTACH, DETACH,
  // VACUUM (INTO), the pragmas that name, make or switch files, and PRAGMA
  // synchronous. The layer's own statements (its attaches included) run
  // outside it. With `allowFiles` (a tool whose user types SQL on purpose)
  // those are allowed. Whatever the scope, no SQL may set writable_schema or
  // trusted_schema (they would undo the connection's defensive set-up), and
  // no statement may call fts3_tokenizer().
  class UserText {
   public:
    UserText(Connection& c, bool allowFiles);
    ~UserText();
    UserText(const UserText&) = delete;

   private:
    Connection& c_;
    bool allowFiles_;
  };

 private:
  static int busyWait(void* self, int count);
  static int authorize(void* self, int action, const char* a1, const char* a2, const char* db, const char* trigger);
  int userText_ = 0;    // open UserText scopes
  int restricted_ = 0;  // of which without allowFiles
  sqlite3* db_ = nullptr;
  int busyMs_ = 0;
  qint64 busyStart_ = 0;
  QString path_;
  QHash<QString, std::shared_ptr<Stmt>> cache_;
  std::unique_ptr<Stmt> txn_[3];
  static quint64 newGeneration();
  quint64 cacheGeneration_ = newGeneration();
};

// Throws the layer's error for a SQLite result code.
[[noreturn]] void throwSqlite(sqlite3* db, int rc, const QString& context);

// Transaction guard: BEGIN IMMEDIATE .. COMMIT, rolled back when not committed.
class Transaction {
 public:
  explicit Transaction(Connection& c, bool immediate = true);
  ~Transaction();
  void commit();

 private:
  Connection& c_;
  bool done_ = false;
};

QString quoteIdent(const QString& name);

// Makes a file of the connection ("main" or an attachment, already read)
// fit for a commit over several files: SQLite writes the super-journal that
// makes such a commit atomic only for files in a rollback journal mode
// (delete, truncate, persist) with syncing on. A file another tool left in
// WAL or without a journal is set back to the rollback journal; when that
// cannot be done the table is refused as busy.
void requireAtomicCommit(Connection& c, const QString& schema, const QString& context);

// The page cache of every table file a connection reads, opened or
// attached (KiB): a file attached to a query or a transaction pages as an
// opened table does.
constexpr int kTableCacheKiB = 8192;
void cacheAsTable(Connection& c, const QString& schema);

// Writes a scratch table's file (a schema of the connection) without syncs
// and with its rollback journal in memory: statements and transactions still
// roll back, only a crash may spoil the file. Never for a user's table.
void writeAsScratch(Connection& c, const QString& schema);

}  // namespace dbi
