// The lock registry of a data folder: a small SQLite file beside the tables
// (".corvanta.lck") that every process on every workstation sharing the
// folder reads and writes in short transactions. It holds
//   - sessions: one per process and folder (user, host, process id);
//   - table use: which session has which table open, shared or exclusive;
//   - record locks: table, primary key (as text) and rowid, and the holder.
// Each session also has a heartbeat file of its own beside the registry
// (".corvanta.lck-<session>.beat": a counter that a background thread
// advances, then the session's pid, host and user). Only the session writes
// it, with one small write in place, so a process frozen (stopped, held in a
// debugger, a laptop suspended) at any moment of its heartbeat holds nothing
// any other process waits for; the shared registry is written only to take
// and release locks.
// A session whose heartbeat has not moved for Session.LockLapse() ms (or
// whose process is gone, on this host) is dead: its rows and heartbeat file
// are cleared by the next process that meets them, so a crashed or frozen
// workstation blocks nobody for long. Heartbeats are judged by each
// observer's own clock, so workstations whose clocks disagree never break
// each other's locks. A session taken for dead is remembered (`lapsed`)
// while its process may live on: stopped in the middle of a write, it keeps
// SQLite's lock on that table file, which no lapse ends, and the refusal
// other writers get names it.
//
// Sessions of a workstation running an earlier version have no heartbeat
// file and advance the `beat` column of their session row instead: they are
// judged by that, and while one is about, this version advances its own row
// too (those workstations judge every session by it).
//
// A registry that is busy (another process in the middle of a transaction)
// is waited for up to the lapse (at most 10 s) and then refused with "Table
// is busy." naming the holder where this host can tell. A process frozen in
// the middle of one of those short transactions keeps SQLite's lock on the
// file, and nothing can break a file lock; so once the holder is known
// dead by the heartbeat rule (its heartbeat file stood still past the lapse,
// or, held from another host, some session's did while the registry stayed
// busy), the waiting process makes a new registry file and renames it over
// the old one, marked as moved. Every session follows the name: before each
// of its registry transactions and at each heartbeat it compares the file
// it has open with the one the name leads to, and on a change enters its
// session, tables and record locks in the new file (as a session taken for
// dead does when it runs again). Until every session whose heartbeat goes
// on stands in the moved file (or a lapse has passed), nobody takes locks in
// it, so a lock held before the move cannot be taken twice. The frozen
// process, when it runs on, finishes its transaction in the old file, finds
// its heartbeat file gone and enters the new one like any other; its
// record locks are confirmed again at post. While a session of an earlier
// version is about, the registry is never moved (it would not follow).
// A registry file that is gone (removed by hand, or by the recovery of one
// a crash damaged) is made anew the same way: marked as moved, put in place
// whole, never an empty file at the name; live sessions follow the name to
// it and nobody takes a lock there before they did.
// Only a folder where the registry cannot be written (read-only media) has
// none: tables there open read-only.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/db/db_error.h"
#include "platform/db/internal/sqlite_util.h"
#include "platform/db/table_tools.h"

