/*
 * Starts this test executable again as a child process and kills it with SIGKILL to test crashes.
 * TCrashChild forks and execs the binary with a gtest filter, extra environment entries and
 * passed-down descriptors, sends the child's output to a temporary log, and reaps the child with
 * waitpid. TCrashServer drives one such child over two pipes: it sends "step N" or "run" lines and
 * reads back "ready PID", "killed" or "exit N". On the child side, ServeCrashRuns forks once per
 * command, and ArmCommitStepFault installs a default SQLite VFS that kills the process at a
 * counted file operation. KillAtRandom and KillAtEachCommitStep repeat runs, and TableFileProblems
 * and CopyTableFiles check and reset the table files between them.
 */
#include "support/crash_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

// Copies each current environment entry whose key is not in `add`, then appends the pairs of
// `add`, so a key in `add` replaces the inherited value instead of appearing twice.
std::vector<QByteArray> childEnvironment(const QMap<QString, QString>& add) {
  std::vector<QByteArray> out;
  for (char** e = environ; *e; ++e) {
    const QByteArray entry(*e);
    const QString key = QString::fromLocal8Bit(entry.left(entry.indexOf('=')));
    if (!add.contains(key)) out.push_back(entry);
  }
  for (auto it = add.cbegin(); it != add.cend(); ++it) out.push_back((it.key() + QLatin1Char('=') + it.value()).toLocal8Bit());
  return out;
}

}  // namespace

// If /proc/self/exe cannot be read, no child is started: pid_ stays -1 and outFile_ stays empty,
// so Wait, KillAfterMs and the destructor do nothing and Output returns an empty string.
TCrashChild::TCrashChild(const QString& test, const QMap<QString, QString>& env, const std::vector<int>& fds) {
  char exe[4096];
  // readlink does not add a terminator, so one byte is kept free for the one written next.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  exe[n] = 0;
  const QByteArray filter = ("--gtest_filter=" + test).toLocal8Bit();
  // envp points into the buffers of envBytes, so envBytes must stay alive until execve, which runs
  // in the child before this scope ends.
  std::vector<QByteArray> envBytes = childEnvironment(env);
  std::vector<char*> envp;
  for (QByteArray& e : envBytes) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {exe, const_cast<char*>(filter.constData()), nullptr};
  // The parent's pid and this object's address make the log name unique across test processes and
  // across several children of one process.
  outFile_ = QDir::tempPath() + QStringLiteral("/corvanta-child-%1-%2.log").arg(::getpid()).arg(quintptr(this));
  // O_CLOEXEC keeps this log descriptor out of other children; in this child, the dup2 copies on 1
  // and 2 have close-on-exec cleared, so they survive execve.
  const int out = ::open(QFile::encodeName(outFile_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = ::fork();
  if (pid_ == 0) {
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    // Descriptors 3, 4, ... (moved out of the way first).
    std::vector<int> high;
    // Each descriptor is first copied to 100 or above, so a later dup2 onto 3+i cannot close one
    // still waiting to move. For example, with fds {4,3}, dup2(4,3) would close 3 before 3 went to
    // 4. The high copies are close-on-exec and vanish at execve; the dup2 targets are not.
    for (int fd : fds) high.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 100));
    for (size_t i = 0; i < high.size(); ++i) ::dup2(high[i], int(3 + i));
    ::execve(exe, argv, envp.data());
    ::_exit(127);
  }
  // The parent closes its copy of the log descriptor; the child keeps writing through 1 and 2.
  if (out >= 0) ::close(out);
}

// Killing and then reaping a child that still runs leaves no zombie behind the test; the log is
// removed afterwards.
TCrashChild::~TCrashChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  if (!outFile_.isEmpty()) QFile::remove(outFile_);
}

// A nonblocking call returns 0 while the child still runs, and pid_ is then kept so a later call
// can try again. killed_ is set only for SIGKILL; any other signal leaves both killed_ false and
// exitCode_ -1.
void TCrashChild::reap(bool block) {
  if (pid_ <= 0) return;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (r != pid_) return;
  pid_ = -1;
  if (WIFSIGNALED(status)) killed_ = WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
}

