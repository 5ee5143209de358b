#include "platform/db/internal/lock_registry.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <thread>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/internal/dataset_p.h"
#include "platform/db/internal/fault_point.h"
#include "platform/db/internal/table_file.h"
#include "platform/format/format.h"

namespace dbi {

namespace {

// Lock operations are a few statements long: a registry busy for longer
// than the lapse (or 10 s) is held by a process that stopped in the middle
// of one, and the caller hears "Table is busy." rather than waiting on.
constexpr int kRegistryBusyMaxMs = 10000;
int registryWaitMs() { return std::min(kRegistryBusyMaxMs, std::max(1000, Session.LockLapse())); }
// A busy registry is tried again in slices of this long, so that a holder
// found dead meanwhile is moved away from without waiting out the rest.
int busySliceMs() { return std::min(250, std::max(50, Session.LockLapse() / 12)); }
// The heartbeat thread's own registry work (removing released rows, our
// session row beside an earlier version) waits only a moment and tries
// again later: every session's heartbeat file is written by that thread,
// and a registry held by a frozen process must not hold up our heartbeat.
int choreWaitMs() { return std::min(250, Session.LockLapse() / 8); }
// A registry nobody in this process uses is closed after this long.
constexpr qint64 kIdleCloseMs = 3000;

// Milliseconds on a clock that also runs while the machine sleeps: a
// suspended workstation's locks lapse for the others meanwhile.
qint64 nowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

const QString& localHost() {
  static const QString h = QSysInfo::machineHostName();
  return h;
}

QString heldKey(const QString& table, const QString& key) { return table + QLatin1Char('\t') + key; }

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, user TEXT, host TEXT, "
    "pid INTEGER, beat INTEGER NOT NULL DEFAULT 0, started TEXT);"
    "CREATE TABLE IF NOT EXISTS table_use (session INTEGER NOT NULL, tbl TEXT NOT NULL, "
    "exclusive INTEGER NOT NULL, PRIMARY KEY (session, tbl));"
    "CREATE INDEX IF NOT EXISTS table_use_by_table ON table_use (tbl);"
    "CREATE TABLE IF NOT EXISTS record_locks (tbl TEXT NOT NULL, key TEXT NOT NULL, rid INTEGER, "
    "session INTEGER NOT NULL, PRIMARY KEY (tbl, key));"
    "CREATE INDEX IF NOT EXISTS record_locks_by_session ON record_locks (session);"
    // Sessions taken for dead whose process may live on (heard: ms since
    // the epoch; tables: those it had open, tab-separated).
    "CREATE TABLE IF NOT EXISTS lapsed (id INTEGER PRIMARY KEY, user TEXT, host TEXT, pid INTEGER, "
    "heard INTEGER, tables TEXT);";
// A session taken for dead is remembered this long (ms) at most: a
// workstation that never came back holds nothing by then.
constexpr qint64 kLapsedKeptMs = 24 * 3600 * 1000;

// A registry made anew over one a dead process held: sessions that have not
// entered it yet are waited for before anyone takes a lock in it.
const char* kMovedSchema = "CREATE TABLE IF NOT EXISTS moved (at TEXT);";
// New session numbers in a moved registry start this far above any seen, so
// that a session entering it again keeps its own.
constexpr qint64 kMovedIdMargin = 1000000;

// Columns of a holder in the queries below: session, user, host, pid, beat.
const char* kHolderCols = "s.id, s.user, s.host, s.pid, s.beat";

// ---- heartbeat files: "<20-digit counter>\n<session>\n<pid>\n<host>\n<user>\n"

constexpr int kBeatDigits = 20;
const char* kBeatSuffix = ".beat";

QString beatFileName(qint64 session) {
  return QString::fromLatin1(kLockFileName) + QLatin1Char('-') + QString::number(session) + QLatin1String(kBeatSuffix);
}

// The session of a heartbeat file's name; 0 when the name is none.
qint64 sessionOfBeatFile(const QString& name) {
  const QString prefix = QString::fromLatin1(kLockFileName) + QLatin1Char('-');
  if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(kBeatSuffix))) return 0;
  bool ok = false;
  const qint64 id = name.mid(prefix.size(), name.size() - prefix.size() - int(qstrlen(kBeatSuffix))).toLongLong(&ok);
  return ok && id > 0 ? id : 0;
}

// The heartbeat files in a folder (names).
QStringList beatFiles(const QDir& dir) {
  return dir.entryList({QString::fromLatin1(kLockFileName) + QStringLiteral("-*") + QLatin1String(kBeatSuffix)},
                       QDir::Files | QDir::Hidden);
}

QByteArray beatField(qint64 beat) { return QByteArray::number(beat).rightJustified(kBeatDigits, '0') + '\n'; }

struct BeatFile {
  qint64 beat = -1;
  qint64 pid = 0;
  QString host, user;
};

// Reads a heartbeat file; false when there is none or it is unreadable.
bool readBeatFile(const QString& path, BeatFile& out) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[2048];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= kBeatDigits) return false;
  const QList<QByteArray> lines = QByteArray(buf, int(n)).split('\n');
  bool ok = false;
  out.beat = lines[0].toLongLong(&ok);
  if (!ok) return false;
  if (lines.size() > 4) {
    out.pid = lines[2].toLongLong();
    out.host = QString::fromUtf8(lines[3]);
    out.user = QString::fromUtf8(lines[4]);
  }
  return true;
}

// Whether the process of a session is known gone: only a process of this
// host can be asked.
bool goneHere(const QString& host, qint64 pid) {
  return host == localHost() && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Whether a process of this host is stopped (a stop signal, a debugger).
bool processStopped(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = f.read(4096);
  // "pid (name) S ...": the name may hold anything, the state follows its
  // last ')'.
  const int close = line.lastIndexOf(')');
  if (close < 0 || close + 2 >= line.size()) return false;
  const char state = line.at(close + 2);
  return state == 'T' || state == 't';
}

// A folder (and registry file) this process may write: anything else is
// read-only media, where no registry can be kept.
bool writableMedia(const QString& folder, const QString& path) {
  if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) return false;
  return !QFileInfo::exists(path) || ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The registry's own "busy" (SQLite's texts), not a conflict with another
// session's rows.
bool registryBusy(const EDBEngineError& e) {
  return isFileLockBusy(e) || (e.ErrorCode() == DBIERR_FILEBUSY && e.Detail() == QLatin1String("database table is locked"));
}

const char* kRegistryBusyDetail = "the lock registry stayed busy";

// Thrown when a transaction committed into a registry file that another
// process had meanwhile moved away from: its work is done again in the new
// file.
struct RegistryMoved {};

}  // namespace

bool isRegistryBusyError(const EDBEngineError& e) {
  return e.ErrorCode() == DBIERR_FILEBUSY && e.Detail() == QLatin1String(kRegistryBusyDetail);
}

