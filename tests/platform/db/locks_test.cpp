// Record locks, lost updates and table use between sessions. Other
// workstations are real processes: this test executable started again with
// CORVANTA_LOCK_CHILD naming what the child does (LockChild.Run below).
// Sessions on "another host" are rows written straight into the folder's
// lock registry.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "db_fixture.h"
#include "fault_points.h"
#include "platform/db/table_tools.h"
#include "platform/db/transaction.h"
#include "support/foreign_lock.h"

namespace {

// Long enough that a heavily loaded machine does not starve a live session's
// heartbeat past it, short enough to keep the lapse tests quick.
constexpr int kLapseMs = 3000;

void touch(const QString& path, const QByteArray& text = "1") {
  QFile f(path + QStringLiteral(".part"));
  if (f.open(QIODevice::WriteOnly)) f.write(text);
  f.close();
  QFile::rename(path + QStringLiteral(".part"), path);
}

bool waitForFile(const QString& path, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!QFile::exists(path)) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(5);
  }
  return true;
}

QString describe(TDataSet& t) {
  return QStringLiteral("|state=%1|value=%2").arg(int(t.State())).arg(t.FieldByName("LastName")->AsString());
}

bool retryable(const EDBEngineError& e) {
  return e.ErrorCode() == DBIERR_LOCKED || e.ErrorCode() == DBIERR_RECCHANGED || e.ErrorCode() == DBIERR_FILEBUSY;
}

// Runs one SQL statement on a file with the raw library (a look from outside
// the layer).
QString rawScalar(const QString& file, const QString& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* st = nullptr;
  QString out;
  if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Whether every thread of a process has stopped: a SIGSTOP takes effect a
// moment after kill() returns.
bool allThreadsStopped(pid_t pid) {
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  if (ids.isEmpty()) return false;
  for (const QString& id : ids) {
    QFile f(tasks.filePath(id + QStringLiteral("/stat")));
    if (!f.open(QIODevice::ReadOnly)) return false;
    // "tid (name) S ...": the state follows the name's closing parenthesis.
    const QByteArray stat = f.readAll();
    const qsizetype at = stat.lastIndexOf(')') + 2;
    if (at < 2 || at >= stat.size() || (stat[at] != 'T' && stat[at] != 't')) return false;
  }
  return true;
}

// Whether no other connection holds a SQLite lock on a file that keeps us
// from writing it (readsToo: not even a read lock), waiting up to `ms`.
bool noSqliteLockOn(const QString& file, int ms, bool readsToo) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(db, ms);
  const bool free =
      sqlite3_exec(db, readsToo ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return free;
}

}  // namespace

// ---------------------------------------------------------------- child side

TEST(LockChild, Run) {
  const QString spec = qEnvironmentVariable("CORVANTA_LOCK_CHILD");
  if (spec.isEmpty()) GTEST_SKIP() << "only run as a child process";
  const QStringList a = spec.split(QLatin1Char('|'));
  const QString action = a[0], dir = a[1];
  Session.setUserName(a[2]);
  Session.setLockLapse(kLapseMs);
  auto path = [&](const QString& name) { return dir + QLatin1Char('/') + name; };
  if (action == "stress") {
    const int me = a[3].toInt(), ops = a[4].toInt();
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName("COUNTER");
    // Four others writing at full speed may keep the file busy for a while.
    for (int attempt = 0; !t.Active(); ++attempt) {
      try {
        t.Open();
      } catch (const EDBEngineError& e) {
        ASSERT_TRUE(e.ErrorCode() == DBIERR_FILEBUSY && attempt < 100) << e.Message().toStdString();
      }
    }
    TQuery q;
    q.setDatabaseName(dir);
    q.setSQL("UPDATE COUNTER SET Counter = Counter + 1 WHERE ID = :id");
    std::mt19937 rng(unsigned(me) * 7919u);
    int incs = 0, nextId = me * 100000;
    std::vector<int> mine;
    for (int op = 0; op < ops; ++op) {
      const unsigned r = rng() % 10;
      const int shared = 1 + int(rng() % 10);
      for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 5000) << "never got through";
        try {
          if (r < 5) {
            ASSERT_TRUE(t.FindKey({shared}));
            t.Edit();
            TField* c = t.FieldByName("Counter");
            c->setAsInteger(c->AsInteger() + 1);
            t.Post();
            ++incs;
          } else if (r < 7) {
            q.ParamByName("id")->setAsInteger(shared);
            q.ExecSQL();
            ASSERT_EQ(q.RowsAffected(), 1);
            ++incs;
          } else if (r < 9 || mine.empty()) {
            t.AppendRecord({++nextId, me, 0, QStringLiteral("row %1").arg(nextId)});
            mine.push_back(nextId);
          } else {
            const int id = mine[rng() % mine.size()];
            ASSERT_TRUE(t.FindKey({id}));
            t.Delete();
            mine.erase(std::find(mine.begin(), mine.end(), id));
          }
          break;
        } catch (const EDBEngineError& e) {
          if (t.State() != dsBrowse) t.Cancel();
          ASSERT_TRUE(retryable(e)) << e.Message().toStdString();
          QThread::usleep(500 + rng() % 2000);
        }
      }
    }
    QStringList ids;
    for (int id : mine) ids << QString::number(id);
    touch(path(QStringLiteral("stress%1").arg(me)), (QString::number(incs) + "\n" + ids.join(",")).toUtf8());
    return;
  }
  // A plain write transaction on the registry, held until told.
  auto holdRegistry = [&] {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path(kLockRegistryFileName)).constData(), &db);
    sqlite3_busy_timeout(db, 10000);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE sessions SET beat = beat WHERE id = 0", nullptr, nullptr, nullptr),
              SQLITE_OK);
    touch(path("held"));
    waitForFile(path("release"));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  if (action == "plainhold") {
    // Any program, or a workstation of any version.
    holdRegistry();
    return;
  }
  if (action == "movedie") {
    // Dies (SIGKILL) at the a[3]-th step of a move of the registry it makes
    // because a frozen holder lapsed.
    ArmFaultPoint("move", a[3].toInt());
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName("OTHER");
    t.Open();
    ADD_FAILURE() << "lived through the move";
    return;
  }
  if (action == "freezeat") {
    // Stops (SIGSTOP) at the a[4]-th fault point a[3] of its registry work
    // (entering its session, taking row 3's lock); run on, it says what
    // became of its edit of row 3.
    static const QByteArray point = a[3].toUtf8();  // the hook keeps the pointer
    ArmStopPoint(point.constData(), a[4].toInt());
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName("CLIENT");
    QString edit = "ok";
    try {
      t.Open();
      ASSERT_TRUE(t.FindKey({3, 0}));
      t.Edit();
    } catch (const EDatabaseError& e) {
      edit = e.Message();
    }
    touch(path("bobedit"), edit.toUtf8());
    waitForFile(path("release"));
    if (t.Active() && t.State() != dsBrowse) t.Cancel();
    return;
  }
  TTable t;
  t.setDatabaseName(dir);
  t.setTableName("CLIENT");
  t.Open();
  if (action == "sessionhold") {
    // A session whose heartbeat goes on while a connection of its process
    // keeps the registry in a write transaction.
    holdRegistry();
    return;
  }
  if (action == "readonly") {
    // The folder is read-only here (a mount of its own): the table opens,
    // reads, and refuses an edit it could not lock.
    QString edit = "edit went through";
    try {
      ASSERT_TRUE(t.FindKey({1, 0}));
      t.Edit();
    } catch (const EDatabaseError& e) {
      edit = e.Message();
    }
    std::printf("READONLY-RESULT:%s|%s\n", qPrintable(t.FieldByName("LastName")->AsString()), qPrintable(edit));
    return;
  }
  if (action == "freezelock" || action == "freezebeat") {
    // Stops (SIGSTOP) inside the registry transaction that takes row 3's
    // lock, or at point a[3] of its heartbeat while it holds row 3.
    if (action == "freezelock") ArmStopPoint("registry", 1);
    ASSERT_TRUE(t.FindKey({3, 0}));
    t.Edit();
    if (action == "freezebeat") ArmStopPoint("beat", a[3].toInt());
    touch(path("held"));
    waitForFile(path("release"));
    t.Cancel();
    return;
  }
  if (action == "open") {
    touch(path("ready"));
    waitForFile(path("go"));
    return;
  }
  if (action == "tryedit") {
    // A workstation starting now: says what became of its edit of row 1.
    QString edit = "ok";
    try {
      ASSERT_TRUE(t.FindKey({1, 0}));
      t.Edit();
      t.Cancel();
    } catch (const EDatabaseError& e) {
      edit = e.Message();
    }
    touch(path("editresult"), edit.toUtf8());
    return;
  }
  if (action == "writehold") {
    // In the middle of a write to CLIENT (an import, say) until told; then
    // it commits.
    TTransaction tr;
    tr.AddTable(dir, "CLIENT");
    tr.Start();
    ASSERT_EQ(tr.Exec("CLIENT", "UPDATE %t SET FirstName = 'Held' WHERE ClientID = 2"), 1);
    touch(path("held"));
    waitForFile(path("release"));
    tr.Commit();
    return;
  }
  ASSERT_TRUE(t.FindKey({1, 0}));
  t.Edit();
  t.FieldByName("LastName")->setAsString("From" + a[2]);
  touch(path("ready"));
  if (action == "hang") {
    QThread::sleep(120);
    return;
  }
  // hold: post when told (twice if the first post is refused).
  for (int round = 1; round <= 2; ++round) {
    waitForFile(path(QStringLiteral("go%1").arg(round)));
    try {
      t.Post();
      touch(path(QStringLiteral("result%1").arg(round)), ("ok" + describe(t)).toUtf8());
      return;
    } catch (const EDatabaseError& e) {
      touch(path(QStringLiteral("result%1").arg(round)), (e.Message() + describe(t)).toUtf8());
    }
  }
  t.Cancel();
}