bool TCrashChild::WaitReady(const QString& file, int ms) {
  QElapsedTimer t;
  t.start();
  // Polls every 200 µs and reaps without blocking, so a child that has ended is noticed.
  while (!QFile::exists(file)) {
    reap(false);
    // A child may signal and finish its whole run between two looks: a
    // child that is gone was ready if its file is there.
    if (pid_ <= 0 || t.elapsed() > ms) {
      if (!QFile::exists(file)) return false;
      break;
    }
    QThread::usleep(200);
  }
  // Removing the file means a later WaitReady with the same name waits for a new signal.
  QFile::remove(file);
  return true;
}

void TCrashChild::KillAfterMs(int ms) {
  if (ms > 0) QThread::usleep(ulong(ms) * 1000);
  // If the child already ended, pid_ is -1, and reap only confirms that; Killed() then tells
  // whether this kill or the child's own fault ended it.
  if (pid_ > 0) ::kill(pid_, SIGKILL);
  reap(true);
}

void TCrashChild::Wait() { reap(true); }

QString TCrashChild::Output() const {
  QFile f(outFile_);
  return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// ---------------------------------------------------------------- server

TCrashServer::Fds::Fds() {
  // Both pipes are close-on-exec; TCrashChild moves the child's ends onto 3 and 4, whose copies
  // survive exec. If a pipe fails, the fields stay -1.
  int cmd[2], rep[2];
  if (::pipe2(cmd, O_CLOEXEC) != 0 || ::pipe2(rep, O_CLOEXEC) != 0) return;
  cmdRead = cmd[0];
  cmdWrite = cmd[1];
  replyRead = rep[0];
  replyWrite = rep[1];
}

// fds_ is declared before child_, so the pipes exist when the child starts. The lambda copies
// `env` and adds the server flag. The child gets cmdRead as 3 and replyWrite as 4.
TCrashServer::TCrashServer(const QString& test, const QMap<QString, QString>& env)
    : child_(test,
             [&] {
               auto e = env;
               e.insert(QStringLiteral("CORVANTA_CRASH_SERVER"), QStringLiteral("1"));
               return e;
             }(),
             {fds_.cmdRead, fds_.replyWrite}) {
  // The child's ends are the child's.
  ::close(fds_.cmdRead);
  ::close(fds_.replyWrite);
}

// Closing cmdWrite makes the child's read return 0, so ServeCrashRuns returns. After this body
// runs, child_'s destructor kills and reaps whatever is left.
TCrashServer::~TCrashServer() {
  ::close(fds_.cmdWrite);  // the server ends when its input does
  ::close(fds_.replyRead);
}

bool TCrashServer::send(const QByteArray& command) {
  // A short write or an error is reported as a lost server, together with the child's log.
  if (::write(fds_.cmdWrite, command.constData(), size_t(command.size())) == command.size()) return true;
  ADD_FAILURE() << "the crash server is gone: " << Output().toStdString();
  return false;
}

// Returns one line without its newline, decoded as Latin-1, and keeps any later bytes in buffered_
// for the next call. It returns an empty string on timeout, end of file or read error. The
// deadline covers the whole call: with ms 120000 and 5 s already spent, the next poll waits at
// most 115000 ms.
QString TCrashServer::reply(int ms) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    const int nl = buffered_.indexOf('\n');
    if (nl >= 0) {
      const QString line = QString::fromLatin1(buffered_.left(nl));
      buffered_.remove(0, nl + 1);
      return line;
    }
    pollfd p{fds_.replyRead, POLLIN, 0};
    const int left = ms - int(t.elapsed());
    if (left <= 0 || ::poll(&p, 1, left) <= 0) return QString();
    char buf[256];
    const ssize_t n = ::read(fds_.replyRead, buf, sizeof buf);
    if (n <= 0) return QString();
    buffered_.append(buf, int(n));
  }
}

// "killed" gives true and "exit 0" gives false. Any other reply, such as "exit 1" or an empty
// timeout, also gives false and adds a non-fatal failure.
bool TCrashServer::RunToStep(int step) {
  if (!send("step " + QByteArray::number(step) + "\n")) return false;
  const QString r = reply();
  if (r == QLatin1String("killed")) return true;
  EXPECT_EQ(r, QStringLiteral("exit 0")) << Output().toStdString();
  return false;
}

bool TCrashServer::RunAndKill(int ms) {
  if (!send("run\n")) return false;
  const QString ready = reply();
  if (!ready.startsWith(QLatin1String("ready "))) {
    ADD_FAILURE() << "no run started: " << ready.toStdString() << " " << Output().toStdString();
    return false;
  }
  if (ms > 0) QThread::usleep(ulong(ms) * 1000);
  ::kill(pid_t(ready.mid(6).toLongLong()), SIGKILL);
  const QString r = reply();
  if (r == QLatin1String("killed")) return true;
  EXPECT_EQ(r, QStringLiteral("exit 0")) << Output().toStdString();
  return false;
}