bool isFileLockBusy(const EDBEngineError& e) {
  return e.ErrorCode() == DBIERR_FILEBUSY && e.Detail() == QLatin1String("database is locked");
}

bool engineLockHolder(int fd, qint64& pid) {
  pid = 0;
  if (fd < 0) return false;
  // SQLite's lock bytes: the reserved byte (a writer), then pending and the
  // shared range (a writer committing, or a reader). A process-associated
  // lock names its process; this process's own locks are never reported.
  bool held = false;
  for (const auto& [start, len] : {std::pair<off_t, off_t>{0x40000001, 1}, {0x40000000, 512}}) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    if (::fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) continue;
    held = true;
    if (fl.l_pid > 0) {
      pid = fl.l_pid;
      break;
    }
  }
  return held;
}

}  // namespace dbi

bool IsLockRegistryFileName(const QString& fileName) {
  const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
  return name == QLatin1String(kLockRegistryFileName) ||
         name.startsWith(QLatin1String(kLockRegistryFileName) + QLatin1Char('-'));
}

namespace dbi {

// ---------------------------------------------------------------- manager

// The registries of this process and the heartbeat thread that keeps their
// sessions alive. The thread never waits for a registry another process
// holds, nor for a registry this process is waiting for: its beats go on.
class RegistryManager {
 public:
  static RegistryManager& instance() {
    static RegistryManager m;
    return m;
  }

  std::shared_ptr<LockRegistry> get(const QString& folder, bool create, const QString& table) {
    QString key = QFileInfo(folder).canonicalFilePath();
    if (key.isEmpty()) return nullptr;
    // One open at a time (it may wait for a busy registry): never under m_.
    std::lock_guard<std::mutex> opening(openM_);
    {
      std::lock_guard<std::mutex> l(m_);
      auto it = regs_.find(key);
      if (it != regs_.end()) {
        (*it)->lastUse_ = nowMs();
        return *it;
      }
    }
    if (!create && !QFileInfo::exists(QDir(key).filePath(QString::fromLatin1(kLockFileName)))) return nullptr;
    std::shared_ptr<LockRegistry> r(new LockRegistry);
    if (!r->open(key, table)) return nullptr;
    std::lock_guard<std::mutex> l(m_);
    regs_.insert(key, r);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    cv_.notify_all();
    return r;
  }

  ~RegistryManager() {
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (auto& r : regs_) r->close();
  }

  // Asks the thread to write the record locks released meanwhile now.
  void wake() {
    {
      std::lock_guard<std::mutex> l(m_);
      flush_ = true;
    }
    cv_.notify_all();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> l(m_);
    qint64 lastBeat = nowMs() - 1000000;
    while (!stop_) {
      // The lapse as it stands now: a shorter one set meanwhile is kept at
      // once.
      const qint64 nextBeat = lastBeat + std::max(50, Session.LockLapse() / 4);
      const qint64 wait = std::max<qint64>(0, std::min<qint64>(nextBeat - nowMs(), 500));
      cv_.wait_for(l, std::chrono::milliseconds(wait), [this] { return stop_ || flush_; });
      if (stop_) break;
      const bool beatDue = nowMs() >= lastBeat + std::max(50, Session.LockLapse() / 4);
      if (beatDue) lastBeat = nowMs();
      flush_ = false;
      std::vector<std::shared_ptr<LockRegistry>> live, idle;
      for (auto it = regs_.begin(); it != regs_.end();) {
        if (beatDue && it->use_count() == 1 && nowMs() - (*it)->lastUse_ > kIdleCloseMs) {
          idle.push_back(*it);
          it = regs_.erase(it);
        } else {
          live.push_back(*it);
          ++it;
        }
      }
      l.unlock();
      // Heartbeats first: nothing below may delay them.
      if (beatDue)
        for (auto& r : live) r->writeBeat();
      for (auto& r : idle) r->close();
      idle.clear();
      for (auto& r : live) beatDue ? r->beat() : r->flushReleases();
      live.clear();
      l.lock();
    }
  }

  std::mutex openM_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false, flush_ = false;
  std::thread thread_;
  QHash<QString, std::shared_ptr<LockRegistry>> regs_;
};

std::shared_ptr<LockRegistry> LockRegistry::forFolder(const QString& folder, bool create, const QString& table) {
  return RegistryManager::instance().get(folder, create, table);
}

// ---------------------------------------------------------------- registry

template <typename Fn>
void LockRegistry::guarded(const QString& table, Fn fn, bool entering) {
  const qint64 start = nowMs();
  qint64 deadline = start + registryWaitMs();
  for (;;) {
    try {
      c_->setBusyTimeout(busySliceMs());
      follow();
      if (entering) enter();
      if (settled()) {
        fn();
        return;
      }
      // A moved registry that not every session entered yet.
      QThread::msleep(20);
      continue;
    } catch (const RegistryMoved&) {
      continue;
    } catch (const EDBEngineError& e) {
      // SQLite refuses to write a file whose name was taken by another (its
      // journal would be nobody's): the transaction is done again in the new
      // one.
      if (e.ErrorCode() == DBIERR_READONLY && moved()) continue;
      if (!registryBusy(e)) throw;
    }
    const qint64 now = nowMs();
    qint64 culprit = 0;
    if (holderDead(now - start, deadline, culprit)) {
      moveAside(culprit);
      continue;
    }
    if (now < deadline) continue;
    // The lock conflict's text, with a detail of its own (isRegistryBusyError).
    QString m = EngineErrorText(DBIERR_FILEBUSY);
    if (!table.isEmpty()) m += QStringLiteral("\rTable: ") + table;
    const QString user = registryHolder();
    if (!user.isEmpty()) m += QStringLiteral("\rUser: ") + user;
    throw EDBEngineError(DBIERR_FILEBUSY, m, QString::fromLatin1(kRegistryBusyDetail));
  }
}

template <typename Fn>
void LockRegistry::lockChange(const QString& table, Fn fn) {
  guarded(table, [&] {
    const qint64 started = nowMs();
    Transaction tx(*c_);
    faultPoint("registry");
    noteUser();
    touchSession(started);
    fn();
    faultPoint("registry");
    tx.commit();
    if (moved()) throw RegistryMoved{};
  });
}

bool LockRegistry::open(const QString& folder, const QString& table) {
  folder_ = folder;
  path_ = QDir(folder).filePath(QString::fromLatin1(kLockFileName));
  if (!writableMedia(folder, path_)) return false;
  // New registry files of moves that a process did not finish (it died
  // between making the file and renaming it).
  const QDir dir(folder);
  for (const QFileInfo& f : dir.entryInfoList({QString::fromLatin1(kLockFileName) + QStringLiteral("-new-*")},
                                              QDir::Files | QDir::Hidden))
    if (f.lastModified().secsTo(QDateTime::currentDateTime()) > 600) QFile::remove(f.filePath());
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      attach();
      guarded(table, [&] {
        // Busy at the commit of an earlier try: that session never was.
        if (beatFd_ >= 0) {
          ::close(beatFd_);
          beatFd_ = -1;
          QFile::remove(QDir(folder_).filePath(beatFileName(session_)));
        }
        session_ = 0;
        Transaction tx(*c_);
        faultPoint("session");
        c_->exec(QString::fromLatin1(kSchema));
        user_ = Session.UserName();
        c_->exec(QStringLiteral("INSERT INTO sessions (user, host, pid, beat, started) "
                                "VALUES (?, ?, ?, 0, datetime('now'))"),
                 {user_, localHost(), qint64(::getpid())});
        session_ = sqlite3_last_insert_rowid(c_->db());
        // The file is there before anyone can see the session row.
        makeBeatFile();
        sweepDead();
        tx.commit();
        if (moved()) throw RegistryMoved{};
      }, false);
      lastUse_ = nowMs();
      return true;
    } catch (const EDBEngineError& e) {
      c_.reset();
      if (lockFd_ >= 0) ::close(lockFd_);
      lockFd_ = -1;
      if (beatFd_ >= 0) {
        ::close(beatFd_);
        beatFd_ = -1;
        QFile::remove(QDir(folder_).filePath(beatFileName(session_)));
      }
      // A registry damaged by a crash of the machine holds nothing worth
      // keeping: make it anew once.
      if (e.ErrorCode() == DBIERR_CORRUPT && attempt == 0) {
        QFile::remove(path_);
        QFile::remove(path_ + QStringLiteral("-journal"));
        continue;
      }
      // Media that turned out read-only after all.
      if (e.ErrorCode() == DBIERR_READONLY) return false;
      throw;
    }
  }
  return false;
}

