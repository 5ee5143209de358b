// Speed of the client window and the contact searches on 100,000 clients
// with 30,000 dependents: the client window's first screen (create, open its
// tables, show the default client), and the searches users type into, each
// against the raw sqlite3 calls that give the same rows on the same files
// (connections opened and statements prepared once, as the layer keeps its
// tables open, with the layer's connection settings: temp store in memory,
// 8 MB cache, synchronous=FULL, rollback journal; the raw connections had
// SQLite's defaults before):
//   - a phonetic search over CLIENT and DEPEND (one query per table);
//   - the client list's incremental name search, one FindNearest per
//     keystroke (raw: the same index seek the layer runs);
//   - the contact lookup's keystroke with its grid: the text typed into the
//     search box, the partial-key Locate, the grid following it and the
//     cells of its visible rows as text (raw: the same text typed into an
//     edit box of the same font and width, the same seek and a screenful of
//     rows read and converted to text, the grid's nine cells a row, the
//     contact's type among them).
// CPU time, the median of three interleaved pairs (the lookup keystroke's
// sides type their words 20 times a pair). Each search has its own
// ratio (a slow search would hide a fast one in a sum); the lookup
// keystroke, the one a user feels on every key, is timed at 130,000 and at
// 1,000,000 contacts. Last line:
//   open_ms=<ms> phonetic_ratio=<x> incremental_ratio=<x>
//   keystroke_raw_ratio_130k=<lookup keystroke over raw at 130,000 contacts>
//   keystroke_raw_ratio_1m=<the same at 1,000,000 contacts>
//   keystroke_ratio=<the lookup keystroke at 1,000,000 contacts over the
//                    one at 130,000: 1 is flat>
//   keystroke_rows_ratio_130k, keystroke_rows_ratio_1m=<the lookup keystroke
//                    over the raw side without its edit box: the figures
//                    before the baseline change below>
// Baseline changes: the raw keystroke made eight cells a row, without the
// grid's calculated Type column; then it typed into no edit box, so the
// layer's figure alone carried the box's text layout and input-method update
// (about an eighth of a keystroke), which any program pays on a keystroke
// whatever reads its rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "bench_fixture.h"

#include "clients/client_window.h"
#include "clients/contact_key.h"
#include "clients/lookup/client_lookup.h"
#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dialogs.h"
#include "bench_ratio.h"
#include "platform/format/format.h"

namespace {

constexpr int kClients = 100000;
constexpr int kDependents = 30000;
constexpr int kBigContacts = 1000000;

const char* kLast[] = {"Smith", "Smyth",   "Johnson", "Williams", "Brown",  "Jones",  "Garcia", "Miller",
                       "Davis", "Metcalf", "Lopez",   "Wilson",   "Taylor", "Moore",  "Martin", "Lee",
                       "White", "Harris",  "Clark",   "Lewis",    "Walker", "Young",  "Allen",  "King"};
const char* kFirst[] = {"James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda"};

struct Fixture {
  QTemporaryDir dir;
  QString klds, img, shared, contact;
  QString bigKlds;  // LCLIENT alone, with 1,000,000 contacts

  Fixture() {
    if (qEnvironmentVariableIsSet("BENCH_KEEP")) {
      dir.setAutoRemove(false);
      std::printf("data in %s\n", qPrintable(dir.path()));
    }
    klds = dir.path() + "/klds";
    img = dir.path() + "/img";
    shared = dir.path() + "/shared";
    contact = dir.path() + "/contact";
    for (const QString& d : {klds, img, shared, contact}) QDir().mkpath(d);
    auto make = [](const QString& folder, std::initializer_list<const char*> names) {
      std::vector<const schema::TableDef*> defs;
      for (const char* n : names) defs.push_back(schema::FindTableDef(n));
      schema::CreateTables(folder, defs);
    };
    make(klds, {"CLIENTID", "CLIENT", "DEPEND", "LCLIENT", "CNOTE", "TAGS", "COMAGENT"});
    make(img, {"CIMAGE"});
    make(shared, {"ZIPCODE"});
    make(contact, {"ACTIVITY"});
    Session.AddAlias("dbKLDS", klds);
    Session.AddAlias("dbIMAGING", img);
    Session.AddAlias("dbSHARED", shared);
    Session.AddAlias("dbCONTACT", contact);
    fill("CLIENT", kClients, false);
    fill("DEPEND", kDependents, true);
    fill("LCLIENT", kClients, false);
    fill("LCLIENT", kDependents, true);
    bigKlds = dir.path() + "/big";
    if (qEnvironmentVariableIsSet("BENCH_SIDE")) return;  // profiling at 130,000 contacts only
    QDir().mkpath(bigKlds);
    schema::CreateTables(bigKlds, {schema::FindTableDef("LCLIENT")});
    fill("LCLIENT", kBigContacts, false, bigKlds);
  }

