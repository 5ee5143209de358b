// Escape, pressed where the focus is, closes every window and dialog the
// main window's commands open, as its Cancel or Close does: the windows
// open with nothing changed, so nothing is asked.
#include "program_fixture.h"

using namespace app_test;

namespace {

// The key as the user presses it, into the focused control of the window.
void PressEscape(QWidget* window) {
  QWidget* focus = window->focusWidget();
  QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, Qt::Key_Escape);
  settle();
}

}  // namespace

class Escape : public Program {};

TEST_F(Escape, ClosesEveryWindowTheCommandsOpen) {
  struct TCase {
    QString item;
    bool modal = false;
    bool closed = false;
    QString shown;  // caption of what opened
  };
  QList<TCase> cases;
  for (const TCommandDef& c : MainCommands())
    if (!c.hidden && c.kind != TCommandKind::Own) cases.append({QLatin1String(c.name), c.kind == TCommandKind::Modal});

  for (TCase& c : cases) {
    dialogs_->clear();
    if (c.modal) {
      WithModalDialog(*main_, c.item, [&](QWidget* dialog) {
        c.shown = dialog->windowTitle();
        PressEscape(dialog);
        c.closed = !dialog->isVisible();
      });
    } else {
      const QList<QMdiSubWindow*> before = main_->MdiArea()->subWindowList();
      main_->Item(c.item)->trigger();
      settle();
      QMdiSubWindow* opened = nullptr;
      for (QMdiSubWindow* s : main_->MdiArea()->subWindowList())
        if (!before.contains(s) && s->isVisible()) opened = s;
      if (!opened) continue;
      c.shown = opened->widget()->windowTitle();
      QPointer<QMdiSubWindow> child = opened;
      PressEscape(opened->widget());
      c.closed = !child || !child->isVisible();
      if (child) child->close();
      settle();
    }
    EXPECT_TRUE(dialogs_->messages().empty())
        << c.item.toStdString() << " asked: " << dialogs_->texts().join(" | ").toStdString();
  }

  int windows = 0;
  for (const TCase& c : cases) {
    if (c.shown.isEmpty()) continue;
    ++windows;
    EXPECT_TRUE(c.closed) << c.item.toStdString() << " (" << c.shown.toStdString() << ") stays open after Escape";
  }
  EXPECT_GE(windows, 60);
}
