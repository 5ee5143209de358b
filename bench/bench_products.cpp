// Speed of the Product Control Center's lists: a household with 40 products
// of every kind (with deposits, transactions and sub-accounts) among 100,000
// clients and 300,000 products. The centre's rebuild of the product list
// (seven ranged scans with their detail totals) is timed against raw sqlite3
// queries that read the same rows and add up the same totals. CPU time, the
// median of five interleaved pairs. Last line:
// pcc_ms=<ms> raw_ms=<ms> pcc_ratio=<centre over raw>.
// Baseline changes: the raw side reads what the list shows (the shown
// columns, the detail totals, the cells' texts), where it read every column
// of every product row as text; its connections have the layer's settings;
// the two sides run in interleaved pairs (was the best of five runs each).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "products/center/product_center_window.h"
#include "platform/format/format.h"
#include "bench_ratio.h"

namespace {

// Client 1 is the household; filler products go to clients 2 to kClients, so no filler row ever
// lands on the household.
constexpr int kClients = 100000;
// Split evenly over the seven tables by integer division: 300000 / 7 gives 42857 rows a table,
// 299,999 filler rows in all.
constexpr int kProducts = 300000;
const char* kTables[] = {"STOCK", "VANN", "VLIFE", "ANNUITY", "POLICY", "OASSETS", "AGENTAPP"};

// Builds every table file once under a temporary directory, which QTemporaryDir removes when the
// fixture is destroyed at exit, and points the layer's dbKLDS and dbIMAGING aliases at it. All
// rows are written with plain sqlite3 connections, not through the layer.
struct Fixture {
  QTemporaryDir dir;
  QString klds, img;