  void fill(const char* table, int count, bool dependents, const QString& folder = QString()) {
    sqlite3* db = nullptr;
    sqlite3_open(((folder.isEmpty() ? klds : folder) + "/" + table + ".DB").toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("INSERT INTO ") + table +
                           " (ClientID, DependentID, LastName, FirstName, MI, Company, NameMetaCode, CompanyMetaCode,"
                           " SearchName, Home, PreferredPhone, PreferredPhoneName, City, State, ZipCode)"
                           " VALUES (?, ?, ?, ?, 'Q', ?, ?, ?, ?, '217-555-0100', '217-555-0100', 'Home',"
                           " 'Springfield', 'IL', '62701')";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    std::mt19937 rng(dependents ? 11 : 42);
    for (int i = 1; i <= count; ++i) {
      const QByteArray last = QByteArray(kLast[rng() % (sizeof(kLast) / sizeof(*kLast))]) +
                              (i % 3 ? QByteArray() : QByteArray::number(rng() % 100));
      const QByteArray first = kFirst[rng() % (sizeof(kFirst) / sizeof(*kFirst))];
      const QByteArray company = "Company " + QByteArray::number(i % 5000);
      const QByteArray search = last + " " + first + " Q";
      sqlite3_bind_int(st, 1, dependents ? (i % kClients) + 1 : i);
      sqlite3_bind_int(st, 2, dependents ? i / kClients + 1 : 0);
      sqlite3_bind_text(st, 3, last.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, first.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 5, company.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 6, Soundex(QString::fromLatin1(last)).toLatin1().constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 7, Soundex(QString::fromLatin1(company)).toLatin1().constData(), -1, SQLITE_TRANSIENT);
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

// The client window up to its first painted screen.
double openWindowMs() {
  QElapsedTimer t;
  t.start();
  auto* w = CreateForm<TfmClient>();
  w->show();
  QApplication::processEvents();
  benchmark::DoNotOptimize(w->DBclient.FieldByName("SearchName")->AsString());
  const double ms = double(t.nsecsElapsed()) / 1e6;
  w->Close();
  w->Free();
  return ms;
}

const QStringList kPhoneticValues = {"Smyth", "Jonson", "Metcalfe", "Wilsen", "Lee"};

qint64 phoneticLayer() {
  qint64 n = 0;
  for (const QString& v : kPhoneticValues)
    for (const char* table : {"CLIENT", "DEPEND"})
      for (const TSoundexHit& h : SoundexSearch("dbKLDS", table, v, false)) n += h.key.ClientID + h.text.size();
  return n;
}

QString columnText(sqlite3_stmt* st, int c) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
}

// A read-only connection and its prepared statements, made once.
struct RawDb {
  sqlite3* db = nullptr;
  std::vector<sqlite3_stmt*> statements;
  RawDb(const QString& file, std::initializer_list<const char*> sql) {
    db = bench::openLikeLayer(file.toUtf8());
    for (const char* q : sql) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, q, -1, &st, nullptr) != SQLITE_OK) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
      statements.push_back(st);
    }
  }
  ~RawDb() {
    for (sqlite3_stmt* st : statements) sqlite3_finalize(st);
    sqlite3_close(db);
  }
  sqlite3_stmt* operator[](size_t i) const { return statements[i]; }
};

qint64 phoneticRaw() {
  static const char* kSql[] = {
      "SELECT LastName,FirstName,MI,ClientID,DependentID FROM CLIENT WHERE NameMetaCode = ? COLLATE NOCASE",
      "SELECT LastName,FirstName,MI,ClientID,DependentID FROM DEPEND WHERE NameMetaCode = ? COLLATE NOCASE"};
  static RawDb client(fixture().klds + "/CLIENT.DB", {kSql[0]});
  static RawDb depend(fixture().klds + "/DEPEND.DB", {kSql[1]});
  qint64 n = 0;
  for (const QString& v : kPhoneticValues)
    for (RawDb* d : {&client, &depend}) {
      sqlite3_stmt* st = (*d)[0];
      const QByteArray code = Soundex(v).toLatin1();
      sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(st) == SQLITE_ROW) {
        const QString name = columnText(st, 0) + ", " + columnText(st, 1) + " " + columnText(st, 2);
        n += sqlite3_column_int(st, 3) + name.size();
      }
      sqlite3_reset(st);
    }
  return n;
}

