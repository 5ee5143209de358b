// Speed of the table layer on a CLIENT-like table of 100,000 rows: opening a
// grid's first screen, FindNearest on a secondary index, and a full scan
// through the dataset against the same scan through raw sqlite3 calls. The
// last line printed holds the ratios against raw baselines measured in the
// same run:
//   scan_ratio   the layer's full scan over the raw scan of the same file
//   post_ratio   single-row posts through the layer over raw inserts
//   join_ratio   a point join over three table files through TQuery over the
//                same join prepared and run with raw calls on one file that
//                holds the three tables
//   locate_ratio a case-sensitive Locate on an indexed text field over the
//                case-insensitive one, at 1,000,000 rows
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/db/data_source.h"
#include "platform/db/database.h"
#include "platform/db/dataset_model.h"
#include "platform/db/query.h"
#include "platform/db/table.h"

namespace {

constexpr int kRows = 100000;

const char* kLast[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis",
                       "Rodriguez", "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson",
                       "Thomas", "Taylor", "Moore", "Jackson", "Martin", "Lee", "Perez", "Thompson", "White",
                       "Harris", "Sanchez", "Clark", "Ramirez", "Lewis", "Robinson", "Walker", "Young",
                       "Allen", "King", "Wright", "Scott", "Torres", "Nguyen", "Hill", "Flores", "Metcalf"};
const char* kFirst[] = {"James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda",
                        "David", "Elizabeth", "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica"};

struct Fixture {
  QTemporaryDir dir;
  QString path;

