// Runs this test program again as a second process (another workstation,
// or a process killed mid-way): the child runs one test of the suite
// "ChildProcess" chosen by CORVANTA_CHILD_ROLE, with its arguments in
// further environment variables.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <memory>

inline bool IsChildRole(const char* role) { return qgetenv("CORVANTA_CHILD_ROLE") == role; }
inline QString ChildArg(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// Prints a marker line the parent waits for.
inline void ChildSays(const QByteArray& line) {
  fputs((line + '\n').constData(), stdout);
  fflush(stdout);
}

// Keeps the child alive until it is killed (or its parent goes away).
[[noreturn]] inline void ChildWaitForKill() {
  for (int i = 0; i < 600; ++i) QThread::msleep(100);
  std::_Exit(3);
}

class ChildProcess {
 public:
  // Starts the child test "ChildProcess.<test>" with the role's variables.
  ChildProcess(const char* test, const QList<QPair<QString, QString>>& env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [k, v] : env) e.insert(k, v);
    p_.setProcessEnvironment(e);
    p_.setProcessChannelMode(QProcess::SeparateChannels);
    p_.start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_filter=ChildProcess.") + QLatin1String(test)});
  }
  ~ChildProcess() { Kill(); }

  // Waits (at most 60 s) until the child has printed the marker.
  bool WaitFor(const QByteArray& marker) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
      if (out_.contains(marker)) return true;
      if (p_.state() == QProcess::NotRunning) {
        out_ += p_.readAllStandardOutput();
        return out_.contains(marker);
      }
      p_.waitForReadyRead(200);
      out_ += p_.readAllStandardOutput();
    }
    return false;
  }
  // kill -9, and waits until it is gone.
  void Kill() {
    if (p_.state() == QProcess::NotRunning) return;
    p_.kill();
    p_.waitForFinished(10000);
  }
  const QByteArray& Output() const { return out_; }

 private:
  QProcess p_;
  QByteArray out_;
};
