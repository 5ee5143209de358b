#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "platform/win/single_instance.h"
#include "support/temp_dir.h"

namespace {

// A unique name per test so runs do not meet each other's locks.
QString lockName(const char* test) { return QStringLiteral("Vuroz32-test-%1-%2").arg(test).arg(QCoreApplication::applicationPid()); }

TEST(SingleInstance, SecondInstanceOfTheSameLogonIsRefused) {
  SingleInstance first(lockName("second"));
  SingleInstance second(lockName("second"));
  ASSERT_TRUE(first.acquire());
  EXPECT_TRUE(first.acquire());  // holding it already
  EXPECT_FALSE(second.acquire());
  EXPECT_EQ(second.lastError(), "Already running");
  // Another name is another lock.
  SingleInstance other(lockName("other"));
  EXPECT_TRUE(other.acquire());
  first.release();
  EXPECT_TRUE(second.acquire());
}

TEST(SingleInstance, LockFileIsPerUserAndSessionInTheRuntimeFolder) {
  const QString path = SingleInstance::lockFileFor("Vuroz32");
  EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/corvanta-Vuroz32-")) << path.toStdString();
  const QByteArray saved = qgetenv("XDG_SESSION_ID");
  const bool had = qEnvironmentVariableIsSet("XDG_SESSION_ID");
  qputenv("XDG_SESSION_ID", "7");
  SingleInstance sessionA(lockName("session"));
  qputenv("XDG_SESSION_ID", "8");
  SingleInstance sessionB(lockName("session"));
  EXPECT_NE(sessionA.lockFilePath(), sessionB.lockFilePath());
  // Two logon sessions of one user may both run.
  EXPECT_TRUE(sessionA.acquire());
  EXPECT_TRUE(sessionB.acquire());
  if (had)
    qputenv("XDG_SESSION_ID", saved);
  else
    qunsetenv("XDG_SESSION_ID");
}

TEST(SingleInstance, OtherProcessBlocksUntilItDiesAndItsFileIsNoObstacle) {
  SingleInstance mine(lockName("process"));
  // Another process holds the lock the way a running instance does.
  QProcess holder;
  // The shell opens the file, locks it and becomes "sleep", so the process
  // we kill is the one holding the lock.
  holder.start("sh", {"-c", "exec 9>\"$0\"; flock -n 9 && echo locked && exec sleep 30", mine.lockFilePath()});
  ASSERT_TRUE(holder.waitForStarted(5000));
  ASSERT_TRUE(holder.waitForReadyRead(5000));
  ASSERT_EQ(holder.readAll().trimmed(), "locked");
  EXPECT_FALSE(mine.acquire());
  holder.kill();
  holder.waitForFinished(5000);
  // The dead process's lock file is still there; it does not block.
  ASSERT_TRUE(QFile::exists(mine.lockFilePath()));
  EXPECT_TRUE(mine.acquire());
  EXPECT_EQ(QFile(mine.lockFilePath()).size() > 0, true);
}

TEST(SingleInstance, ProgramCheckKeepsTheLock) {
  const QString name = lockName("program");
  ASSERT_TRUE(SingleInstance::tryAcquire(name));
  EXPECT_TRUE(SingleInstance::tryAcquire(name));  // the same process asking again
  SingleInstance another(name);
  EXPECT_FALSE(another.acquire());
}

}  // namespace
