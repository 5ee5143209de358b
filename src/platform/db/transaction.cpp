/*
 * Runs statements over several table files through one SQLite connection: the first file joined
 * becomes its main database and each later one is attached, so one BEGIN IMMEDIATE and one COMMIT
 * cover them all. Each file also gets a FileLockRef that is held until Commit or Rollback clears
 * the locks. Calls go AddTable, then Start, then Exec or Select while Active, then Commit or
 * Rollback; the destructor rolls back whatever is still active.
 */
#include "platform/db/transaction.h"

#include <QFileInfo>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/internal/lock_registry.h"
#include "platform/db/internal/sqlite_util.h"
#include "platform/db/internal/table_file.h"

namespace {

// One joined file; qualified is the schema plus the quoted table name, the text that replaces %t
// and %{NAME} in statements.
struct Member {
  QString name;    // table name as the caller gives it (upper case base)
  QString schema;  // "main" or the attachment's name
  QString table;   // SQLite table inside the file
  QString qualified;
};

}  // namespace

struct TTransaction::Impl {
  std::shared_ptr<dbi::Connection> conn;
  std::vector<Member> members;
  std::vector<std::unique_ptr<dbi::FileLockRef>> locks;

  QString text(const Member& m, const QString& sql) const;
  // Compares dbi::tableBaseName of the given name with the stored base, exactly and
  // case-sensitively, so any name that reduces to the same base finds the member.
  const Member* find(const QString& name) const {
    const QString base = dbi::tableBaseName(name);
    for (const Member& m : members)
      if (m.name == base) return &m;
    return nullptr;
  }
};

TTransaction::TTransaction() : d_(std::make_unique<Impl>()) {}

// Errors of the rollback are swallowed so that no exception leaves the destructor.
TTransaction::~TTransaction() {
  if (Active()) {
    try {
      Rollback();
    } catch (...) {
    }
  }
}

void TTransaction::AddTable(const QString& databaseName, const QString& tableName) {
  if (started_) DatabaseError(QStringLiteral("Tables join a transaction before it starts"));
  const QString base = dbi::tableBaseName(tableName);
  // A table already joined is skipped: it gets no second lock, attachment or member.
  if (d_->find(base)) return;
  if (int(d_->members.size()) >= kMaxTables) EngineError(DBIERR_NOTSUPPORTED, base);
  const QString folder = Session.ResolveDirectory(databaseName);
  const QString path = dbi::tableFilePath(folder, base);
  if (!QFileInfo::exists(path)) EngineError(DBIERR_NOSUCHTABLE, base);
  d_->locks.push_back(std::make_unique<dbi::FileLockRef>(path, false, base));

  Member m;
  m.name = base;
  if (!d_->conn) {
    d_->conn = dbi::Connection::open(path, false, base);
    // A library built without the raised limit would split nothing and
    // fail at the eleventh file: say so at once.
    if (sqlite3_limit(d_->conn->db(), SQLITE_LIMIT_ATTACHED, -1) < kMaxTables - 1)
      EngineError(DBIERR_NOTSUPPORTED, base, QStringLiteral("the SQLite library attaches too few files"));
    m.schema = QStringLiteral("main");
  } else {
    // The schema name counts the members joined so far, so the second file is t1 and the third t2,
    // each unique; the path is bound, but the schema name is an identifier and is formatted in.
    m.schema = QStringLiteral("t%1").arg(d_->members.size());
    d_->conn->exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(m.schema), {QFileInfo(path).absoluteFilePath()});
    dbi::cacheAsTable(*d_->conn, m.schema);
  }
  // Takes the first user table by rowid, skipping tables with the excluded prefix and SQLite's
  // internal ones; the underscore is escaped because LIKE treats it as a wildcard.
  const QVariant tn = d_->conn->scalar(
      QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND substr(name, 1, 10) <> "
                     "'__corvanta' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid LIMIT 1")
          .arg(m.schema));
  if (!tn.isValid()) EngineError(DBIERR_CORRUPT, base);
  m.table = tn.toString();
  dbi::requireAtomicCommit(*d_->conn, m.schema, base);
  m.qualified = m.schema + QLatin1Char('.') + dbi::quoteIdent(m.table);
  d_->members.push_back(m);
}

bool TTransaction::HasTable(const QString& tableName) const { return d_->find(tableName) != nullptr; }