void LockRegistry::close() {
  std::lock_guard<std::recursive_mutex> l(m_);
  if (!c_) return;
  try {
    // Not worth a wait: left behind, the rows lapse with the heartbeat file.
    c_->setBusyTimeout(200);
    purge(session_);
  } catch (const EDatabaseError&) {
  }
  c_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
  {
    std::lock_guard<std::mutex> b(beatM_);
    if (beatFd_ >= 0) ::close(beatFd_);
    beatFd_ = -1;
  }
  QFile::remove(QDir(folder_).filePath(beatFileName(session_)));
  tables_.clear();
  held_.clear();
  releasing_.clear();
}

LockRegistry::~LockRegistry() { close(); }

qint64 LockRegistry::holderPid() const {
  qint64 pid = 0;
  engineLockHolder(lockFd_, pid);
  return pid;
}

QString LockRegistry::registryHolder() const {
  // The holder's process, which on this host has a heartbeat file.
  const qint64 pid = holderPid();
  if (pid <= 0) return QString();
  const QDir dir(folder_);
  const QStringList files = beatFiles(dir);
  for (const QString& f : files) {
    BeatFile b;
    if (readBeatFile(dir.filePath(f), b) && b.pid == pid && b.host == localHost()) return b.user;
  }
  return QString();
}

void LockRegistry::attach() {
  const QByteArray path = QFile::encodeName(path_);
  for (int attempt = 0;; ++attempt) {
    // Never made empty at its name: a registry made anew is marked as moved
    // before anyone can open it.
    if (!QFileInfo::exists(path_)) {
      if (::access(QFile::encodeName(folder_).constData(), W_OK) != 0)
        EngineError(DBIERR_READONLY, path_, QString::fromLocal8Bit(::strerror(errno)));
      makeAnew();
    }
    // Our descriptor first, then SQLite's: when the name still leads to the
    // file of our descriptor afterwards, SQLite opened that file too (a
    // moved registry is always a new file, never an earlier one again).
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT)
      EngineError(::access(QFile::encodeName(folder_).constData(), W_OK) == 0 ? DBIERR_CANTOPEN : DBIERR_READONLY,
                  path_, QString::fromLocal8Bit(::strerror(errno)));
    std::shared_ptr<Connection> c;
    if (fd >= 0) {
      try {
        c = Connection::open(path_, false, QString());
      } catch (const EDBEngineError& e) {
        ::close(fd);
        // Removed again a moment after it was made: made anew next round.
        if (e.ErrorCode() != DBIERR_CANTOPEN || QFileInfo::exists(path_)) throw;
      }
    }
    struct stat mine {}, now {};
    if (c && ::fstat(fd, &mine) == 0 && ::stat(path.constData(), &now) == 0 && mine.st_ino == now.st_ino &&
        mine.st_dev == now.st_dev) {
      // The old connection goes before its descriptor: closing that drops
      // this process's locks on the old file.
      c_ = std::move(c);
      if (lockFd_ >= 0) ::close(lockFd_);
      lockFd_ = fd;
      dev_ = quint64(mine.st_dev);
      ino_ = quint64(mine.st_ino);
      break;
    }
    if (c) ::close(fd);
    if (attempt >= 20) EngineError(DBIERR_CANTOPEN, path_, QStringLiteral("the lock registry keeps being replaced"));
  }
  setUpDue_ = true;
  needEntry_ = session_ > 0;
  settled_ = false;
  settleStart_ = -1;
}

bool LockRegistry::moved() const {
  if (!c_) return false;
  struct stat st {};
  if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
    // Gone: made anew by whoever comes next (not when the folder went).
    return errno == ENOENT && QFileInfo::exists(folder_);
  return quint64(st.st_ino) != ino_ || quint64(st.st_dev) != dev_;
}

void LockRegistry::follow() {
  if (moved()) {
    attach();
    // Whatever we took since we last stood in the registry must be
    // confirmed in the new one.
    ++revivals_;
  }
  if (setUpDue_) {
    // The registry only describes who is working now: a lost write after a
    // power failure costs nothing that a heartbeat lapse does not mend, so
    // it is never synced. The rollback journal still keeps it whole when a
    // process dies in the middle of a transaction.
    c_->exec(QStringLiteral("PRAGMA journal_mode=PERSIST; PRAGMA synchronous=OFF"));
    setUpDue_ = false;
  }
}

void LockRegistry::enter() {
  if (!needEntry_ || session_ <= 0) return;
  const qint64 started = nowMs();
  Transaction tx(*c_);
  c_->exec(QString::fromLatin1(kSchema));
  touchSession(started);
  tx.commit();
  needEntry_ = false;
}

bool LockRegistry::settled() {
  if (settled_) return true;
  if (c_->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'moved'")).toInt() == 0 ||
      c_->scalar(QStringLiteral("SELECT count(*) FROM moved")).toInt() == 0) {
    settled_ = true;
    return true;
  }
  const qint64 now = nowMs();
  if (settleStart_ < 0) settleStart_ = now;
  bool all = now - settleStart_ > Session.LockLapse();
  if (!all) {
    all = true;
    const QDir dir(folder_);
    const QStringList files = beatFiles(dir);
    for (const QString& f : files) {
      const qint64 id = sessionOfBeatFile(f);
      BeatFile b;
      if (id <= 0 || id == session_ || !readBeatFile(dir.filePath(f), b)) continue;
      if (goneHere(b.host, b.pid)) continue;
      if (!noteBeat(id, b.beat)) continue;
      if (!c_->scalar(QStringLiteral("SELECT 1 FROM sessions WHERE id = ?"), {id}).isValid()) {
        all = false;
        break;
      }
    }
  }
  if (!all) return false;
  c_->exec(QStringLiteral("DELETE FROM moved"));
  settled_ = true;
  return true;
}