  Fixture() {
    klds = dir.path() + "/klds";
    img = dir.path() + "/img";
    for (const QString& d : {klds, img}) QDir().mkpath(d);
    std::vector<const schema::TableDef*> defs;
    for (const char* n : {"LCLIENT", "POLICY", "ADEPOSIT", "ANNUITY", "SDEPOSIT", "STOCK", "VANNTX", "VANNSA", "VANN",
                          "VLIFETX", "VLIFESA", "VLIFE", "OASSETS", "AGENTAPP", "PCRD"})
      defs.push_back(schema::FindTableDef(n));
    schema::CreateTables(klds, defs);
    schema::CreateTables(img, {schema::FindTableDef("CIMAGE")});
    Session.AddAlias("dbKLDS", klds);
    Session.AddAlias("dbIMAGING", img);
    // All 100,000 client rows go through one prepared insert inside the single transaction that
    // exec wraps around the fill.
    exec("LCLIENT", [](sqlite3* db) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO LCLIENT (ClientID, DependentID, SearchName) VALUES (?, 0, ?)", -1, &st,
                         nullptr);
      for (int i = 1; i <= kClients; ++i) {
        const QByteArray name = "Client " + QByteArray::number(i);
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
    });
    // The other clients' products, spread over the seven tables.
    const int perTable = kProducts / 7;
    for (const char* t : kTables)
      exec(t, [t, perTable](sqlite3* db) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QByteArray("INSERT INTO ") + t +
                               " (ClientID, DependentID, SequenceNo, Number, Status) VALUES (?, 0, ?, ?, 'A')";
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        // Worked example: i=0 gives client 2, sequence 1; i=99998 gives client 100000, sequence 1;
        // only i=99999 would wrap to sequence 2. At 42857 rows a table every filler row has
        // sequence 1, so each client has at most one product a table. Numbers are the table's
        // first two letters plus i, e.g. STOCK row 0 is "ST0".
        for (int i = 0; i < perTable; ++i) {
          const QByteArray number = QByteArray(t).left(2) + QByteArray::number(i);
          sqlite3_bind_int(st, 1, 2 + i % (kClients - 1));
          sqlite3_bind_int(st, 2, 1 + i / (kClients - 1));
          sqlite3_bind_text(st, 3, number.constData(), -1, SQLITE_TRANSIENT);
          sqlite3_step(st);
          sqlite3_reset(st);
        }
        sqlite3_finalize(st);
      });
    // The household: client 1 with 40 products of every kind.
    for (const char* t : kTables)
      exec(t, [t](sqlite3* db) {
        for (int seq = 1; seq <= 40; ++seq) {
          const QByteArray sql = QByteArray("INSERT INTO ") + t +
                                 " (ClientID, DependentID, SequenceNo, Number, Status) VALUES (1, 0, " +
                                 QByteArray::number(seq) + ", 'H" + QByteArray(t).left(2) + QByteArray::number(seq) +
                                 "', 'A')";
          sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        }
      });
    // Five deposits a sequence, dated 2021-01-01 to 2021-05-01. SDEPOSIT gets Shares 2.5 and
    // InitialContribution 10, so a stock sequence whose deposits all count totals 12.5 shares and
    // 50 invested. ADEPOSIT gets Amount 2.5, so 12.5 a sequence. Declared, RID and RICG are left
    // out.
    for (const char* t : {"SDEPOSIT", "ADEPOSIT"})
      exec(t, [t](sqlite3* db) {
        for (int seq = 1; seq <= 40; ++seq)
          for (int d = 1; d <= 5; ++d) {
            const QByteArray sql = QByteArray("INSERT INTO ") + t + " (ClientID, DependentID, SequenceNo, DepositDate, " +
                                   (QByteArray(t) == "SDEPOSIT" ? "Shares, InitialContribution" : "Amount, Rate") +
                                   ") VALUES (1, 0, " + QByteArray::number(seq) + ", '2021-0" +
                                   QByteArray::number(d) + "-01', 2.5, 10)";
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
          }
      });
    // Fills VANNTX, VANNSA, VLIFETX and VLIFESA with four rows a contract, CUSIPs C1 to C4.
    // Summed, that is 16 units and 400 amount for the transactions, and 480 value, 16 units and a
    // latest AsOf of 2022-04-01 for the sub-accounts.
    for (const char* pre : {"VA", "VL"})
      for (const char* kind : {"TX", "SA"}) {
        const QByteArray table = QByteArray(pre) == "VA" ? QByteArray("VANN") + kind : QByteArray("VLIFE") + kind;
        // Capturing by reference is enough because exec runs the fill before it returns.
        exec(table.constData(), [&](sqlite3* db) {
          for (int seq = 1; seq <= 40; ++seq)
            for (int d = 1; d <= 4; ++d) {
              const QByteArray number = "'H" + QByteArray(pre) + QByteArray::number(seq) + "'";
              const QByteArray sql =
                  QByteArray(kind) == "TX"
                      ? "INSERT INTO " + table + " (Number, CUSIP, TxDate, Amount, Units) VALUES (" + number + ", 'C" +
                            QByteArray::number(d) + "', '2021-01-01', 100, 4)"
                      : "INSERT INTO " + table + " (Number, CUSIP, CurrentValue, UnitBalance, AsOf) VALUES (" + number +
                            ", 'C" + QByteArray::number(d) + "', 120, 4, '2022-0" + QByteArray::number(d) + "-01')";
              sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
            }
        });
      }
  }
  // Opens the table's own file, klds/<table>.DB, with SQLite's defaults. The BEGIN and COMMIT keep
  // the bulk inserts to one commit instead of one per row.
  template <class F>
  void exec(const char* table, F fill) {
    sqlite3* db = nullptr;
    sqlite3_open((klds + "/" + table + ".DB").toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    fill(db);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

// A function-local static, so the files are built on the first call, which main makes before
// timing the centre's opening; Raw's constructor reaches the same instance.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Answers every message with OK and declines every input request, so no modal box stops a timed
// rebuild.
class SilentDialogs : public DialogService {
 public:
  int messageDlg(const QString&, const QString&, TMsgDlgType, TMsgDlgButtons, int) override { return mrOk; }
  bool inputQuery(const QString&, const QString&, QString&) override { return false; }
};

// Created in main and only closed, never deleted.
TfmProductE1* centre = nullptr;

// Sets the person to client 1, dependent 0 before each rebuild. It returns the row count plus each
// row's CurrentValue truncated to an integer, the same checksum Raw::run adds up (1 plus the value
// a row). Controls are disabled during the walk so that moving the cursor does not refresh the
// bound grid on every row.
qint64 centreBuild() {
  centre->CurrentClientID = 1;
  centre->CurrentDependentID = 0;
  centre->BuildProductList();
  qint64 n = centre->MTProduct.RecordCount();
  centre->MTProduct.DisableControls();
  for (centre->MTProduct.First(); !centre->MTProduct.Eof(); centre->MTProduct.Next())
    n += qint64(centre->MTProduct.FieldByName("CurrentValue")->AsFloat());
  centre->MTProduct.EnableControls();
  return n;
}

// Raw: what the centre shows, straight from the files. For each kind the
// person's products with the columns the list shows (statement prepared
// once per table, on connections set up as the layer's), the detail totals
// the list shows (the person's deposits in one scan, a contract's
// transactions and sub-accounts by its number), and each row's cells made
// into the texts the list holds.
struct Raw {
  // One product table and the columns after the five common ones. run's column indices depend on
  // this order: index 5 is the first listed column.
  struct Kind {
    const char* table;
    const char* columns;  // after ClientID, DependentID, SequenceNo, Number, Status
  };
  static constexpr Kind kKinds[] = {
      {"STOCK", "TxDate, Company, ProductType, CurrentPrice, CurrentValue, AsOf, IRAType, CUSIP, FundCode, QSymbol"},
      {"VANN", "AcctOpen, Company, ProductType, IRAType"},
      {"VLIFE", "IssueDate, Company, ProductType"},
      {"ANNUITY", "TxDate, Company, ProductType, CurrentRate, SubType, CurrentValue, AsOf, IRAType"},
      {"POLICY", "IssueDate, Company, ProductType, CurrentValue, AsOf"},
      {"OASSETS", "DateAcquired, Ownership, AssetType, CurrentValue, AsOf"},
      {"AGENTAPP", "LicenseDate, Company, ProductType, LicenseState"}};
  std::map<QString, sqlite3*> dbs;
  std::map<QString, sqlite3_stmt*> products;
  sqlite3_stmt *sdep = nullptr, *adep = nullptr, *vatx = nullptr, *vasa = nullptr, *vltx = nullptr, *vlsa = nullptr;
  Raw() {
    for (const char* t : {"STOCK", "VANN", "VLIFE", "ANNUITY", "POLICY", "OASSETS", "AGENTAPP", "SDEPOSIT", "ADEPOSIT",
                          "VANNTX", "VANNSA", "VLIFETX", "VLIFESA"})
      dbs[t] = bench::openLikeLayer((fixture().klds + "/" + t + ".DB").toUtf8());
    // A failed prepare is only reported; the statement pointer is left as SQLite sets it.
    auto prep = [this](const char* t, const QByteArray& sql, sqlite3_stmt*& st) {
      if (sqlite3_prepare_v2(dbs[t], sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", t, sqlite3_errmsg(dbs[t]));
    };
    for (const Kind& k : kKinds)
      prep(k.table,
           QByteArray("SELECT ClientID, DependentID, SequenceNo, Number, Status, ") + k.columns + " FROM " + k.table +
               " WHERE ClientID = ? AND DependentID = ? ORDER BY SequenceNo",
           products[k.table]);
    prep("SDEPOSIT", "SELECT SequenceNo, Shares, InitialContribution, Declared, RID, RICG FROM SDEPOSIT"
                     " WHERE ClientID = ? AND DependentID = ?", sdep);
    prep("ADEPOSIT", "SELECT SequenceNo, Amount FROM ADEPOSIT WHERE ClientID = ? AND DependentID = ?", adep);
    prep("VANNTX", "SELECT SUM(Units), SUM(Amount) FROM VANNTX WHERE Number = ?", vatx);
    prep("VANNSA", "SELECT SUM(CurrentValue), SUM(UnitBalance), MAX(AsOf) FROM VANNSA WHERE Number = ?", vasa);
    prep("VLIFETX", "SELECT SUM(Units), SUM(Amount) FROM VLIFETX WHERE Number = ?", vltx);
    prep("VLIFESA", "SELECT SUM(CurrentValue), SUM(UnitBalance), MAX(AsOf) FROM VLIFESA WHERE Number = ?", vlsa);
  }
  // A NULL column has a byte count of 0, so it comes back as an empty string.
  static QString text(sqlite3_stmt* st, int c) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
  }
  // A date column as the list shows it (mm/dd/yyyy), empty when unset.
  static QString date(sqlite3_stmt* st, int c) {
    const QDate d = bench::isoDate(sqlite3_column_text(st, c), sqlite3_column_bytes(st, c));
    const QLatin1Char zero('0');
    return d.isValid() ? QStringLiteral("%1/%2/%3").arg(d.month(), 2, 10, zero).arg(d.day(), 2, 10, zero).arg(d.year())
                       : QString();
  }
  // The sums of a contract's detail rows: {first, second} columns, and the
  // latest date of the third when asked.
  static std::pair<double, double> sums(sqlite3_stmt* st, const QByteArray& number, QString* latest = nullptr) {
    sqlite3_bind_text(st, 1, number.constData(), int(number.size()), SQLITE_STATIC);
    std::pair<double, double> out;
    if (sqlite3_step(st) == SQLITE_ROW) {
      out = {sqlite3_column_double(st, 0), sqlite3_column_double(st, 1)};
      if (latest) *latest = date(st, 2);
    }
    sqlite3_reset(st);
    return out;
  }
  // Deposit totals are gathered first into maps keyed by SequenceNo, with one scan a deposit table
  // instead of one query a product. Each kind's products are then read in sequence order and
  // turned into row texts. On this fixture only the VANN and VLIFE rows carry a value, 480 each,
  // so the result is 280 rows plus 80 × 480, which is 38680.
  qint64 run() {
    // The person's deposits, one scan each.
    std::map<int, std::pair<double, double>> stock;
    std::map<int, double> annuity;
    for (sqlite3_stmt* st : {sdep, adep}) {
      sqlite3_bind_int(st, 1, 1);
      sqlite3_bind_int(st, 2, 0);
      while (sqlite3_step(st) == SQLITE_ROW) {
        const int seq = sqlite3_column_int(st, 0);
        if (st == adep) {
          annuity[seq] += sqlite3_column_double(st, 1);
        } else if (!sqlite3_column_int(st, 3) || sqlite3_column_int(st, 4) || sqlite3_column_int(st, 5)) {
          stock[seq].first += sqlite3_column_double(st, 1);
          stock[seq].second += sqlite3_column_double(st, 2);
        }
      }
      sqlite3_reset(st);
    }
    qint64 n = 0;
    std::vector<QString> row;
    for (const Kind& k : kKinds) {
      sqlite3_stmt* st = products[k.table];
      const QByteArray table(k.table);
      sqlite3_bind_int(st, 1, 1);
      sqlite3_bind_int(st, 2, 0);
      while (sqlite3_step(st) == SQLITE_ROW) {
        const int seq = sqlite3_column_int(st, 2);
        const QByteArray number(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), sqlite3_column_bytes(st, 3));
        row.assign({QString::fromUtf8(number), text(st, 4) == QLatin1String("A") ? QStringLiteral("Active")
                                                                                 : QStringLiteral("Inactive")});
        double value = 0;
        if (table == "STOCK") {
          // operator[] gives zero totals for a sequence with no deposits. Worked example: 12.5
          // shares at an unset price shows as "12.5", "0.00", "0.000", and 50 invested as
          // "50.000".
          const auto tot = stock[seq];
          const double price = sqlite3_column_double(st, 8);
          value = sqlite3_column_double(st, 9);
          row.insert(row.end(), {date(st, 5), text(st, 6), text(st, 7), QString::number(tot.first, 'f', 1),
                                 QString::number(price, 'f', 2), QString::number(price * tot.first, 'f', 3),
                                 QString::number(tot.second, 'f', 3), text(st, 10), text(st, 11), text(st, 12),
                                 text(st, 13), text(st, 14)});
        } else if (table == "VANN" || table == "VLIFE") {
          const bool va = table == "VANN";
          QString latest;
          // The transaction sums fill the units and amount cells, and the sub-account sums give
          // the value and latest date. For a household contract that is "16.0000", "400.000", 480
          // and 04/01/2022.
          const auto tx = sums(va ? vatx : vltx, number);
          const auto sa = sums(va ? vasa : vlsa, number, &latest);
          value = sa.first;
          row.insert(row.end(), {date(st, 5), text(st, 6), text(st, 7), QString::number(tx.first, 'f', 4),
                                 QString::number(tx.second, 'f', 3), latest});
          if (va) row.push_back(text(st, 8));
        } else if (table == "ANNUITY") {
          const double rate = sqlite3_column_double(st, 8);
          value = sqlite3_column_double(st, 10);
          // SubType "0" shows as FA and anything else as IA. The deposit total is formatted to
          // three places, e.g. 12.5 becomes "12.500".
          row.insert(row.end(), {date(st, 5), text(st, 6), text(st, 7), QString::number(rate, 'f', 5),
                                 text(st, 9) == QLatin1String("0") ? QStringLiteral("FA") : QStringLiteral("IA"),
                                 QString::number(annuity[seq], 'f', 3), text(st, 11), text(st, 12)});
        } else if (table == "AGENTAPP") {
          row.insert(row.end(), {date(st, 5), text(st, 6), text(st, 7), text(st, 8)});
        } else {  // policies and other assets
          // For POLICY and OASSETS, column 8 is CurrentValue and column 9 is AsOf, shown as its
          // stored text.
          value = sqlite3_column_double(st, 8);
          row.insert(row.end(), {date(st, 5), text(st, 6), text(st, 7), text(st, 9)});
        }
        n += 1 + qint64(value);
        // Keeps the built texts from being discarded, since nothing else reads them.
        benchmark::DoNotOptimize(row.data());
      }
      sqlite3_reset(st);
    }
    return n;
  }
  // Statements are finalized before their connections close; sqlite3_close refuses a connection
  // that still has unfinalized statements.
  ~Raw() {
    for (auto& [k, st] : products) sqlite3_finalize(st);
    for (sqlite3_stmt* st : {sdep, adep, vatx, vasa, vltx, vlsa}) sqlite3_finalize(st);
    for (auto& [k, db] : dbs) sqlite3_close(db);
  }
};

Raw* raw = nullptr;
qint64 rawBuild() { return raw->run(); }

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  NameLocalTimeZone();  // as the program does at start
  SilentDialogs silent;
  setDialogService(&silent);
  // Building the fixture first keeps the file writes out of open_ms, which then covers only
  // creating and showing the centre and its pending events.
  fixture();
  QElapsedTimer open;
  open.start();
  centre = CreateForm<TfmProductE1>();
  centre->show();
  QApplication::processEvents();
  const double openMs = open.nsecsElapsed() / 1e6;
  raw = new Raw;
  // BENCH_SIDE=centre (raw) rebuilds on that side only, BENCH_ROUNDS times
  // (20), for profiling.
  if (const QByteArray side = qgetenv("BENCH_SIDE"); !side.isEmpty()) {
    // The optional environment variable sets the number of rounds; it defaults to 20.
    const int rounds = qEnvironmentVariableIsSet("BENCH_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 20;
    std::fprintf(stderr, "timing starts\n");
    const double t = bench::timeOf([&] {
      for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(side == "centre" ? centreBuild() : rawBuild());
    });
    std::printf("%s: %.2f ms a rebuild\n", side.constData(), t / rounds / 1e6);
    delete raw;
    centre->Close();
    return 0;
  }
  // An untimed run of each side checks that the checksums agree and warms both sides before
  // timing.
  if (centreBuild() != rawBuild()) std::fprintf(stderr, "products: the centre and the raw read disagree\n");
  // Five interleaved pairs of five rebuilds a side; the ratio is the median
  // of the pairs' ratios.
  const bench::Pairs p = bench::interleaved(
      [] {
        for (int i = 0; i < 5; ++i) benchmark::DoNotOptimize(centreBuild());
      },
      [] {
        for (int i = 0; i < 5; ++i) benchmark::DoNotOptimize(rawBuild());
      },
      5);
  // The row count is the one left by the centre's last timed rebuild.
  std::printf("rows=%d open_ms=%.1f\n", centre->MTProduct.RecordCount(), openMs);
  std::printf("pcc_ms=%.2f raw_ms=%.2f pcc_ratio=%.2f\n", p.measuredMedian() / 5 / 1e6, p.baselineMedian() / 5 / 1e6,
              p.ratio());
  delete raw;
  centre->Close();
  setDialogService(nullptr);
  return 0;
}
