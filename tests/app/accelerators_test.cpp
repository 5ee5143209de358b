// Alt + the underlined letter in the child windows: no window uses a letter
// twice where both can be reached, the child's own letters win over the main
// menu's while it has the focus, and letters it does not use still open the
// main menu.
#include "program_fixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include "clients/client_window.h"
#include "products/center/product_center_window.h"
#include "platform/db/table.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/mnemonics.h"

using namespace app_test;

namespace {

// Menus a child window puts into the frame's menu bar while it is active.
QList<QMenu*> MergedMenus(TfmMain& main, QWidget* form) {
  QList<QMenu*> merged;
  for (QAction* a : main.menuBar()->actions()) {
    QMenu* m = a->menu();
    for (QObject* o = m; o; o = o->parent())
      if (o == form) {
        merged << m;
        break;
      }
  }
  return merged;
}

QSet<QChar> MainMenuLetters(TfmMain& main, const QList<QMenu*>& except) {
  QSet<QChar> letters;
  for (QAction* a : main.menuBar()->actions())
    if (a->isVisible() && !except.contains(a->menu())) letters << MnemonicOf(a->text());
  letters.remove(QChar());
  return letters;
}

// A key as the window system delivers it: the shortcut map (the main menu's
// Alt letters) sees it first, then the focused widget.
void PressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(w, key, mods);
}

QMenu* MenuOf(const QAbstractButton* b) {
  if (auto* p = qobject_cast<const QPushButton*>(b)) return p->menu();
  if (auto* t = qobject_cast<const QToolButton*>(b)) return t->menu() ? t->menu() : t->defaultAction() ? t->defaultAction()->menu() : nullptr;
  return nullptr;
}

// A button whose click does nothing but show its menu (not a split button).
bool MenuOnly(const QAbstractButton* b) {
  if (qobject_cast<const QPushButton*>(b)) return true;
  auto* t = qobject_cast<const QToolButton*>(b);
  return t && t->popupMode() == QToolButton::InstantPopup;
}

// Presses a key on `target` and reports what a user meets: whether the
// button's menu popped up and whether Down then made one of its items the
// current one. The menu is closed again with Escape.
struct TMenuSeen {
  bool opened = false;
  bool moved = false;
};
TMenuSeen PressForMenu(QWidget* target, QMenu* menu, Qt::Key key, Qt::KeyboardModifiers mods) {
  TMenuSeen seen;
  QTimer::singleShot(0, [&seen, menu] {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup != menu) {
      if (popup) popup->close();
      return;
    }
    seen.opened = true;
    QTest::keyClick(menu, Qt::Key_Down);
    seen.moved = menu->activeAction() != nullptr;
    QTest::keyClick(menu, Qt::Key_Escape);
    if (menu->isVisible()) menu->close();
  });
  PressKey(target, key, mods);
  settle();
  return seen;
}

// The buttons with a pop-up menu a window shows, and what is wrong with
// reaching their menus from the keyboard.
QStringList ButtonMenuProblems(QWidget* form, int& buttons) {
  QStringList out;
  // The window the user works in is the active one (the offscreen platform
  // may leave a closed menu active).
  const auto activate = [form] {
    settle();
    QApplication::setActiveWindow(form->window());
  };
  for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
    QMenu* menu = MenuOf(b);
    if (!menu || !b->isVisible() || !b->isEnabled() || !OwnControl(b, form)) continue;
    ++buttons;
    const QString name = b->objectName() + QStringLiteral(" \"") + b->text() + QLatin1Char('"');
    const QChar letter = MnemonicOf(b->text());
    const bool tabStop = b->focusPolicy() & Qt::TabFocus;
    if (!tabStop && letter.isNull()) {
      out << name + QStringLiteral(": neither Tab nor a letter reaches it");
      continue;
    }
    if (tabStop) {
      QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys{{Qt::Key_Down, Qt::AltModifier}};
      if (MenuOnly(b)) keys << std::pair{Qt::Key_Space, Qt::KeyboardModifiers()} << std::pair{Qt::Key_Return, Qt::KeyboardModifiers()};
      for (const auto& [key, mods] : keys) {
        activate();
        b->setFocus(Qt::TabFocusReason);
        if (QApplication::focusWidget() != b) {
          out << name + QStringLiteral(": does not take the focus");
          break;
        }
        const TMenuSeen seen = PressForMenu(b, menu, key, mods);
        const QString what = QKeySequence(key | mods).toString();
        if (!seen.opened) out << name + QStringLiteral(": ") + what + QStringLiteral(" does not open its menu");
        else if (!seen.moved) out << name + QStringLiteral(": Down does not move in the menu opened by ") + what;
      }
    }
    if (!letter.isNull() && MenuOnly(b)) {
      activate();
      QWidget* focus = QApplication::focusWidget() && form->isAncestorOf(QApplication::focusWidget())
                           ? QApplication::focusWidget() : form;
      const TMenuSeen seen = PressForMenu(focus, menu, Qt::Key(letter.unicode()), Qt::AltModifier);
      if (!seen.opened) out << name + QStringLiteral(": Alt+") + letter + QStringLiteral(" does not open its menu");
    }
  }
  return out;
}

}  // namespace