bool LockRegistry::holderDead(qint64 busyFor, qint64& deadline, qint64& culprit) {
  // Sessions of an earlier version would never follow a moved registry.
  if (legacy_) return false;
  const qint64 now = nowMs();
  const qint64 lapse = Session.LockLapse();
  // A heartbeat that missed its turn: its session may be frozen, so the wait
  // runs on until it would lapse.
  const qint64 stillFor = std::max(50, Session.LockLapse() / 4) + busySliceMs();
  auto putOff = [&](qint64 until) { deadline = std::max(deadline, std::min(until + 2 * busySliceMs(), now + lapse)); };
  const QDir dir(folder_);
  const QStringList files = beatFiles(dir);
  const qint64 pid = holderPid();
  if (pid == qint64(::getpid())) return false;
  if (pid > 0) {
    for (const QString& f : files) {
      const qint64 id = sessionOfBeatFile(f);
      BeatFile b;
      if (id <= 0 || !readBeatFile(dir.filePath(f), b) || b.pid != pid || b.host != localHost()) continue;
      if (!noteBeat(id, b.beat)) {
        culprit = id;
        return true;
      }
      // Standing still: waited for until it would lapse, then moved away
      // from, rather than refused first.
      const qint64 since = seen_.value(id).since;
      if (now - since > stillFor) putOff(since + lapse);
      return false;
    }
    // A process here without a heartbeat file (a session entering the
    // registry, or another program): moved away from only when it stays
    // stopped (a debugger, a stop signal) for the lapse.
    if (!processStopped(pid)) return false;
    if (busyFor >= lapse) return true;
    putOff(now - busyFor + lapse);
    return false;
  }
  // Held from another host: moved away from once the registry stayed busy
  // for a while (a live writer's transactions take milliseconds) while a
  // session's heartbeat stood still past the lapse.
  const qint64 stuckFor = std::min<qint64>(lapse / 2, 5000);
  for (const QString& f : files) {
    const qint64 id = sessionOfBeatFile(f);
    BeatFile b;
    if (id <= 0 || id == session_ || !readBeatFile(dir.filePath(f), b)) continue;
    if (!noteBeat(id, b.beat)) {
      if (busyFor >= stuckFor) {
        culprit = id;
        return true;
      }
      putOff(now - busyFor + stuckFor);
      continue;
    }
    const qint64 since = seen_.value(id).since;
    if (now - since > stillFor) putOff(since + lapse);
  }
  return false;
}

QString LockRegistry::makeMovedFile(qint64 culprit) {
  const QDir dir(folder_);
  const QString fresh = dir.filePath(QString::fromLatin1(kLockFileName) + QStringLiteral("-new-%1-%2")
                                         .arg(qint64(::getpid()))
                                         .arg(session_));
  QFile::remove(fresh);
  qint64 top = std::max(session_, culprit);
  for (const QString& f : beatFiles(dir)) top = std::max(top, sessionOfBeatFile(f));
  for (auto it = seen_.cbegin(); it != seen_.cend(); ++it) top = std::max(top, it.key());
  try {
    std::shared_ptr<Connection> n = Connection::open(fresh, true, QString());
    n->exec(QStringLiteral("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF"));
    Transaction tx(*n);
    n->exec(QString::fromLatin1(kSchema));
    n->exec(QString::fromLatin1(kMovedSchema));
    n->exec(QStringLiteral("INSERT INTO moved VALUES (datetime('now'))"));
    n->exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('sessions', ?)"), {top + kMovedIdMargin});
    tx.commit();
  } catch (...) {
    QFile::remove(fresh);
    throw;
  }
  return fresh;
}

void LockRegistry::makeAnew() {
  const QString fresh = makeMovedFile(0);
  const QByteArray target = QFile::encodeName(path_);
  // A journal left at the name is the removed file's: nobody may play it
  // back into the new one.
  if (!QFileInfo::exists(path_)) ::unlink((target + "-journal").constData());
  // Put in place only where no other process made one meanwhile (theirs is
  // as good); a file system without hard links takes a rename.
  if (::link(QFile::encodeName(fresh).constData(), target.constData()) != 0 && errno != EEXIST &&
      !QFileInfo::exists(path_))
    ::rename(QFile::encodeName(fresh).constData(), target.constData());
  QFile::remove(fresh);
}

void LockRegistry::moveAside(qint64 culprit) {
  if (moved()) return;  // moved by another process meanwhile: followed next
  const QDir dir(folder_);
  const QString fresh = makeMovedFile(culprit);
  faultPoint("move");
  // The dead holder's heartbeat file goes, as at any purge: when it runs on
  // it knows it was taken for dead.
  if (culprit > 0 && culprit != session_) {
    QFile::remove(dir.filePath(beatFileName(culprit)));
    seen_.remove(culprit);
  }
  // The old file's journal is the frozen transaction's: nobody may play it
  // back into the new file that takes the name.
  ::unlink(QFile::encodeName(path_ + QStringLiteral("-journal")).constData());
  faultPoint("move");
  if (moved() || ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path_).constData()) != 0)
    QFile::remove(fresh);
  faultPoint("move");
}

void LockRegistry::makeBeatFile() {
  std::lock_guard<std::mutex> l(beatM_);
  if (beatFd_ >= 0) ::close(beatFd_);
  const QString path = QDir(folder_).filePath(beatFileName(session_));
  // Written over in place, never emptied first: a reader sees a counter.
  beatFd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (beatFd_ < 0) EngineError(DBIERR_CANTOPEN, path, QString::fromLocal8Bit(::strerror(errno)));
  const QByteArray text = beatField(++beatCount_) + QByteArray::number(session_) + '\n' +
                          QByteArray::number(qint64(::getpid())) + '\n' + localHost().toUtf8() + '\n' +
                          user_.toUtf8() + '\n';
  const qint64 started = nowMs();
  if (::pwrite(beatFd_, text.constData(), size_t(text.size()), 0) != text.size() ||
      ::ftruncate(beatFd_, off_t(text.size())) != 0)
    EngineError(DBIERR_IOERROR, path, QString::fromLocal8Bit(::strerror(errno)));
  beatProven_ = started;
  beatLost_ = false;
}