  Fixture() {
    Session.AddAlias(QStringLiteral("dbBENCH"), dir.path());
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbBENCH"));
    q.setSQL(QStringLiteral(
        "CREATE TABLE \"CLIENT\" (ClientID INTEGER, DependentID SMALLINT, LastName CHAR(30), FirstName CHAR(20), "
        "MI CHAR(1), Company CHAR(40), Address1 CHAR(40), City CHAR(25), State CHAR(2), Zip CHAR(10), "
        "PreferredPhone CHAR(20), SSN CHAR(11), BirthDate DATE, Premium MONEY, Active BOOLEAN, SearchName CHAR(40), "
        "LastChanged TIMESTAMP, PRIMARY KEY (ClientID, DependentID))"));
    q.ExecSQL();
    q.setSQL(QStringLiteral("CREATE INDEX ByName ON \"CLIENT\" (LastName, FirstName)"));
    q.ExecSQL();
    q.setSQL(QStringLiteral("CREATE INDEX BySearchName ON \"CLIENT\" (SearchName)"));
    q.ExecSQL();
    path = dir.path() + QStringLiteral("/CLIENT.DB");
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO CLIENT VALUES (?, 0, ?, ?, 'Q', ?, ?, 'Springfield', 'IL', '62701', "
                       "'217-555-0100', '123-45-6789', ?, ?, 1, ?, '2024-01-02 03:04:05.000')",
                       -1, &st, nullptr);
    std::mt19937 rng(42);
    for (int i = 1; i <= kRows; ++i) {
      QByteArray last = QByteArray(kLast[rng() % (sizeof(kLast) / sizeof(*kLast))]) + QByteArray::number(rng() % 1000);
      QByteArray first = kFirst[rng() % (sizeof(kFirst) / sizeof(*kFirst))];
      QByteArray company = "Company " + QByteArray::number(i % 5000);
      QByteArray addr = QByteArray::number(i) + " Main Street";
      QByteArray birth = QDate(1940, 1, 1).addDays(qint64(rng() % 25000)).toString("yyyy-MM-dd").toUtf8();
      QByteArray search = last.toUpper() + ", " + first.toUpper();
      sqlite3_bind_int(st, 1, i);
      sqlite3_bind_text(st, 2, last.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, first.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, company.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 5, addr.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 6, birth.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 7, double(rng() % 100000) / 100.0);
      sqlite3_bind_text(st, 8, search.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The layer: every row from first to last, reading three fields.
qint64 scanLayer() {
  TTable t;
  t.setDatabaseName(QStringLiteral("dbBENCH"));
  t.setTableName(QStringLiteral("CLIENT"));
  t.Open();
  TField* id = t.FieldByName(QStringLiteral("ClientID"));
  TField* last = t.FieldByName(QStringLiteral("LastName"));
  TField* birth = t.FieldByName(QStringLiteral("BirthDate"));
  qint64 sum = 0;
  t.DisableControls();
  for (t.First(); !t.Eof(); t.Next()) {
    sum += id->AsInteger();
    sum += last->AsString().size();
    sum += birth->AsDate().day();
  }
  t.EnableControls();
  return sum;
}

// The same scan with raw sqlite3 calls (same order, same conversions).
qint64 scanRaw() {
  sqlite3* db = nullptr;
  sqlite3_open_v2(fixture().path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM CLIENT ORDER BY ClientID, DependentID", -1, &st, nullptr);
  qint64 sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sum += sqlite3_column_int(st, 0);
    sum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), sqlite3_column_bytes(st, 2))
               .size();
    QString d = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 12)),
                                  sqlite3_column_bytes(st, 12));
    sum += QDate::fromString(d, Qt::ISODate).day();
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return sum;
}

void BM_OpenFirstScreen(benchmark::State& state) {
  fixture();
  for (auto _ : state) {
    TTable t;
    t.setDatabaseName(QStringLiteral("dbBENCH"));
    t.setTableName(QStringLiteral("CLIENT"));
    t.setIndexName(QStringLiteral("ByName"));
    t.Open();
    TDataSource ds;
    ds.setDataSet(&t);
    DataSetModel model(&ds);
    int rows = model.rowCount();
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < model.columnCount(); ++c) benchmark::DoNotOptimize(model.data(model.index(r, c)));
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_OpenFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ScrollToMiddle(benchmark::State& state) {
  fixture();
  TTable t;
  t.setDatabaseName(QStringLiteral("dbBENCH"));
  t.setTableName(QStringLiteral("CLIENT"));
  t.setIndexName(QStringLiteral("ByName"));
  t.Open();
  TDataSource ds;
  ds.setDataSet(&t);
  DataSetModel model(&ds);
  int row = 0;
  for (auto _ : state) {
    row = (row + 7919) % kRows;
    model.reload();
    for (int r = row; r < row + 30 && r < kRows; ++r) benchmark::DoNotOptimize(model.data(model.index(r, 2)));
  }
}
BENCHMARK(BM_ScrollToMiddle)->Unit(benchmark::kMillisecond);

void BM_FindNearest(benchmark::State& state) {
  fixture();
  TTable t;
  t.setDatabaseName(QStringLiteral("dbBENCH"));
  t.setTableName(QStringLiteral("CLIENT"));
  t.setIndexName(QStringLiteral("BySearchName"));
  t.Open();
  std::mt19937 rng(7);
  for (auto _ : state) {
    QString key = QString::fromLatin1(kLast[rng() % (sizeof(kLast) / sizeof(*kLast))]).left(3);
    t.FindNearest({key});
    benchmark::DoNotOptimize(t.FieldByName(QStringLiteral("SearchName"))->AsString());
  }
}
BENCHMARK(BM_FindNearest)->Unit(benchmark::kMicrosecond);

void BM_ScanLayer(benchmark::State& state) {
  fixture();
  for (auto _ : state) benchmark::DoNotOptimize(scanLayer());
}
BENCHMARK(BM_ScanLayer)->Unit(benchmark::kMillisecond);

void BM_ScanRaw(benchmark::State& state) {
  fixture();
  for (auto _ : state) benchmark::DoNotOptimize(scanRaw());
}
BENCHMARK(BM_ScanRaw)->Unit(benchmark::kMillisecond);

// ---- join: CLIENT, POLICY and AGENT, as three table files and as one file

constexpr int kAgents = 200;

struct JoinFixture {
  QTemporaryDir oneDir;
  QString onePath;

  JoinFixture() {
    Fixture& f = fixture();
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbBENCH"));
    q.setSQL(QStringLiteral("CREATE TABLE \"POLICY\" (PolicyNo INTEGER, ClientID INTEGER, AgentID INTEGER, "
                            "Carrier CHAR(30), Premium MONEY, PRIMARY KEY (PolicyNo))"));
    q.ExecSQL();
    q.setSQL(QStringLiteral("CREATE INDEX ByClient ON \"POLICY\" (ClientID)"));
    q.ExecSQL();
    q.setSQL(QStringLiteral("CREATE TABLE \"AGENT\" (AgentID INTEGER, AgentName CHAR(40), PRIMARY KEY (AgentID))"));
    q.ExecSQL();
    const QString dir = QFileInfo(f.path).absolutePath();
    sqlite3* db = nullptr;
    sqlite3_open((dir + QStringLiteral("/POLICY.DB")).toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO POLICY VALUES (?, ?, ?, 'Mutual Carrier', ?)", -1, &st, nullptr);
    for (int i = 1; i <= kRows; ++i) {
      sqlite3_bind_int(st, 1, i);
      sqlite3_bind_int(st, 2, i);
      sqlite3_bind_int(st, 3, 1 + i % kAgents);
      sqlite3_bind_double(st, 4, double(i % 1000));
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    sqlite3_open((dir + QStringLiteral("/AGENT.DB")).toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO AGENT VALUES (?, 'Agent ' || ?)", -1, &st, nullptr);
    for (int i = 1; i <= kAgents; ++i) {
      sqlite3_bind_int(st, 1, i);
      sqlite3_bind_int(st, 2, i);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The same three tables (rows, keys and indexes) in one file.
    onePath = oneDir.path() + QStringLiteral("/ONE.sqlite");
    sqlite3_open(onePath.toUtf8().constData(), &db);
    const QString script = QStringLiteral(
        "ATTACH '%1/CLIENT.DB' AS c; ATTACH '%1/POLICY.DB' AS p; ATTACH '%1/AGENT.DB' AS a;"
        "CREATE TABLE CLIENT AS SELECT * FROM c.CLIENT; CREATE TABLE POLICY AS SELECT * FROM p.POLICY;"
        "CREATE TABLE AGENT AS SELECT * FROM a.AGENT;"
        "CREATE UNIQUE INDEX CPK ON CLIENT (ClientID, DependentID); CREATE UNIQUE INDEX PPK ON POLICY (PolicyNo);"
        "CREATE INDEX PBYC ON POLICY (ClientID); CREATE UNIQUE INDEX APK ON AGENT (AgentID);"
        "DETACH c; DETACH p; DETACH a;").arg(dir);
    sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

JoinFixture& joinFixture() {
  static JoinFixture f;
  return f;
}

const char* kJoinSql =
    "SELECT C.LastName, C.FirstName, P.PolicyNo, P.Premium, A.AgentName FROM CLIENT C JOIN POLICY P ON "
    "P.ClientID = C.ClientID JOIN AGENT A ON A.AgentID = P.AgentID WHERE C.ClientID = :id AND C.DependentID = 0";
constexpr int kJoinRuns = 2000;

// The layer: one query reopened for each client, as a window does when its
// master scrolls.
qint64 joinLayer() {
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbBENCH"));
  q.setSQL(QString::fromLatin1(kJoinSql));
  qint64 sum = 0;
  std::mt19937 rng(11);
  for (int i = 0; i < kJoinRuns; ++i) {
    q.Close();
    q.ParamByName(QStringLiteral("id"))->setAsInteger(1 + int(rng() % kRows));
    q.Open();
    sum += q.FieldByName(QStringLiteral("PolicyNo"))->AsInteger();
    sum += q.FieldByName(QStringLiteral("AgentName"))->AsString().size();
  }
  return sum;
}

// Raw: the same statement prepared, run and read for each client on one
// file holding the three tables.
qint64 joinRaw() {
  sqlite3* db = nullptr;
  sqlite3_open_v2(joinFixture().onePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  QByteArray sql = QByteArray(kJoinSql).replace(":id", "?");
  qint64 sum = 0;
  std::mt19937 rng(11);
  for (int i = 0; i < kJoinRuns; ++i) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_int(st, 1, 1 + int(rng() % kRows));
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += sqlite3_column_int(st, 2);
      sum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)), sqlite3_column_bytes(st, 4))
                 .size();
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return sum;
}

// ---- locate: a case-sensitive Locate against a case-insensitive one

constexpr int kLocateRows = 1000000;
constexpr int kLocates = 200;

struct LocateFixture {
  LocateFixture() {
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbBENCH"));
    q.setSQL(QStringLiteral("CREATE TABLE \"NAMES\" (ID INTEGER, Name CHAR(30), PRIMARY KEY (ID))"));
    q.ExecSQL();
    q.setSQL(QStringLiteral("CREATE INDEX ByName ON \"NAMES\" (Name)"));
    q.ExecSQL();
    const QString path = QFileInfo(fixture().path).absolutePath() + QStringLiteral("/NAMES.DB");
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO NAMES VALUES (?, ?)", -1, &st, nullptr);
    for (int i = 1; i <= kLocateRows; ++i) {
      QByteArray name = nameOf(i);
      sqlite3_bind_int(st, 1, i);
      sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  static QByteArray nameOf(int i) {
    return QByteArray(kLast[i % (sizeof(kLast) / sizeof(*kLast))]) + QByteArray::number(i);
  }
};

LocateFixture& locateFixture() {
  static LocateFixture f;
  return f;
}

qint64 locateWith(TLocateOptions options) {
  TTable t;
  t.setDatabaseName(QStringLiteral("dbBENCH"));
  t.setTableName(QStringLiteral("NAMES"));
  t.Open();
  std::mt19937 rng(5);
  qint64 sum = 0;
  for (int i = 0; i < kLocates; ++i) {
    QString name = QString::fromLatin1(LocateFixture::nameOf(1 + int(rng() % kLocateRows)));
    if (t.Locate(QStringLiteral("Name"), {name}, options)) sum += t.FieldByName(QStringLiteral("ID"))->AsInteger();
  }
  return sum;
}

qint64 locateExact() { return locateWith({}); }
qint64 locateNoCase() { return locateWith({loCaseInsensitive}); }

// CPU time of this thread (user and system) spent in fn: unlike wall time it
// does not count the time other programs on a busy machine hold the CPU.
double timeOf(qint64 (*fn)()) {
  auto now = [] {
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
  };
  const double start = now();
  benchmark::DoNotOptimize(fn());
  return now() - start;
}

// Best of several interleaved runs of two functions, so a busy machine
// weighs on both alike: the first's time over the second's.
double ratioOf(qint64 (*measured)(), qint64 (*baseline)(), int runs = 7) {
  double a = 1e18, b = 1e18;
  for (int i = 0; i < runs; ++i) {
    a = std::min(a, timeOf(measured));
    b = std::min(b, timeOf(baseline));
  }
  return a / b;
}

double scanRatio() {
  fixture();
  return ratioOf(scanLayer, scanRaw, 11);
}

double joinRatio() {
  joinFixture();
  if (joinLayer() != joinRaw()) std::fprintf(stderr, "join: the layer and the raw join disagree\n");
  return ratioOf(joinLayer, joinRaw);
}

double locateRatio() {
  locateFixture();
  if (locateExact() != locateNoCase()) std::fprintf(stderr, "locate: exact and case-insensitive disagree\n");
  return ratioOf(locateExact, locateNoCase);
}

// A small table for the post figures.
void makePostTable(const QString& folder, const char* name) {
  TQuery q;
  q.setDatabaseName(folder);
  q.setSQL(QStringLiteral("CREATE TABLE \"%1\" (ID INTEGER, Name CHAR(30), Amount MONEY, Stamp TIMESTAMP, "
                          "PRIMARY KEY (ID))")
               .arg(QLatin1String(name)));
  q.ExecSQL();
}

// Editing one row and posting it (record lock, re-read, checked write).
void BM_EditPost(benchmark::State& state) {
  QTemporaryDir dir;
  makePostTable(dir.path(), "EDITS");
  TTable t;
  t.setDatabaseName(dir.path());
  t.setTableName(QStringLiteral("EDITS"));
  t.Open();
  t.AppendRecord({1, QStringLiteral("Client"), 0.0});
  TField* amount = t.FieldByName(QStringLiteral("Amount"));
  double n = 0;
  for (auto _ : state) {
    t.Edit();
    amount->setAsFloat(n += 1);
    t.Post();
  }
}
BENCHMARK(BM_EditPost)->Unit(benchmark::kMicrosecond);

// Posts: 2,000 single-row inserts, each its own committed transaction,
// through a TTable (Append/Post, record locks and all) against the same
// inserts through raw sqlite3 calls on a file of the same layout. Both run
// with the layer's durability, synchronous=FULL: every commit is on disk
// before it returns. Twenty alternating blocks of 100; the figure is the
// median of the blocks' ratios, so a burst of disk load elsewhere on the
// machine weighs on neither side alone.
double postRatio() {
  constexpr int kPosts = 2000, kBlock = 100;
  QTemporaryDir dir;
  makePostTable(dir.path(), "POSTL");
  makePostTable(dir.path(), "POSTR");
  TTable t;
  t.setDatabaseName(dir.path());
  t.setTableName(QStringLiteral("POSTL"));
  t.Open();
  TField* id = t.FieldByName(QStringLiteral("ID"));
  TField* name = t.FieldByName(QStringLiteral("Name"));
  TField* amount = t.FieldByName(QStringLiteral("Amount"));
  sqlite3* db = nullptr;
  sqlite3_open_v2((dir.path() + QStringLiteral("/POSTR.DB")).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                  nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO POSTR (ID, Name, Amount) VALUES (?, ?, ?)", -1, &st, nullptr);
  std::vector<double> ratios;
  QElapsedTimer timer;
  for (int first = 1; first <= kPosts; first += kBlock) {
    timer.start();
    for (int i = first; i < first + kBlock; ++i) {
      t.Append();
      id->setAsInteger(i);
      name->setAsString(QStringLiteral("Client %1").arg(i));
      amount->setAsFloat(i * 1.25);
      t.Post();
    }
    const double layer = double(timer.nsecsElapsed());
    timer.start();
    for (int i = first; i < first + kBlock; ++i) {
      const QByteArray n = QStringLiteral("Client %1").arg(i).toUtf8();
      sqlite3_bind_int(st, 1, i);
      sqlite3_bind_text(st, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 3, i * 1.25);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    ratios.push_back(layer / double(timer.nsecsElapsed()));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  std::sort(ratios.begin(), ratios.end());
  return (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double scan = scanRatio();
  const double post = postRatio();
  const double join = joinRatio();
  const double locate = locateRatio();
  std::printf("scan_ratio=%.2f post_ratio=%.2f join_ratio=%.2f locate_ratio=%.2f\n", scan, post, join, locate);
  return 0;
}