int KillAtRandom(const std::function<bool(int ms)>& runAndKill, std::mt19937& rng, int spanMs, int runs,
                 int minMidRun, const std::function<void(int run)>& check) {
  // The window is at least 4, so the modulo below never divides by zero. Each run that ends before
  // its kill shrinks it by a quarter, down to 4: 100, 75, 56, 42, and so on.
  int window = std::max(spanMs, 4), midRun = 0;
  // The loop runs at least `runs` times and then goes on until `minMidRun` kills land, but stops
  // at 4×runs. For example, with runs 10, minMidRun 5 and 3 hits after ten runs, it continues up
  // to run 40.
  for (int run = 0; run < runs || (midRun < minMidRun && run < 4 * runs); ++run) {
    const bool killed = runAndKill(int(rng() % unsigned(window)));
    if (!killed) window = std::max(4, window * 3 / 4);
    midRun += killed;
    check(run);
    // A fatal ASSERT inside `check` only returns from `check`, so the loop tests for it here.
    if (::testing::Test::HasFatalFailure()) break;
  }
  return midRun;
}

void KillAtEachCommitStep(TCrashServer& server, const std::function<QString()>& state, const QString& before,
                          const QString& after, const std::function<void()>& restore, TStepKills& out) {
  out = {};
  for (int step = 1;; ++step) {
    out.steps = step;
    const bool killed = server.RunToStep(step);
    const QString s = state();
    // On failure, ASSERT_TRUE returns from this function, leaving `out` as filled so far.
    ASSERT_TRUE(s == before || s == after) << "step " << step << ": " << s.toStdString();
    // Steps start at 1, so a firstAfter of 0 means no run has left `after` yet.
    if (s == after && !out.firstAfter) out.firstAfter = step;
    EXPECT_FALSE(out.firstAfter && s == before) << "back before at step " << step;
    // Putting the tables back to `before` lets the next step start from the same state.
    if (s == after) restore();
    // A run that was not killed passed every step; out.steps then holds that step.
    if (!killed) break;
  }
}

// ---------------------------------------------------------------- child side

namespace {

// A VFS over the default one whose files count the steps of a commit.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
// g_target is the count at which step() kills; a target of 0 or below never matches, since the
// count starts at 1. g_armed turns on when the super-journal opens.
long g_target = 0, g_steps = 0;
bool g_armed = false;

// SQLite hands back the sqlite3_file it allocated, which is cast to StepFile, so `base` must come
// first. `real` points at the default VFS's file object, which sits right after it in the same
// allocation.
struct StepFile {
  sqlite3_file base;
  sqlite3_file* real;
};

// Equality fires the kill once, at exactly the N-th counted operation. SIGKILL runs no cleanup, so
// the files keep just what was written so far.
void step() {
  if (g_armed && ++g_steps == g_target) ::kill(::getpid(), SIGKILL);
}

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<StepFile*>(f)->real; }

// Reads, writes, locks and the rest pass through uncounted; only truncate and sync, plus opens and
// deletes in the VFS, count as steps.
int xClose(sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); }
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return realOf(f)->pMethods->xRead(realOf(f), b, n, o); }
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  return realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  step();
  return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int xSync(sqlite3_file* f, int flags) {
  step();
  return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s) { return realOf(f)->pMethods->xFileSize(realOf(f), s); }
int xLock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); }
int xUnlock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* r) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), r); }
int xFileControl(sqlite3_file* f, int op, void* a) { return realOf(f)->pMethods->xFileControl(realOf(f), op, a); }
int xSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }

