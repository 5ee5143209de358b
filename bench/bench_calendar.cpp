// Speed of the activity calendar over 200,000 activities of 5 users spread
// over two years, joined with 20,000 contacts: the month view and the week
// view (rebuild the list and read every row of it, as the printout does),
// each against the raw sqlite3 query that reads the same rows and columns
// (the two files attached to one connection, the statement prepared once).
// Baseline change: the raw connection has the layer's settings, the
// attached contact file the 8 MB cache the layer gives every table file
// (it had SQLite's default 2 MB, as the layer's attached files had).
// Baseline change: the raw query sends the calendar's whole condition, the
// all-types and all-priorities ORs among it (it left them out, so SQLite
// planned another query than the calendar's). The calendar keeps those ORs
// out of SQLite's index choice: both read the date index in order.
// CPU time, the median of five interleaved pairs. Last line:
// month_ratio=<x> week_ratio=<x> calendar_ratio=<both views, layer over raw>.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "clients/activities/calendar_window.h"
#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "bench_ratio.h"
#include "platform/format/format.h"

namespace {

constexpr int kActivities = 200000;
constexpr int kContacts = 20000;
const QDate kFirstDay(2027, 1, 1);
const QDate kMonthDay(2027, 6, 15);  // a Tuesday

struct Fixture {
  QTemporaryDir dir;
  QString klds, contact;

  Fixture() {
    klds = dir.path() + "/klds";
    contact = dir.path() + "/contact";
    for (const QString& d : {klds, contact}) QDir().mkpath(d);
    schema::CreateTables(klds, {schema::FindTableDef("LCLIENT")});
    schema::CreateTables(contact, {schema::FindTableDef("ACTIVITY")});
    Session.AddAlias("dbKLDS", klds);
    Session.AddAlias("dbCONTACT", contact);
    fillContacts();
    fillActivities();
  }

