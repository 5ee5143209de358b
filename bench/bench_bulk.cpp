// Speed of a global price update over 100,000 stock holdings of one company
// (price, price date, revaluation from each holding's transactions and the
// history row, one transaction) against one raw sqlite3 UPDATE plus the
// history INSERT in one transaction on the same files, the connection and
// its attached history file set up as the layer's (temp store in memory,
// 8 MB caches, synchronous=FULL: it had SQLite's defaults before). Last line:
// bulk_ratio=<layer / raw>.
#include <sqlite3.h>

#include <QCoreApplication>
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

double RawMs(const QString& folder, double price) {
  sqlite3* db = bench::openLikeLayer((folder + "/STOCK.DB").toUtf8(), true);
  bench::attachLikeLayer(db, (folder + "/SPHIST.DB").toUtf8(), "h");
  QElapsedTimer t;
  t.start();
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "UPDATE STOCK SET CurrentPrice = ?, CPAsOf = '2026-03-01' WHERE Company = 'Acme Funds' "
                         "AND ProductType = 'Growth'", -1, &st, nullptr);
  sqlite3_bind_double(st, 1, price);
  sqlite3_step(st);
  sqlite3_finalize(st);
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
  // Interleaved best-of-three: the machine's load moves both alike.
  double layer = 1e18, raw = 1e18;
  for (int i = 0; i < 3; ++i) {
    layer = std::min(layer, LayerMs(dir.path(), 11 + i, i + 1));
    raw = std::min(raw, RawMs(dir.path(), 21 + i));
  }
  std::printf("holdings=%d layer_ms=%.1f raw_ms=%.1f\n", kHoldings, layer, raw);
  std::printf("bulk_ratio=%.2f\n", layer / raw);
  return 0;
}
