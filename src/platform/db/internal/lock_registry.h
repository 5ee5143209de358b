// The lock registry of a data folder: a small SQLite file beside the tables
// (".corvanta.lck") that every process on every workstation sharing the
// folder reads and writes in short transactions. It holds
//   - sessions: one per process and folder (user, host, process id) with a
//     heartbeat counter that a background thread advances;
//   - table use: which session has which table open, shared or exclusive;
//   - record locks: table, primary key (as text) and rowid, and the holder.
// A session whose heartbeat has not moved for Session.LockLapse() ms (or
// whose process is gone, on this host) is dead: its rows are cleared by the
// next process that meets them, so a crashed workstation blocks nobody for
// long. Heartbeats are judged by each observer's own clock, so workstations
// whose clocks disagree never break each other's locks.
//
// The lapse covers the rows, not the file: a process frozen (stopped, held
// in a debugger) in the middle of one of the registry's transactions keeps
// SQLite's lock on the file until it runs on or goes (a file server ends the
// locks of a client that vanished), and nothing here breaks a file lock.
// Transactions are kept to a few statements so that moment stays short.
//
// A folder where the lock file cannot be made (read-only media) has no
// registry: tables there are used without locks.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/db/internal/sqlite_util.h"
#include "platform/db/table_tools.h"

namespace dbi {

struct Rec;

inline constexpr const char* kLockFileName = kLockRegistryFileName;

class LockRegistry {
 public:
  // The registry of a folder; nullptr when it cannot be had, or when create
  // is false and no process has made one yet.
  static std::shared_ptr<LockRegistry> forFolder(const QString& folder, bool create = true);
  ~LockRegistry();
  LockRegistry(const LockRegistry&) = delete;

  // Table use, announced once per process and table. Throws EDBEngineError
  // "Table is busy." naming the other user when another live session has the
  // table exclusively, or (exclusive requested) has it open at all.
  void openTable(const QString& table, bool exclusive);
  void closeTable(const QString& table);

  // Record locks of this session, counted within the process. lockRecord
  // throws EDBEngineError "Record locked by another user." naming the
  // holder. confirmRecord checks at post time that the lock is still ours
  // (taking it again when it was cleared meanwhile); checkRecordFree refuses
  // a row another session holds.
  void lockRecord(const QString& table, const QString& key, qint64 rid);
  void unlockRecord(const QString& table, const QString& key);
  void confirmRecord(const QString& table, const QString& key, qint64 rid);
  void checkRecordFree(const QString& table, const QString& key);
  // The user of another live session that has the table open (empty when
  // none): names who keeps a table busy.
  QString otherUserOf(const QString& table);
  // Whether another live session has the table open (its user in *user).
  bool usedByOther(const QString& table, QString* user = nullptr);
  // Rows of a table that other live sessions hold: rowid and user name.
  std::vector<std::pair<qint64, QString>> lockedByOthers(const QString& table);

  qint64 sessionId() const { return session_; }
  const QString& folder() const { return folder_; }

 private:
  friend class RegistryManager;
  struct Holder {
    qint64 session = 0;
    QString user, host;
    qint64 pid = 0, beat = 0;
    bool known = false;  // false: the holder's session row is gone
  };
  struct Seen {
    qint64 beat = -1;
    qint64 since = 0;  // ms on this process's monotonic clock
  };
  LockRegistry() = default;
  bool open(const QString& folder);
  void close();
  bool alive(const Holder& h);
  void purge(qint64 session);
  // Takes (or re-takes) a record lock inside a write transaction.
  void takeRecord(const QString& table, const QString& key, qint64 rid);
  Holder readHolder(Stmt& s, int first) const;
  // Runs a query over other sessions' rows (its holder columns, "%1" in the
  // text, start at `first`) and calls fn for each live holder until it
  // returns false.
  void eachLiveOther(const QString& sql, int first, const std::vector<QVariant>& args,
                     const std::function<bool(Stmt&, const Holder&)>& fn);
  void noteUser();
  // Advances our heartbeat inside a write transaction; when another process
  // took us for dead, enters our session, tables and locks again (where
  // nobody took them meanwhile).
  void touchSession(qint64 startedAt);
  // Heartbeat: touch our session, clear dead sessions. Called by the
  // heartbeat thread.
  void beat();
  // Removes the rows of record locks released since (heartbeat thread).
  void flushReleases();
  // The statements of that (the caller clears releasing_ once they stand).
  void deleteReleased();
  // True while nobody can have cleared our rows taken at revival `epoch`.
  bool provenFresh(int epoch) const;

  std::recursive_mutex m_;
  std::shared_ptr<Connection> c_;
  QString folder_, user_;
  qint64 session_ = 0;
  qint64 lastUse_ = 0;
  QHash<QString, bool> tables_;                // announced table -> exclusive
  struct Held {
    int count = 0;
    qint64 rid = 0;
    int epoch = 0;  // revivals_ when taken
  };
  QHash<QString, Held> held_;  // table \t key
  QSet<QString> releasing_;    // released, row not yet removed
  // When our session row was last seen in place (our clock, taken before the
  // transaction that saw it), and how often it had to be entered again:
  // nobody can clear our rows within a lapse of a heartbeat they saw, so a
  // lock taken since the last revival is still ours until then.
  qint64 proven_ = -1;
  int revivals_ = 0;
  QHash<qint64, Seen> seen_;
};

// A dataset's lock on the record it edits (TTable): the table's registry,
// its name and the primary-key columns that make a row's key.
class RecordLocker {
 public:
  RecordLocker(std::shared_ptr<LockRegistry> reg, const QString& table, std::vector<int> keyCols,
               std::vector<bool> keyText);
  ~RecordLocker();
  QString keyOf(const Rec& r) const;
  // Locks r (releasing a lock on another row first).
  void lock(const Rec& r);
  bool holds(const Rec& r) const { return holding_ && keyOf(r) == heldKey_; }
  void release();
  void confirm();
  void checkFree(const Rec& r);

 private:
  std::shared_ptr<LockRegistry> reg_;
  QString table_;
  std::vector<int> keyCols_;
  std::vector<bool> keyText_;
  QString heldKey_;
  qint64 heldRid_ = 0;
  bool holding_ = false;
};

// Refuses an UPDATE or DELETE run through SQL that touches a row another
// session holds: around one statement on a connection whose attached files
// are table files, it notes the rows the statement changes and, when one of
// them is locked elsewhere, undoes the statement and raises the lock error.
// Costs one registry read per attached file when nobody holds locks.
class LockedRowCheck {
 public:
  LockedRowCheck(Connection& c, sqlite3_stmt* statement);
  ~LockedRowCheck();
  LockedRowCheck(const LockedRowCheck&) = delete;
  // After the statement ran: throws (having undone it) when it touched a
  // locked row.
  void finish();

  // Used by the update hook.
  struct Target {
    QByteArray schema;
    QString table;
    QHash<qint64, QString> rows;  // rowid -> user
  };
  std::vector<Target> targets;
  QString hitTable, hitUser;

 private:
  sqlite3* db_ = nullptr;
  bool armed_ = false;
};

}  // namespace dbi
