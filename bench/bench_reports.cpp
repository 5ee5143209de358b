// Speed of the policy commission report for one agent and month over 50,000
// policies: Process (the join, the month filter, the set-wise copy into the
// scratch table, the insured's names, the report's query over the scratch
// table) and the printout through the column printer, against raw sqlite3
// reading the same joined rows once (the files attached to one connection,
// the statement prepared once; the connection and every attached file set
// up as the layer's, 8 MB cache each: they had SQLite's defaults before).
// CPU time, the median of three interleaved
// pairs. The line before the last splits the report's time into its parts
// (what remains above the raw read).
//
// Memory: the report's peak resident size, measured in a process of its own
// that makes the data, runs the report once to warm up, resets the peak and
// runs it three times more. With BENCH_REPORT_LARGE=1 it is measured at
// 50,000 and at 500,000 policies, with the CPU time of each run (the median
// of the three; CPU time, so that the load of the machine weighs less than
// on the clock): the memory ratio (peak at 500,000 over peak at 50,000, 2 at
// most) and the time ratio (time at 500,000 over ten times the time at
// 50,000: 1 is linear). The two sizes' processes run in turn three times
// and each figure is the median of the three pairs (the time ratio came
// from one pair run one after the other, which a burst of load on the
// machine could swing either way). Last line:
//   report_ratio=<x> report_peak_mb_50k=<MB>
//   [report_peak_mb_500k=<MB> report_memory_ratio=<x> report_time_ratio=<x>]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_fixture.h"

#include "core/schema/catalogue.h"
#include "core/schema/create_tables.h"
#include "core/startup/install_layout.h"
#include "platform/db/database.h"
#include "platform/report/report_def.h"
#include "platform/report/report_system.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "reports/commission/policy_commission_window.h"
#include "bench_ratio.h"
#include "platform/format/format.h"

namespace {

int gPolicies = 50000;

struct Fixture {
  QTemporaryDir dir;
  QString data;

  Fixture() {
    const QString sys = dir.path() + QStringLiteral("/sys");
    data = dir.path() + QStringLiteral("/data");
    const QString priv = dir.path() + QStringLiteral("/priv");
    QDir().mkpath(sys);
    QDir().mkpath(data);
    QDir().mkpath(priv);
    Session.AddAlias(QStringLiteral("dbSYS"), sys);
    Session.AddAlias(QStringLiteral("dbKLDS"), data);
    Session.setPrivateDir(priv);
    InstallSystemTables(sys);
    for (const char* t : {"LCLIENT", "POLICY", "PCOMM", "COMAGENT", "COMPANY"}) {
      schema::CreateResult r;
      schema::EnsureTable(QStringLiteral("dbKLDS"), *schema::FindTableDef(QLatin1String(t)), r);
    }
    exec("COMAGENT", "INSERT INTO COMAGENT (Name) VALUES ('Smith')");
    exec("COMPANY", "INSERT INTO COMPANY (Name) VALUES ('Acme Life'),('Beta Insurance'),('Zeta Mutual')");
    const char* companies[] = {"Acme Life", "Beta Insurance", "Zeta Mutual"};
    const char* modes[] = {"Monthly", "Quarterly", "Annual", "Bank Draft", "Semi-Annual"};
    fill("LCLIENT", "INSERT INTO LCLIENT (ClientID,DependentID,FirstName,MI,LastName,EnableGroup) VALUES (?,0,?,'Q',?,0)",
         [&](sqlite3_stmt* st, int i) {
           sqlite3_bind_int(st, 1, i);
           sqlite3_bind_text(st, 2, "John", -1, SQLITE_STATIC);
           sqlite3_bind_text(st, 3, QByteArray("Public").append(QByteArray::number(i)).constData(), -1, SQLITE_TRANSIENT);
         });
    fill("POLICY",
         "INSERT INTO POLICY (ClientID,DependentID,SequenceNo,Number,Company,PlanName,ProductType,ModalPremium,"
         "AnnualPremium,AddlSum,LumpSum,Mode,Cancelled,AppDate,IssueDate,Commission) "
         "VALUES (?,0,1,?,?,'Gold','Term',?,?,?,0,?,0,?,?,1)",
         [&](sqlite3_stmt* st, int i) {
           const QDate issue = QDate(1995, 1, 1).addDays((i * 37) % 3400);
           sqlite3_bind_int(st, 1, i);
           sqlite3_bind_text(st, 2, QByteArray("P").append(QByteArray::number(i)).constData(), -1, SQLITE_TRANSIENT);
           sqlite3_bind_text(st, 3, companies[i % 3], -1, SQLITE_STATIC);
           sqlite3_bind_double(st, 4, 50 + i % 400);
           sqlite3_bind_double(st, 5, (50 + i % 400) * 12.0);
           sqlite3_bind_double(st, 6, i % 7 == 0 ? 1000 : 0);
           sqlite3_bind_text(st, 7, modes[i % 5], -1, SQLITE_STATIC);
           sqlite3_bind_text(st, 8, issue.addDays(-20).toString(Qt::ISODate).toUtf8().constData(), -1, SQLITE_TRANSIENT);
           sqlite3_bind_text(st, 9, issue.toString(Qt::ISODate).toUtf8().constData(), -1, SQLITE_TRANSIENT);
         });
    fill("PCOMM",
         "INSERT INTO PCOMM (ClientID,DependentID,SequenceNo,Agent,Split,C_y1,C_y2,C_y3,C_y10plus,AddlSumPct,"
         "Annualize,AdvanceRate,FlatRate,Override) VALUES (?,0,1,'Smith',?,50,10,5,2,5,?,75,0,0)",
         [&](sqlite3_stmt* st, int i) {
           sqlite3_bind_int(st, 1, i);
           sqlite3_bind_double(st, 2, i % 3 == 0 ? 50 : 100);
           sqlite3_bind_int(st, 3, i % 2);
         });
  }

