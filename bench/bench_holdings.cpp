// Speed of recomputing a holding's totals: one stock holding with 10,000
// transactions among 200,000 rows of other holdings. The share and invested
// totals the stock editor reads (one aggregate query through the table
// layer) are timed against the same aggregate run on the file with raw
// sqlite3, prepared once on one connection (whose page cache stays warm, as
// the layer's kept query connection's does). CPU time, the median of three
// interleaved pairs of 20 recomputations each. Last line:
// recalc_ms=<ms> raw_ms=<ms> recalc_ratio=<layer over raw>.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "products/holdings/holding_math.h"
#include "bench_ratio.h"

namespace {

constexpr int kTransactions = 10000;
constexpr int kOtherRows = 200000;

struct Fixture {
  QTemporaryDir dir;
  QString klds;
  Fixture() {
    klds = dir.path() + "/klds";
    QDir().mkpath(klds);
    schema::CreateTables(klds, {schema::FindTableDef("SDEPOSIT"), schema::FindTableDef("STOCK")});
    Session.AddAlias("dbKLDS", klds);
    sqlite3* db = nullptr;
    sqlite3_open((klds + "/SDEPOSIT.DB").toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO SDEPOSIT (ClientID, DependentID, SequenceNo, DepositDate, Shares, "
                       "InitialContribution, Declared, RID, RICG) VALUES (?, 0, ?, ?, ?, ?, ?, ?, 0)",
                       -1, &st, nullptr);
    auto add = [st](int id, int seq, int i) {
      const QByteArray date = QDate(2000, 1, 1).addDays(i % 9000).toString(Qt::ISODate).toUtf8();
      sqlite3_bind_int(st, 1, id);
      sqlite3_bind_int(st, 2, seq);
      sqlite3_bind_text(st, 3, date.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 4, (i % 7 == 0 ? -1 : 1) * (1.0 + (i % 97) / 10000.0));
      sqlite3_bind_double(st, 5, 10.0 + i % 13);
      sqlite3_bind_int(st, 6, i % 5 == 0);
      sqlite3_bind_int(st, 7, i % 10 == 0);
      sqlite3_step(st);
      sqlite3_reset(st);
    };
    for (int i = 0; i < kOtherRows; ++i) add(2 + i % 5000, 1 + i / 5000 % 30, i);
    for (int i = 0; i < kTransactions; ++i) add(1, 1, i);
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

Fixture* fixture = nullptr;

qint64 layerRecalc() {
  const THoldingTotals t = HoldingTotals({1, 0, 1});
  return qint64(t.shares * 10000) + qint64(t.invested) + t.rows;
}

struct Raw {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  Raw() {
    sqlite3_open_v2((fixture->klds + "/SDEPOSIT.DB").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const char* counts = "NOT (COALESCE(Declared,0) <> 0 AND COALESCE(RID,0) = 0 AND COALESCE(RICG,0) = 0)";
    const QByteArray sql =
        QByteArray("SELECT SUM(CASE WHEN ") + counts +
        " THEN CAST(ROUND(COALESCE(Shares,0)*10000) AS INTEGER) ELSE 0 END), SUM(CASE WHEN " + counts +
        " THEN CAST(ROUND(COALESCE(InitialContribution,0)*10000) AS INTEGER) ELSE 0 END), COUNT(*), MIN(DepositDate) "
        "FROM SDEPOSIT WHERE ClientID = ? AND DependentID = ? AND SequenceNo = ?";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
  }
  ~Raw() {
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  qint64 run() {
    sqlite3_bind_int(st, 1, 1);
    sqlite3_bind_int(st, 2, 0);
    sqlite3_bind_int(st, 3, 1);
    qint64 n = 0;
    if (sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 1) / 10000 + sqlite3_column_int(st, 2);
    sqlite3_reset(st);
    return n;
  }
};

Raw* raw = nullptr;
qint64 rawRecalc() { return raw->run(); }

constexpr int kReps = 20;

void repeat(qint64 (*fn)()) {
  for (int i = 0; i < kReps; ++i) benchmark::DoNotOptimize(fn());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  fixture = new Fixture;
  raw = new Raw;
  if (layerRecalc() != rawRecalc()) std::printf("mismatch layer=%lld raw=%lld\n", layerRecalc(), rawRecalc());
  const bench::Pairs p = bench::interleaved([] { repeat(layerRecalc); }, [] { repeat(rawRecalc); });
  std::printf("transactions=%d other_rows=%d\n", kTransactions, kOtherRows);
  std::printf("recalc_ms=%.3f raw_ms=%.3f recalc_ratio=%.2f\n", p.measuredMedian() / kReps / 1e6,
              p.baselineMedian() / kReps / 1e6, p.ratio());
  delete raw;
  delete fixture;
  return 0;
}
