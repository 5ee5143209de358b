#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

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

}  // namespace
