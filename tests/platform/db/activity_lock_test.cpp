// Activities of a data folder that one live session runs at a time: another
// session on another workstation holds one until its heartbeat lapses.
#include <sqlite3.h>

#include <QThread>

#include "db_fixture.h"
#include "platform/db/activity_lock.h"

namespace {

class ActivityLockTest : public DbTest {
 protected:
  // A session of user carol on another host that runs the activity, written
  // into the folder's lock registry as that workstation would.
  void holdElsewhere(const QString& activity) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/.corvanta.lck").toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    const QString sql = QString("INSERT INTO sessions (id, user, host, pid, beat) VALUES (9999, 'carol', "
                                "'elsewhere.invalid', 1, 0);"
                                "INSERT INTO table_use VALUES (9999, '*ACTIVITY:%1', 1);")
                            .arg(activity.toUpper());
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
};

TEST_F(ActivityLockTest, OneLiveSessionAtATimeAndALapsedOneBlocksNobody) {
  const int lapse = Session.LockLapse();
  Session.setLockLapse(1500);
  {
    TActivityLock mine("dbTEST", "Rebuild");
    EXPECT_FALSE(TActivityLock::HeldElsewhere("dbTEST", "Rebuild")) << "no registry yet";
    ASSERT_TRUE(mine.TryAcquire());
    EXPECT_TRUE(mine.Held());
    EXPECT_FALSE(TActivityLock::HeldElsewhere("dbTEST", "Rebuild")) << "this session's own";
    mine.Release();
    EXPECT_FALSE(mine.Held());
  }
  holdElsewhere("Rebuild");
  QString user;
  EXPECT_TRUE(TActivityLock::HeldElsewhere("dbTEST", "Rebuild", &user));
  EXPECT_EQ(user, "carol");
  EXPECT_FALSE(TActivityLock::HeldElsewhere("dbTEST", "Other")) << "activities are told apart by name";
  TActivityLock mine("dbTEST", "rebuild");
  user.clear();
  EXPECT_FALSE(mine.TryAcquire(&user));
  EXPECT_EQ(user, "carol");
  // Carol's heartbeat stands still: after the lapse the activity is free.
  QThread::msleep(2000);
  EXPECT_FALSE(TActivityLock::HeldElsewhere("dbTEST", "Rebuild"));
  EXPECT_TRUE(mine.TryAcquire());
  Session.setLockLapse(lapse);
}

}  // namespace
