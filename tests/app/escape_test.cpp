// Escape, pressed where the focus is, closes every window and dialog the
// main window's commands open, as its Cancel or Close does: the windows
// open with nothing changed, so nothing is asked.
#include "program_fixture.h"

#include "platform/ui/data_controls.h"

using namespace app_test;

namespace {

// The key as the user presses it, into the focused control of the window.
void PressEscape(QWidget* window) {
  QWidget* focus = window->focusWidget();
  QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, Qt::Key_Escape);
  settle();
}

// The data-aware text boxes of a window a user can type into, on the page
// that shows.
QList<QPointer<TDBCustomEdit>> TypingBoxes(QWidget* window) {
  QList<QPointer<TDBCustomEdit>> out;
  // The data-aware boxes are known by their C++ type (they declare no
  // class of their own to Qt).
  for (QLineEdit* edit : window->findChildren<QLineEdit*>())
    if (auto* box = dynamic_cast<TDBCustomEdit*>(edit); box && box->isVisible() && box->isEnabled() &&
                                                        !box->isReadOnly() && box->DataSource() &&
                                                        !box->DataField().isEmpty())
      out << box;
  return out;
}

// The window's Cancel button, when it shows and can be clicked.
QAbstractButton* EnabledCancel(QWidget* window) {
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (b->isVisible() && b->isEnabled() && AccessibleNameOf(b).remove(QLatin1Char('&')) == QLatin1String("Cancel"))
      return b;
  return nullptr;
}

// A change typed into the first box that takes it (a digit or a letter,
// whichever the box accepts), as a user types: click into the box, then
// the key. The box changed, or nullptr.
TDBCustomEdit* TypeAChange(QWidget* window, QString* before) {
  for (const QPointer<TDBCustomEdit>& box : TypingBoxes(window)) {
    if (!box) continue;
    *before = box->text();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
    for (const char* key : {"7", "Q"}) {
      if (!box) break;
      QTest::keyClicks(box, QLatin1String(key));
      settle();
      if (box && box->text() != *before) return box;
    }
  }
  return nullptr;
}

}  // namespace

class Escape : public Program {};

// A window whose record the user changed, with its Cancel enabled: Escape
// (after the one that puts back the box's own text) cancels the changes as
// Cancel does, asking nothing, and the box shows its stored text again.
TEST_F(Escape, CancelsTheChangesWhereCancelIsEnabled) {
  QStringList problems;
  QStringList edited;
  const auto check = [&](const QString& item, QWidget* window) {
    QPointer<QWidget> open = window;
    QString before;
    QPointer<TDBCustomEdit> typed = TypeAChange(window, &before);
    if (!typed || !open) return;
    const QString name = item + QStringLiteral(" (") + typed->objectName() + QStringLiteral(")");
    QPointer<QAbstractButton> cancel = EnabledCancel(window);
    if (!cancel) return;
    edited << item;
    dialogs_->clear();
    for (int press = 0; press < 2 && open && open->isVisible() && cancel && cancel->isEnabled(); ++press)
      PressEscape(window);
    if (!dialogs_->messages().empty()) problems << name + QStringLiteral(" asked: ") + dialogs_->texts().join(QStringLiteral(" | "));
    if (open && open->isVisible() && cancel && cancel->isEnabled())
      problems << name + QStringLiteral(": Escape left the change pending with Cancel enabled");
    else if (open && open->isVisible() && typed && typed->text() != before)
      problems << name + QStringLiteral(": shows \"%1\" after Escape, not \"%2\"").arg(typed->text(), before);
    // A change Escape left pending is dropped, so that the window closes.
    if (open && open->isVisible() && cancel && cancel->isEnabled()) cancel->click();
    settle();
  };
  ForEachCommandWindow(
      *main_, [&](const QString& item) { WithModalDialog(*main_, item, [&](QWidget* dialog) { check(item, dialog); }); },
      [&](const QString& item, QMdiSubWindow* window) { check(item, window->widget()); });
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
  // The windows that edit one record with Save and Cancel buttons were met.
  for (const char* item : {"ClientsEdit", "AgentsEdit1", "Brokers1", "Companies1"})
    EXPECT_TRUE(edited.contains(QLatin1String(item))) << item << " was not edited; edited: " << edited.join(' ').toStdString();
}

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