bool LockRegistry::writeBeat() {
  std::lock_guard<std::mutex> l(beatM_);
  if (beatFd_ < 0) return false;
  faultPoint("beat");
  const qint64 started = nowMs();

  const QByteArray f = beatField(++beatCount_);
  const bool written = ::pwrite(beatFd_, f.constData(), size_t(f.size()), 0) == f.size();
  faultPoint("beat");
  struct stat st {};
  if (written && ::fstat(beatFd_, &st) == 0 && st.st_nlink > 0) {
    beatProven_ = started;
    return true;
  }
  // Removed: somebody took us for dead (we stood still past the lapse).
  beatLost_ = true;
  return false;
}

LockRegistry::Holder LockRegistry::readHolder(Stmt& s, int first) const {
  Holder h;
  h.known = !s.isNull(first);
  h.session = s.int64(first);
  h.user = s.text(first + 1);
  h.host = s.text(first + 2);
  h.pid = s.int64(first + 3);
  h.beat = s.int64(first + 4);
  return h;
}

bool LockRegistry::noteBeat(qint64 session, qint64 beat) {
  Seen& s = seen_[session];
  const qint64 now = nowMs();
  if (s.beat != beat) {
    s.moved = s.since > 0;
    s.beat = beat;
    s.since = now;
    return true;
  }
  return now - s.since <= Session.LockLapse();
}

bool LockRegistry::alive(const Holder& h) {
  if (!h.known) return false;
  if (h.session == session_) return true;
  // On this host a process that is gone holds nothing.
  if (goneHere(h.host, h.pid)) return false;
  BeatFile b;
  if (readBeatFile(QDir(folder_).filePath(beatFileName(h.session)), b)) return noteBeat(h.session, b.beat);
  // A workstation of an earlier version beats in its session row.
  const bool live = noteBeat(h.session, -2 - h.beat);
  legacy_ = legacy_ || live;
  return live;
}

void LockRegistry::purge(qint64 session) {
  // The heartbeat file goes first: a session that finds its file gone knows
  // its rows may be gone too.
  if (session != session_) {
    noteLapsed(session);
    QFile::remove(QDir(folder_).filePath(beatFileName(session)));
  }
  c_->exec(QStringLiteral("DELETE FROM record_locks WHERE session = ?"), {session});
  c_->exec(QStringLiteral("DELETE FROM table_use WHERE session = ?"), {session});
  c_->exec(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {session});
  seen_.remove(session);
}

void LockRegistry::noteLapsed(qint64 session) {
  QString host;
  qint64 pid = 0;
  {
    Stmt& s = c_->cached(QStringLiteral("SELECT host, pid FROM sessions WHERE id = ?"));
    StmtUse u(s);
    s.bind(1, session);
    if (!s.step()) return;
    host = s.text(0);
    pid = s.int64(1);
  }
  if (goneHere(host, pid)) return;
  c_->exec(QStringLiteral("INSERT OR REPLACE INTO lapsed (id, user, host, pid, heard, tables) "
                          "SELECT id, user, host, pid, ?, (SELECT group_concat(tbl, char(9)) FROM table_use "
                          "WHERE session = s.id) FROM sessions s WHERE id = ?"),
           {heardAt(session), session});
}

qint64 LockRegistry::heardAt(qint64 session) const {
  const qint64 wallNow = QDateTime::currentMSecsSinceEpoch();
  const auto it = seen_.constFind(session);
  qint64 at = it == seen_.cend() ? wallNow : wallNow - (nowMs() - it->since);
  if (it == seen_.cend() || !it->moved) {
    // Standing still since we first met it: its file tells when it was last
    // written (by the file server's clock), when that was earlier.
    const QDateTime written = QFileInfo(QDir(folder_).filePath(beatFileName(session))).lastModified();
    if (written.isValid()) at = std::min(at, written.toMSecsSinceEpoch());
  }
  return at;
}

void LockRegistry::sweepDead() {
  legacy_ = false;
  std::vector<qint64> dead;
  QSet<qint64> rows;
  {
    Stmt& s = c_->cached(QStringLiteral("SELECT %1 FROM sessions s WHERE s.id <> ?").arg(QLatin1String(kHolderCols)));
    StmtUse u(s);
    s.bind(1, session_);
    while (s.step()) {
      Holder h = readHolder(s, 0);
      rows.insert(h.session);
      if (!alive(h)) dead.push_back(h.session);
    }
  }
  for (qint64 d : dead) purge(d);
  // Rows whose session row is gone belong to nobody.
  c_->exec(QStringLiteral("DELETE FROM record_locks WHERE session NOT IN (SELECT id FROM sessions)"));
  c_->exec(QStringLiteral("DELETE FROM table_use WHERE session NOT IN (SELECT id FROM sessions)"));
  // Sessions taken for dead are forgotten once they came back, their
  // process is gone, or they were last heard from long ago.
  c_->exec(QStringLiteral("DELETE FROM lapsed WHERE id IN (SELECT id FROM sessions) OR heard < ?"),
           {QDateTime::currentMSecsSinceEpoch() - kLapsedKeptMs});
  std::vector<qint64> goneProcesses;
  {
    Stmt& s = c_->cached(QStringLiteral("SELECT id, pid FROM lapsed WHERE host = ?"));
    StmtUse u(s);
    s.bind(1, localHost());
    while (s.step())
      if (goneHere(localHost(), s.int64(1))) goneProcesses.push_back(s.int64(0));
  }
  for (qint64 id : goneProcesses) c_->exec(QStringLiteral("DELETE FROM lapsed WHERE id = ?"), {id});
  // Heartbeat files without a session row: gone once they stand still (a
  // session taken for dead that runs again makes its row anew).
  const QDir dir(folder_);
  const QStringList files = beatFiles(dir);
  QSet<qint64> withFiles;
  for (const QString& f : files) {
    const qint64 id = sessionOfBeatFile(f);
    withFiles.insert(id);
    if (id <= 0 || id == session_ || rows.contains(id)) continue;
    BeatFile b;
    const bool gone = !readBeatFile(dir.filePath(f), b) ||
                      goneHere(b.host, b.pid) ||
                      !noteBeat(id, b.beat);
    if (gone) {
      QFile::remove(dir.filePath(f));
      seen_.remove(id);
    }
  }
  // Sessions that ended are forgotten.
  for (auto it = seen_.begin(); it != seen_.end();) {
    if (rows.contains(it.key()) || withFiles.contains(it.key())) ++it;
    else it = seen_.erase(it);
  }
}

void LockRegistry::noteUser() {
  QString u = Session.UserName();
  if (u == user_) return;
  c_->exec(QStringLiteral("UPDATE sessions SET user = ? WHERE id = ?"), {u, session_});
  user_ = u;
  makeBeatFile();
}