// Opening the super-journal both arms the count and counts itself as step 1. A main journal counts
// only once armed. The step comes before the real open, so a kill there happens before that file
// exists.
int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* s = reinterpret_cast<StepFile*>(f);
  s->real = reinterpret_cast<sqlite3_file*>(s + 1);
  if (flags & SQLITE_OPEN_SUPER_JOURNAL) g_armed = true;
  if (flags & (SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_MAIN_JOURNAL)) step();
  const int rc = g_real->xOpen(g_real, name, s->real, flags, outFlags);
  // When the real open left no method table, base gets none either, so SQLite never routes a close
  // through the wrapper to a file that was never opened.
  s->base.pMethods = s->real->pMethods ? &g_methods : nullptr;
  return rc;
}
// Deleting journals and the super-journal at the end of a commit counts as steps too.
int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
  step();
  return g_real->xDelete(g_real, name, syncDir);
}
int vAccess(sqlite3_vfs*, const char* n, int f, int* r) { return g_real->xAccess(g_real, n, f, r); }
int vFullPathname(sqlite3_vfs*, const char* n, int k, char* o) { return g_real->xFullPathname(g_real, n, k, o); }
void* vDlOpen(sqlite3_vfs*, const char* n) { return g_real->xDlOpen(g_real, n); }
void vDlError(sqlite3_vfs*, int n, char* m) { g_real->xDlError(g_real, n, m); }
void (*vDlSym(sqlite3_vfs*, void* h, const char* s))(void) { return g_real->xDlSym(g_real, h, s); }
void vDlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int vRandomness(sqlite3_vfs*, int n, char* o) { return g_real->xRandomness(g_real, n, o); }
int vSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int vCurrentTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
int vGetLastError(sqlite3_vfs*, int n, char* o) { return g_real->xGetLastError(g_real, n, o); }
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_real->xCurrentTimeInt64(g_real, t); }

}  // namespace

void ArmCommitStepFault(int step) {
  const QByteArray at = qgetenv("CORVANTA_COMMIT_STEP");
  // Does nothing when neither the environment nor `step` names a target, or when already
  // installed, so a second call keeps the first target. A value in `step` wins over the
  // environment, and a non-numeric value gives 0, which never fires.
  if ((at.isEmpty() && step <= 0) || g_real) return;
  g_target = step > 0 ? step : at.toLong();
  g_real = sqlite3_vfs_find(nullptr);
  g_methods = sqlite3_io_methods{};
  // Version 1 declares no shared-memory or memory-map calls, so SQLite calls none of them on these
  // files.
  g_methods.iVersion = 1;
  g_methods.xClose = xClose;
  g_methods.xRead = xRead;
  g_methods.xWrite = xWrite;
  g_methods.xTruncate = xTruncate;
  g_methods.xSync = xSync;
  g_methods.xFileSize = xFileSize;
  g_methods.xLock = xLock;
  g_methods.xUnlock = xUnlock;
  g_methods.xCheckReservedLock = xCheckReservedLock;
  g_methods.xFileControl = xFileControl;
  g_methods.xSectorSize = xSectorSize;
  g_methods.xDeviceCharacteristics = xDeviceCharacteristics;
  g_vfs = sqlite3_vfs{};
  g_vfs.iVersion = 2;
  // SQLite allocates this many bytes per open file: a StepFile followed by the default VFS's file
  // space, at which vOpen points `real`.
  g_vfs.szOsFile = int(sizeof(StepFile)) + g_real->szOsFile;
  g_vfs.mxPathname = g_real->mxPathname;
  g_vfs.zName = "corvanta-commit-steps";
  g_vfs.xOpen = vOpen;
  g_vfs.xDelete = vDelete;
  g_vfs.xAccess = vAccess;
  g_vfs.xFullPathname = vFullPathname;
  g_vfs.xDlOpen = vDlOpen;
  g_vfs.xDlError = vDlError;
  g_vfs.xDlSym = vDlSym;
  g_vfs.xDlClose = vDlClose;
  g_vfs.xRandomness = vRandomness;
  g_vfs.xSleep = vSleep;
  g_vfs.xCurrentTime = vCurrentTime;
  g_vfs.xGetLastError = vGetLastError;
  g_vfs.xCurrentTimeInt64 = vCurrentTimeInt64;
  // Registering as the default affects connections opened afterwards without naming a VFS.
  sqlite3_vfs_register(&g_vfs, 1);
}

namespace {

// Reads the "Threads:" line; returns 0 when the file cannot be read, which skips the warning.
int threadCount() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
  return 0;
}

void writeLine(int fd, const QByteArray& line) {
  // A short write ends this process with code 3, so the parent sees its reply pipe close.
  if (::write(fd, line.constData(), size_t(line.size())) != line.size()) ::_exit(3);
}

}  // namespace

