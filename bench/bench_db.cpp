// Speed of the table layer on a CLIENT-like table of 100,000 rows: opening a
// grid's first screen, FindNearest on a secondary index, and a full scan
// through the dataset against the same scan through raw sqlite3 calls, and
// single-row posts through the layer against the same inserts through raw
// sqlite3 calls. The last line printed holds the ratios:
// scan_ratio=<x> post_ratio=<y>.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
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

double timeOf(qint64 (*fn)()) {
  QElapsedTimer t;
  t.start();
  benchmark::DoNotOptimize(fn());
  return double(t.nsecsElapsed());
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
  fixture();
  // Best of several interleaved runs, so a busy machine weighs on both alike.
  double layer = 1e18, raw = 1e18;
  for (int i = 0; i < 5; ++i) {
    layer = std::min(layer, timeOf(scanLayer));
    raw = std::min(raw, timeOf(scanRaw));
  }
  const double post = postRatio();
  std::printf("scan_ratio=%.2f post_ratio=%.2f\n", layer / raw, post);
  return 0;
}
