// Speed of a global price update over 100,000 stock holdings of one company
// (price, price date, revaluation from each holding's transactions and the
// history row, one transaction) against the same UPDATE (price, date and the
// revaluation's two subqueries into SDEPOSIT) plus the history INSERT run
// with raw sqlite3 calls in one transaction on the same files, the
// connection and its attached transaction and history files set up as the
// layer's (temp store in memory, 8 MB caches, synchronous=FULL). Wall time;
// the figure is the median of three interleaved pairs' ratios.
// Baseline changes: the raw UPDATE set price and date only, without the
// revaluation the layer does (its figure misled by 1.5x); the figure was
// the best of three single runs of each side.
// Last line: bulk_ratio=<layer / raw>.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "reports/updates/global_update.h"
#include "platform/format/format.h"
#include "bench_ratio.h"

namespace {

constexpr int kHoldings = 100000;

void Fill(const QString& folder) {
  std::vector<const schema::TableDef*> defs;
  for (const char* n : {"STOCK", "SDEPOSIT", "SPHIST"}) defs.push_back(schema::FindTableDef(n));
  schema::CreateTables(folder, defs);
  TTransaction tr;
  tr.AddTable(folder, "STOCK");
  tr.AddTable(folder, "SDEPOSIT");
  tr.Start();
  const QString rows = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                           .arg(kHoldings);
  tr.Exec("STOCK", rows + "INSERT INTO %t (ClientID, DependentID, SequenceNo, Company, ProductType, CurrentPrice) "
          "SELECT i, 0, 1, 'Acme Funds', 'Growth', 10 FROM n");
  // Explicit transaction numbers keep the fill itself quick.
  tr.Exec("SDEPOSIT", rows + "INSERT INTO %t (ClientID, DependentID, SequenceNo, DepositDate, Shares, UniqueID) "
          "SELECT i, 0, 1, '2025-01-01', i % 97, i FROM n");
  tr.Commit();
}

// The layer's UPDATE (price, price date, each holding revalued from its
// transactions) with its tables named as this connection attaches them.
const char* kRawUpdate =
    "UPDATE STOCK SET CurrentPrice = ?1, CPAsOf = ?2, "
    "CurrentValue = coalesce(?1 * (SELECT sum(d.Shares) FROM s.SDEPOSIT d WHERE d.ClientID = STOCK.ClientID AND "
    "d.DependentID = STOCK.DependentID AND d.SequenceNo = STOCK.SequenceNo), CurrentValue), "
    "AsOf = CASE WHEN (AsOf IS NULL OR AsOf < ?2) AND EXISTS (SELECT 1 FROM s.SDEPOSIT d WHERE d.ClientID = "
    "STOCK.ClientID AND d.DependentID = STOCK.DependentID AND d.SequenceNo = STOCK.SequenceNo) THEN ?2 ELSE AsOf "
    "END WHERE Company = ?3 AND ProductType = ?4";

double RawMs(const QString& folder, double price, int day) {
  sqlite3* db = bench::openLikeLayer((folder + "/STOCK.DB").toUtf8(), true);
  bench::attachLikeLayer(db, (folder + "/SDEPOSIT.DB").toUtf8(), "s");
  bench::attachLikeLayer(db, (folder + "/SPHIST.DB").toUtf8(), "h");
  QElapsedTimer t;
  t.start();
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, kRawUpdate, -1, &st, nullptr) != SQLITE_OK)
    std::printf("raw update: %s\n", sqlite3_errmsg(db));
  const QByteArray date = QDate(2026, 4, day).toString(Qt::ISODate).toLatin1();
  sqlite3_bind_double(st, 1, price);
  sqlite3_bind_text(st, 2, date.constData(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 3, "Acme Funds", -1, SQLITE_STATIC);
  sqlite3_bind_text(st, 4, "Growth", -1, SQLITE_STATIC);
  sqlite3_step(st);
  const int changed = sqlite3_changes(db);
  sqlite3_finalize(st);
  if (changed != kHoldings) std::printf("raw: unexpected count %d\n", changed);
  sqlite3_exec(db, "INSERT INTO h.SPHIST (PriceChangeDate, PriceChangeTime, ProductType, Company, Price) "
                   "VALUES ('2026-03-02', '10:00:00', 'Growth', 'Acme Funds', 1)", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  const double ms = t.nsecsElapsed() / 1e6;
  sqlite3_close(db);
  return ms;
}

double LayerMs(const QString& folder, double price, int day) {
  TGlobalUpdateRequest r;
  r.mode = guPricePerShare;
  r.company = "Acme Funds";
  r.productType = "Growth";
  r.value = price;
  r.date = QDate(2026, 4, day);
  r.database = folder;
  QElapsedTimer t;
  t.start();
  const int n = RunGlobalUpdate(r);
  const double ms = t.nsecsElapsed() / 1e6;
  if (n != kHoldings) std::printf("unexpected count %d\n", n);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  NameLocalTimeZone();  // as the program does at start
  QTemporaryDir dir;
  Fill(dir.path());
  // Interleaved pairs: a burst of load elsewhere weighs on one pair only.
  bench::Pairs p;
  for (int i = 0; i < 3; ++i) {
    // Each run's date follows the last one's, so that every run moves each
    // holding's value date (and asks for its transactions) alike.
    p.measured.push_back(LayerMs(dir.path(), 11 + i, 2 * i + 1) * 1e6);
    p.baseline.push_back(RawMs(dir.path(), 21 + i, 2 * i + 2) * 1e6);
  }
  std::printf("holdings=%d layer_ms=%.1f raw_ms=%.1f (medians)\n", kHoldings, p.measuredMedian() / 1e6,
              p.baselineMedian() / 1e6);
  std::printf("bulk_ratio=%.2f\n", p.ratio());
  return 0;
}
