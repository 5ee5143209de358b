#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "platform/ui/timer_list.h"

namespace {

void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool waitFor(const std::function<bool()>& cond, int ms) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return cond();
}

}  // namespace

TEST(TimerList, IntervalZeroNeverFires) {
  TTimerList list;
  TTimerEvent* ev = list.Add("RptViewSBTimer", 0, true);
  int fired = 0;
  ev->SetOnTimer([&] { ++fired; });
  EXPECT_TRUE(ev->Enabled());
  EXPECT_FALSE(ev->Running());
  pump(80);
  EXPECT_EQ(fired, 0);
  // A real interval starts it; back to 0 stops it again.
  ev->SetInterval(10);
  EXPECT_TRUE(waitFor([&] { return fired > 0; }, 1000));
  ev->SetInterval(0);
  const int before = fired;
  pump(60);
  EXPECT_EQ(fired, before);
  EXPECT_TRUE(ev->Enabled());
}

TEST(TimerList, EnablingTwiceDoesNotRestartAndDisablingStops) {
  TTimerList list;
  TTimerEvent* ev = list.Add("ClientNotesSBTimer", 300);
  EXPECT_FALSE(ev->Enabled());
  EXPECT_EQ(ev->RemainingTime(), -1);
  QElapsedTimer since;
  qint64 firedAt = -1;
  ev->SetOnTimer([&] {
    if (firedAt < 0) firedAt = since.elapsed();
  });
  since.start();
  ev->SetEnabled(true);
  // Enabling again and again before the interval is up must not push the
  // first tick back.
  // first tick back. (Timings are relative to the last enabling, so a slow
  // machine only delays both.)
  qint64 lastEnable = 0;
  for (int i = 0; i < 5 && firedAt < 0; ++i) {
    pump(40);
    ev->SetEnabled(true);
    lastEnable = since.elapsed();
  }
  if (firedAt < 0) EXPECT_LE(ev->RemainingTime(), 300 - lastEnable + 20);
  ASSERT_TRUE(waitFor([&] { return firedAt >= 0; }, 3000));
  // Restarted by the last enabling it would fire 300 ms after it.
  EXPECT_LT(firedAt, lastEnable + 270);

  ev->SetEnabled(false);
  EXPECT_EQ(ev->RemainingTime(), -1);
  const int count = ev->FireCount();
  pump(400);
  EXPECT_EQ(ev->FireCount(), count);

  // A new interval counts from now; the same interval changes nothing.
  ev->SetEnabled(true);
  QElapsedTimer t;
  t.start();
  pump(100);
  ev->SetInterval(300);
  if (t.elapsed() < 300) EXPECT_LE(ev->RemainingTime(), 300 - t.elapsed() + 20);
  ev->SetInterval(1000);
  EXPECT_GT(ev->RemainingTime(), 900);
}

TEST(TimerList, ListRulesAndTakeover) {
  TTimerList list;
  TTimerEvent* a = list.Add("ActivityReminderTimer", 10000);
  EXPECT_EQ(list.Add("activityremindertimer", 5), a);  // names are unique
  EXPECT_EQ(a->Interval(), 10000);
  EXPECT_EQ(list.Find("ACTIVITYREMINDERTIMER"), a);
  EXPECT_EQ(list.Find("nothing"), nullptr);
  EXPECT_THROW(list.ItemByName("nothing"), std::invalid_argument);

  // One-shot event (the start-up timer): fires once and disables itself.
  TTimerEvent* once = list.Add("SystemInitializationTimer", 5);
  once->SetCycled(false);
  int n = 0;
  once->SetOnTimer([&] { ++n; });
  once->SetEnabled(true);
  ASSERT_TRUE(waitFor([&] { return n == 1; }, 1000));
  pump(40);
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(once->Enabled());

  // An inactive list fires nothing but keeps the settings.
  TTimerEvent* b = list.Add("WPTimer1", 5, true);
  list.SetActive(false);
  EXPECT_FALSE(b->Running());
  EXPECT_TRUE(b->Enabled());
  list.SetActive(true);
  EXPECT_TRUE(b->Running());

  // The handler of a window that is gone is dropped.
  auto* window = new QObject;
  int w = 0;
  b->SetOnTimer([&] { ++w; }, window);
  ASSERT_TRUE(waitFor([&] { return w > 0; }, 1000));
  delete window;
  EXPECT_FALSE(b->HasHandler());
  EXPECT_FALSE(b->Enabled());
}

TEST(TimerList, HandlerIsNotReentered) {
  TTimerList list;
  TTimerEvent* ev = list.Add("ActCalendarRefreshTimer", 5, true);
  int depth = 0, maxDepth = 0, calls = 0;
  ev->SetOnTimer([&] {
    ++depth;
    ++calls;
    maxDepth = std::max(maxDepth, depth);
    if (calls == 1) pump(60);  // a handler that runs the message loop (a dialog)
    --depth;
  });
  ASSERT_TRUE(waitFor([&] { return calls >= 2; }, 2000));
  EXPECT_EQ(maxDepth, 1);
}
