// Speed of the client window and the contact searches on 100,000 clients
// with 30,000 dependents: the client window's first screen (create, open its
// tables, show the default client), a phonetic search over CLIENT and DEPEND,
// and the client list's incremental name search, one FindNearest per
// keystroke. Each search is timed against raw sqlite3 queries that return the
// same rows. Last line: open_ms=<ms> search_ratio=<layer over raw>.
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
#include "platform/ui/dialogs.h"

namespace {

constexpr int kClients = 100000;
constexpr int kDependents = 30000;

const char* kLast[] = {"Smith", "Smyth",   "Johnson", "Williams", "Brown",  "Jones",  "Garcia", "Miller",
                       "Davis", "Metcalf", "Lopez",   "Wilson",   "Taylor", "Moore",  "Martin", "Lee",
                       "White", "Harris",  "Clark",   "Lewis",    "Walker", "Young",  "Allen",  "King"};
const char* kFirst[] = {"James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda"};

struct Fixture {
  QTemporaryDir dir;
  QString klds, img, shared, contact;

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
  }

  void fill(const char* table, int count, bool dependents) {
    sqlite3* db = nullptr;
    sqlite3_open((klds + "/" + table + ".DB").toUtf8().constData(), &db);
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

qint64 phoneticRaw() {
  qint64 n = 0;
  for (const QString& v : kPhoneticValues)
    for (const char* table : {"CLIENT", "DEPEND"}) {
      sqlite3* db = nullptr;
      sqlite3_open_v2((fixture().klds + "/" + table + ".DB").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
      sqlite3_stmt* st = nullptr;
      const QByteArray sql = QByteArray("SELECT LastName,FirstName,MI,ClientID,DependentID FROM ") + table +
                             " WHERE NameMetaCode = ? COLLATE NOCASE";
      sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
      const QByteArray code = Soundex(v).toLatin1();
      sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(st) == SQLITE_ROW) {
        auto text = [&](int c) {
          return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        };
        const QString name = text(0) + ", " + text(1) + " " + text(2);
        n += sqlite3_column_int(st, 3) + name.size();
      }
      sqlite3_finalize(st);
      sqlite3_close(db);
    }
  return n;
}

const QStringList kTyped = {"Metcalf", "Wilson, Mary", "Young", "Har"};

// The client list on CLIENT by name: one FindNearest per keystroke.
qint64 incrementalLayer() {
  TTable t;
  t.setDatabaseName("dbKLDS");
  t.setTableName("CLIENT");
  t.setIndexName("ByName");
  t.Open();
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

qint64 incrementalRaw() {
  sqlite3* db = nullptr;
  sqlite3_open_v2((fixture().klds + "/CLIENT.DB").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* one = nullptr;
  sqlite3_stmt* two = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM CLIENT WHERE (LastName COLLATE NOCASE) >= (?)"
                     " ORDER BY LastName COLLATE NOCASE, FirstName COLLATE NOCASE, MI COLLATE NOCASE, ClientID LIMIT 1",
                     -1, &one, nullptr);
  sqlite3_prepare_v2(db,
                     "SELECT * FROM CLIENT WHERE (LastName COLLATE NOCASE, FirstName COLLATE NOCASE) >= (?1, ?2)"
                     " ORDER BY LastName COLLATE NOCASE, FirstName COLLATE NOCASE, MI COLLATE NOCASE, ClientID LIMIT 1",
                     -1, &two, nullptr);
  qint64 n = 0;
  for (const QString& word : kTyped)
    for (int k = 1; k <= word.size(); ++k) {
      const QString text = word.left(k);
      const int comma = text.indexOf(',');
      sqlite3_stmt* st = comma >= 0 ? two : one;
      const QByteArray a = (comma >= 0 ? text.left(comma) : text).toUtf8();
      const QByteArray b = comma >= 0 ? text.mid(comma + 1).trimmed().toUtf8() : QByteArray();
      sqlite3_bind_text(st, 1, a.constData(), -1, SQLITE_TRANSIENT);
      if (comma >= 0) sqlite3_bind_text(st, 2, b.constData(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) n += sqlite3_column_int(st, 0);
      sqlite3_reset(st);
    }
  sqlite3_finalize(one);
  sqlite3_finalize(two);
  sqlite3_close(db);
  return n;
}

// The contact lookup sorted by name: one partial-key Locate per keystroke
// on the query over LCLIENT.
qint64 lookupLayer() {
  TfmClientLookup f;
  QElapsedTimer t;
  t.start();
  f.EditSortBy->setCurrentIndex(1);  // Name
  f.EditSortByClick();
  if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) std::printf("lookup open %.1f ms\n", t.nsecsElapsed() / 1e6);
  qint64 n = 0;
  for (const QString& word : kTyped)
    for (int k = 1; k <= word.size(); ++k) {
      f.Edit1->setText(word.left(k));  // the lookup's own Edit1Change locates
      n += f.Contacts().FieldByName("ClientID")->AsInteger();
    }
  return n;
}

qint64 lookupRaw() {
  sqlite3* db = nullptr;
  sqlite3_open_v2((fixture().klds + "/LCLIENT.DB").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT clientid,dependentid,searchname,company,preferredphone,SSN,TaxID,CustomerNo FROM LCLIENT"
                     " WHERE SearchName COLLATE NOCASE >= ?1 AND SearchName COLLATE NOCASE < ?2"
                     " ORDER BY SearchName COLLATE NOCASE, ClientID, DependentID LIMIT 1",
                     -1, &st, nullptr);
  qint64 n = 0;
  for (const QString& word : kTyped)
    for (int k = 1; k <= word.size(); ++k) {
      const QByteArray a = word.left(k).toUtf8();
      const QByteArray b = a + "\xff";
      sqlite3_bind_text(st, 1, a.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, b.constData(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) n += sqlite3_column_int(st, 0);
      sqlite3_reset(st);
    }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

double timeOf(qint64 (*fn)()) {
  QElapsedTimer t;
  t.start();
  benchmark::DoNotOptimize(fn());
  return double(t.nsecsElapsed());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bench::QuietDialogs silent;
  setDialogService(&silent);
  fixture();
  // Best of several interleaved runs, so a busy machine weighs on both alike.
  double open = 1e18, phonLayer = 1e18, phonRaw = 1e18, incLayer = 1e18, incRaw = 1e18, lookLayer = 1e18,
         lookRaw = 1e18;
  for (int i = 0; i < 5; ++i) {
    open = std::min(open, openWindowMs());
    phonLayer = std::min(phonLayer, timeOf(phoneticLayer));
    phonRaw = std::min(phonRaw, timeOf(phoneticRaw));
    incLayer = std::min(incLayer, timeOf(incrementalLayer));
    incRaw = std::min(incRaw, timeOf(incrementalRaw));
    lookLayer = std::min(lookLayer, timeOf(lookupLayer));
    lookRaw = std::min(lookRaw, timeOf(lookupRaw));
  }
  std::printf("lookup_ms=%.2f raw=%.2f lookup_ratio=%.2f\n", lookLayer / 1e6, lookRaw / 1e6, lookLayer / lookRaw);
  std::printf("phonetic_ms=%.2f raw=%.2f incremental_ms=%.2f raw=%.2f phonetic_ratio=%.2f incremental_ratio=%.2f\n",
              phonLayer / 1e6, phonRaw / 1e6, incLayer / 1e6, incRaw / 1e6, phonLayer / phonRaw, incLayer / incRaw);
  std::printf("open_ms=%.1f search_ratio=%.2f\n", open, (phonLayer + incLayer) / (phonRaw + incRaw));
  setDialogService(nullptr);
  return 0;
}
