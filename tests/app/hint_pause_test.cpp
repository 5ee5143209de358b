// The popup hint pauses set from the Setup menu hold for the whole program:
// the pointer resting on a control of the frame or of a child window waits
// the hint pause before the hint comes, and the hint stays the hide pause.
#include "program_fixture.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QToolTip>
#include <QtTest/QTest>

using namespace app_test;

namespace {

// Watches one control for its hint event. With `swallow` the hint is kept
// from showing: Qt then does not shorten the next control's pause, as it
// does right after a hint was shown.
class THintWatch : public QObject {
 public:
  THintWatch(QWidget* w, bool swallow) : w_(w), swallow_(swallow) { w->installEventFilter(this); }
  ~THintWatch() override {
    if (w_) w_->removeEventFilter(this);
  }
  // Milliseconds from the pointer coming to rest on the control, `offset`
  // from its centre, to its hint event; -1 when none came within 20 seconds.
  // (The pointer must move to come to rest: put it where it was not.)
  qint64 RestAndWait(QPoint offset = QPoint()) {
    QTimer::singleShot(20000, &loop_, &QEventLoop::quit);
    clock_.start();
    QTest::mouseMove(w_, w_->rect().center() + offset);
    if (at_ < 0) loop_.exec();
    return at_;
  }
  qint64 Elapsed() const { return clock_.elapsed(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == w_ && e->type() == QEvent::ToolTip && at_ < 0) {
      at_ = clock_.elapsed();
      loop_.quit();
      if (swallow_) {
        e->ignore();
        return true;
      }
    }
    return false;
  }

 private:
  QPointer<QWidget> w_;
  bool swallow_;
  QElapsedTimer clock_;
  QEventLoop loop_;
  qint64 at_ = -1;
};

// A visible button of `window` with a hint.
QAbstractButton* HintedButton(QWidget* window) {
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (!b->toolTip().isEmpty() && b->isVisible() && b->isEnabled()) return b;
  return nullptr;
}

// Waits, by the event loop, until the shown hint is gone; the milliseconds
// since `clock` started, or -1 after 20 seconds.
qint64 WaitForHintGone(const THintWatch& watch) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!QToolTip::isVisible() || watch.Elapsed() > 20000) loop.quit();
  });
  poll.start(10);
  loop.exec();
  return QToolTip::isVisible() ? -1 : watch.Elapsed();
}

}  // namespace

class HintPause : public Program {
 protected:
  void TearDown() override {
    dialogs_->type(QStringLiteral("200"));
    main_->Click(QStringLiteral("SetPopupHintDelay1"));
    dialogs_->type(QStringLiteral("2500"));
    main_->Click(QStringLiteral("SetPopupHintHidePause1"));
    Program::TearDown();
  }
};

TEST_F(HintPause, TwoSecondsHoldInTheFrameAndInAChildWindowAndTheHideTimeToo) {
  main_->activateWindow();
  settle();
  ASSERT_EQ(QApplication::activeWindow(), main_);
  dialogs_->type(QStringLiteral("2000"));
  main_->Click(QStringLiteral("SetPopupHintDelay1"));
  dialogs_->type(QStringLiteral("900"));
  main_->Click(QStringLiteral("SetPopupHintHidePause1"));

  // A child window opened after the change.
  main_->Click(QStringLiteral("ClientsEdit"));
  settle();
  QMdiSubWindow* child = main_->MdiArea()->activeSubWindow();
  ASSERT_NE(child, nullptr);
  QAbstractButton* inChild = HintedButton(child->widget());
  ASSERT_NE(inChild, nullptr);
  QAbstractButton* inFrame = HintedButton(main_->ToolPanel);
  ASSERT_NE(inFrame, nullptr);
  // Qt may fire a timer up to 5 % early.
  for (QAbstractButton* b : {inChild, inFrame}) {
    SCOPED_TRACE(b->objectName().toStdString());
    THintWatch watch(b, true);
    const qint64 delay = watch.RestAndWait();
    ASSERT_GE(delay, 0) << "no hint came";
    EXPECT_GE(delay, 1900);
  }

  // The hint that shows goes after the hide pause, not the long default.
  THintWatch watch(inFrame, false);
  const qint64 shown = watch.RestAndWait(QPoint(2, 1));
  ASSERT_GE(shown, 0);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), inFrame->toolTip());
  const qint64 gone = WaitForHintGone(watch);
  ASSERT_GE(gone, 0) << "the hint stayed";
  EXPECT_GE(gone - shown, 855);
  EXPECT_LT(gone - shown, 5000);
}
