// Speed of the table layer on a CLIENT-like table of 100,000 rows: opening a
// grid's first screen, FindNearest on a secondary index, and a full scan
// through the dataset against the same scan through raw sqlite3 calls. The
// last line printed holds the ratios against raw baselines measured in the
// same run (CPU time; the median of three interleaved pairs unless said):
//   scan_ratio   the layer's full scan reading three fields over the raw scan
//                of the same file reading the same three columns into the
//                same Qt types
//   post_ratio   single-row posts through the layer over raw inserts with the
//                same durability (wall time; median of 20 alternating blocks)
//   join_ratio   a point join over three table files through a TQuery
//                reopened per client, over the same join on the same three
//                files attached to one raw connection, prepared once
//   locate_ratio, findkey_ratio, findnearest_ratio
//                Locate (case-sensitive, on an indexed text field), FindKey
//                and FindNearest on that index at 1,000,000 rows, over the
//                raw indexed seek that gives the same row on the same file,
//                prepared once
// Every raw connection has the layer's settings (temp store in memory, 8 MB
// cache for the main and each attached file, synchronous=FULL, rollback
// journal); before, the post side set only synchronous and the join's
// attached files had SQLite's default cache.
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
#include "bench_ratio.h"
#include "platform/format/format.h"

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

// The layer: every row from first to last, reading three fields, on a table
// kept open (as a window keeps its tables) and walked again each time.
qint64 scanLayer() {
  static TTable* t = [] {
    auto* table = new TTable;
    table->setDatabaseName(QStringLiteral("dbBENCH"));
    table->setTableName(QStringLiteral("CLIENT"));
    table->Open();
    return table;
  }();
  TField* id = t->FieldByName(QStringLiteral("ClientID"));
  TField* last = t->FieldByName(QStringLiteral("LastName"));
  TField* birth = t->FieldByName(QStringLiteral("BirthDate"));
  qint64 sum = 0;
  t->DisableControls();
  for (t->First(); !t->Eof(); t->Next()) {
    sum += id->AsInteger();
    sum += last->AsString().size();
    sum += birth->AsDate().day();
  }
  t->EnableControls();
  return sum;
}

// The same scan with raw sqlite3 calls on a connection kept open and its
// statement prepared once: the same order, the same three columns read into
// the same Qt types (int, QString, QDate).
qint64 scanRaw() {
  static sqlite3* db = nullptr;
  static sqlite3_stmt* st = nullptr;
  if (!db) {
    db = bench::openLikeLayer(fixture().path.toUtf8(), true);
    sqlite3_prepare_v2(db, "SELECT ClientID, LastName, BirthDate FROM CLIENT ORDER BY ClientID, DependentID", -1,
                       &st, nullptr);
  }
  qint64 sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sum += sqlite3_column_int(st, 0);
    sum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1))
               .size();
    sum += bench::isoDate(sqlite3_column_text(st, 2), sqlite3_column_bytes(st, 2)).day();
  }
  sqlite3_reset(st);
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

// Raw: the three table files attached to one connection, the statement
// prepared once and run for each client (its pages cached like the layer's).
qint64 joinRaw() {
  static sqlite3* db = nullptr;
  static sqlite3_stmt* st = nullptr;
  if (!db) {
    const QString dir = QFileInfo(fixture().path).absolutePath();
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    bench::layerSettings(db);
    bench::attachLikeLayer(db, (dir + "/CLIENT.DB").toUtf8(), "c");
    bench::attachLikeLayer(db, (dir + "/POLICY.DB").toUtf8(), "p");
    bench::attachLikeLayer(db, (dir + "/AGENT.DB").toUtf8(), "a");
    QByteArray sql = QByteArray(kJoinSql).replace(":id", "?");
    sql.replace("FROM CLIENT", "FROM c.CLIENT").replace("JOIN POLICY", "JOIN p.POLICY").replace("JOIN AGENT", "JOIN a.AGENT");
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
      std::fprintf(stderr, "join: %s\n", sqlite3_errmsg(db));
  }
  qint64 sum = 0;
  std::mt19937 rng(11);
  for (int i = 0; i < kJoinRuns; ++i) {
    sqlite3_bind_int(st, 1, 1 + int(rng() % kRows));
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += sqlite3_column_int(st, 2);
      sum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)), sqlite3_column_bytes(st, 4))
                 .size();
    }
    sqlite3_reset(st);
  }
  return sum;
}