class Accelerators : public Program {};

TEST_F(Accelerators, EveryChildWindowUsesEachLetterOnceAndOwnsItsLettersWhileFocused) {
  int windows = 0;
  for (const TCommandDef& c : MainCommands()) {
    if (c.kind != TCommandKind::Child || c.hidden) continue;
    const QString item = QLatin1String(c.name);
    SCOPED_TRACE(c.name);
    const QList<QMdiSubWindow*> before = main_->MdiArea()->subWindowList();
    main_->Item(item)->trigger();
    settle();
    QMdiSubWindow* opened = nullptr;
    for (QMdiSubWindow* s : main_->MdiArea()->subWindowList())
      if (!before.contains(s) && s->isVisible()) opened = s;
    ASSERT_NE(opened, nullptr) << "no window";
    ++windows;
    QWidget* form = opened->widget();
    const QList<QMenu*> merged = MergedMenus(*main_, form);
    // Letters used twice inside one drop-down menu are not clashes: the
    // letter moves between the items (ALetterUsedTwiceInAMenuReachesEachItem).
    const QStringList clashes = MnemonicClashes(form, merged);
    EXPECT_TRUE(clashes.isEmpty()) << form->windowTitle().toStdString() << ":\n  "
                                   << clashes.join(QStringLiteral("\n  ")).toStdString();

    // Letters of the frame's menus that the window also uses go to the
    // window while it has the focus.
    main_->MdiArea()->setActiveSubWindow(opened);
    QWidget* focus = form->focusWidget() ? form->focusWidget() : form;
    const QSet<QChar> frameLetters = MainMenuLetters(*main_, merged);
    QList<TMnemonic> scratch;
    for (const TMnemonic& m : WindowMnemonics(form)) {
      if (!frameLetters.contains(m.key) || !m.widget || !m.widget->isVisible() || !m.widget->isEnabled()) continue;
      const TMnemonic* target = ChildMnemonicTarget(focus, m.key, scratch);
      ASSERT_NE(target, nullptr) << "Alt+" << QString(m.key).toStdString() << " goes to the main menu";
      EXPECT_TRUE(target->widget && (form == target->widget || form->isAncestorOf(target->widget)));
    }
    opened->close();
    settle();
  }
  EXPECT_GE(windows, 20);
}

