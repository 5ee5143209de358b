// Alt + the underlined letter in the child windows: no window uses a letter
// twice where both can be reached, the child's own letters win over the main
// menu's while it has the focus, and letters it does not use still open the
// main menu.
#include "program_fixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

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

void PressKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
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
    QStringList clashes = MnemonicClashes(form, merged);
    // The notes menus' own captions share a letter inside one drop-down menu;
    // Alt+letter there moves between the two items, as menus do.
    static const QList<std::pair<QString, QString>> givenPairs = {
        {QStringLiteral("\"&Bullets"), QStringLiteral("\"Paragraph &Borders...\"")},
        {QStringLiteral("\"Book&mark\""), QStringLiteral("\"&Mail Merge Field...\"")}};
    clashes.erase(std::remove_if(clashes.begin(), clashes.end(),
                                 [](const QString& c) {
                                   for (const auto& [a, b] : givenPairs)
                                     if (c.contains(a) && c.contains(b)) return true;
                                   return false;
                                 }),
                  clashes.end());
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
  PressKey(last, Qt::Key_End, Qt::NoModifier, QString());
  for (QChar ch : QStringLiteral("s"))
    PressKey(last, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  ASSERT_EQ(w.DBclient.State(), dsEdit);
  const QString typed = last->text();
  PressKey(last, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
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
  PressKey(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier, QStringLiteral("w"));
  settle();
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup, main_->Menu(QStringLiteral("Window1")));
  popup->close();
  settle();
}

TEST_F(Accelerators, AButtonsMenuOpensFromTheKeyboard) {
  main_->Products1Click();
  settle();
  ASSERT_NE(fmProductE1, nullptr);
  QPushButton* button = fmProductE1->NewEBtn;
  EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << "Tab reaches the button";
  button->setFocus();
  settle();
  // Space on the focused button opens the menu (which runs until it is closed).
  QWidget* shown = nullptr;
  QTimer::singleShot(0, [&shown] {
    shown = QApplication::activePopupWidget();
    if (shown) shown->close();
  });
  PressKey(button, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  settle();
  EXPECT_EQ(shown, fmProductE1->PopupMenuNew);
}