void TTransaction::Start() {
  if (started_) DatabaseError(QStringLiteral("The transaction has already started"));
  if (!d_->conn) DatabaseError(QStringLiteral("No table joins the transaction"));
  try {
    // IMMEDIATE takes the write lock at once rather than at the first change, so a conflict with
    // another writer surfaces here; started_ is set only after this succeeds.
    d_->conn->exec(QStringLiteral("BEGIN IMMEDIATE"));
  } catch (const EDBEngineError& e) {
    dbi::rethrowTableError(e, *d_->conn, d_->members.front().name);
  }
  started_ = true;
}

// The statement with %t and %{NAME} replaced by the joined tables' names.
QString TTransaction::Impl::text(const Member& m, const QString& sql) const {
  QString text = sql;
  // %t is replaced before the %{NAME} forms, anywhere in the text, string literals included, and
  // NAME must match a joined base name exactly. Example: with ANNUITY joined second, %{ANNUITY}
  // becomes t1. followed by its quoted table. Anything still starting with %{ is reported by the
  // name inside its braces.
  text.replace(QLatin1String("%t"), m.qualified);
  for (const Member& other : members) text.replace(QStringLiteral("%{") + other.name + QLatin1Char('}'), other.qualified);
  if (text.contains(QLatin1String("%{"))) EngineError(DBIERR_NOSUCHTABLE, text.section(QLatin1String("%{"), 1).section(QLatin1Char('}'), 0, 0));
  return text;
}

int TTransaction::Exec(const QString& tableName, const QString& sql, const std::vector<QVariant>& args) {
  if (!Active()) DatabaseError(QStringLiteral("No transaction is active"));
  const Member* m = d_->find(tableName);
  if (!m) EngineError(DBIERR_NOSUCHTABLE, tableName);
  const QString text = d_->text(*m, sql);
  try {
    std::unique_ptr<dbi::Stmt> st = d_->conn->prepare(text);
    if (!st) DatabaseError(QString::fromUtf8(kMsgNoSql));
    st->bindAll(args);
    // A row another session holds in edit is not changed behind its back.
    dbi::LockedRowCheck lockedRows(*d_->conn, st->get());
    // Steps until the statement is done; sqlite3_changes then gives the rows this statement
    // changed.
    while (st->step()) {
    }
    const int changed = sqlite3_changes(d_->conn->db());
    lockedRows.finish();
    return changed;
  } catch (const EDBEngineError& e) {
    // A locked row's error goes out unchanged; every other error is reworded with the table's
    // name.
    if (e.ErrorCode() == DBIERR_LOCKED) throw;
    dbi::rethrowTableError(e, *d_->conn, m->name);
  }
}

std::vector<QVariantList> TTransaction::Select(const QString& tableName, const QString& sql,
                                               const std::vector<QVariant>& args) {
  if (!Active()) DatabaseError(QStringLiteral("No transaction is active"));
  const Member* m = d_->find(tableName);
  if (!m) EngineError(DBIERR_NOSUCHTABLE, tableName);
  const QString text = d_->text(*m, sql);
  std::vector<QVariantList> rows;
  try {
    std::unique_ptr<dbi::Stmt> st = d_->conn->prepare(text);
    if (!st) DatabaseError(QString::fromUtf8(kMsgNoSql));
    st->bindAll(args);
    while (st->step()) {
      QVariantList row;
      for (int c = 0; c < st->columnCount(); ++c) row << st->value(c);
      rows.push_back(row);
    }
  } catch (const EDBEngineError& e) {
    EngineError(e.ErrorCode(), m->name, e.Detail());
  }
  return rows;
}

void TTransaction::Commit() {
  if (!Active()) DatabaseError(QStringLiteral("No transaction is active"));
  try {
    d_->conn->exec(QStringLiteral("COMMIT"));
  } catch (const EDBEngineError& e) {
    // A commit that could not finish is undone as a whole, once its error
    // is worded (while its files are still held: they name who keeps one).
    try {
      dbi::rethrowTableError(e, *d_->conn, d_->members.front().name);
    } catch (...) {
      Rollback();
      throw;
    }
  }
  // Only a successful COMMIT gets here; releasing the locks lets waiting exclusive opens of the
  // files proceed.
  ended_ = true;
  d_->locks.clear();
}

void TTransaction::Rollback() {
  if (!Active()) return;
  // ended_ is set first and the ROLLBACK result is ignored, so the transaction counts as ended
  // whatever the engine reports, and later calls return at once.
  ended_ = true;
  sqlite3_exec(d_->conn->db(), "ROLLBACK", nullptr, nullptr, nullptr);
  d_->locks.clear();
}