// The notes menus repeat a letter ("&Bullets", "Paragraph &Borders..."):
// each press moves on to the next item with it, and Enter chooses it.
TEST_F(Accelerators, ALetterUsedTwiceInAMenuReachesEachItem) {
  main_->ClientsEditClick();
  settle();
  ASSERT_NE(fmClient, nullptr);
  QMenu* format = nullptr;
  for (QMenu* m : fmClient->findChildren<QMenu*>())
    if (m->objectName() == QLatin1String("Format1")) format = m;
  ASSERT_NE(format, nullptr);
  QStringList repeats = MenuMnemonicRepeats(fmClient);
  ASSERT_FALSE(repeats.filter(QStringLiteral("Bullets")).isEmpty()) << repeats.join(QStringLiteral("\n")).toStdString();
  // As while the notes are being edited.
  for (QAction* a : format->actions()) a->setEnabled(true);
  format->popup(QPoint(0, 0));
  settle();
  QStringList reached;
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(format, Qt::Key_B);
    reached << (format->activeAction() ? format->activeAction()->text() : QString());
  }
  EXPECT_EQ(reached, (QStringList{QStringLiteral("&Bullets"), QStringLiteral("Paragraph &Borders..."), QStringLiteral("&Bullets")}));
  EXPECT_TRUE(format->isVisible()) << "a repeated letter only moves, it chooses nothing";
  format->close();
  settle();
}

TEST_F(Accelerators, AltSSavesTheClientAndAnUnusedLetterStillOpensTheMainMenu) {
  main_->ClientsEditClick();
  settle();
  ASSERT_NE(fmClient, nullptr);
  TfmClient& w = *fmClient;
  TDBEdit* last = w.Edit(QStringLiteral("LastName"));
  ASSERT_NE(last, nullptr);
  last->setFocus();
  settle();
  ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(last));
  // The user types a new last name and presses Alt+S.
  PressKey(last, Qt::Key_End);
  QTest::keyClicks(last, QStringLiteral("s"));
  ASSERT_EQ(w.DBclient.State(), dsEdit);
  const QString typed = last->text();
  PressKey(last, Qt::Key_S, Qt::AltModifier);
  settle();
  EXPECT_EQ(w.DBclient.State(), dsBrowse) << "Alt+S saved the client";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the main menu's Setup stayed closed";
  TTable client;
  client.setDatabaseName(QStringLiteral("dbKLDS"));
  client.setTableName(QStringLiteral("CLIENT"));
  client.Open();
  ASSERT_TRUE(client.FindKey({1}));
  EXPECT_EQ(client.FieldByName(QStringLiteral("LastName"))->AsString(), typed) << "no letter was typed into the box";
  client.Close();

  // A letter the window does not use is the main menu's: Alt+W opens Window.
  w.Edit(QStringLiteral("LastName"))->setFocus();
  settle();
  QList<TMnemonic> scratch;
  ASSERT_EQ(ChildMnemonicTarget(QApplication::focusWidget(), QLatin1Char('W'), scratch), nullptr);
  QWidget* popup = nullptr;
  QTimer::singleShot(0, [&popup] {
    popup = QApplication::activePopupWidget();
    if (popup) popup->close();
  });
  PressKey(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
  settle();
  if (!popup) popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup, main_->Menu(QStringLiteral("Window1")));
  popup->close();
  settle();
}

// Every button with a pop-up menu in the windows the commands open (the
// centre's New among them): Tab or its letter reaches it, Alt+Down opens
// its menu, Space, Enter and its letter do too when the button does nothing
// else, and Down moves in the open menu.
TEST_F(Accelerators, EveryButtonsMenuOpensFromTheKeyboard) {
  int buttons = 0;
  QStringList problems;
  for (const TCommandDef& c : MainCommands()) {
    if (c.hidden || c.kind == TCommandKind::Own) continue;
    const QString item = QLatin1String(c.name);
    const QList<QMdiSubWindow*> before = main_->MdiArea()->subWindowList();
    bool modal = false;
    {
      TModalScript script;
      script.next([&](TForm& f) {
        modal = true;
        for (const QString& p : ButtonMenuProblems(&f, buttons)) problems << item + QStringLiteral(": ") + p;
        return int(mrCancel);
      });
      main_->Item(item)->trigger();
      settle();
    }
    if (modal) continue;
    for (QMdiSubWindow* s : main_->MdiArea()->subWindowList()) {
      if (before.contains(s) || !s->isVisible()) continue;
      main_->MdiArea()->setActiveSubWindow(s);
      settle();
      for (const QString& p : ButtonMenuProblems(s->widget(), buttons)) problems << item + QStringLiteral(": ") + p;
      s->close();
      settle();
    }
  }
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
  EXPECT_GE(buttons, 8);
}