void LockRegistry::openTable(const QString& table, bool exclusive) {
  std::lock_guard<std::recursive_mutex> l(m_);
  if (!c_) return;
  lastUse_ = nowMs();
  lockChange(table, [&] {
    sweepDead();
    eachLiveOther(QStringLiteral("SELECT t.exclusive, %1 FROM table_use t JOIN sessions s ON s.id = t.session "
                                 "WHERE t.tbl = ? AND t.session <> ?"),
                  1, {table, session_}, [&](Stmt& s, const Holder& h) {
                    if (exclusive || s.int64(0) != 0) LockConflictError(DBIERR_FILEBUSY, table, h.user);
                    return true;
                  });
    c_->exec(QStringLiteral("INSERT OR REPLACE INTO table_use (session, tbl, exclusive) VALUES (?, ?, ?)"),
             {session_, table, exclusive ? 1 : 0});
  });
  tables_.insert(table, exclusive);
}

void LockRegistry::closeTable(const QString& table) {
  std::lock_guard<std::recursive_mutex> l(m_);
  lastUse_ = nowMs();
  tables_.remove(table);
  if (!c_) return;
  try {
    c_->setBusyTimeout(registryWaitMs());
    c_->exec(QStringLiteral("DELETE FROM table_use WHERE session = ? AND tbl = ?"), {session_, table});
  } catch (const EDatabaseError&) {
    // Left behind, the row goes with the session.
  }
}

void LockRegistry::takeRecord(const QString& table, const QString& key, qint64 rid) {
  lockChange(table, [&] {
    deleteReleased();
    Holder holder;
    bool found = false;
    {
      Stmt& s = c_->cached(QStringLiteral("SELECT r.session, %1 FROM record_locks r "
                                          "LEFT JOIN sessions s ON s.id = r.session WHERE r.tbl = ? AND r.key = ?")
                               .arg(QLatin1String(kHolderCols)));
      StmtUse u(s);
      s.bind(1, table);
      s.bind(2, key);
      if (s.step()) {
        found = true;
        holder = readHolder(s, 1);
        holder.session = s.int64(0);
      }
    }
    if (found && holder.session != session_) {
      if (alive(holder)) LockConflictError(DBIERR_LOCKED, table, holder.user);  // rolls back
      purge(holder.session);
    }
    c_->exec(QStringLiteral("INSERT OR REPLACE INTO record_locks (tbl, key, rid, session) VALUES (?, ?, ?, ?)"),
             {table, key, rid, session_});
  });
  releasing_.clear();  // only now: a refusal above rolls their removal back
}

void LockRegistry::lockRecord(const QString& table, const QString& key, qint64 rid) {
  std::lock_guard<std::recursive_mutex> l(m_);
  if (!c_) return;
  lastUse_ = nowMs();
  auto it = held_.find(heldKey(table, key));
  if (it != held_.end()) {
    ++it->count;
    return;
  }
  // Released a moment ago and its row not yet removed: still ours.
  if (releasing_.remove(heldKey(table, key)) && provenFresh(revivals_)) {
    held_.insert(heldKey(table, key), Held{1, rid, revivals_});
    return;
  }
  takeRecord(table, key, rid);
  held_.insert(heldKey(table, key), Held{1, rid, revivals_});
}

void LockRegistry::unlockRecord(const QString& table, const QString& key) {
  {
    std::lock_guard<std::recursive_mutex> l(m_);
    lastUse_ = nowMs();
    auto it = held_.find(heldKey(table, key));
    if (it == held_.end()) return;
    if (--it->count > 0) return;
    held_.erase(it);
    if (!c_) return;
    releasing_.insert(heldKey(table, key));
  }
  // The heartbeat thread removes the row at once, while this thread goes on
  // (a post waits for its table's disk write meanwhile).
  RegistryManager::instance().wake();
}

void LockRegistry::deleteReleased() {
  for (const QString& hk : std::as_const(releasing_)) {
    const int tab = hk.indexOf(QLatin1Char('\t'));
    c_->exec(QStringLiteral("DELETE FROM record_locks WHERE tbl = ? AND key = ? AND session = ?"),
             {hk.left(tab), hk.mid(tab + 1), session_});
  }
}

void LockRegistry::flushReleases() {
  // Never waits for this process's own callers (one may be waiting for the
  // registry): the next beat tries again.
  std::unique_lock<std::recursive_mutex> l(m_, std::try_to_lock);
  if (!l.owns_lock() || !c_ || releasing_.isEmpty()) return;
  try {
    c_->setBusyTimeout(choreWaitMs());
    faultPoint("release");
    deleteReleased();
    releasing_.clear();
  } catch (const EDatabaseError&) {
    // Busy: the next beat tries again; left behind, the rows go with the
    // session.
  }
}

bool LockRegistry::provenFresh(int epoch) {
  if (epoch != revivals_ || beatLost_) return false;
  qint64 proven = proven_;
  // Workstations of this version clear our rows only once our heartbeat
  // file stood still for a lapse, and remove the file before: while it is
  // in place, a counter written at `beatProven_` holds them off until then.
  // Those of an earlier version look only at the session row.
  if (!legacy_) {
    std::lock_guard<std::mutex> b(beatM_);
    struct stat st {};
    if (beatFd_ < 0 || ::fstat(beatFd_, &st) != 0 || st.st_nlink == 0) return false;
    proven = std::max(proven, beatProven_.load());
  }
  return proven >= 0 && nowMs() - proven < Session.LockLapse() / 2;
}

void LockRegistry::confirmRecord(const QString& table, const QString& key, qint64 rid) {
  std::lock_guard<std::recursive_mutex> l(m_);
  if (!c_) return;
  lastUse_ = nowMs();
  auto it = held_.find(heldKey(table, key));
  if (it != held_.end() && provenFresh(it->epoch)) return;  // nobody can have cleared it yet
  bool ours = false;
  guarded(table, [&] {
    Stmt& s = c_->cached(QStringLiteral("SELECT session FROM record_locks WHERE tbl = ? AND key = ?"));
    StmtUse u(s);
    s.bind(1, table);
    s.bind(2, key);
    ours = s.step() && s.int64(0) == session_ && !beatLost_;
  });
  if (ours) return;
  // Cleared meanwhile (our heartbeat stood still, say while the machine
  // slept): take it again unless another session has it now.
  takeRecord(table, key, rid);
  if (it != held_.end()) it->epoch = revivals_;
}

void LockRegistry::checkRecordFree(const QString& table, const QString& key) {
  std::lock_guard<std::recursive_mutex> l(m_);
  if (!c_) return;
  lastUse_ = nowMs();
  QString holder;
  bool held = false;
  guarded(table, [&] {
    eachLiveOther(QStringLiteral("SELECT %1 FROM record_locks r JOIN sessions s ON s.id = r.session "
                                 "WHERE r.tbl = ? AND r.session <> ? AND r.key = ?"),
                  0, {table, session_, key}, [&](Stmt&, const Holder& h) {
                    held = true;
                    holder = h.user;
                    return false;
                  });
  });
  if (held) LockConflictError(DBIERR_LOCKED, table, holder);
}

