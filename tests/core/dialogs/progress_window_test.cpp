/*
 * Checks the progress window two ways. Directly, it is a frameless wait-cursor form with a 0 to
 * 100 gauge that its opener fills. Through TRowProgress, the window opens under an owner widget
 * for a long job (300 rows here, not 200), the gauge moves in coarse steps, and Step's result
 * reports a cancel.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "core/dialogs/progress_window.h"

namespace {

TEST(Progress, ShowsNonModalCentredAndFollowsItsOpener) {
  TfmProgress* f = CreateForm<TfmProgress>();
  EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(f->cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(f->Gauge1->value(), 0);
  EXPECT_EQ(f->Gauge1->minimum(), 0);
  EXPECT_EQ(f->Gauge1->maximum(), 100);
  EXPECT_TRUE(f->StatusLabel->alignment() & Qt::AlignHCenter);

  f->StatusLabel->setText("Creating Tables");
  f->show();
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(f->isModal());
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // The window's centre must lie within 4 pixels of the primary screen's available-area centre,
  // counting the x and y offsets together.
  EXPECT_LE((f->frameGeometry().center() - screenCentre).manhattanLength(), 4);

  // The opener drives it step by step.
  for (int step = 1; step <= 4; ++step) {
    f->Gauge1->setValue(step * 25);
    f->StatusLabel->setText(QString("Step %1").arg(step));
  }
  EXPECT_EQ(f->Gauge1->value(), 100);
  EXPECT_EQ(f->StatusLabel->text(), "Step 4");
  f->Free();
}

TEST(RowProgress, AppearsForLongJobsOnlyMovesInStepsAndStopsOnCancel) {
  QWidget owner;
  // Looks the window up as a child of owner; nullptr means none is open.
  auto window = [&] { return owner.findChild<TfmProgress*>(); };
  {
    // Scoped so the short job is destroyed before the long one starts; 200 rows in total bring up
    // no window here.
    TRowProgress shortJob(&owner);
    for (int done = 1; done <= 200; ++done) ASSERT_TRUE(shortJob.Step(done, 200));
    EXPECT_EQ(window(), nullptr);
  }

  TRowProgress progress(&owner);
  EXPECT_TRUE(progress.Step(1, 300));
  ASSERT_NE(window(), nullptr);
  EXPECT_TRUE(window()->isVisible());
  EXPECT_EQ(window()->StatusLabel->text(), "Updating");
  EXPECT_TRUE(window()->CancelBtn->isVisible());
  EXPECT_EQ(window()->Gauge1->value(), 0);
  struct Case {
    int done, total, gauge;
  };
  // 50 of 300 gives 16 (50 × 100 / 300, truncated). 120 of 300 still reads 16 and 150 gives 50, so
  // counts between update points leave the gauge where it was.
  for (const Case& c : {Case{49, 300, 0}, Case{50, 300, 16}, Case{120, 300, 16}, Case{150, 300, 50},
                        Case{299, 300, 50}, Case{300, 300, 100}}) {
    EXPECT_TRUE(progress.Step(c.done, c.total));
    EXPECT_EQ(window()->Gauge1->value(), c.gauge) << c.done;
  }
  window()->CancelBtn->click();
  // Once Cancel is clicked, Step returns false.
  EXPECT_FALSE(progress.Step(300, 300));
  // Close destroys the window, so the owner has no child left.
  progress.Close();
  EXPECT_EQ(window(), nullptr);
}

}  // namespace
