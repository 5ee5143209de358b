// Another workstation in the middle of a change to a table file, as a real
// process (python3's sqlite3): a transaction whose pages already lie in the
// file, so that the file on disk is neither the state before the change nor
// the one after it. The change is committed after `holdMs`.
//
//   TTableWriter bob(data + "/CLIENT.DB", {"DELETE FROM T WHERE ID % 3 = 0"}, 2000);
//   ASSERT_TRUE(bob.WaitHolding());   // the pages are in the file now
//   ...copy the table...
//   EXPECT_TRUE(bob.WaitCommitted());
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

class TTableWriter {
 public:
  TTableWriter(const QString& table, const QStringList& statements, int holdMs) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral(CORVANTA_SOURCE_DIR "/tests/support/data/table_writer.py"), table,
                               QString::number(holdMs)} +
                       statements);
  }
  ~TTableWriter() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  TTableWriter(const TTableWriter&) = delete;
  TTableWriter& operator=(const TTableWriter&) = delete;

  // Until the change's pages lie in the file (false when they never did).
  bool WaitHolding(int ms = 60000) { return WaitFor("HOLDING", ms); }
  // Until the change is committed.
  bool WaitCommitted(int ms = 60000) { return WaitFor("COMMITTED", ms); }
  // What the writer printed.
  QString Output() const { return QString::fromUtf8(out_); }

 private:
  bool WaitFor(const QByteArray& line, int ms) {
    QDeadlineTimer deadline(ms);
    for (;;) {
      out_ += process_.readAll();
      if (out_.contains(line)) return true;
      if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
      process_.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 200)));
    }
  }
  QProcess process_;
  QByteArray out_;
};
