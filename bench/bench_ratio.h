// Ratios of the benchmarks' last lines: the layer against a raw baseline
// measured in the same run, as the median of a few interleaved pairs, so
// that a burst of load elsewhere on the machine weighs on one pair only.
#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {

// CPU time of this thread (ns): what a CPU-bound side costs, whatever else
// the machine runs meanwhile.
inline double threadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// Wall time (ns): for sides that wait on the disk or on other processes.
inline double wallNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

enum class Clock { Cpu, Wall };

template <class F>
double timeOf(F&& fn, Clock clock = Clock::Cpu) {
  const auto now = [clock] { return clock == Clock::Cpu ? threadCpuNs() : wallNs(); };
  const double start = now();
  fn();
  return now() - start;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Times of one measured and one baseline run, `runs` times in turn.
struct Pairs {
  std::vector<double> measured, baseline;
  double ratio() const {
    std::vector<double> r;
    for (size_t i = 0; i < measured.size() && i < baseline.size(); ++i) r.push_back(measured[i] / baseline[i]);
    return median(r);
  }
  double measuredMedian() const { return median(measured); }
  double baselineMedian() const { return median(baseline); }
};

template <class A, class B>
Pairs interleaved(A&& measured, B&& baseline, int runs = 3, Clock clock = Clock::Cpu) {
  Pairs p;
  for (int i = 0; i < runs; ++i) {
    p.measured.push_back(timeOf(measured, clock));
    p.baseline.push_back(timeOf(baseline, clock));
  }
  return p;
}

// The connection settings the layer gives its table files, for the raw
// sides: sorts and statement journals in memory, an 8 MB page cache for the
// main file and for every attached one, every commit synced, the classic
// rollback journal. A raw side on SQLite's defaults would write statement
// journals to temporary files and re-read pages a smaller cache dropped.
inline void layerSettings(sqlite3* db, const char* schema = "main") {
  const QByteArray s(schema);
  const QByteArray sql = "PRAGMA temp_store=MEMORY; PRAGMA " + s + ".cache_size=-8192; PRAGMA " + s +
                         ".synchronous=FULL; PRAGMA " + s + ".journal_mode=DELETE";
  sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

// A table file opened for a raw side (read-only unless `write`), set up as
// the layer sets up its own connections.
inline sqlite3* openLikeLayer(const QByteArray& path, bool write = false) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.constData(), &db, (write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX,
                  nullptr);
  layerSettings(db);
  return db;
}

// Another table file attached to a raw side's connection as `schema`, with
// the cache the layer gives the files it attaches.
inline void attachLikeLayer(sqlite3* db, const QByteArray& path, const char* schema) {
  sqlite3_stmt* st = nullptr;
  const QByteArray sql = "ATTACH DATABASE ? AS " + QByteArray(schema);
  sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
  sqlite3_bind_text(st, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
  sqlite3_step(st);
  sqlite3_finalize(st);
  layerSettings(db, schema);
}

// The raw sides' conversions of stored text: "yyyy-MM-dd" and "HH:mm:ss"
// read digit by digit into a QDate and a QTime, the least any reader of the
// files must do for them (no string made in between).
inline int digitsAt(const unsigned char* p, int at, int len) {
  int v = 0;
  for (int i = 0; i < len; ++i) v = v * 10 + (p[at + i] - '0');
  return v;
}

inline QDate isoDate(const unsigned char* p, int n) {
  return p && n >= 10 ? QDate(digitsAt(p, 0, 4), digitsAt(p, 5, 2), digitsAt(p, 8, 2)) : QDate();
}

inline QTime isoTime(const unsigned char* p, int n) {
  return p && n >= 8 ? QTime(digitsAt(p, 0, 2), digitsAt(p, 3, 2), digitsAt(p, 6, 2)) : QTime();
}

}  // namespace bench