void LockRegistry::eachLiveOther(const QString& sql, int first, const std::vector<QVariant>& args,
                                 const std::function<bool(Stmt&, const Holder&)>& fn) {
  Stmt& s = c_->cached(sql.arg(QLatin1String(kHolderCols)));
  StmtUse u(s);
  s.bindAll(args);
  while (s.step()) {
    Holder h = readHolder(s, first);
    if (alive(h) && !fn(s, h)) return;
  }
}

QString LockRegistry::otherUserOf(const QString& table) {
  QString user;
  usedByOther(table, &user);
  return user;
}

bool LockRegistry::usedByOther(const QString& table, QString* user) {
  std::lock_guard<std::recursive_mutex> l(m_);
  bool used = false;
  if (!c_) return used;
  lastUse_ = nowMs();
  guarded(table, [&] {
    used = false;
    eachLiveOther(QStringLiteral("SELECT %1 FROM table_use t JOIN sessions s ON s.id = t.session "
                                 "WHERE t.tbl = ? AND t.session <> ?"),
                  0, {table, session_}, [&](Stmt&, const Holder& h) {
                    used = true;
                    if (user) *user = h.user;
                    return false;
                  });
  });
  return used;
}

std::vector<std::pair<qint64, QString>> LockRegistry::lockedByOthers(const QString& table) {
  std::lock_guard<std::recursive_mutex> l(m_);
  std::vector<std::pair<qint64, QString>> out;
  if (!c_) return out;
  lastUse_ = nowMs();
  guarded(table, [&] {
    out.clear();
    eachLiveOther(QStringLiteral("SELECT r.rid, %1 FROM record_locks r JOIN sessions s ON s.id = r.session "
                                 "WHERE r.tbl = ? AND r.session <> ?"),
                  1, {table, session_}, [&](Stmt& s, const Holder& h) {
                    out.emplace_back(s.int64(0), h.user);
                    return true;
                  });
  });
  return out;
}

namespace {

QString heldByText(const QString& user, const QString& host, qint64 heard) {
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(heard);
  QString when = at.toString(QStringLiteral("hh:mm"));
  if (at.date() != QDate::currentDate()) when = DateToStr(at.date()) + QLatin1Char(' ') + when;
  return QStringLiteral("held by %1 on %2, not heard from since %3").arg(user, host, when);
}

}  // namespace

QString LockRegistry::silentHolder(const QString& table, qint64 pid) {
  std::lock_guard<std::recursive_mutex> l(m_);
  if (!c_) return QString();
  lastUse_ = nowMs();
  // A live session beats four times a lapse, whatever its other threads do
  // (a long write included): one silent for three of those has stopped.
  const qint64 quiet = Session.LockLapse() * 3 / 4;
  const QDir dir(folder_);
  // Whether a session whose heartbeat file reads `b` has been silent past
  // `quiet` (looked at afresh now).
  auto silent = [&](qint64 id, const BeatFile& b) {
    noteBeat(id, b.beat);
    return nowMs() - seen_.value(id).since > quiet;
  };
  try {
    // Never waits long: this only words a refusal.
    c_->setBusyTimeout(choreWaitMs());
    if (pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM)) {
      // A process of this host: its session here tells, by its heartbeat
      // file or, taken for dead already, by what was kept of it.
      for (const QString& f : beatFiles(dir)) {
        const qint64 id = sessionOfBeatFile(f);
        BeatFile b;
        if (id <= 0 || id == session_ || !readBeatFile(dir.filePath(f), b) || b.pid != pid || b.host != localHost())
          continue;
        return silent(id, b) ? heldByText(b.user, b.host, heardAt(id)) : QString();
      }
      Stmt& s = c_->cached(QStringLiteral("SELECT user, host, heard FROM lapsed WHERE host = ? AND pid = ?"));
      StmtUse u(s);
      s.bind(1, localHost());
      s.bind(2, pid);
      return s.step() ? heldByText(s.text(0), s.text(1), s.int64(2)) : QString();
    }
    // Held where the system names nobody here (another host): one of the
    // sessions that have the table open, or had it when taken for dead; told
    // only when every such session is silent and there is one.
    struct Candidate {
      QString user, host;
      qint64 heard;
    };
    std::vector<Candidate> found;
    bool liveUser = false;
    {
      Stmt& s = c_->cached(QStringLiteral("SELECT %1 FROM table_use t JOIN sessions s ON s.id = t.session "
                                          "WHERE t.tbl = ? AND t.session <> ?")
                               .arg(QLatin1String(kHolderCols)));
      StmtUse u(s);
      s.bind(1, table);
      s.bind(2, session_);
      while (s.step()) {
        const Holder h = readHolder(s, 0);
        BeatFile b;
        if (goneHere(h.host, h.pid)) continue;
        // A session without a heartbeat file (an earlier version) cannot be
        // judged here: it may be the writer.
        if (readBeatFile(dir.filePath(beatFileName(h.session)), b) && silent(h.session, b))
          found.push_back({h.user, h.host, heardAt(h.session)});
        else
          liveUser = true;
      }
    }
    if (liveUser) return QString();
    {
      Stmt& s = c_->cached(QStringLiteral("SELECT user, host, heard, tables FROM lapsed"));
      StmtUse u(s);
      while (s.step())
        if (s.text(3).split(QLatin1Char('\t')).contains(table)) found.push_back({s.text(0), s.text(1), s.int64(2)});
    }
    return found.size() == 1 ? heldByText(found[0].user, found[0].host, found[0].heard) : QString();
  } catch (const EDatabaseError&) {
    return QString();
  }
}

void LockRegistry::touchSession(qint64 startedAt) {
  if (beatLost_) makeBeatFile();
  c_->exec(QStringLiteral("UPDATE sessions SET beat = beat + 1 WHERE id = ?"), {session_});
  if (sqlite3_changes(c_->db()) == 0) {
    ++revivals_;
    c_->exec(QStringLiteral("INSERT INTO sessions (id, user, host, pid, beat, started) "
                            "VALUES (?, ?, ?, ?, 0, datetime('now'))"),
             {session_, user_, localHost(), qint64(::getpid())});
    c_->exec(QStringLiteral("DELETE FROM lapsed WHERE id = ?"), {session_});
    for (auto it = tables_.begin(); it != tables_.end(); ++it)
      c_->exec(QStringLiteral("INSERT OR IGNORE INTO table_use (session, tbl, exclusive) VALUES (?, ?, ?)"),
               {session_, it.key(), it.value() ? 1 : 0});
    for (auto it = held_.begin(); it != held_.end(); ++it) {
      const int tab = it.key().indexOf(QLatin1Char('\t'));
      c_->exec(QStringLiteral("INSERT OR IGNORE INTO record_locks (tbl, key, rid, session) VALUES (?, ?, ?, ?)"),
               {it.key().left(tab), it.key().mid(tab + 1), it->rid, session_});
    }
  }
  proven_ = startedAt;
}

