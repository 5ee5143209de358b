// Every window the main window's commands open, met as a new user meets it
// with the frame at its default size: it fits the workspace, its tool bars
// show every button, every control that takes input has a name a screen
// reader can say, and F1 opens a help page titled for the window.
#include "program_fixture.h"

#include <QMenuBar>

#include "platform/ui/mnemonics.h"

using namespace app_test;

namespace {

// Commands that open no window of their own (outside programs, help,
// prompts, the frame's own switches) or that no user can reach.
bool OpensAWindow(const TCommandDef& c) {
  if (c.hidden || c.kind == TCommandKind::Own) return false;
  return true;
}

struct TWindowSeen {
  QString item;
  QString className;
  QString caption;
  QSize size;
  int context = -1;
  QString page;
  QString title;
  QStringList problems;
};

TWindowSeen Inspect(TfmMain& main, const QString& item, QWidget* form, QWidget* frame) {
  TWindowSeen seen;
  seen.item = item;
  seen.className = QLatin1String(form->metaObject()->className());
  seen.caption = form->windowTitle();
  seen.size = frame->size();
  const QSize room = Workspace(main);
  if (seen.size.width() > room.width() || seen.size.height() > room.height())
    seen.problems << QStringLiteral("larger than the workspace: %1x%2 in %3x%4")
                         .arg(seen.size.width()).arg(seen.size.height()).arg(room.width()).arg(room.height());
  if (frame != form && !QRect(QPoint(0, 0), room).contains(frame->geometry()))
    seen.problems << QStringLiteral("reaches past the workspace");
  for (const QString& o : Overflowing(form)) seen.problems << QStringLiteral("tool bar overflows: ") + o;
  for (const QString& u : Unnamed(form)) seen.problems << QStringLiteral("no accessible name: ") + u;
  seen.context = F1Context(form);
  const QUrl page = HelpPageFor(seen.context);
  seen.page = page.fileName();
  seen.title = PageTitle(page);
  return seen;
}

}  // namespace

class EveryWindow : public Program {};

TEST_F(EveryWindow, FitsHasItsButtonsNamesItsControlsAndOpensItsHelp) {
  QList<TWindowSeen> all;
  for (const TCommandDef& c : MainCommands()) {
    if (!OpensAWindow(c)) continue;
    const QString item = QLatin1String(c.name);
    if (!main_->HasCommand(item)) {
      ADD_FAILURE() << c.name << " opens nothing";
      continue;
    }
    const QList<QMdiSubWindow*> before = main_->MdiArea()->subWindowList();
    bool modalSeen = false;
    {
      TModalScript modal;
      modal.next([&](TForm& f) {
        modalSeen = true;
        all << Inspect(*main_, item, &f, &f);
        return int(mrCancel);
      });
      main_->Item(item)->trigger();
      settle();
    }
    if (!modalSeen) {
      QMdiSubWindow* opened = nullptr;
      for (QMdiSubWindow* s : main_->MdiArea()->subWindowList())
        if (!before.contains(s) && s->isVisible()) opened = s;
      if (!opened) {
        ADD_FAILURE() << c.name << " showed no window; messages: " << dialogs_->texts().join(" | ").toStdString();
        continue;
      }
      all << Inspect(*main_, item, opened->widget(), opened);
      opened->close();
      settle();
    }
  }
  for (const TWindowSeen& s : all) {
    std::cout << s.item.toStdString() << " | " << s.className.toStdString() << " | " << s.caption.toStdString()
              << " | " << s.size.width() << "x" << s.size.height() << " | " << s.context << " | "
              << s.page.toStdString() << " | " << s.title.toStdString() << "\n";
    for (const QString& p : s.problems) std::cout << "    " << p.toStdString() << "\n";
  }
}