// ---------------------------------------------------------------- parent side

class LockTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Session.setLockLapse(kLapseMs);
    Session.setUserName("parent");
    makeClients();
    openClients(t);
    addClient(t, 1, 0, "Adams");
    addClient(t, 2, 0, "Brown");
    t.First();
  }
  void TearDown() override {
    for (auto& p : children) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
      // What a child said tells why a test that waited for it failed.
      if (HasFailure()) std::printf("child %s:\n%s\n", qPrintable(p->processEnvironment().value("CORVANTA_LOCK_CHILD")),
                                    p->readAll().constData());
    }
    t.Close();
    Session.setUserName(QString());
    Session.setLockLapse(30000);
    DbTest::TearDown();
  }

  QProcess& start(const QString& action, const QString& user, const QStringList& more = {}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVANTA_LOCK_CHILD", (QStringList{action, dir, user} + more).join("|"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LockChild.Run"});
    children.push_back(std::move(p));
    return *children.back();
  }
  static void finish(QProcess& p) {
    ASSERT_TRUE(p.waitForFinished(120000));
    QByteArray out = p.readAll();
    ASSERT_EQ(p.exitCode(), 0) << out.toStdString();
    ASSERT_FALSE(out.contains("[  FAILED  ]")) << out.toStdString();
  }
  QString file(const QString& name) const { return dir + QLatin1Char('/') + name; }
  QString lockFile() const { return file(".corvanta.lck"); }
  // Stops a child where it holds nothing but its registry rows (and, with
  // `writingTable`, the write it is in the middle of): its heartbeat thread
  // writes the registry in short transactions, and a process stopped inside
  // one keeps the file's SQLite lock (no lapse ends that; only the process
  // going does). Stopped inside one, it runs again until the transaction is
  // over and is stopped anew.
  void stopOutsideTransactions(QProcess& p, bool writingTable = false) {
    const pid_t pid = pid_t(p.processId());
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      ASSERT_LT(timer.elapsed(), 120000) << "never stopped outside a transaction";
      ::kill(pid, SIGSTOP);
      while (!allThreadsStopped(pid)) {
        ASSERT_LT(timer.elapsed(), 120000) << "SIGSTOP never took effect";
        QThread::msleep(1);
      }
      // Our own heartbeat may hold the registry a moment: waiting a second
      // for it tells the two apart; a loaded machine only costs a round.
      // Taking a row writes the registry and reads the table (where our own
      // open table may read too).
      if (noSqliteLockOn(lockFile(), 1000, true) && (writingTable || noSqliteLockOn(file("CLIENT.DB"), 1000, false)))
        return;
      ::kill(pid, SIGCONT);
      noSqliteLockOn(lockFile(), 10000, true);
    }
  }
  // Retries an operation that another session's lock refuses, until it goes
  // through or `ms` have passed; the last refusal's message otherwise.
  template <typename Fn>
  QString retry(Fn fn, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    QString last;
    do {
      try {
        fn();
        return QString();
      } catch (const EDBEngineError& e) {
        last = e.Message();
        if (t.State() == dsEdit) t.Cancel();
      }
      QThread::msleep(20);
    } while (timer.elapsed() < ms);
    return last;
  }
  // A session of a workstation elsewhere, written straight into the registry:
  // its heartbeat never moves, so it lapses.
  void foreignSession(const QString& user, const QString& extraSql) {
    ASSERT_TRUE(QFile::exists(lockFile()));
    sqlite3* db = nullptr;
    sqlite3_open(lockFile().toUtf8().constData(), &db);
    sqlite3_busy_timeout(db, 5000);
    QString sql = QStringLiteral("INSERT INTO sessions (id, user, host, pid, beat) VALUES (9999, '%1', "
                                 "'elsewhere.invalid', 1, 0);")
                      .arg(user) +
                  extraSql;
    ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  void mixedWorkLosesNoUpdate(int processes);

  TTable t;
  std::vector<std::unique_ptr<QProcess>> children;
};

static const QString kLockedByAlice = QStringLiteral("Record locked by another user.\rTable: CLIENT\rUser: alice");