bool LockRegistry::earlierVersionAbout() {
  Stmt& s = c_->cached(QStringLiteral("SELECT %1 FROM sessions s WHERE s.id <> ?").arg(QLatin1String(kHolderCols)));
  StmtUse u(s);
  s.bind(1, session_);
  const QDir dir(folder_);
  bool about = false;
  while (s.step()) {
    Holder h = readHolder(s, 0);
    if (QFile::exists(dir.filePath(beatFileName(h.session)))) continue;
    if (goneHere(h.host, h.pid)) continue;
    about = noteBeat(h.session, -2 - h.beat) || about;
  }
  return about;
}

void LockRegistry::beat() {
  // Never waits for this process's own callers.
  std::unique_lock<std::recursive_mutex> l(m_, std::try_to_lock);
  if (!l.owns_lock() || !c_) return;
  // A registry that moved is entered at once, whether or not we use it now:
  // the others wait for us before they take locks in it.
  try {
    c_->setBusyTimeout(choreWaitMs());
    follow();
    enter();
  } catch (const EDatabaseError&) {
    // Busy or gone: the next beat tries again.
  }
  flushReleases();
  // A look at the others' heartbeats, so that one that stands still is
  // known dead a lapse after its last beat rather than after we first meet it.
  const QDir dir(folder_);
  const QStringList files = beatFiles(dir);
  for (const QString& f : files) {
    const qint64 id = sessionOfBeatFile(f);
    BeatFile b;
    if (id > 0 && id != session_ && readBeatFile(dir.filePath(f), b)) noteBeat(id, b.beat);
  }
  // Taken for dead, or among workstations that judge by the session row:
  // the row is written too. One of those that starts while we stand idle
  // (an edit left open) is met here, before it could take us for dead.
  if (!beatLost_ && !legacy_) {
    try {
      c_->setBusyTimeout(choreWaitMs());
      legacy_ = earlierVersionAbout();
    } catch (const EDatabaseError&) {
      // Busy: looked at again at the next beat.
    }
    if (!legacy_) return;
  }
  try {
    c_->setBusyTimeout(choreWaitMs());
    const qint64 started = nowMs();
    Transaction tx(*c_);
    touchSession(started);
    sweepDead();
    tx.commit();
  } catch (const EDatabaseError&) {
    // Busy or gone (the folder was removed): try again at the next beat.
  }
}

// ---------------------------------------------------------------- record locker

RecordLocker::RecordLocker(std::shared_ptr<LockRegistry> reg, const QString& table, std::vector<int> keyCols,
                           std::vector<bool> keyText)
    : reg_(std::move(reg)), table_(table), keyCols_(std::move(keyCols)), keyText_(std::move(keyText)) {}

RecordLocker::~RecordLocker() { release(); }

QString RecordLocker::keyOf(const Rec& r) const {
  if (keyCols_.empty()) return QStringLiteral("#") + QString::number(r.rowid);
  QString k;
  for (size_t i = 0; i < keyCols_.size(); ++i) {
    if (i) k += QLatin1Char('\x1f');
    QVariant v = cellStorage(r, keyCols_[i]);
    // Text keys compare without regard to case: so do their locks.
    k += keyText_[i] ? v.toString().toUpper() : v.toString();
  }
  return k;
}

void RecordLocker::lock(const Rec& r) {
  QString key = keyOf(r);
  if (holding_ && key == heldKey_) return;
  release();
  reg_->lockRecord(table_, key, r.rowid);
  heldKey_ = key;
  heldRid_ = r.rowid;
  holding_ = true;
}

void RecordLocker::release() {
  if (!holding_) return;
  holding_ = false;
  reg_->unlockRecord(table_, heldKey_);
}

void RecordLocker::confirm() {
  if (holding_) reg_->confirmRecord(table_, heldKey_, heldRid_);
}

void RecordLocker::checkFree(const Rec& r) { reg_->checkRecordFree(table_, keyOf(r)); }

// ---------------------------------------------------------------- SQL check

namespace {

void rowHook(void* arg, int op, const char* dbName, const char* table, sqlite3_int64 rowid) {
  if (op == SQLITE_INSERT) return;
  auto* check = static_cast<LockedRowCheck*>(arg);
  if (!check->hitTable.isEmpty()) return;
  for (const auto& t : check->targets) {
    if (qstrcmp(t.schema.constData(), dbName) != 0) continue;
    if (qstrncmp(table, "__corvanta", 10) == 0) continue;
    auto it = t.rows.find(rowid);
    if (it != t.rows.end()) {
      check->hitTable = t.table;
      check->hitUser = *it;
    }
  }
}

bool onlyInserts(sqlite3_stmt* st) {
  const char* sql = sqlite3_sql(st);
  if (!sql) return false;
  QByteArray s = QByteArray(sql).trimmed().left(20).toUpper();
  return s.startsWith("INSERT") && !s.startsWith("INSERT OR REPLACE");
}

}  // namespace

LockedRowCheck::LockedRowCheck(Connection& c, sqlite3_stmt* statement) : db_(c.db()) {
  if (!statement || sqlite3_stmt_readonly(statement) || onlyInserts(statement)) return;
  {
    Stmt& s = c.cached(QStringLiteral("SELECT name, file FROM pragma_database_list"));
    StmtUse u(s);
    while (s.step()) {
      const QString file = s.text(1);
      if (file.isEmpty()) continue;
      QFileInfo fi(file);
      Target t;
      t.schema = s.text(0).toUtf8();
      t.table = registryTableName(file);
      auto reg = LockRegistry::forFolder(fi.absolutePath(), false, t.table);
      if (!reg) continue;
      for (const auto& [rid, user] : reg->lockedByOthers(t.table)) t.rows.insert(rid, user);
      if (!t.rows.isEmpty()) targets.push_back(std::move(t));
    }
  }
  if (targets.empty()) return;
  c.exec(QStringLiteral("SAVEPOINT corvanta_lock_check"));
  sqlite3_update_hook(db_, &rowHook, this);
  armed_ = true;
}

void LockedRowCheck::finish() {
  if (!armed_) return;
  armed_ = false;
  sqlite3_update_hook(db_, nullptr, nullptr);
  if (hitTable.isEmpty()) {
    sqlite3_exec(db_, "RELEASE corvanta_lock_check", nullptr, nullptr, nullptr);
    return;
  }
  sqlite3_exec(db_, "ROLLBACK TO corvanta_lock_check; RELEASE corvanta_lock_check", nullptr, nullptr, nullptr);
  LockConflictError(DBIERR_LOCKED, hitTable, hitUser);
}

LockedRowCheck::~LockedRowCheck() {
  if (!armed_) return;
  sqlite3_update_hook(db_, nullptr, nullptr);
  sqlite3_exec(db_, "ROLLBACK TO corvanta_lock_check; RELEASE corvanta_lock_check", nullptr, nullptr, nullptr);
}

}  // namespace dbi