namespace dbi {

struct Rec;

inline constexpr const char* kLockFileName = kLockRegistryFileName;

// Whether an error is the registry itself staying busy ("Table is busy."),
// not another session's use of a table.
bool isRegistryBusyError(const EDBEngineError& e);
// Whether an error is SQLite's own lock on a file refusing us ("database is
// locked"): another connection writes (or reads) the file.
bool isFileLockBusy(const EDBEngineError& e);
// Who holds SQLite's lock on a file that keeps us from writing it, through
// a descriptor of ours on the file: false when nobody does; `pid` is the
// holder's process where the system names it (0 otherwise). Never closes or
// changes a lock.
bool engineLockHolder(int fd, qint64& pid);

class LockRegistry {
 public:
  // The registry of a folder; nullptr when the folder cannot hold one
  // (read-only media), or when create is false and no process has made one
  // yet. Throws EDBEngineError "Table is busy." (naming `table` and the
  // holder where known) when the registry stays busy.
  static std::shared_ptr<LockRegistry> forFolder(const QString& folder, bool create = true,
                                                 const QString& table = QString());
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
  // The session that keeps a table's file locked when it has not been heard
  // from for a while (stopped, its machine asleep): "held by USER on HOST,
  // not heard from since hh:mm"; empty when the holder is alive or cannot be
  // told. `pid`: the process holding the file's lock, where the system names
  // it (0 otherwise: a holder on another host, judged by the sessions that
  // have the table open).
  QString silentHolder(const QString& table, qint64 pid);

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
    qint64 since = 0;     // ms on this process's monotonic clock
    bool moved = false;   // since is when the value was seen to change
  };
  LockRegistry() = default;
  // False when the folder cannot hold a registry; throws when it is busy.
  bool open(const QString& folder, const QString& table);
  void close();
  // Runs fn (again after each busy moment: fn starts its work afresh); a
  // registry that stayed busy throws "Table is busy." naming the table and
  // the holder where known. Follows a registry that moved, enters our
  // session there (unless `entering` is false: the open that makes it), and
  // moves a registry held by a dead process.
  template <typename Fn>
  void guarded(const QString& table, Fn fn, bool entering = true);
  // Opens the connection (and lockFd_) on the file the registry's name leads
  // to now; makes the file when there is none.
  void attach();
  // Whether the registry's name leads to another file than ours.
  bool moved() const;
  // Attaches to the file the name leads to now when it moved; sets up a
  // connection just opened.
  void follow();
  // Enters our session, tables and locks where a move left them out.
  void enter();
  // Whether every session whose heartbeat goes on stands in a moved file
  // (always true once seen so, or a lapse after the move was met).
  bool settled();
  // The process holding the registry's write lock on this host (0: none
  // seen here).
  qint64 holderPid() const;
  // The registry stayed busy for `busyFor` ms: whether its holder is dead
  // by the heartbeat rule (`culprit`: its session, where known). May put off
  // `deadline` to when a holder standing still would lapse.
  bool holderDead(qint64 busyFor, qint64& deadline, qint64& culprit);
  // Makes a new registry file over the one a dead process holds.
  void moveAside(qint64 culprit);
  // A registry file marked as moved, under a name of its own (returned):
  // nobody takes a lock in it before every session whose heartbeat goes on
  // has entered it (or a lapse passed), and its new sessions are numbered
  // above every one that may enter it again (`culprit` included).
  QString makeMovedFile(qint64 culprit);
  // Makes the registry file where there is none (a first one, or one
  // removed), marked as moved like any other made while sessions may be
  // about: those of the removed one hold locks it does not list yet.
  void makeAnew();
  // One change of our locks: a write transaction (guarded) that keeps our
  // session row in place around fn.
  template <typename Fn>
  void lockChange(const QString& table, Fn fn);
  // The user of the session holding the registry's file lock, where this
  // host can tell (a process here with a heartbeat file).
  QString registryHolder() const;
  bool alive(const Holder& h);
  // Notes a heartbeat value seen now; false when it stood still past the lapse.
  bool noteBeat(qint64 session, qint64 beat);
  void purge(qint64 session);
  // Before a session taken for dead is purged: remembered (user, host,
  // process, tables, when last heard from) while its process may live on,
  // since it may still hold a table file's lock that no lapse ends.
  void noteLapsed(qint64 session);
  // When a session was last heard from (ms since the epoch): when we saw its
  // heartbeat change, or (never seen to change) when its file was written.
  qint64 heardAt(qint64 session) const;
  // Clears dead sessions (rows and heartbeat files) inside a write
  // transaction and finds whether sessions without heartbeat files are about.
  void sweepDead();
  // Takes (or re-takes) a record lock inside a write transaction.
  void takeRecord(const QString& table, const QString& key, qint64 rid);
  Holder readHolder(Stmt& s, int first) const;
  // Runs a query over other sessions' rows (its holder columns, "%1" in the
  // text, start at `first`) and calls fn for each live holder until it
  // returns false.
  void eachLiveOther(const QString& sql, int first, const std::vector<QVariant>& args,
                     const std::function<bool(Stmt&, const Holder&)>& fn);
  void noteUser();
  // Makes (or makes again) our heartbeat file; writes its counter.
  void makeBeatFile();
  bool writeBeat();
  // Advances our session row inside a write transaction; when another
  // process took us for dead, enters our session, tables and locks again
  // (where nobody took them meanwhile).
  void touchSession(qint64 startedAt);
  // Heartbeat thread, after writeBeat: a look at the others' heartbeats,
  // and the registry only when a session of an earlier version is about or
  // we were taken for dead.
  void beat();
  // Whether a live session without a heartbeat file (an earlier version)
  // stands in the registry.
  bool earlierVersionAbout();
  // Removes the rows of record locks released since (heartbeat thread).
  void flushReleases();
  // The statements of that (the caller clears releasing_ once they stand).
  void deleteReleased();
  // True while nobody can have cleared our rows taken at revival `epoch`.
  bool provenFresh(int epoch);

  std::recursive_mutex m_;
  std::shared_ptr<Connection> c_;
  QString folder_, path_, user_;
  qint64 session_ = 0;
  std::atomic<qint64> lastUse_{0};
  // Kept open on the registry file for the life of the connection (closing
  // a descriptor would drop the connection's locks): asks who holds it.
  int lockFd_ = -1;
  // The file our connection has open (device, inode).
  quint64 dev_ = 0, ino_ = 0;
  // Our session is not yet entered in the file we follow to; its
  // connection is not yet set up.
  bool needEntry_ = false, setUpDue_ = false;
  // The file is not moved, or every live session was seen in it.
  bool settled_ = true;
  qint64 settleStart_ = -1;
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
  // Sessions of an earlier version (no heartbeat file) are about.
  bool legacy_ = false;

  // The heartbeat file (beatM_; never held while waiting for the registry).
  std::mutex beatM_;
  int beatFd_ = -1;
  qint64 beatCount_ = 0;
  // Our clock before the last counter write that landed in our linked file.
  std::atomic<qint64> beatProven_{-1};
  // Our file was removed: another process took us for dead.
  std::atomic<bool> beatLost_{false};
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