TEST_F(LockTest, SecondEditorIsRefusedThenSeesTheFirstOnesChange) {
  QProcess& alice = start("hold", "alice");
  ASSERT_TRUE(waitForFile(file("ready")));
  ASSERT_TRUE(t.FindKey({1, 0}));
  try {
    t.Edit();
    FAIL() << "edit of a row another user holds";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_LOCKED);
    EXPECT_EQ(e.Message(), kLockedByAlice);
  }
  EXPECT_EQ(t.State(), dsBrowse);
  // Deleting it, or changing it through SQL, is refused alike; other rows
  // stay free.
  try {
    t.Delete();
    FAIL() << "delete of a locked row";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.Message(), kLockedByAlice);
  }
  TQuery q;
  q.setDatabaseName("dbTEST");
  for (const char* sql : {"UPDATE CLIENT SET FirstName = \"Zed\"", "DELETE FROM CLIENT WHERE ClientID = 1"}) {
    q.setSQL(sql);
    try {
      q.ExecSQL();
      FAIL() << sql;
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.Message(), kLockedByAlice) << sql;
    }
  }
  EXPECT_EQ(rawScalar(file("CLIENT.DB"), "SELECT count(*) FROM CLIENT WHERE FirstName = 'Zed'"), "0")
      << "a refused statement leaves every row as it was";
  q.setSQL("UPDATE CLIENT SET FirstName = \"Zed\" WHERE ClientID = 2");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 1);

  touch(file("go1"));
  finish(alice);
  EXPECT_EQ(readFileBytes(file("result1")), "ok|state=1|value=Fromalice");
  ASSERT_TRUE(t.FindKey({1, 0}));
  t.Edit();
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Fromalice");
  t.Post();
}

TEST_F(LockTest, StalledSessionLapsesAndItsLatePostLosesNothingTyped) {
  // alice edits row 1 and then stands still (her machine sleeps): once her
  // heartbeat lapses the row is ours. Her post after waking is refused while
  // we hold the row, and after we posted is told the row changed; her typed
  // value stays in her edit buffer all along.
  QProcess& alice = start("hold", "alice");
  ASSERT_TRUE(waitForFile(file("ready")));
  ASSERT_NO_FATAL_FAILURE(stopOutsideTransactions(alice));
  ASSERT_TRUE(t.FindKey({1, 0}));
  EXPECT_EQ(retry([&] { t.Edit(); }), QString());
  t.FieldByName("LastName")->setAsString("FromParent");
  ::kill(pid_t(alice.processId()), SIGCONT);
  touch(file("go1"));
  ASSERT_TRUE(waitForFile(file("result1")));
  EXPECT_EQ(readFileBytes(file("result1")),
            "Record locked by another user.\rTable: CLIENT\rUser: parent|state=2|value=Fromalice");
  t.Post();
  // Our lock's row goes a moment after the post returned.
  QElapsedTimer released;
  released.start();
  while (rawScalar(lockFile(), "SELECT count(*) FROM record_locks r JOIN sessions s ON s.id = r.session "
                               "WHERE s.user = 'parent'") != "0" &&
         released.elapsed() < 10000)
    QThread::msleep(2);
  touch(file("go2"));
  ASSERT_TRUE(waitForFile(file("result2")));
  EXPECT_EQ(readFileBytes(file("result2")), "Record changed by another user.|state=2|value=Fromalice");
  finish(alice);
  t.Refresh();
  ASSERT_TRUE(t.FindKey({1, 0}));
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "FromParent");
}

TEST_F(LockTest, KilledHolderStopsBlocking) {
  QProcess& bob = start("hang", "bob");
  ASSERT_TRUE(waitForFile(file("ready")));
  ASSERT_TRUE(t.FindKey({1, 0}));
  EXPECT_THROW(t.Edit(), EDBEngineError);
  ::kill(pid_t(bob.processId()), SIGKILL);
  bob.waitForFinished(10000);
  EXPECT_EQ(retry([&] { t.Edit(); }), QString());
  t.FieldByName("LastName")->setAsString("After");
  t.Post();
  // Nor does its table use hold up an exclusive pack.
  t.Close();
  EXPECT_EQ(retry([&] { PackTableFile("dbTEST", "CLIENT"); }), QString());
  // Its heartbeat file went with its rows: what is left beside the tables
  // is the registry's own (which backups leave out).
  QStringList registryFiles;
  for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
    if (f.endsWith(".DB")) EXPECT_FALSE(IsLockRegistryFileName(f)) << f.toStdString();
    else if (IsLockRegistryFileName(dir + "/" + f)) registryFiles << f;
  }
  EXPECT_EQ(registryFiles.filter(".beat").size(), 1) << registryFiles.join(' ').toStdString();
  EXPECT_TRUE(registryFiles.contains(".corvanta.lck"));
}

TEST_F(LockTest, HeartbeatsLeaveTheSharedRegistryAloneUnlessAnEarlierVersionIsAbout) {
  QProcess& carol = start("open", "carol");
  ASSERT_TRUE(waitForFile(file("ready")));
  auto changeCounter = [&] {
    QFile f(lockFile());
    return f.open(QIODevice::ReadOnly) ? f.read(28).mid(24) : QByteArray();
  };
  const QStringList beats = QDir(dir).entryList({".corvanta.lck-*.beat"}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(beats.size(), 2);
  auto beatOf = [&](const QString& f) { return readFileBytes(file(f)).left(20).toLongLong(); };
  const QByteArray before = changeCounter();
  const qint64 carolBefore = beatOf(beats[0]) + beatOf(beats[1]);
  QThread::msleep(kLapseMs * 3 / 4);
  EXPECT_EQ(changeCounter(), before) << "a heartbeat wrote the shared registry";
  EXPECT_GT(beatOf(beats[0]) + beatOf(beats[1]), carolBefore + 1);
  // A workstation of an earlier version judges us by our session rows: while
  // one is about, they move too, though we only stand idle with our table.
  foreignSession("dave", QString());
  const qint64 beat = rawScalar(lockFile(), "SELECT beat FROM sessions WHERE user = 'parent'").toLongLong();
  QElapsedTimer moved;
  moved.start();
  while (rawScalar(lockFile(), "SELECT beat FROM sessions WHERE user = 'parent'").toLongLong() < beat + 2) {
    ASSERT_LT(moved.elapsed(), kLapseMs) << "our row stood still beside an earlier version";
    QThread::msleep(20);
  }
  touch(file("go"));
  finish(carol);
}

TEST_F(LockTest, ExclusiveUseRefusedWhileAnotherProcessHasTheTableOpen) {
  t.Close();
  QProcess& carol = start("open", "carol");
  ASSERT_TRUE(waitForFile(file("ready")));
  try {
    PackTableFile("dbTEST", "CLIENT");
    FAIL() << "pack of a table in use";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_FILEBUSY);
    EXPECT_EQ(e.Message(), "Table is busy.\rTable: CLIENT\rUser: carol");
  }
  TTable ex;
  ex.setDatabaseName("dbTEST");
  ex.setTableName("CLIENT");
  ex.setExclusive(true);
  EXPECT_THROW(ex.Open(), EDBEngineError);
  touch(file("go"));
  finish(carol);
  PackTableFile("dbTEST", "CLIENT");
  ex.Open();
  // A second exclusive open in this process is refused as before.
  TTable ex2;
  ex2.setDatabaseName("dbTEST");
  ex2.setTableName("CLIENT");
  ex2.setExclusive(true);
  EXPECT_THROW(ex2.Open(), EDBEngineError);
}