  sqlite3* open(const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open(QStringLiteral("%1/%2.DB").arg(data, QLatin1String(table)).toUtf8().constData(), &db);
    return db;
  }
  void exec(const char* table, const char* sql) {
    sqlite3* db = open(table);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  template <class F>
  void fill(const char* table, const char* sql, F bind) {
    bench::BulkInsert(QStringLiteral("%1/%2.DB").arg(data, QLatin1String(table)), sql, gPolicies, bind);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// CPU time of the report's parts in the last run (ns).
double processNs = 0, printNs = 0;

// The report as the user runs it: Process, then the printout (recorded, no
// printer). Returns the number of printed pages.
qint64 runReport() {
  auto* form = CreateForm<TfmCommRpt>(nullptr);
  form->show();
  form->CommissionDateEdit->setDate(QDate(2004, 6, 15));
  form->AgentList->setCurrentIndex(0);
  form->CompanyList->selectAll();
  const double start = bench::threadCpuNs();
  form->ProcessBtnClick();
  const double processed = bench::threadCpuNs();
  processNs = processed - start;
  TReportDef def(QStringLiteral("dbSYS"), form->CurrentReportId());
  def.HeaderLine2 = form->ReportTitleText();
  commission::TPolicyCommissionLines lines(form->CommissionDate(), false);
  def.BeginDoc();
  def.PrintHeader(0);
  form->ForEachPolicy(lines, [&](const std::vector<QStringList>& policy) {
    for (const QStringList& l : policy) def.PrintRow(l);
    return true;
  });
  def.SkipLines(1);
  def.PrintRow(lines.AddTotalsRow(form->QueryRpt.RecordCount()));
  const qint64 pages = def.Pages().pageCount();
  printNs = bench::threadCpuNs() - processed;
  form->Close();
  form->Free();
  return pages;
}

// The same joined rows read by raw sqlite3 calls.
qint64 runRaw() {
  Fixture& f = fixture();
  static sqlite3* db = nullptr;
  static sqlite3_stmt* st = nullptr;
  if (!db) {
  db = bench::openLikeLayer((f.data + QStringLiteral("/PCOMM.DB")).toUtf8(), true);
  bench::attachLikeLayer(db, (f.data + QStringLiteral("/POLICY.DB")).toUtf8(), "P");
  bench::attachLikeLayer(db, (f.data + QStringLiteral("/LCLIENT.DB")).toUtf8(), "L");
  sqlite3_prepare_v2(db,
                     "SELECT A.*, B.*, C.FirstName, C.MI, C.LastName FROM PCOMM A JOIN P.POLICY B ON "
                     "A.ClientID=B.ClientID AND A.DependentID=B.DependentID AND A.SequenceNo=B.SequenceNo "
                     "LEFT JOIN L.LCLIENT C ON C.ClientID=B.ClientID AND C.DependentID=B.DependentID "
                     "WHERE A.Agent='Smith' AND B.Commission=1 AND B.Cancelled=0 AND B.IssueDate IS NOT NULL "
                     "AND B.IssueDate < '2004-06-15' ORDER BY A.Agent,B.Company,B.ProductType,B.IssueDate",
                     -1, &st, nullptr);
  }
  qint64 sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c) {
      if (sqlite3_column_type(st, c) == SQLITE_TEXT) sum += sqlite3_column_bytes(st, c);
      else sum += qint64(sqlite3_column_double(st, c));
    }
  }
  sqlite3_reset(st);
  return sum;
}

void BM_PolicyCommissionReport(benchmark::State& state) {
  fixture();
  for (auto _ : state) benchmark::DoNotOptimize(runReport());
}
BENCHMARK(BM_PolicyCommissionReport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawJoin(benchmark::State& state) {
  fixture();
  for (auto _ : state) benchmark::DoNotOptimize(runRaw());
}
BENCHMARK(BM_RawJoin)->Unit(benchmark::kMillisecond);

// The process's peak resident size so far (MB), and the reset of it.
double peakMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}
void resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The report at the size of BENCH_REPORT_POLICIES in a process of its own:
// the peak over three runs and the median of their CPU times.
int peakRun() {
  fixture();
  runReport();  // warms the caches and fonts as a first run does
  resetPeak();
  std::vector<double> cpu, wall;
  for (int i = 0; i < 3; ++i) {
    QElapsedTimer t;
    t.start();
    const double start = bench::threadCpuNs();
    runReport();
    cpu.push_back(bench::threadCpuNs() - start);
    wall.push_back(double(t.nsecsElapsed()));
  }
  std::printf("peak_mb=%.1f time_ms=%.1f wall_ms=%.1f\n", peakMb(), bench::median(cpu) / 1e6,
              bench::median(wall) / 1e6);
  return 0;
}

// Runs peakRun in a child at `policies` policies: {peak MB, time ms}.
std::pair<double, double> measureChild(const char* self, int policies) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BENCH_REPORT_POLICIES"), QString::number(policies));
  env.insert(QStringLiteral("BENCH_REPORT_PEAK"), QStringLiteral("1"));
  p.setProcessEnvironment(env);
  p.start(QString::fromLocal8Bit(self), {QStringLiteral("--benchmark_filter=^$")});
  p.waitForFinished(-1);
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  const auto m = QRegularExpression(QStringLiteral("peak_mb=([0-9.]+) time_ms=([0-9.]+)")).match(out);
  if (!m.hasMatch()) {
    std::fprintf(stderr, "report at %d policies failed:\n%s\n", policies, p.readAllStandardError().constData());
    return {0, 0};
  }
  std::printf("report at %d policies: peak %s MB, %s ms CPU (median of three runs)\n", policies,
              qPrintable(m.captured(1)), qPrintable(m.captured(2)));
  return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  NameLocalTimeZone();  // as the program does at start
  bench::QuietDialogs quiet;
  setDialogService(&quiet);
  // The selection dialog keeps every row.
  setModalHandler([](TForm&) { return int(mrOk); });
  if (qEnvironmentVariableIsSet("BENCH_REPORT_POLICIES"))
    gPolicies = qEnvironmentVariableIntValue("BENCH_REPORT_POLICIES");
  if (qEnvironmentVariableIsSet("BENCH_REPORT_PEAK")) return peakRun();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fixture();
  std::vector<double> process, print;
  const bench::Pairs p = bench::interleaved(
      [&] {
        benchmark::DoNotOptimize(runReport());
        process.push_back(processNs);
        print.push_back(printNs);
      },
      [] { benchmark::DoNotOptimize(runRaw()); });
  const double raw = p.baselineMedian();
  std::printf("parts (ms): process=%.1f printout=%.1f raw_read=%.1f; process over raw=%.2f printout over raw=%.2f\n",
              bench::median(process) / 1e6, bench::median(print) / 1e6, raw / 1e6, bench::median(process) / raw,
              bench::median(print) / raw);
  if (!qEnvironmentVariableIsSet("BENCH_REPORT_LARGE")) {
    std::printf("report_ratio=%.2f report_peak_mb_50k=%.1f\n", p.ratio(), measureChild(argv[0], 50000).first);
    return 0;
  }
  std::vector<double> peaks, peaksLarge, memoryRatios, timeRatios;
  for (int i = 0; i < 3; ++i) {
    const auto [peak, time] = measureChild(argv[0], 50000);
    const auto [peakLarge, timeLarge] = measureChild(argv[0], 500000);
    peaks.push_back(peak);
    peaksLarge.push_back(peakLarge);
    memoryRatios.push_back(peak > 0 ? peakLarge / peak : 0);
    timeRatios.push_back(time > 0 ? timeLarge / (10 * time) : 0);
  }
  std::printf("report_ratio=%.2f report_peak_mb_50k=%.1f report_peak_mb_500k=%.1f report_memory_ratio=%.2f "
              "report_time_ratio=%.2f\n",
              p.ratio(), bench::median(peaks), bench::median(peaksLarge), bench::median(memoryRatios),
              bench::median(timeRatios));
  return 0;
}
