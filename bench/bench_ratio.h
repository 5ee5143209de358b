// Ratios of the benchmarks' last lines: the layer against a raw baseline
// measured in the same run, as the median of a few interleaved pairs, so
// that a burst of load elsewhere on the machine weighs on one pair only.
#pragma once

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
