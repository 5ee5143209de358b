// Real processes killed in the middle of a change: this test executable is
// started again as a child that runs one test (its "child side", skipped
// unless the environment names a job) and is killed with SIGKILL, either
// after a delay or by itself at a chosen step of SQLite's commit.
//
//   TCrashChild child("HouseholdCrashChild.Run", {{"CORVANTA_CRASH_JOB", job}});
//   child.WaitReady(readyFile);
//   child.KillAfterMs(delay);           // or: the child arms CommitStepFault
//   ...check the tables...
//
// Commit steps: a child that calls ArmCommitStepFault() with
// CORVANTA_COMMIT_STEP=N in its environment kills itself just before the
// N-th file operation of a commit over several files that SQLite makes
// (opening, syncing, truncating or deleting a journal, the super-journal or
// a table file). Counting starts when the super-journal is opened, so every
// moment between two steps of the commit can be hit in turn; a child that
// finishes instead has passed every step.
#pragma once

#include <sys/types.h>

#include <vector>

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <random>

class TCrashChild {
 public:
  // Starts this executable running only `test` with `env` added; `fds`
  // are descriptors the child gets as 3, 4, ...
  TCrashChild(const QString& test, const QMap<QString, QString>& env, const std::vector<int>& fds = {});
  ~TCrashChild();  // kills a child still running
  TCrashChild(const TCrashChild&) = delete;
  TCrashChild& operator=(const TCrashChild&) = delete;

  // Waits until the child has made `file` (false after `ms` or when the
  // child ended first). The file is removed.
  bool WaitReady(const QString& file, int ms = 60000);
  // Sleeps `ms`, then kills the child (if it still runs) and reaps it.
  void KillAfterMs(int ms);
  // Waits for the child to end by itself (or be killed by its fault).
  void Wait();
  bool Killed() const { return killed_; }
  // Exit code of a child that ended by itself (-1 otherwise).
  int ExitCode() const { return exitCode_; }
  // What the child wrote to stdout/stderr (kept in a file).
  QString Output() const;

 private:
  void reap(bool block);
  pid_t pid_ = -1;
  bool killed_ = false;
  int exitCode_ = -1;
  QString outFile_;
};

// A child that serves many runs of one job, each in a process it forks
// (no new start of the executable per run): this executable started once
// running `test`, whose child side calls ServeCrashRuns.
//
//   TCrashServer server("HouseholdCrashChild.Run", env);
//   server.RunToStep(n);      // a run that kills itself before step n
//   server.RunAndKill(ms);    // a run killed ms after it started its job
class TCrashServer {
 public:
  TCrashServer(const QString& test, const QMap<QString, QString>& env);
  ~TCrashServer();
  TCrashServer(const TCrashServer&) = delete;
  TCrashServer& operator=(const TCrashServer&) = delete;

  // One run given `step` (its job arms the fault it means): true when it
  // was killed, false when it ended by itself with success. A run that
  // fails otherwise fails the test.
  bool RunToStep(int step);
  // One run killed with SIGKILL `ms` after its job started: true when the
  // kill came before the job ended.
  bool RunAndKill(int ms);
  QString Output() const { return child_.Output(); }

 private:
  // The two pipes, made before the child starts.
  struct Fds {
    Fds();
    int cmdRead = -1, cmdWrite = -1, replyRead = -1, replyWrite = -1;
  };
  QString reply(int ms = 120000);
  bool send(const QByteArray& command);
  Fds fds_;
  TCrashChild child_;
  QByteArray buffered_;
};

// Kills `runs` runs at random moments: `runAndKill(ms)` starts one, kills
// it after ms and says whether the kill came before the run ended. The
// moments are drawn from [0, spanMs); each run that ends before its kill
// narrows that window by a quarter, and runs go on (up to four times
// `runs`) until `minMidRun` kills have landed mid-run, so that a fast
// machine and a slow one both test what they claim. `check` looks at the
// tables after each run; a fatal failure there stops the loop. Returns the
// number of mid-run kills.
int KillAtRandom(const std::function<bool(int ms)>& runAndKill, std::mt19937& rng, int spanMs, int runs,
                 int minMidRun, const std::function<void(int run)>& check);

// Kills runs of the server's job before each step of their commit in turn
// (1, 2, ...) until a run passes every step. After each run `state()` must
// say `before` or `after`, and never `before` again once a run left `after`;
// `restore` puts the tables back after a run that left `after`. Fails
// fatally at the first run that breaks this (wrap the call in
// ASSERT_NO_FATAL_FAILURE). `steps` receives the last step tried, the one
// the run passed; `firstAfter` the first step whose run left `after`.
struct TStepKills {
  int steps = 0;
  int firstAfter = 0;
};
void KillAtEachCommitStep(TCrashServer& server, const std::function<QString()>& state, const QString& before,
                          const QString& after, const std::function<void()>& restore, TStepKills& out);

// Child side of TCrashServer: runs job(step) in a forked process for each
// run the parent asks for, until the parent goes. step is 0 for a run that
// the parent kills itself.
void ServeCrashRuns(const std::function<void(int step)>& job);
// Child side: installs the commit-step fault when CORVANTA_COMMIT_STEP is
// set (or `step` is above 0).
void ArmCommitStepFault(int step = 0);
// Child side: makes `file` (the parent's WaitReady).
void SignalReady(const QString& file);

// Where crash tests keep their tables: a folder in memory when there is
// one. A process killed with SIGKILL leaves in the files exactly what it
// wrote, whether the disk has it yet or not, so the outcome is the same as
// on a disk, and syncing costs nothing.
QString CrashTestTempBase();

// Every table file (*.DB) of the folders: "NAME.DB: problem" for each one
// whose PRAGMA integrity_check is not "ok" or that cannot be read; also a
// line for a rollback journal still hot once every file was read.
QStringList TableFileProblems(const QStringList& folders);

// Copies every *.DB file of `from` over the same name in `to` (folders of
// the same layout), leaving other files alone; removes journals first.
void CopyTableFiles(const QString& from, const QString& to);