// ---- seeks on an indexed text field: the layer against the raw seek

constexpr int kLocateRows = 1000000;
constexpr int kLocates = 2000;

struct LocateFixture {
  QString path;
  LocateFixture() {
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbBENCH"));
    q.setSQL(QStringLiteral("CREATE TABLE \"NAMES\" (ID INTEGER, Name CHAR(30), PRIMARY KEY (ID))"));
    q.ExecSQL();
    q.setSQL(QStringLiteral("CREATE INDEX ByName ON \"NAMES\" (Name)"));
    q.ExecSQL();
    path = QFileInfo(fixture().path).absolutePath() + QStringLiteral("/NAMES.DB");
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

// The names searched for, the same for every side.
const std::vector<QString>& searchedNames() {
  static const std::vector<QString> names = [] {
    std::vector<QString> v;
    std::mt19937 rng(5);
    for (int i = 0; i < kLocates; ++i)
      v.push_back(QString::fromLatin1(LocateFixture::nameOf(1 + int(rng() % kLocateRows))));
    return v;
  }();
  return names;
}

enum class Seek { Locate, FindKey, FindNearest };

// The layer: one open table, one seek per name, the found row's ID read.
struct LayerSeeks {
  TTable t;
  TField* id = nullptr;
  explicit LayerSeeks(Seek kind) {
    t.setDatabaseName(QStringLiteral("dbBENCH"));
    t.setTableName(QStringLiteral("NAMES"));
    if (kind != Seek::Locate) t.setIndexName(QStringLiteral("ByName"));
    t.Open();
    id = t.FieldByName(QStringLiteral("ID"));
  }
  qint64 run(Seek kind) {
    qint64 sum = 0;
    for (const QString& name : searchedNames()) {
      switch (kind) {
        case Seek::Locate:
          if (t.Locate(QStringLiteral("Name"), {name})) sum += id->AsInteger();
          break;
        case Seek::FindKey:
          if (t.FindKey({name})) sum += id->AsInteger();
          break;
        case Seek::FindNearest:
          t.FindNearest({name});
          sum += id->AsInteger();
          break;
      }
    }
    return sum;
  }
};

// Raw: the same file, the seek that finds the same row through the same
// index (its text keys compare without case), prepared once.
struct RawSeeks {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  explicit RawSeeks(Seek kind) {
    db = bench::openLikeLayer(locateFixture().path.toUtf8(), true);
    const char* sql = nullptr;
    switch (kind) {
      case Seek::Locate:  // case-sensitive: the index narrows, the exact test picks
        sql = "SELECT ID, Name FROM NAMES WHERE Name = ?1 COLLATE NOCASE AND Name = ?1 LIMIT 1";
        break;
      case Seek::FindKey:
        sql = "SELECT ID, Name FROM NAMES WHERE Name = ?1 COLLATE NOCASE LIMIT 1";
        break;
      case Seek::FindNearest:
        sql = "SELECT ID, Name FROM NAMES WHERE Name COLLATE NOCASE >= ?1 ORDER BY Name COLLATE NOCASE, rowid LIMIT 1";
        break;
    }
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::fprintf(stderr, "seek: %s\n", sqlite3_errmsg(db));
  }
  ~RawSeeks() {
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  qint64 run() {
    qint64 sum = 0;
    for (const QString& name : searchedNames()) {
      const QByteArray n = name.toUtf8();
      sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_int(st, 0);
      sqlite3_reset(st);
    }
    return sum;
  }
};

double seekRatio(Seek kind, const char* name) {
  locateFixture();
  LayerSeeks layer(kind);
  RawSeeks raw(kind);
  if (layer.run(kind) != raw.run()) std::fprintf(stderr, "%s: the layer and the raw seek disagree\n", name);
  const bench::Pairs p = bench::interleaved([&] { benchmark::DoNotOptimize(layer.run(kind)); },
                                            [&] { benchmark::DoNotOptimize(raw.run()); });
  std::printf("%s: layer %.2f us, raw %.2f us a seek\n", name, p.measuredMedian() / kLocates / 1e3,
              p.baselineMedian() / kLocates / 1e3);
  return p.ratio();
}

double scanRatio() {
  fixture();
  if (scanLayer() != scanRaw()) std::fprintf(stderr, "scan: the layer and the raw scan disagree\n");
  const bench::Pairs p = bench::interleaved([] { benchmark::DoNotOptimize(scanLayer()); },
                                            [] { benchmark::DoNotOptimize(scanRaw()); });
  std::printf("scan: layer %.1f ms, raw %.1f ms\n", p.measuredMedian() / 1e6, p.baselineMedian() / 1e6);
  return p.ratio();
}

double joinRatio() {
  joinFixture();
  if (joinLayer() != joinRaw()) std::fprintf(stderr, "join: the layer and the raw join disagree\n");
  const bench::Pairs p = bench::interleaved([] { benchmark::DoNotOptimize(joinLayer()); },
                                            [] { benchmark::DoNotOptimize(joinRaw()); });
  std::printf("join: layer %.2f us, raw %.2f us a client\n", p.measuredMedian() / kJoinRuns / 1e3,
              p.baselineMedian() / kJoinRuns / 1e3);
  return p.ratio();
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
  sqlite3* db = bench::openLikeLayer((dir.path() + QStringLiteral("/POSTR.DB")).toUtf8(), true);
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
  NameLocalTimeZone();  // as the program does at start
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // BENCH_ONLY=join (scan, post, locate) runs one figure, for profiling;
  // BENCH_SIDE=layer (raw) runs only that side of the scan and the join, a
  // few times, and prints no figures.
  const QByteArray only = qgetenv("BENCH_ONLY");
  if (const QByteArray side = qgetenv("BENCH_SIDE"); !side.isEmpty()) {
    if (side == "both") {
      // Alternating sides, for the spread of each under interleaving.
      fixture();
      scanLayer();
      scanRaw();
      std::vector<double> l, r;
      for (int i = 0; i < 20; ++i) {
        l.push_back(bench::timeOf([] { benchmark::DoNotOptimize(scanLayer()); }));
        r.push_back(bench::timeOf([] { benchmark::DoNotOptimize(scanRaw()); }));
      }
      std::printf("layer best %.2f median %.2f; raw best %.2f median %.2f\n", *std::min_element(l.begin(), l.end()) / 1e6,
                  bench::median(l) / 1e6, *std::min_element(r.begin(), r.end()) / 1e6, bench::median(r) / 1e6);
      return 0;
    }
    const bool layer = side == "layer";
    const int runs = qEnvironmentVariableIsSet("BENCH_RUNS") ? qEnvironmentVariableIntValue("BENCH_RUNS") : 5;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      times.push_back(bench::timeOf([&] {
        if (only.isEmpty() || only == "scan") {
          fixture();
          benchmark::DoNotOptimize(layer ? scanLayer() : scanRaw());
        }
        if (only.isEmpty() || only == "join") {
          joinFixture();
          benchmark::DoNotOptimize(layer ? joinLayer() : joinRaw());
        }
      }));
    }
    if (times.size() > 1) times.erase(times.begin());  // the first run made the fixture
    std::printf("%s: best %.2f ms, median %.2f ms\n", side.constData(), *std::min_element(times.begin(), times.end()) / 1e6,
                bench::median(times) / 1e6);
    return 0;
  }
  auto want = [&](const char* name) { return only.isEmpty() || only == name; };
  const double scan = want("scan") ? scanRatio() : 0;
  const double post = want("post") ? postRatio() : 0;
  const double join = want("join") ? joinRatio() : 0;
  const double locate = want("locate") ? seekRatio(Seek::Locate, "locate") : 0;
  const double findKey = want("locate") ? seekRatio(Seek::FindKey, "findkey") : 0;
  const double findNearest = want("locate") ? seekRatio(Seek::FindNearest, "findnearest") : 0;
  std::printf("scan_ratio=%.2f post_ratio=%.2f join_ratio=%.2f locate_ratio=%.2f findkey_ratio=%.2f "
              "findnearest_ratio=%.2f\n",
              scan, post, join, locate, findKey, findNearest);
  return 0;
}
