// Speed of recomputing a holding in the stock editor: one stock holding with
// 10,000 transactions among 200,000 rows of other holdings. The editor's
// whole recalculation (the share and invested totals by one aggregate query
// through the table layer, the holding's current value set, the totals
// under the transaction grid shown) is timed against the same aggregate run
// on the file with raw sqlite3, prepared once on one connection (whose page
// cache stays warm, as the layer's kept query connection's does; set up as
// the layer's connections, where it had SQLite's defaults before). CPU time,
// the median of three interleaved pairs of 20 recalculations each. Last
// line: recalc_ms=<ms> raw_ms=<ms> recalc_ratio=<editor over raw>.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "bench_fixture.h"
#include "products/holdings/holding_math.h"
#include "products/holdings/stock_edit.h"
#include "bench_ratio.h"
#include "platform/format/format.h"

namespace {

constexpr int kTransactions = 10000;
constexpr int kOtherRows = 200000;

struct Fixture {
  QTemporaryDir dir;
  QString klds, shared;
  Fixture() {
    klds = dir.path() + "/klds";
    QDir().mkpath(klds);
    shared = dir.path() + "/shared";
    QDir().mkpath(shared);
    std::vector<const schema::TableDef*> tables;
    for (const char* t : {"SDEPOSIT", "STOCK", "COMPANY", "PTYPE", "COMAGENT"}) tables.push_back(schema::FindTableDef(t));
    schema::CreateTables(klds, tables);
    schema::CreateTables(shared, {schema::FindTableDef("CUSIP"), schema::FindTableDef("ICLASS"),
                                  schema::FindTableDef("RECCODE")});
    Session.AddAlias("dbKLDS", klds);
    Session.AddAlias("dbSHARED", shared);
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
    sqlite3_open((klds + "/STOCK.DB").toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "INSERT INTO STOCK (ClientID, DependentID, SequenceNo, Number, CUSIP, FundCode, CurrentPrice)"
                 " VALUES (1, 0, 1, 'A1', 'C1', 'F1', 12.5)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

Fixture* fixture = nullptr;

// The stock editor on the holding, as the Product Control Center opens it.
struct Editor {
  TTable stock;
  TfmStock* form = nullptr;
  Editor() {
    stock.setDatabaseName("dbKLDS");
    stock.setTableName("STOCK");
    stock.Open();
    form = CreateForm<TfmStock>(nullptr);
    form->DSstock.setDataSet(&stock);
    form->EditMode = 2;
    form->show();
  }
  ~Editor() {
    if (stock.State() != dsBrowse) stock.Cancel();
    form->Close();
    form->Free();
  }
  qint64 recalc() {
    form->RecalculateHolding();
    return qint64(stock.FieldByName("CurrentValue")->AsFloat() * 100) + form->TotalSharesLabel->text().size();
  }
};

Editor* editor = nullptr;
qint64 layerRecalc() { return editor->recalc(); }

struct Raw {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  Raw() {
    db = bench::openLikeLayer((fixture->klds + "/SDEPOSIT.DB").toUtf8());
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
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  NameLocalTimeZone();  // as the program does at start
  bench::QuietDialogs quiet;
  setDialogService(&quiet);
  fixture = new Fixture;
  raw = new Raw;
  editor = new Editor;
  {
    const THoldingTotals t = HoldingTotals({1, 0, 1});
    if (qint64(t.shares * 10000) + qint64(t.invested) + t.rows != rawRecalc())
      std::printf("mismatch layer and raw totals\n");
  }
  const bench::Pairs p = bench::interleaved([] { repeat(layerRecalc); }, [] { repeat(rawRecalc); });
  std::printf("transactions=%d other_rows=%d\n", kTransactions, kOtherRows);
  std::printf("recalc_ms=%.3f raw_ms=%.3f recalc_ratio=%.2f\n", p.measuredMedian() / kReps / 1e6,
              p.baselineMedian() / kReps / 1e6, p.ratio());
  delete editor;
  delete raw;
  delete fixture;
  setDialogService(nullptr);
  return 0;
}