TEST_F(LockTest, WorkstationElsewhereBlocksUntilItsHeartbeatLapses) {
  ASSERT_TRUE(t.FindKey({1, 0}));
  const qint64 rid = t.GetBookmark().rowid;
  foreignSession("dave", QStringLiteral("INSERT INTO table_use VALUES (9999, 'CLIENT', 0);"
                                        "INSERT INTO record_locks VALUES ('CLIENT', '1' || char(31) || '0', %1, 9999);")
                             .arg(rid));
  try {
    t.Edit();
    FAIL() << "edit of a row held elsewhere";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.Message(), "Record locked by another user.\rTable: CLIENT\rUser: dave");
  }
  TQuery q;
  q.setDatabaseName("dbTEST");
  q.setSQL("UPDATE CLIENT SET LastName = \"Q\" WHERE ClientID < 10");
  EXPECT_THROW(q.ExecSQL(), EDBEngineError);
  t.Close();
  try {
    ReindexTableFile("dbTEST", "CLIENT");
    FAIL() << "reindex of a table open elsewhere";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.Message(), "Table is busy.\rTable: CLIENT\rUser: dave");
  }
  // dave's heartbeat never moves: after the lapse his locks are gone.
  EXPECT_EQ(retry([&] { ReindexTableFile("dbTEST", "CLIENT"); }), QString());
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 2);
  // Taken for dead is enough to stop blocking; his rows go at the next sweep,
  // which the next table open makes (a heartbeat may have made it already).
  openClients(t);
  EXPECT_EQ(rawScalar(lockFile(), "SELECT count(*) FROM sessions WHERE id = 9999"), "0");
}

TEST_F(LockTest, ChangesWithinOneSessionAreCheckedAtPost) {
  // Two datasets of this process may edit one row; the later post finds the
  // row changed (or gone) instead of overwriting unseen.
  TTable other;
  openClients(other);
  ASSERT_TRUE(t.FindKey({1, 0}));
  ASSERT_TRUE(other.FindKey({1, 0}));
  t.Edit();
  t.FieldByName("LastName")->setAsString("Mine");
  other.Edit();
  other.FieldByName("LastName")->setAsString("Theirs");
  other.Post();
  try {
    t.Post();
    FAIL() << "post over a change made since the edit began";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_RECCHANGED);
    EXPECT_EQ(e.Message(), kMsgRecordChanged);
  }
  EXPECT_EQ(t.State(), dsEdit);
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Mine");
  t.Cancel();
  t.Edit();
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Theirs");
  // Another column changed meanwhile is no conflict: both changes stay.
  other.Edit();
  other.FieldByName("FirstName")->setAsString("Ann");
  other.Post();
  t.FieldByName("LastName")->setAsString("Mine");
  t.Post();
  ASSERT_TRUE(other.FindKey({1, 0}));
  other.Refresh();
  EXPECT_EQ(other.FieldByName("FirstName")->AsString() + other.FieldByName("LastName")->AsString(), "AnnMine");
  t.Edit();
  t.FieldByName("LastName")->setAsString("Gone");
  other.Delete();
  try {
    t.Post();
    FAIL() << "post of a deleted row";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.Message(), kMsgRecordDeleted);
  }
  EXPECT_EQ(t.State(), dsEdit);
  t.Cancel();
}