const QStringList kTyped = {"Metcalf", "Wilson, Mary", "Young", "Har"};

// The client list on CLIENT by name: one FindNearest per keystroke.
struct IncrementalLayer {
  TTable t;
  IncrementalLayer() {
    t.setDatabaseName("dbKLDS");
    t.setTableName("CLIENT");
    t.setIndexName("ByName");
    t.Open();
  }
  qint64 run() {
    qint64 n = 0;
    for (const QString& word : kTyped)
      for (int k = 1; k <= word.size(); ++k) {
        const QString text = word.left(k);
        const int comma = text.indexOf(',');
        if (comma >= 0) t.FindNearest({text.left(comma), text.mid(comma + 1).trimmed()});
        else t.FindNearest({text});
        n += t.FieldByName("ClientID")->AsInteger();
      }
    return n;
  }
};

// The seek FindNearest runs: a plain bound on the first field (so that the
// index seeks), then the row value over the fields typed.
qint64 incrementalRaw() {
  static RawDb d(fixture().klds + "/CLIENT.DB",
                 {"SELECT * FROM CLIENT WHERE (LastName COLLATE NOCASE) >= (?)"
                  " ORDER BY LastName COLLATE NOCASE, FirstName COLLATE NOCASE, MI COLLATE NOCASE, ClientID,"
                  " DependentID, rowid LIMIT 1",
                  "SELECT * FROM CLIENT WHERE LastName COLLATE NOCASE >= ?1 AND"
                  " (LastName COLLATE NOCASE, FirstName COLLATE NOCASE) >= (?1, ?2)"
                  " ORDER BY LastName COLLATE NOCASE, FirstName COLLATE NOCASE, MI COLLATE NOCASE, ClientID,"
                  " DependentID, rowid LIMIT 1"});
  qint64 n = 0;
  for (const QString& word : kTyped)
    for (int k = 1; k <= word.size(); ++k) {
      const QString text = word.left(k);
      const int comma = text.indexOf(',');
      sqlite3_stmt* st = comma >= 0 ? d[1] : d[0];
      const QByteArray a = (comma >= 0 ? text.left(comma) : text).toUtf8();
      const QByteArray b = comma >= 0 ? text.mid(comma + 1).trimmed().toUtf8() : QByteArray();
      sqlite3_bind_text(st, 1, a.constData(), -1, SQLITE_TRANSIENT);
      if (comma >= 0) sqlite3_bind_text(st, 2, b.constData(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) n += sqlite3_column_int(st, 0);
      sqlite3_reset(st);
    }
  return n;
}

// The contact lookup sorted by name, shown (offscreen, not painted): each
// keystroke locates, the grid follows, and the cells of the rows the grid
// shows are read as text, as painting them reads them.
struct LookupLayer {
  TfmClientLookup f;
  int screenRows = 0;
  LookupLayer() {
    f.resize(760, 440);
    f.show();  // restores the stored sort choice
    f.setUpdatesEnabled(false);
    f.EditSortBy->setCurrentIndex(1);  // Name
    f.EditSortByClick();
    QApplication::processEvents();
    screenRows = visibleRows().second - visibleRows().first + 1;
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
      std::printf("lookup grid: %d rows on screen, %d columns, %d rows in all\n", screenRows,
                  f.ContactGrid->Model()->columnCount(), f.ContactGrid->Model()->rowCount());
  }
  std::pair<int, int> visibleRows() {
    TDBGrid* g = f.ContactGrid;
    const int first = std::max(g->rowAt(0), 0);
    int last = g->rowAt(g->viewport()->height() - 1);
    if (last < 0) last = g->Model()->rowCount() - 1;
    return {first, last};
  }
  qint64 keystroke(const QString& text) {
    f.Edit1->setText(text);  // the lookup's own Edit1Change locates
    QApplication::processEvents();
    qint64 n = f.Contacts().FieldByName("ClientID")->AsInteger();
    DataSetModel* m = f.ContactGrid->Model();
    const auto [first, last] = visibleRows();
    for (int r = first; r <= last; ++r)
      for (int c = 0; c < m->columnCount(); ++c) n += m->data(m->index(r, c)).toString().size();
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
      std::printf("'%s': row %d (rows %d-%d on screen) %s\n", qPrintable(text), f.ContactGrid->CurrentRow(), first,
                  last, qPrintable(f.Contacts().FieldByName("SearchName")->AsString()));
    return n;
  }
  qint64 run() {
    qint64 n = 0;
    for (const QString& word : kTyped)
      for (int k = 1; k <= word.size(); ++k) n += keystroke(word.left(k));
    f.Edit1->clear();
    return n;
  }
};

// The same seek on the same file, and a screenful of rows up to the found
// one read and turned into text. The screenful is bounded by the found
// row's whole key (name, contact key, rowid), with the collation on the
// bound values so that SQLite seeks on the key as a whole: rows sharing the
// found row's name are not walked.
struct LookupRaw {
  // The grid's nine cells of a row as text: the contact's type (Client or
  // Dep/Emp by its dependent number) and the eight columns read.
  static qint64 rowCells(sqlite3_stmt* st) {
    const QString type = sqlite3_column_int(st, 1) < 1 ? QStringLiteral("Client") : QStringLiteral("Dep/Emp");
    qint64 n = type.size();
    for (int c = 0; c < 8; ++c) n += columnText(st, c).size();
    return n;
  }
  RawDb d;
  int screenRows;
  // The search box a raw program would type into, like the lookup's.
  QWidget window;
  QLineEdit* box = new QLineEdit(&window);
  bool typeIntoBox = true;
  LookupRaw(const QString& folder, int rows, const QLineEdit& like)
      : d(folder + "/LCLIENT.DB",
          {"SELECT ClientID,DependentID,SearchName,Company,PreferredPhone,SSN,TaxID,CustomerNo,rowid FROM LCLIENT"
           " WHERE SearchName COLLATE NOCASE >= ?1 AND SearchName COLLATE NOCASE < ?2"
           " ORDER BY SearchName COLLATE NOCASE, ClientID, DependentID, rowid LIMIT 1",
           "SELECT ClientID,DependentID,SearchName,Company,PreferredPhone,SSN,TaxID,CustomerNo FROM LCLIENT"
           " WHERE (SearchName, ClientID, DependentID, rowid) < (?1 COLLATE NOCASE, ?2, ?3, ?4)"
           " ORDER BY SearchName COLLATE NOCASE DESC, ClientID DESC, DependentID DESC, rowid DESC LIMIT ?5"}),
        screenRows(rows) {
    box->setFont(like.font());
    box->setGeometry(like.geometry());
    window.resize(like.window()->size());
    window.show();
    window.setUpdatesEnabled(false);  // as the layer's window
  }
  qint64 keystroke(const QString& text) {
    if (typeIntoBox) box->setText(text);
    sqlite3_stmt* seek = d[0];
    sqlite3_stmt* screen = d[1];
    const QByteArray a = text.toUtf8();
    const QByteArray b = a + "\xff";
    sqlite3_bind_text(seek, 1, a.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(seek, 2, b.constData(), -1, SQLITE_TRANSIENT);
    qint64 n = 0;
    if (sqlite3_step(seek) == SQLITE_ROW) {
      n += sqlite3_column_int(seek, 0);
      n += rowCells(seek);
      sqlite3_bind_value(screen, 1, sqlite3_column_value(seek, 2));
      sqlite3_bind_value(screen, 2, sqlite3_column_value(seek, 0));
      sqlite3_bind_value(screen, 3, sqlite3_column_value(seek, 1));
      sqlite3_bind_value(screen, 4, sqlite3_column_value(seek, 8));
      sqlite3_bind_int(screen, 5, screenRows - 1);
      while (sqlite3_step(screen) == SQLITE_ROW)
        n += rowCells(screen);
      sqlite3_reset(screen);
    }
    sqlite3_reset(seek);
    return n;
  }
  qint64 run() {
    qint64 n = 0;
    for (const QString& word : kTyped)
      for (int k = 1; k <= word.size(); ++k) n += keystroke(word.left(k));
    box->clear();
    return n;
  }
};

int keystrokes() {
  int n = 0;
  for (const QString& word : kTyped) n += int(word.size());
  return n;
}

constexpr int kPasses = 20;

// The lookup keystroke over the contacts of a folder: layer over raw, and
// layer over the raw side without its edit box.
struct KeystrokePairs {
  bench::Pairs withBox, rowsOnly;
};

KeystrokePairs keystrokePairs(const QString& folder) {
  Session.AddAlias("dbKLDS", folder);
  LookupLayer layer;
  LookupRaw raw(folder, layer.screenRows, *layer.f.Edit1);
  layer.run();  // first runs: caches and samples as a user's first keystrokes make them
  raw.run();
  // A keystroke takes tens of microseconds: each side of a pair types the
  // words kPasses times, so that a pair is not one burst of load elsewhere.
  const auto layerRuns = [&] {
    for (int i = 0; i < kPasses; ++i) benchmark::DoNotOptimize(layer.run());
  };
  const auto rawRuns = [&] {
    for (int i = 0; i < kPasses; ++i) benchmark::DoNotOptimize(raw.run());
  };
  KeystrokePairs p;
  p.withBox = bench::interleaved(layerRuns, rawRuns);
  raw.typeIntoBox = false;
  p.rowsOnly = bench::interleaved(layerRuns, rawRuns);
  layer.f.Close();
  Session.AddAlias("dbKLDS", fixture().klds);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  NameLocalTimeZone();  // as the program does at start
  bench::QuietDialogs silent;
  setDialogService(&silent);
  Fixture& f = fixture();
  // BENCH_SIDE=layer (raw) runs only that side of the lookup keystroke at
  // 130,000 contacts, BENCH_ROUNDS times (200), for profiling (the
  // 1,000,000 contacts are not made: under valgrind they take most of the run).
  if (const QByteArray side = qgetenv("BENCH_SIDE"); !side.isEmpty()) {
    LookupLayer layer;
    LookupRaw raw(f.klds, layer.screenRows, *layer.f.Edit1);
    const int rounds = qEnvironmentVariableIsSet("BENCH_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 200;
    std::fprintf(stderr, "timing starts\n");
    const double t = bench::timeOf([&] {
      for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(side == "layer" ? layer.run() : raw.run());
    });
    std::printf("%s: %.1f us a keystroke\n", side.constData(), t / rounds / keystrokes() / 1e3);
    layer.f.Close();
    return 0;
  }
  std::vector<double> opens;
  for (int i = 0; i < 3; ++i) opens.push_back(openWindowMs());
  const double open = bench::median(opens);

  phoneticLayer();
  phoneticRaw();
  const bench::Pairs phon = bench::interleaved([] { benchmark::DoNotOptimize(phoneticLayer()); },
                                               [] { benchmark::DoNotOptimize(phoneticRaw()); });
  IncrementalLayer inc;
  inc.run();
  incrementalRaw();
  const bench::Pairs incr = bench::interleaved([&] { benchmark::DoNotOptimize(inc.run()); },
                                               [] { benchmark::DoNotOptimize(incrementalRaw()); });
  const KeystrokePairs lookPairs = keystrokePairs(f.klds);
  const KeystrokePairs bigPairs = keystrokePairs(f.bigKlds);
  const bench::Pairs& look = lookPairs.withBox;
  const bench::Pairs& big = bigPairs.withBox;
  const int keys = keystrokes();
  std::printf("phonetic search: %.3f ms, raw %.3f ms\n", phon.measuredMedian() / 1e6, phon.baselineMedian() / 1e6);
  std::printf("incremental search: %.1f us, raw %.1f us a keystroke\n", incr.measuredMedian() / keys / 1e3,
              incr.baselineMedian() / keys / 1e3);
  std::printf("lookup keystroke at %d contacts: %.1f us, raw %.1f us\n", kClients + kDependents,
              look.measuredMedian() / kPasses / keys / 1e3, look.baselineMedian() / kPasses / keys / 1e3);
  std::printf("lookup keystroke at %d contacts: %.1f us, raw %.1f us\n", kBigContacts,
              big.measuredMedian() / kPasses / keys / 1e3, big.baselineMedian() / kPasses / keys / 1e3);
  std::printf("raw keystroke without its edit box: %.1f us at %d contacts, %.1f us at %d\n",
              lookPairs.rowsOnly.baselineMedian() / kPasses / keys / 1e3, kClients + kDependents,
              bigPairs.rowsOnly.baselineMedian() / kPasses / keys / 1e3, kBigContacts);
  std::printf("open_ms=%.1f phonetic_ratio=%.2f incremental_ratio=%.2f keystroke_raw_ratio_130k=%.2f "
              "keystroke_raw_ratio_1m=%.2f keystroke_ratio=%.2f keystroke_rows_ratio_130k=%.2f "
              "keystroke_rows_ratio_1m=%.2f\n",
              open, phon.ratio(), incr.ratio(), look.ratio(), big.ratio(), big.measuredMedian() / look.measuredMedian(),
              lookPairs.rowsOnly.ratio(), bigPairs.rowsOnly.ratio());
  setDialogService(nullptr);
  return 0;
}