void ServeCrashRuns(const std::function<void(int step)>& job) {
  // These are the descriptors TCrashServer passed: its cmdRead became 3 and its replyWrite became
  // 4.
  constexpr int in = 3, out = 4;
  QByteArray buffer;
  for (;;) {
    int nl;
    while ((nl = buffer.indexOf('\n')) < 0) {
      char buf[64];
      const ssize_t n = ::read(in, buf, sizeof buf);
      if (n <= 0) return;  // the parent is done
      buffer.append(buf, int(n));
    }
    const QByteArray line = buffer.left(nl);
    buffer.remove(0, nl + 1);
    const bool killedByParent = line == "run";
    // Any line other than "run" or "step N" still starts a run, with step 0.
    const int step = line.startsWith("step ") ? line.mid(5).toInt() : 0;
    // A forked process has only the thread that forked: this one must be
    // the only one, so no lock is left held in the copy.
    if (threadCount() > 1) std::fprintf(stderr, "crash server: %d threads before fork\n", threadCount());
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      int code = 0;
      try {
        // The fork's own pid goes out before the job starts; RunAndKill kills that pid.
        if (killedByParent) writeLine(out, "ready " + QByteArray::number(::getpid()) + "\n");
        job(step);
        // A non-fatal gtest failure recorded inside the fork shows as exit code 1.
        code = ::testing::Test::HasFailure() ? 1 : 0;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "run failed: %s\n", e.what());
        code = 2;
      }
      // _exit skips atexit handlers and static destructors in the copied process, so only the
      // flush above writes anything.
      std::fflush(nullptr);
      ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A run killed by its armed fault or by the parent reports "killed"; any other signal is
    // folded into an exit code, such as 11 becoming "exit 139".
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      writeLine(out, "killed\n");
    else
      writeLine(out, "exit " + QByteArray::number(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + "\n");
  }
}

QString CrashTestTempBase() {
  const QFileInfo shm(QStringLiteral("/dev/shm"));
  // Uses /dev/shm only when it is a writable directory.
  return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

void SignalReady(const QString& file) {
  // Writing under a .part name and then renaming means the parent's QFile::exists check sees the
  // final name only as a finished file.
  QFile f(file + QStringLiteral(".part"));
  if (f.open(QIODevice::WriteOnly)) f.close();
  QFile::rename(file + QStringLiteral(".part"), file);
}

// ---------------------------------------------------------------- checks

QStringList TableFileProblems(const QStringList& folders) {
  QStringList problems;
  for (const QString& folder : folders) {
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.DB")}, QDir::Files);
    for (const QFileInfo& fi : files) {
      sqlite3* db = nullptr;
      QString result;
      // Opening read-write lets SQLite roll back a hot journal when it reads the file; the busy
      // timeout waits up to 5 s for locks.
      if (sqlite3_open_v2(QFile::encodeName(fi.filePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
          SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
          while (sqlite3_step(st) == SQLITE_ROW) result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        } else {
          result = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(st);
      } else {
        result = QStringLiteral("cannot open");
      }
      // sqlite3_open_v2 returns a handle even when it fails, so the handle is closed on both
      // paths.
      sqlite3_close(db);
      if (result != QLatin1String("ok")) problems << fi.fileName() + QStringLiteral(": ") + result;
    }
    // Reading every file has rolled back every hot journal. A journal that
    // is left must not look hot (a header, not zeros: an empty journal or
    // one whose header was cleared is never rolled back).
    for (const QFileInfo& fi : QDir(folder).entryInfoList({QStringLiteral("*.DB-journal")}, QDir::Files)) {
      static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
      QFile f(fi.filePath());
      // Compares the journal's first eight bytes with the constant above; a file too short to hold
      // them does not match.
      if (f.open(QIODevice::ReadOnly) && f.read(8) == magic) problems << fi.fileName() + QStringLiteral(" is still hot");
    }
  }
  return problems;
}

void CopyTableFiles(const QString& from, const QString& to) {
  // Every file whose name contains ".DB-", hidden ones and any case included, is removed first, so
  // a leftover journal cannot be applied to the copied files.
  for (const QFileInfo& fi : QDir(to).entryInfoList(QDir::Files | QDir::Hidden))
    if (fi.fileName().contains(QLatin1String(".DB-"), Qt::CaseInsensitive)) QFile::remove(fi.filePath());
  for (const QFileInfo& fi : QDir(from).entryInfoList({QStringLiteral("*.DB")}, QDir::Files)) {
    const QString target = QDir(to).filePath(fi.fileName());
    // QFile::copy does not overwrite an existing target, so the old file is removed first.
    QFile::remove(target);
    QFile::copy(fi.filePath(), target);
  }
}