// Workstations each running 200 mixed operations (edits and SQL updates of
// ten shared counters, appends and deletes of their own rows) at full speed:
// no update is lost, every row each one kept is there, every file is whole.
void LockTest::mixedWorkLosesNoUpdate(int processes) {
  t.Close();
  exec("CREATE TABLE \"COUNTER\" (ID INTEGER, Owner INTEGER, Counter INTEGER, Label CHAR(20), PRIMARY KEY (ID))");
  TTable c;
  c.setDatabaseName("dbTEST");
  c.setTableName("COUNTER");
  c.Open();
  for (int id = 1; id <= 10; ++id) c.AppendRecord({id, 0, 0, "shared"});
  c.Close();
  constexpr int kOps = 200;
  for (int i = 1; i <= processes; ++i) start("stress", QStringLiteral("user%1").arg(i), {QString::number(i), QString::number(kOps)});
  int incs = 0;
  for (int i = 1; i <= processes; ++i) {
    finish(*children[size_t(i - 1)]);
    const QList<QByteArray> lines = readFileBytes(file(QStringLiteral("stress%1").arg(i))).split('\n');
    ASSERT_EQ(lines.size(), 2);
    incs += lines[0].toInt();
    QStringList expected = QString::fromUtf8(lines[1]).split(',', Qt::SkipEmptyParts);
    std::sort(expected.begin(), expected.end());
    QString stored = rawScalar(file("COUNTER.DB"),
                               QStringLiteral("SELECT group_concat(ID) FROM (SELECT CAST(ID AS TEXT) AS ID FROM COUNTER "
                                              "WHERE Owner = %1 ORDER BY 1)")
                                   .arg(i));
    EXPECT_EQ(stored, expected.join(',')) << "rows of workstation " << i;
  }
  EXPECT_GT(incs, 0);
  EXPECT_EQ(rawScalar(file("COUNTER.DB"), "SELECT sum(Counter) FROM COUNTER WHERE Owner = 0").toInt(), incs);
  EXPECT_EQ(rawScalar(file("COUNTER.DB"), "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(rawScalar(file("CLIENT.DB"), "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(rawScalar(lockFile(), "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(rawScalar(lockFile(), "SELECT count(*) FROM record_locks"), "0") << "workstations that ended hold nothing";
}

TEST_F(LockTest, TwoWorkstationsMixedWorkLoseNoUpdate) { mixedWorkLosesNoUpdate(2); }

TEST_F(LockTest, FiveWorkstationsMixedWorkLoseNoUpdate) { mixedWorkLosesNoUpdate(5); }

// ---------------------------------------------------------------- busy registry

namespace {

// How another process holds the lock registry while we work.
enum class Hold {
  Plain,       // a plain write transaction (any program) on the registry
  FrozenLock,  // a session stopped inside the transaction that takes a lock
  FrozenBeat,  // a session stopped inside its heartbeat, holding row 3
  LiveSession, // a session whose heartbeat goes on, in a long transaction
};

const char* holdName(Hold h) {
  switch (h) {
    case Hold::Plain: return "plain transaction";
    case Hold::FrozenLock: return "frozen lock change";
    case Hold::FrozenBeat: return "frozen heartbeat";
    case Hold::LiveSession: return "live session";
  }
  return "";
}

// Rows of the registry that the session of `user` holds: table use or
// record locks of a table.
QString registeredRows(const QString& lockFile, const QString& user, const char* what, const QString& table) {
  return rawScalar(lockFile, QStringLiteral("SELECT count(*) FROM %1 x JOIN sessions s ON s.id = x.session "
                                            "WHERE s.user = '%2' AND x.tbl = '%3'")
                                 .arg(QLatin1String(what), user, table));
}

}  // namespace

class BusyRegistryTest : public LockTest {
 protected:
  void SetUp() override {
    LockTest::SetUp();
    addClient(t, 3, 0, "Clark");
    exec("CREATE TABLE \"OTHER\" (ID INTEGER, Label CHAR(10), PRIMARY KEY (ID))");
    exec("INSERT INTO OTHER VALUES (1, 'one')");
    exec("INSERT INTO OTHER VALUES (2, 'two')");
  }
  // Starts bob holding the registry as `h` says; returns once he does.
  QProcess& hold(Hold h, int beatPoint = 1) {
    QFile::remove(file("held"));
    QFile::remove(file("release"));
    const char* action = h == Hold::Plain         ? "plainhold"
                         : h == Hold::LiveSession ? "sessionhold"
                         : h == Hold::FrozenLock  ? "freezelock"
                                                  : "freezebeat";
    return held(start(action, "bob", {QString::number(beatPoint)}), h == Hold::Plain || h == Hold::LiveSession, h);
  }
  // Starts bob stopped at the `at`-th fault point `point` of his registry
  // work; returns once he is.
  QProcess& freezeAt(const char* point, int at) {
    QFile::remove(file("held"));
    QFile::remove(file("release"));
    QFile::remove(file("bobedit"));
    return held(start("freezeat", "bob", {point, QString::number(at)}), false, Hold::FrozenLock);
  }
  QProcess& held(QProcess& p, bool saysSo, Hold h) {
    const pid_t pid = pid_t(p.processId());
    QElapsedTimer timer;
    timer.start();
    // A plain hold says so; a frozen one is stopped.
    while (saysSo ? !QFile::exists(file("held")) : !allThreadsStopped(pid)) {
      EXPECT_LT(timer.elapsed(), 60000) << holdName(h) << " never in place";
      if (timer.elapsed() > 60000) break;
      QThread::msleep(2);
    }
    return p;
  }
  void release(QProcess& p) {
    ::kill(pid_t(p.processId()), SIGCONT);
    touch(file("release"));
  }
  // Runs fn while a thread ends the hold after `ms`; returns fn's time.
  template <typename Fn>
  qint64 timedWithRelease(QProcess& p, int ms, Fn fn) {
    std::thread releaser([&] {
      QThread::msleep(ulong(ms));
      release(p);
    });
    QElapsedTimer timer;
    timer.start();
    try {
      fn();
    } catch (...) {
      releaser.join();
      throw;
    }
    const qint64 took = timer.elapsed();
    releaser.join();
    return took;
  }
  // The heartbeat counter of the session of `user`, -1 when it has none.
  qint64 beatOf(const QString& user) {
    for (const QString& f : QDir(dir).entryList({".corvanta.lck-*.beat"}, QDir::Files | QDir::Hidden)) {
      const QList<QByteArray> lines = readFileBytes(file(f)).split('\n');
      if (lines.size() > 4 && lines[4] == user.toUtf8()) return lines[0].toLongLong();
    }
    return -1;
  }
  // An edit of row 1, which alice holds, is refused naming her.
  void expectAliceHoldsRow1() {
    ASSERT_TRUE(t.FindKey({1, 0}));
    try {
      t.Edit();
      FAIL() << "edited the row alice holds";
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Record locked by another user.\rTable: CLIENT\rUser: alice"));
    }
  }
  static void openOtherExclusively(TTable& other) {
    other.setDatabaseName("dbTEST");
    other.setTableName("OTHER");
    other.setExclusive(true);
    other.Open();
  }
  QString otherRows() { return rawScalar(file("OTHER.DB"), "SELECT group_concat(Label) FROM (SELECT Label FROM OTHER ORDER BY ID)"); }
};

// What another workstation does while the registry is held. `registers`:
// it must enter something in the registry (so it waits for the hold).
struct RegistryOp {
  const char* name;
  bool registers;
  std::function<void()> before, run, check, after;
  QString refusal;  // the message it ends with, "" when it goes through
};

TEST_F(BusyRegistryTest, EveryOperationWaitsForTheRegistryAndProceedsWithItsLocksOrIsRefused) {
  QProcess& alice = start("hold", "alice");  // row 1 in edit throughout
  ASSERT_TRUE(waitForFile(file("ready")));
  std::unique_ptr<TTable> ex;
  const QString restored = file("OTHER.restore");
  const std::vector<RegistryOp> ops = {
      {"open a table", true, [&] { t.Close(); }, [&] { t.Open(); },
       [&] { EXPECT_EQ(registeredRows(lockFile(), "parent", "table_use", "CLIENT"), "1"); }, [] {}, ""},
      {"edit", true,
       [&] {
         // A row released a moment ago is ours until its row goes: wait
         // for that, so the edit must take its lock anew.
         QElapsedTimer gone;
         gone.start();
         while (registeredRows(lockFile(), "parent", "record_locks", "CLIENT") != "0" && gone.elapsed() < 10000)
           QThread::msleep(10);
         ASSERT_TRUE(t.FindKey({2, 0}));
       },
       [&] { t.Edit(); },
       [&] { EXPECT_EQ(registeredRows(lockFile(), "parent", "record_locks", "CLIENT"), "1"); }, [&] { t.Cancel(); }, ""},
      {"post", false,
       [&] {
         ASSERT_TRUE(t.FindKey({2, 0}));
         t.Edit();
         t.FieldByName("LastName")->setAsString("Posted");
       },
       [&] { t.Post(); },
       [&] { EXPECT_EQ(rawScalar(file("CLIENT.DB"), "SELECT LastName FROM CLIENT WHERE ClientID = 2"), "Posted"); },
       [] {}, ""},
      {"table lock", true, [] {},
       [&] {
         ex = std::make_unique<TTable>();
         ex->setDatabaseName("dbTEST");
         ex->setTableName("OTHER");
         ex->setExclusive(true);
         ex->Open();
       },
       [&] {
         EXPECT_EQ(rawScalar(lockFile(), "SELECT exclusive FROM table_use u JOIN sessions s ON s.id = u.session "
                                         "WHERE s.user = 'parent' AND u.tbl = 'OTHER'"),
                   "1");
       },
       [&] { ex.reset(); }, ""},
      {"rebuild", true, [] {}, [&] { EXPECT_TRUE(RebuildTableFile(file("OTHER.DB")).Ok); },
       [&] { EXPECT_EQ(otherRows(), "one,two"); }, [] {}, ""},
      {"restore", true, [&] { ASSERT_TRUE(QFile::copy(file("OTHER.DB"), restored)); },
       [&] {
         TTableFileLock lock(file("OTHER.DB"));
         ReplaceTableFile(restored, file("OTHER.DB"));
       },
       [&] { EXPECT_EQ(otherRows(), "one,two"); }, [] {}, ""},
      {"edit of a held row", true, [&] { ASSERT_TRUE(t.FindKey({1, 0})); }, [&] { t.Edit(); }, [] {}, [] {},
       kLockedByAlice},
  };
  for (Hold h : {Hold::Plain, Hold::FrozenLock, Hold::FrozenBeat}) {
    // A frozen heartbeat holds nothing: one frozen process serves every op.
    QProcess* frozenBeat = h == Hold::FrozenBeat ? &hold(h) : nullptr;
    QElapsedTimer frozenFor;
    frozenFor.start();
    if (frozenBeat) {
      // Row 3 stays his while he is within the lapse.
      ASSERT_TRUE(t.FindKey({3, 0}));
      EXPECT_THROW(t.Edit(), EDBEngineError);
    }
    for (const RegistryOp& op : ops) {
      SCOPED_TRACE(std::string(holdName(h)) + ", " + op.name);
      op.before();
      ASSERT_FALSE(HasFatalFailure());
      QString error;
      auto run = [&] {
        try {
          op.run();
        } catch (const EDatabaseError& e) {
          error = e.Message();
        }
      };
      if (frozenBeat) {
        QElapsedTimer timer;
        timer.start();
        run();
        EXPECT_LT(timer.elapsed(), kLapseMs / 2) << "waited for a frozen heartbeat";
      } else {
        QProcess& bob = hold(h);
        const qint64 took = timedWithRelease(bob, 800, run);
        if (op.registers) EXPECT_GE(took, 700) << "went on while the registry was held";
        finish(bob);
      }
      EXPECT_EQ(error, op.refusal);
      if (error.isEmpty()) op.check();
      op.after();
      if (t.State() != dsBrowse) t.Cancel();
    }
    if (frozenBeat) {
      // Frozen past the lapse he is gone, and his heartbeat file with him:
      // row 3 is ours.
      ASSERT_TRUE(t.FindKey({3, 0}));
      EXPECT_EQ(retry([&] { t.Edit(); }), QString());
      EXPECT_LT(frozenFor.elapsed(), kLapseMs + 3000);
      t.Cancel();
      EXPECT_EQ(QDir(dir).entryList({".corvanta.lck-*.beat"}, QDir::Files | QDir::Hidden).size(), 2)
          << "alice's and ours only";
      release(*frozenBeat);
      finish(*frozenBeat);
    }
  }
  touch(file("go1"));
  finish(alice);
}

TEST_F(BusyRegistryTest, ARegistryHeldPastTheWaitIsToldNamingTheHolderAndNothingRunsWithoutIt) {
  // Holders that are alive, or no session: waited for, then refused. A
  // plain transaction names nobody; a session is named.
  struct Case {
    Hold hold;
    QString table, message;
  };
  for (const Case& c : {Case{Hold::Plain, "CLIENT", "Table is busy.\rTable: CLIENT"},
                        Case{Hold::LiveSession, "OTHER", "Table is busy.\rTable: OTHER\rUser: bob"}}) {
    SCOPED_TRACE(holdName(c.hold));
    if (c.table == "CLIENT") t.Close();
    else {
      if (!t.Active()) t.Open();
      ASSERT_TRUE(t.FindKey({2, 0}));
      t.Edit();
    }
    QProcess& bob = hold(c.hold);
    // A release meanwhile waits for the registry in the background, and our
    // heartbeat goes on: we are never taken for dead for it.
    if (t.State() == dsEdit) {
      const qint64 beatBefore = beatOf("parent");
      t.Cancel();
      QThread::msleep(kLapseMs / 2);
      EXPECT_GE(beatOf("parent"), beatBefore + 1) << "our heartbeat stood still while the registry was held";
    }
    TTable u;
    u.setDatabaseName("dbTEST");
    u.setTableName(c.table);
    u.setExclusive(c.table == "OTHER");
    try {
      u.Open();
      FAIL() << "opened while the registry stayed busy";
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), DBIERR_FILEBUSY);
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_FALSE(u.Active());
    release(bob);
    finish(bob);
    EXPECT_EQ(registeredRows(lockFile(), "parent", "table_use", c.table), "0");
    u.Open();
    EXPECT_EQ(registeredRows(lockFile(), "parent", "table_use", c.table), "1");
  }
}

TEST_F(BusyRegistryTest, AHolderFrozenPastTheLapseIsMovedAwayFromAndNoLockIsTakenTwice) {
  QProcess& alice = start("hold", "alice");  // row 1 in edit throughout
  ASSERT_TRUE(waitForFile(file("ready")));
  struct Point {
    const char* name;
    int at;
    const char* what;
  };
  int round = 0;
  for (const Point& p : {Point{"registry", 1, "announcing its table, before its first write"},
                         Point{"registry", 2, "announcing its table, before its commit"},
                         Point{"registry", 3, "taking row 3's lock, before its first write"},
                         Point{"registry", 4, "taking row 3's lock, before its commit"},
                         Point{"session", 1, "entering the registry"}}) {
    SCOPED_TRACE(p.what);
    // Our row 3 of the round before, released a moment ago, is gone first:
    // bob's lock must get as far as its commit.
    QElapsedTimer gone;
    gone.start();
    while (registeredRows(lockFile(), "parent", "record_locks", "CLIENT") != "0" && gone.elapsed() < 10000)
      QThread::msleep(10);
    QProcess& bob = freezeAt(p.name, p.at);
    QElapsedTimer frozen;
    frozen.start();
    // Everything goes on once bob lapses, each with its locks registered.
    TTable other;
    openOtherExclusively(other);
    EXPECT_GE(frozen.elapsed(), kLapseMs - 1500) << "went on while a live holder could have been inside";
    EXPECT_LT(frozen.elapsed(), kLapseMs + 3000) << "blocked past the lapse";
    ASSERT_TRUE(t.FindKey({2, 0}));
    t.Edit();
    t.FieldByName("LastName")->setAsString(QStringLiteral("Round%1").arg(++round));
    t.Post();
    // alice stands in the new registry with her lock before anyone takes one.
    expectAliceHoldsRow1();
    ASSERT_TRUE(t.FindKey({3, 0}));
    t.Edit();
    EXPECT_LT(frozen.elapsed(), kLapseMs + 5000);
    // bob runs on: whatever his frozen transaction wrote went to the file
    // that was replaced, and his edit meets ours in the new one.
    release(bob);
    ASSERT_TRUE(waitForFile(file("bobedit"), 30000));
    EXPECT_EQ(readFileBytes(file("bobedit")), "Record locked by another user.\rTable: CLIENT\rUser: parent");
    finish(bob);
    EXPECT_EQ(registeredRows(lockFile(), "alice", "record_locks", "CLIENT"), "1");
    EXPECT_EQ(registeredRows(lockFile(), "parent", "record_locks", "CLIENT"), "1");
    EXPECT_EQ(rawScalar(lockFile(), "SELECT exclusive FROM table_use u JOIN sessions s ON s.id = u.session "
                                    "WHERE s.user = 'parent' AND u.tbl = 'OTHER'"),
              "1");
    EXPECT_EQ(rawScalar(lockFile(), "SELECT count(*) FROM sessions WHERE user = 'bob'"), "0");
    other.Close();
    EXPECT_TRUE(RebuildTableFile(file("OTHER.DB")).Ok);
    // No journal of the replaced file's transaction is left where the new
    // file's would be played back from.
    EXPECT_NE(readFileBytes(file(".corvanta.lck-journal")).left(8).toHex(), "d9d505f920a163d7");
    t.Cancel();
  }
  // alice's edit, held throughout, posts.
  touch(file("go1"));
  ASSERT_TRUE(waitForFile(file("result1"), 30000));
  EXPECT_TRUE(readFileBytes(file("result1")).startsWith("ok")) << readFileBytes(file("result1")).constData();
  finish(alice);
  EXPECT_EQ(rawScalar(file("CLIENT.DB"), "SELECT LastName FROM CLIENT WHERE ClientID = 1"), "Fromalice");
  EXPECT_EQ(rawScalar(file("CLIENT.DB"), "SELECT LastName FROM CLIENT WHERE ClientID = 2"), "Round5");
}

TEST_F(BusyRegistryTest, AMoveCutShortByAKillLeavesTheRegistryToTheNext) {
  QProcess& alice = start("hold", "alice");  // row 1 in edit throughout
  ASSERT_TRUE(waitForFile(file("ready")));
  for (int step : {1, 2, 3}) {
    SCOPED_TRACE(step);
    QProcess& bob = freezeAt("registry", 1);
    QProcess& carol = start("movedie", "carol", {QString::number(step)});
    ASSERT_TRUE(carol.waitForFinished(30000));
    EXPECT_EQ(carol.exitStatus(), QProcess::CrashExit) << "carol never reached the step";
    // What carol left costs us a lapse of our own at most (a stopped holder
    // whose heartbeat file she removed is waited for that long). Timed from
    // here: her start-up and her own wait for bob's lapse are hers, and a
    // loaded machine (a sanitizer build) can stretch her start-up by seconds.
    QElapsedTimer open;
    open.start();
    TTable other;
    openOtherExclusively(other);
    EXPECT_LT(open.elapsed(), kLapseMs + 4000);
    expectAliceHoldsRow1();
    EXPECT_EQ(rawScalar(lockFile(), "SELECT exclusive FROM table_use u JOIN sessions s ON s.id = u.session "
                                    "WHERE s.user = 'parent' AND u.tbl = 'OTHER'"),
              "1");
    release(bob);
    finish(bob);
  }
  touch(file("go1"));
  ASSERT_TRUE(waitForFile(file("result1"), 30000));
  EXPECT_TRUE(readFileBytes(file("result1")).startsWith("ok")) << readFileBytes(file("result1")).constData();
  finish(alice);
}

TEST_F(BusyRegistryTest, ARegistryClosedAfterIdleIsWaitedForOnTheNextOpen) {
  t.Close();
  // Our registry connection closes once nothing of ours used it for a while.
  QElapsedTimer idle;
  idle.start();
  while (rawScalar(lockFile(), "SELECT count(*) FROM sessions WHERE user = 'parent'") != "0") {
    ASSERT_LT(idle.elapsed(), 20000) << "the registry never closed";
    QThread::msleep(50);
  }
  // Held past the wait: refused, not opened without a registry.
  QProcess& bob = hold(Hold::Plain);
  try {
    t.Open();
    FAIL() << "opened while the registry stayed busy";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.Message(), "Table is busy.\rTable: CLIENT");
  }
  EXPECT_FALSE(t.Active());
  // Held a moment: waited for.
  release(bob);
  finish(bob);
  QProcess& carl = hold(Hold::Plain);
  const qint64 took = timedWithRelease(carl, 800, [&] { t.Open(); });
  EXPECT_GE(took, 700);
  finish(carl);
  EXPECT_EQ(registeredRows(lockFile(), "parent", "table_use", "CLIENT"), "1");
  ASSERT_TRUE(t.FindKey({1, 0}));
  t.Edit();
  EXPECT_EQ(registeredRows(lockFile(), "parent", "record_locks", "CLIENT"), "1");
  t.Cancel();
}

TEST_F(BusyRegistryTest, ASessionFrozenAtAnyPointOfItsHeartbeatBlocksNobodyAndLapses) {
  for (int point : {1, 2}) {
    SCOPED_TRACE(point);
    QProcess& bob = hold(Hold::FrozenBeat, point);
    QElapsedTimer frozen;
    frozen.start();
    QElapsedTimer work;
    work.start();
    ASSERT_TRUE(t.FindKey({2, 0}));
    t.Edit();
    t.FieldByName("LastName")->setAsString(QStringLiteral("Point%1").arg(point));
    t.Post();
    PackTableFile("dbTEST", "OTHER");
    EXPECT_LT(work.elapsed(), kLapseMs / 2) << "waited for a frozen heartbeat";
    ASSERT_TRUE(t.FindKey({3, 0}));
    EXPECT_EQ(retry([&] { t.Edit(); }), QString());
    EXPECT_LT(frozen.elapsed(), kLapseMs + 3000) << "blocked past the lapse";
    t.Cancel();
    release(bob);
    finish(bob);
  }
}

TEST_F(LockTest, ReadOnlyMediaOpenTablesReadOnlyWithoutARegistry) {
  // A read-only mount of the folder in a mount namespace of the child's own.
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CORVANTA_LOCK_CHILD", QStringList{"readonly", dir, "carol"}.join("|"));
  env.insert("RO_DIR", dir);
  env.insert("RO_EXE", QCoreApplication::applicationFilePath());
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("unshare", {"-m", "sh", "-c",
                      "mount --bind \"$RO_DIR\" \"$RO_DIR\" && mount -o remount,bind,ro \"$RO_DIR\" || exit 77; "
                      "exec \"$RO_EXE\" --gtest_filter=LockChild.Run"});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QByteArray out = p.readAll();
  if (p.error() == QProcess::FailedToStart || p.exitCode() == 77 || out.contains("unshare failed"))
    GTEST_SKIP() << "no read-only mount here: " << out.toStdString();
  ASSERT_EQ(p.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("READONLY-RESULT:Adams|Cannot modify a read-only dataset")) << out.toStdString();
  EXPECT_EQ(rawScalar(lockFile(), "SELECT count(*) FROM sessions WHERE user = 'carol'"), "0");
}

// ---------------------------------------------------------------- a registry made anew

TEST_F(LockTest, ARegistryMadeAnewGrantsNoLockBeforeTheLiveSessionsEnteredIt) {
  // alice holds row 1 in edit while the registry file goes from under her:
  // removed by hand (we edit at once), or damaged (a workstation starting
  // now makes it anew). The new file lists nobody at first; alice enters it
  // at her next heartbeat, and no edit of row 1 goes through before.
  QProcess& alice = start("hold", "alice");
  ASSERT_TRUE(waitForFile(file("ready")));
  ASSERT_TRUE(t.FindKey({1, 0}));
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "removed");
    QString edit = "ok";
    if (damaged) {
      QFile f(lockFile());
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      f.write(QByteArray(100, 'x'));
      f.close();
      QProcess& carol = start("tryedit", "carol");
      finish(carol);
      edit = QString::fromUtf8(readFileBytes(file("editresult")));
    } else {
      ASSERT_TRUE(QFile::remove(lockFile()));
      try {
        t.Edit();
        t.Cancel();
      } catch (const EDBEngineError& e) {
        edit = e.Message();
      }
    }
    EXPECT_EQ(edit, kLockedByAlice);
  }
  // Stopped, she never enters: the row is free a lapse after she stood
  // still, not before.
  QElapsedTimer beforeStop;
  beforeStop.start();
  ASSERT_NO_FATAL_FAILURE(stopOutsideTransactions(alice));
  QElapsedTimer stopped;
  stopped.start();
  ASSERT_TRUE(QFile::remove(lockFile()));
  EXPECT_EQ(retry([&] { t.Edit(); }), QString());
  EXPECT_GE(beforeStop.elapsed(), kLapseMs - 1500) << "took a lock before alice could enter";
  EXPECT_LT(stopped.elapsed(), kLapseMs + 3000) << "blocked past the lapse";
  t.Cancel();
  QElapsedTimer released;
  released.start();
  while (rawScalar(lockFile(), "SELECT count(*) FROM record_locks") != "0" && released.elapsed() < 10000)
    QThread::msleep(10);
  // Run on, she enters it too, and her edit posts; so does ours after.
  ::kill(pid_t(alice.processId()), SIGCONT);
  touch(file("go1"));
  ASSERT_TRUE(waitForFile(file("result1"), 30000));
  EXPECT_EQ(readFileBytes(file("result1")), "ok|state=1|value=Fromalice");
  finish(alice);
  t.Refresh();
  ASSERT_TRUE(t.FindKey({1, 0}));
  t.Edit();
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Fromalice");
  t.FieldByName("LastName")->setAsString("After");
  t.Post();
  EXPECT_EQ(rawScalar(file("CLIENT.DB"), "SELECT LastName FROM CLIENT WHERE ClientID = 1"), "After");
}