  void fillContacts() {
    sqlite3* db = nullptr;
    sqlite3_open((klds + "/LCLIENT.DB").toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO LCLIENT (ClientID, DependentID, LastName, FirstName, SearchName, PreferredPhone,"
                       " PreferredPhoneName, Home, Address1, City) VALUES (?, 0, ?, 'Pat', ?, '217-555-0100', 'Home',"
                       " '217-555-0100', '1 Main St', 'Springfield')",
                       -1, &st, nullptr);
    for (int i = 1; i <= kContacts; ++i) {
      const QByteArray last = "Name" + QByteArray::number(i);
      sqlite3_bind_int(st, 1, i);
      sqlite3_bind_text(st, 2, last.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, (last + " Pat").constData(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  void fillActivities() {
    sqlite3* db = nullptr;
    sqlite3_open((contact + "/ACTIVITY.DB").toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO ACTIVITY (ADate, ATime, ClientID, DependentID, GroupID, AType, Description, Duration,"
                       " LeadTime, Priority, Remind, Status, UserName, NotUsed1) VALUES (?, ?, ?, 0, 0, ?, ?, 30, 0, ?, 0, ?, ?, 0)",
                       -1, &st, nullptr);
    std::mt19937 rng(7);
    const char* users[] = {"ANN", "BOB", "CAROL", "DAVE", "EVE"};
    for (int i = 0; i < kActivities; ++i) {
      const QByteArray day = kFirstDay.addDays(rng() % 730).toString(Qt::ISODate).toLatin1();
      const QByteArray time = QTime(7 + rng() % 12, (rng() % 4) * 15).toString("HH:mm:ss").toLatin1();
      const QByteArray description = "Follow-up " + QByteArray::number(i);
      sqlite3_bind_text(st, 1, day.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, time.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 3, 1 + rng() % kContacts);
      sqlite3_bind_int(st, 4, rng() % 3);
      sqlite3_bind_text(st, 5, description.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 6, rng() % 4);
      sqlite3_bind_int(st, 7, rng() % 5 ? 0 : 1);
      sqlite3_bind_text(st, 8, users[i % 5], -1, SQLITE_STATIC);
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

class SilentDialogs : public DialogService {
 public:
  int messageDlg(const QString&, const QString&, TMsgDlgType, TMsgDlgButtons, int) override { return mrOk; }
  bool inputQuery(const QString&, const QString&, QString&) override { return false; }
};

// The calendar's list of a view, every row read.
qint64 layerView(TfmCalendar& cal, int viewMode) {
  cal.ViewMode = viewMode;
  cal.CurrentDate = kMonthDay;
  QElapsedTimer t;
  t.start();
  cal.RefreshCalendar();
  if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) std::printf("refresh %.1f ms\n", t.nsecsElapsed() / 1e6);
  qint64 n = 0;
  TQuery& q = cal.Query1;
  q.DisableControls();  // as the printout walks it
  TField* name = q.FieldByName("SearchName");
  TField* date = q.FieldByName("ADate");
  TField* time = q.FieldByName("ATime");
  TField* description = q.FieldByName("Description");
  TField* phone = q.FieldByName("Phone");
  t.restart();
  for (q.First(); !q.Eof(); q.Next())
    n += name->AsString().size() + date->AsDate().day() + time->AsDateTime().time().minute() + description->AsString().size() +
         phone->AsString().size();
  if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) std::printf("field walk %.1f ms\n", t.nsecsElapsed() / 1e6);
  q.EnableControls();
  return n;
}

// The columns the calendar's list reads (shown, coloured, printed, used by
// its commands), as its query names them.
const char* kListColumns =
    "A.UniqueID,A.ClientID,A.DependentID,A.ADate,A.ATime,A.AType,A.Duration,A.LeadTime,A.Priority,A.Status,"
    "A.Description,A.Notes,A.NotUsed1,B.SearchName,B.PreferredPhoneName,B.PreferredPhone,B.OfficeExt,B.Home,"
    "B.Office,B.Address1,B.Address2";

// Raw: the two files attached to one connection, the view's statement (the
// calendar's condition with every type and priority ticked) prepared once, the same rows read and the walk's five values made as the
// list makes them (the telephone text by the preferred phone's name).
struct RawCalendar {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  int cName = 0, cDate = 0, cTime = 0, cDescription = 0, cPhoneName = 0, cPhone = 0, cExt = 0;
  RawCalendar() {
    db = bench::openLikeLayer((fixture().contact + "/ACTIVITY.DB").toUtf8());
    bench::attachLikeLayer(db, (fixture().klds + "/LCLIENT.DB").toUtf8(), "k");
    const QByteArray sql = QByteArray("SELECT ") + kListColumns +
                           " FROM ACTIVITY AS A JOIN k.LCLIENT AS B ON A.ClientID = B.ClientID AND"
                           " A.DependentID = B.DependentID WHERE (A.ADate >= ? AND A.ADate <= ?) AND (A.Status = 0)"
                           " AND (+A.AType = 0 OR +A.AType = 1 OR +A.AType = 2 OR +A.AType = 3)"
                           " AND (+A.Priority = 0 OR +A.Priority = 1 OR +A.Priority = 2 OR +A.Priority = 3)"
                           " ORDER BY A.ADate,A.ATime,A.Status,A.AType,A.Priority";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
      std::fprintf(stderr, "calendar: %s\n", sqlite3_errmsg(db));
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const QByteArray n = sqlite3_column_name(st, c);
      if (n == "SearchName") cName = c;
      if (n == "ADate") cDate = c;
      if (n == "ATime") cTime = c;
      if (n == "Description") cDescription = c;
      if (n == "PreferredPhoneName") cPhoneName = c;
      if (n == "PreferredPhone") cPhone = c;
      if (n == "OfficeExt") cExt = c;
    }
  }
  ~RawCalendar() {
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  QString text(int c) const {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
  }
  qint64 view(int viewMode) {
    const TCalendarRange r = CalendarRange(viewMode, kMonthDay);
    const QByteArray from = r.from.toString(Qt::ISODate).toLatin1(), to = r.to.toString(Qt::ISODate).toLatin1();
    sqlite3_bind_text(st, 1, from.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, to.constData(), -1, SQLITE_TRANSIENT);
    qint64 n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const QString name = text(cPhoneName);
      QString phone;
      if (name.compare(QLatin1String("Office"), Qt::CaseInsensitive) == 0)
        phone = QStringLiteral("O:") + text(cPhone) + QStringLiteral("  ") + text(cExt);
      else if (name.compare(QLatin1String("Home"), Qt::CaseInsensitive) == 0)
        phone = QStringLiteral("H:") + text(cPhone);
      else
        phone = text(cPhone);
      n += text(cName).size() + bench::isoDate(sqlite3_column_text(st, cDate), sqlite3_column_bytes(st, cDate)).day() +
           bench::isoTime(sqlite3_column_text(st, cTime), sqlite3_column_bytes(st, cTime)).minute() +
           text(cDescription).size() + phone.size();
    }
    sqlite3_reset(st);
    return n;
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  NameLocalTimeZone();  // as the program does at start
  SilentDialogs silent;
  setDialogService(&silent);
  fixture();
  auto* cal = CreateForm<TfmCalendar>();
  RawCalendar raw;
  // BENCH_SIDE=layer (raw) runs only that side of both views (or of the
  // one BENCH_MODE names: 2 week, 3 month), BENCH_ROUNDS times (50), for
  // profiling.
  if (const QByteArray side = qgetenv("BENCH_SIDE"); !side.isEmpty()) {
    const int rounds = qEnvironmentVariableIsSet("BENCH_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 50;
    std::fprintf(stderr, "timing starts\n");
    const double t = bench::timeOf([&] {
      for (int i = 0; i < rounds; ++i)
        for (int mode : {3, 2})
          if (!qEnvironmentVariableIsSet("BENCH_MODE") || qEnvironmentVariableIntValue("BENCH_MODE") == mode)
            benchmark::DoNotOptimize(side == "layer" ? layerView(*cal, mode) : raw.view(mode));
    });
    std::printf("%s: %.2f ms both views\n", side.constData(), t / rounds / 1e6);
    cal->Free();
    return 0;
  }
  if (layerView(*cal, 3) != raw.view(3) || layerView(*cal, 2) != raw.view(2))
    std::fprintf(stderr, "calendar: the list and the raw read disagree\n");
  const bench::Pairs month = bench::interleaved([&] { benchmark::DoNotOptimize(layerView(*cal, 3)); },
                                                [&] { benchmark::DoNotOptimize(raw.view(3)); }, 5);
  const bench::Pairs week = bench::interleaved([&] { benchmark::DoNotOptimize(layerView(*cal, 2)); },
                                               [&] { benchmark::DoNotOptimize(raw.view(2)); }, 5);
  const bench::Pairs both = bench::interleaved(
      [&] {
        benchmark::DoNotOptimize(layerView(*cal, 3));
        benchmark::DoNotOptimize(layerView(*cal, 2));
      },
      [&] {
        benchmark::DoNotOptimize(raw.view(3));
        benchmark::DoNotOptimize(raw.view(2));
      },
      5);
  layerView(*cal, 3);
  std::printf("month_rows=%d month_ms=%.2f raw=%.2f week_ms=%.2f raw=%.2f\n", cal->Query1.RecordCount(),
              month.measuredMedian() / 1e6, month.baselineMedian() / 1e6, week.measuredMedian() / 1e6,
              week.baselineMedian() / 1e6);
  std::printf("month_ratio=%.2f week_ratio=%.2f calendar_ratio=%.2f\n", month.ratio(), week.ratio(), both.ratio());
  cal->Free();
  setDialogService(nullptr);
  return 0;
}
