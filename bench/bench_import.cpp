// Speed of a mailing-list import: 100,000 rows of a delimited text file with
// its schema and mapping files, read and posted into a new list table by the
// import (a transaction of kImportBatchRows rows at a time), against the
// same rows read from the same file and inserted with raw sqlite3 calls into
// a table of the same layout, committed at the same points (a transaction
// of kImportBatchRows rows at a time), statement prepared once, on a
// connection set up as the layer's (temp store in memory, 8 MB cache,
// synchronous=FULL, rollback journal). Wall time, each side three times in
// turn; the figure is the median of the three ratios.
// Baseline change: the raw side committed once at the end, sparing itself
// the syncs of the import's 40 commits.
// Baseline change: the raw side had only synchronous=FULL; on SQLite's
// default temp store every raw INSERT, through the list's row-count
// triggers, wrote a statement journal to a temporary file, which the
// layer's connections keep in memory.
// Last line: import_ratio=<import over raw inserts>.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "correspondence/mailing/list_import.h"
#include "correspondence/mailing/mass_mail_table.h"
#include "platform/db/table.h"
#include "platform/db/text_table.h"
#include "platform/ui/dialogs.h"
#include "bench_ratio.h"
#include "platform/format/format.h"

namespace {

int kRows = 100000;

class QuietDialogs : public DialogService {
 public:
  int messageDlg(const QString& text, const QString&, TMsgDlgType, TMsgDlgButtons, int) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return mrOk;
  }
  bool inputQuery(const QString&, const QString&, QString&) override { return false; }
};

// Schema fields and the list columns they go to ("Comments" gathers notes).
const char* const kFields[][2] = {{"Last", "LastName"},  {"First", "FirstName"}, {"Company", "Company"},
                                  {"Street", "Address1"}, {"Town", "City"},       {"St", "State"},
                                  {"Zip", "ZipCode"},     {"Phone", "PhoneHome"}, {"Mail", "Email"},
                                  {"Notes", "Comments"}};
constexpr int kFieldCount = int(sizeof(kFields) / sizeof(*kFields));

struct Fixture {
  QTemporaryDir dir;
  QString mm, data;
  Fixture() {
    mm = dir.path() + "/MM";
    QDir().mkpath(mm);
    data = dir.path() + "/LEADS.TXT";
    QByteArray schema = "[LEADS]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nCharSet=ascii\r\n";
    QByteArray map;
    for (int f = 0; f < kFieldCount; ++f) {
      schema += "Field" + QByteArray::number(f + 1) + "=" + kFields[f][0] + ",CHAR,30,00," + QByteArray::number(f * 30) +
                "\r\n";
      map += QByteArray(kFields[f][1]) + "=" + kFields[f][0] + "\r\n";
    }
    QFile s(dir.path() + "/LEADS.SCH");
    s.open(QIODevice::WriteOnly);
    s.write(schema);
    QFile m(dir.path() + "/LEADS.MAP");
    m.open(QIODevice::WriteOnly);
    m.write(map);
    QFile d(data);
    d.open(QIODevice::WriteOnly);
    for (int i = 0; i < kRows; ++i) {
      const QByteArray n = QByteArray::number(i);
      const QByteArray values[kFieldCount] = {"Last" + n,       "First" + QByteArray::number(i % 300),
                                              "Company " + QByteArray::number(i % 5000),
                                              n + " Main Street", "Springfield", "IL",
                                              QByteArray::number(10000 + i % 89999), "217-555-0100",
                                              "p" + n + "@example.com", i % 3 ? QByteArray() : "call after " + n};
      QByteArray line;
      for (int f = 0; f < kFieldCount; ++f) line += (f ? ",\"" : "\"") + values[f] + "\"";
      d.write(line + "\r\n");
    }
  }
};

Fixture* fixture = nullptr;
int tableNo = 0;

QString newList() {
  const QString name = QStringLiteral("LIST%1").arg(++tableNo);
  if (CreateMassMailTable(name, nullptr, fixture->mm)) std::fprintf(stderr, "cannot create %s\n", qPrintable(name));
  return name;
}