// ---------------------------------------------------------------- a writer stopped mid-write

TEST_F(LockTest, AWriteThatAStoppedWriterKeepsBusyNamesItButNeverALiveOne) {
  // bob is in the middle of a write to CLIENT: SQLite's lock on the file is
  // his until he commits, whatever the registry says. Merely slow, he is
  // not named; stopped (his machine asleep), every refused write says who
  // and since when, before and after he is taken for dead. Nothing typed is
  // lost, and it all goes through once he runs on.
  t.Close();
  exec("CREATE TABLE \"OTHER\" (ID INTEGER, PRIMARY KEY (ID))");
  openClients(t);
  const QString heldBy = QStringLiteral("Table is busy.\rTable: CLIENT, held by bob on %1, not heard from since ")
                             .arg(QSysInfo::machineHostName());
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"post", [&] { t.Post(); }},
      {"SQL",
       [&] {
         TQuery q;
         q.setDatabaseName("dbTEST");
         q.setSQL("UPDATE CLIENT SET FirstName = 'Q' WHERE ClientID = 2");
         q.ExecSQL();
       }},
      {"transaction",
       [&] {
         TTransaction tr;
         tr.AddTable("dbTEST", "CLIENT");
         tr.Start();
       }},
  };
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "live");
    QFile::remove(file("held"));
    QFile::remove(file("release"));
    QProcess& bob = start("writehold", "bob");
    ASSERT_TRUE(waitForFile(file("held")));
    const QDateTime stoppedAt = QDateTime::currentDateTime();
    if (stop) ASSERT_NO_FATAL_FAILURE(stopOutsideTransactions(bob, true));
    // Past the lapse: a live session has beaten several times meanwhile.
    QThread::msleep(kLapseMs + 1000);
    ASSERT_TRUE(t.FindKey({1, 0}));
    t.Edit();
    t.FieldByName("LastName")->setAsString("Mine");
    for (const bool swept : {false, true}) {
      if (swept && !stop) break;
      SCOPED_TRACE(swept ? "taken for dead" : "not yet taken for dead");
      if (swept) {
        // The next table open clears his session out of the registry.
        TTable other;
        other.setDatabaseName("dbTEST");
        other.setTableName("OTHER");
        other.Open();
        EXPECT_EQ(rawScalar(lockFile(), "SELECT count(*) FROM sessions WHERE user = 'bob'"), "0");
      }
      for (const auto& [what, run] : writes) {
        SCOPED_TRACE(what);
        try {
          run();
          ADD_FAILURE() << "went through while bob writes";
        } catch (const EDBEngineError& e) {
          EXPECT_EQ(e.ErrorCode(), DBIERR_FILEBUSY);
          if (!stop) {
            EXPECT_EQ(e.Message(), "Table is busy.\rTable: CLIENT");
            continue;
          }
          ASSERT_TRUE(e.Message().startsWith(heldBy)) << e.Message().toStdString();
          // Since when: the minute of his last heartbeat, by our clock.
          const QString since = e.Message().right(5);
          bool match = false;
          for (QDateTime at = stoppedAt.addSecs(-60); at <= QDateTime::currentDateTime(); at = at.addSecs(10))
            match = match || at.toString("hh:mm") == since;
          EXPECT_TRUE(match) << e.Message().toStdString();
        }
      }
    }
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Mine");
    ::kill(pid_t(bob.processId()), SIGCONT);
    touch(file("release"));
    finish(bob);
    t.Post();
    EXPECT_EQ(rawScalar(file("CLIENT.DB"), "SELECT LastName FROM CLIENT WHERE ClientID = 1"), "Mine");
    EXPECT_EQ(rawScalar(file("CLIENT.DB"), "SELECT FirstName FROM CLIENT WHERE ClientID = 2"), "Held");
  }
}

