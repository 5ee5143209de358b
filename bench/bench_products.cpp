// Speed of the Product Control Center's lists: a household with 40 products
// of every kind (with deposits, transactions and sub-accounts) among 100,000
// clients and 300,000 products. The centre's rebuild of the product list
// (seven ranged scans with their detail totals) is timed against raw sqlite3
// queries that read the same rows and add up the same totals. Last line:
// pcc_ms=<ms> raw_ms=<ms> pcc_ratio=<centre over raw>.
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

namespace {

constexpr int kClients = 100000;
constexpr int kProducts = 300000;
const char* kTables[] = {"STOCK", "VANN", "VLIFE", "ANNUITY", "POLICY", "OASSETS", "AGENTAPP"};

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
    for (const char* pre : {"VA", "VL"})
      for (const char* kind : {"TX", "SA"}) {
        const QByteArray table = QByteArray(pre) == "VA" ? QByteArray("VANN") + kind : QByteArray("VLIFE") + kind;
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

Fixture& fixture() {
  static Fixture f;
  return f;
}

class SilentDialogs : public DialogService {
 public:
  int messageDlg(const QString&, const QString&, TMsgDlgType, TMsgDlgButtons, int) override { return mrOk; }
  bool inputQuery(const QString&, const QString&, QString&) override { return false; }
};

TfmProductE1* centre = nullptr;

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

// The same rows straight from the files: every product of the person in
// each table, with the sums over its detail rows.
struct Raw {
  std::map<QString, sqlite3*> dbs;
  std::map<QString, sqlite3_stmt*> products;
  sqlite3_stmt *sdep = nullptr, *adep = nullptr, *vatx = nullptr, *vasa = nullptr, *vltx = nullptr, *vlsa = nullptr;
  Raw() {
    for (const char* t : {"STOCK", "VANN", "VLIFE", "ANNUITY", "POLICY", "OASSETS", "AGENTAPP", "SDEPOSIT", "ADEPOSIT",
                          "VANNTX", "VANNSA", "VLIFETX", "VLIFESA"}) {
      sqlite3* db = nullptr;
      sqlite3_open_v2((fixture().klds + "/" + t + ".DB").toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
      dbs[t] = db;
    }
    for (const char* t : kTables) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(dbs[t], (QByteArray("SELECT * FROM ") + t +
                                  " WHERE ClientID = ? AND DependentID = ? ORDER BY SequenceNo").constData(),
                         -1, &st, nullptr);
      products[t] = st;
    }
    auto prep = [this](const char* t, const char* sql, sqlite3_stmt*& st) {
      sqlite3_prepare_v2(dbs[t], sql, -1, &st, nullptr);
    };
    prep("SDEPOSIT", "SELECT Shares, InitialContribution, Declared, RID, RICG FROM SDEPOSIT WHERE ClientID = ? AND "
                     "DependentID = ? AND SequenceNo = ?", sdep);
    prep("ADEPOSIT", "SELECT Amount FROM ADEPOSIT WHERE ClientID = ? AND DependentID = ? AND SequenceNo = ?", adep);
    prep("VANNTX", "SELECT Units, Amount FROM VANNTX WHERE Number = ?", vatx);
    prep("VANNSA", "SELECT CurrentValue, UnitBalance, AsOf FROM VANNSA WHERE Number = ?", vasa);
    prep("VLIFETX", "SELECT Units, Amount FROM VLIFETX WHERE Number = ?", vltx);
    prep("VLIFESA", "SELECT CurrentValue, UnitBalance, AsOf FROM VLIFESA WHERE Number = ?", vlsa);
  }
  double sum(sqlite3_stmt* st, const QByteArray& number) {
    sqlite3_bind_text(st, 1, number.constData(), -1, SQLITE_TRANSIENT);
    double s = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(st); ++c) s += sqlite3_column_double(st, c);
    sqlite3_reset(st);
    return s;
  }
  double sumKey(sqlite3_stmt* st, int id, int seq) {
    sqlite3_bind_int(st, 1, id);
    sqlite3_bind_int(st, 2, 0);
    sqlite3_bind_int(st, 3, seq);
    double s = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(st); ++c) s += sqlite3_column_double(st, c);
    sqlite3_reset(st);
    return s;
  }
  qint64 run() {
    qint64 n = 0;
    for (const char* t : kTables) {
      sqlite3_stmt* st = products[t];
      sqlite3_bind_int(st, 1, 1);
      sqlite3_bind_int(st, 2, 0);
      const int cols = sqlite3_column_count(st);
      while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < cols; ++c)
          row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        const int seq = sqlite3_column_int(st, 2);
        const QByteArray number = row.value(3).toUtf8();
        const QByteArray table(t);
        double v = 0;
        if (table == "STOCK") v = sumKey(sdep, 1, seq);
        else if (table == "ANNUITY") v = sumKey(adep, 1, seq);
        else if (table == "VANN") v = sum(vatx, number) + sum(vasa, number);
        else if (table == "VLIFE") v = sum(vltx, number) + sum(vlsa, number);
        n += 1 + qint64(v) + row.size();
      }
      sqlite3_reset(st);
    }
    return n;
  }
  ~Raw() {
    for (auto& [k, st] : products) sqlite3_finalize(st);
    for (sqlite3_stmt* st : {sdep, adep, vatx, vasa, vltx, vlsa}) sqlite3_finalize(st);
    for (auto& [k, db] : dbs) sqlite3_close(db);
  }
};

Raw* raw = nullptr;
qint64 rawBuild() { return raw->run(); }

double timeOf(qint64 (*fn)(), int reps) {
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < reps; ++i) benchmark::DoNotOptimize(fn());
  return double(t.nsecsElapsed()) / reps;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  NameLocalTimeZone();  // as the program does at start
  SilentDialogs silent;
  setDialogService(&silent);
  fixture();
  QElapsedTimer open;
  open.start();
  centre = CreateForm<TfmProductE1>();
  centre->show();
  QApplication::processEvents();
  const double openMs = open.nsecsElapsed() / 1e6;
  raw = new Raw;
  double layer = 1e18, base = 1e18;
  for (int i = 0; i < 5; ++i) {
    layer = std::min(layer, timeOf(centreBuild, 5));
    base = std::min(base, timeOf(rawBuild, 5));
  }
  std::printf("rows=%d open_ms=%.1f\n", centre->MTProduct.RecordCount(), openMs);
  std::printf("pcc_ms=%.2f raw_ms=%.2f pcc_ratio=%.2f\n", layer / 1e6, base / 1e6, layer / base);
  delete raw;
  centre->Close();
  setDialogService(nullptr);
  return 0;
}