// The import as the window runs it: the text file read through its schema,
// the rows posted through the open list table with its controls detached.
qint64 importLayer(const QString& name) {
  TTable list;
  list.setDatabaseName(fixture->mm);
  list.setTableName(name);
  list.Open();
  TTextFile file;
  if (!file.Open(fixture->data)) std::fprintf(stderr, "%s\n", qPrintable(file.Error()));
  list.DisableControls();
  const int n = ImportMassMailRows(file, LoadMappingFile(fixture->dir.path() + "/LEADS.MAP"), list);
  list.EnableControls();
  return n;
}

// Raw: the file split into its values, the same columns inserted by a
// statement prepared once and committed every kImportBatchRows rows as the
// import commits, the notes as the import keeps them ("Notes: <text>").
qint64 importRaw(const QString& name) {
  sqlite3* db = bench::openLikeLayer(QStringLiteral("%1/%2.DB").arg(fixture->mm, name).toUtf8(), true);
  QByteArray sql = "INSERT INTO \"" + name.toUtf8() + "\" (";
  for (int f = 0; f < kFieldCount; ++f) sql += QByteArray(f ? ", " : "") + kFields[f][1];
  sql += ") VALUES (?";
  for (int f = 1; f < kFieldCount; ++f) sql += ", ?";
  sql += ")";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
  QFile in(fixture->data);
  in.open(QIODevice::ReadOnly);
  const QByteArray all = in.readAll();
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  qint64 rows = 0;
  for (const QByteArray& line : all.split('\n')) {
    const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
    if (trimmed.isEmpty()) continue;
    const QList<QByteArray> values = trimmed.split(',');
    for (int f = 0; f < kFieldCount && f < values.size(); ++f) {
      QByteArray v = values[f].mid(1, values[f].size() - 2);
      if (f == kFieldCount - 1) {
        if (v.isEmpty()) sqlite3_bind_null(st, f + 1);
        else sqlite3_bind_blob(st, f + 1, ("Notes: " + v).constData(), int(v.size() + 7), SQLITE_TRANSIENT);
      } else if (v.isEmpty()) {
        sqlite3_bind_null(st, f + 1);
      } else {
        sqlite3_bind_text(st, f + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
      }
    }
    if (sqlite3_step(st) == SQLITE_DONE) ++rows;
    sqlite3_reset(st);
    if (rows % kImportBatchRows == 0) {
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  NameLocalTimeZone();  // as the program does at start
  QuietDialogs quiet;
  setDialogService(&quiet);
  // BENCH_IMPORT_ROWS sets the file's size; BENCH_SIDE=layer (raw) imports
  // it once on that side only, for profiling.
  if (qEnvironmentVariableIsSet("BENCH_IMPORT_ROWS")) kRows = qEnvironmentVariableIntValue("BENCH_IMPORT_ROWS");
  fixture = new Fixture;
  if (const QByteArray side = qgetenv("BENCH_SIDE"); !side.isEmpty()) {
    const QString table = newList();
    std::fprintf(stderr, "timing starts\n");
    const double t = bench::timeOf([&] { side == "layer" ? importLayer(table) : importRaw(table); }, bench::Clock::Wall);
    std::printf("%s: %.0f ms\n", side.constData(), t / 1e6);
    delete fixture;
    return 0;
  }
  std::vector<double> ratios;
  double layerMs = 0, rawMs = 0;
  for (int run = 0; run < 3; ++run) {
    const QString layerTable = newList(), rawTable = newList();
    qint64 layerRows = 0, rawRows = 0;
    const double layer = bench::timeOf([&] { layerRows = importLayer(layerTable); }, bench::Clock::Wall);
    const double raw = bench::timeOf([&] { rawRows = importRaw(rawTable); }, bench::Clock::Wall);
    if (layerRows != kRows || rawRows != kRows)
      std::fprintf(stderr, "rows: import %lld, raw %lld\n", layerRows, rawRows);
    ratios.push_back(layer / raw);
    layerMs += layer / 1e6 / 3;
    rawMs += raw / 1e6 / 3;
  }
  std::printf("rows=%d import_ms=%.0f raw_ms=%.0f (means)\n", kRows, layerMs, rawMs);
  std::printf("import_ratio=%.2f\n", bench::median(ratios));
  setDialogService(nullptr);
  delete fixture;
  return 0;
}