TEST_F(LockTest, AWriteKeptBusyFromAnotherHostNamesTheOneSilentSessionWithTheTable) {
  // A workstation elsewhere holds CLIENT's write lock: the system names no
  // process of this host for it (an open file description's lock stands in
  // for the remote one). Its session, written as that workstation would,
  // has the table open and a heartbeat file that stands still: named. With
  // a live session elsewhere that has the table open too, either may be the
  // writer: nobody is named.
  const auto beatFile = [&](qint64 id, qint64 beat, const QString& user) {
    touch(file(QStringLiteral(".corvanta.lck-%1.beat").arg(id)),
          QByteArray::number(beat).rightJustified(20, '0') + "\n" + QByteArray::number(id) +
              "\n1\nelsewhere.invalid\n" + user.toUtf8() + "\n");
  };
  // Last heard from when his file was written.
  const QString before = QDateTime::currentDateTime().toString("hh:mm");
  beatFile(9999, 1, "dave");
  const QString after = QDateTime::currentDateTime().toString("hh:mm");
  foreignSession("dave", "INSERT INTO table_use VALUES (9999, 'CLIENT', 0);");
  const int fd = ::open(QFile::encodeName(file("CLIENT.DB")).constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock reserved {};
  reserved.l_type = F_WRLCK;
  reserved.l_whence = SEEK_SET;
  reserved.l_start = 0x40000001;  // SQLite's reserved byte: a writer
  reserved.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &reserved), 0);
  QThread::msleep(kLapseMs + 500);
  ASSERT_TRUE(t.FindKey({1, 0}));
  t.Edit();
  t.FieldByName("LastName")->setAsString("Mine");
  try {
    t.Post();
    ADD_FAILURE() << "posted while the file is held";
  } catch (const EDBEngineError& e) {
    const QString named = "Table is busy.\rTable: CLIENT, held by dave on elsewhere.invalid, not heard from since ";
    EXPECT_TRUE(e.Message() == named + before || e.Message() == named + after) << e.Message().toStdString();
  }
  std::atomic<bool> stop{false};
  std::thread erin([&] {
    for (qint64 beat = 1; !stop; ++beat) {
      beatFile(9998, beat, "erin");
      QThread::msleep(50);
    }
  });
  ASSERT_TRUE(ExecOnLockRegistry(dir, "INSERT INTO sessions (id, user, host, pid, beat) VALUES "
                                      "(9998, 'erin', 'elsewhere.invalid', 1, 0);"
                                      "INSERT INTO table_use VALUES (9998, 'CLIENT', 0);"));
  QThread::msleep(kLapseMs / 2);
  try {
    t.Post();
    ADD_FAILURE() << "posted while the file is held";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.Message(), "Table is busy.\rTable: CLIENT");
  }
  stop = true;
  erin.join();
  // Released (SQLite holds nothing of ours on the file between statements,
  // so closing our descriptor drops none of its locks): the post goes.
  reserved.l_type = F_UNLCK;
  ::fcntl(fd, F_OFD_SETLK, &reserved);
  ::close(fd);
  t.Post();
  EXPECT_EQ(rawScalar(file("CLIENT.DB"), "SELECT LastName FROM CLIENT WHERE ClientID = 1"), "Mine");
}
