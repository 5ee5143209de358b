// Every key that a hint, a caption, a menu item or a help text of the
// client, core and correspondence windows promises does what it says: a
// table of cases (window, control, key, what opens or changes), each key
// pressed as the window system delivers it to the control that has the
// focus.
#include "program_fixture.h"

#include <QDialog>
#include <QListWidget>
#include <QSignalSpy>
#include <QTimer>

#include "clients/client_window.h"
#include "clients/lookup/client_lookup.h"
#include "clients/summary/client_summary.h"
#include "core/main/main_window.h"
#include "correspondence/letters/quick_write_window.h"
#include "correspondence/mailing/list_import.h"
#include "correspondence/member_labels/member_list_dialog.h"
#include "platform/ui/data_controls.h"

using namespace app_test;

namespace {

QMdiSubWindow* NewSubWindow(TfmMain& main, const QList<QMdiSubWindow*>& before) {
  for (QMdiSubWindow* s : main.MdiArea()->subWindowList())
    if (!before.contains(s) && s->isVisible()) return s;
  return nullptr;
}

// Presses a key on the control as the user does, with the control's window
// the active one; a pop-up menu or a dialog of the toolkit (a file chooser)
// the key opens is noted by its class and closed.
QString PressOn(QWidget* control, const QKeySequence& key) {
  QApplication::setActiveWindow(control->window());
  control->setFocus(Qt::OtherFocusReason);
  settle();
  QString popup;
  QTimer::singleShot(0, [&popup] {
    if (QWidget* p = QApplication::activePopupWidget()) {
      popup = QLatin1String(p->metaObject()->className());
      p->close();
    } else if (QWidget* m = QApplication::activeModalWidget()) {
      popup = QLatin1String(m->metaObject()->className());
      if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
      else m->close();
    }
  });
  const QKeyCombination k = key[0];
  QTest::keyClick(control, k.key(), k.keyboardModifiers());
  settle();
  return popup;
}

}  // namespace

class PromisedKeys : public Program {};

// The main window's menu items that open a child window, by their keys.
TEST_F(PromisedKeys, TheFramesMenuKeysOpenTheirWindows) {
  int keys = 0;
  for (const TCommandDef& c : MainCommands()) {
    if (c.kind != TCommandKind::Child || c.hidden || !*c.shortcut) continue;
    SCOPED_TRACE(c.name);
    const QList<QMdiSubWindow*> before = main_->MdiArea()->subWindowList();
    PressOn(main_->MdiArea(), QKeySequence(QLatin1String(c.shortcut)));
    QMdiSubWindow* opened = NewSubWindow(*main_, before);
    ASSERT_NE(opened, nullptr) << c.shortcut << " opened nothing";
    // The window of the item: its menu item is disabled while it is open.
    EXPECT_FALSE(main_->Item(QLatin1String(c.name))->isEnabled());
    opened->close();
    settle();
    ++keys;
  }
  EXPECT_GE(keys, 5);
}

// The client window's menu keys, pressed in the last-name box.
TEST_F(PromisedKeys, TheClientWindowsMenuKeys) {
  struct TKeyCase {
    const char* item;     // the menu item whose caption shows the key
    const char* key;
    const char* opens;    // the modal window's class, or "" for a child window
  } cases[] = {
      {"Find1", "Ctrl+F", "TfmFindLastName"},
      {"PhoneticSearch1", "Ctrl+S", "TfmClientSoundex"},
      {"ClientSummary1", "Shift+F1", "TfmClientSummary"},
      {"ClientLabels1", "Shift+F2", "TfmMemberList"},
      {"ClientEnvelopes1", "Shift+F3", "TfmMemberList"},
      {"ImportUtility1", "Shift+F4", "TfmSchemaMain"},
      {"Import1", "Shift+F5", "QFileDialog"},  // the file to import is chosen first
      {"QuickWrite1", "Ctrl+Q", "TfmQuickWrite"},
      {"ProductControlCenter1", "Ctrl+P", ""},
  };
  main_->ClientsEditClick();
  settle();
  ASSERT_NE(fmClient, nullptr);
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(c.item);
    QAction* item = fmClient->Action(QLatin1String(c.item));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(QLatin1String(c.key))) << "the caption shows another key";
    QSignalSpy spy(item, &QAction::triggered);
    TModalScript script;
    for (int i = 0; i < 3; ++i) script.answer(mrCancel);
    const QList<QMdiSubWindow*> before = main_->MdiArea()->subWindowList();
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(fmClient->parentWidget()));
    const QString toolkit = PressOn(fmClient->Edit(QStringLiteral("LastName")), QKeySequence(QLatin1String(c.key)));
    EXPECT_EQ(spy.count(), 1);
    if (*c.opens) {
      EXPECT_EQ(script.shown().value(0, toolkit), QLatin1String(c.opens));
    } else {
      QMdiSubWindow* opened = NewSubWindow(*main_, before);
      EXPECT_NE(opened, nullptr);
      if (opened) opened->close();
    }
    settle();
  }
  // "Sort By" (Shift+Ctrl+F10) pops its menu up.
  QWidget* box = fmClient->Edit(QStringLiteral("LastName"));
  EXPECT_EQ(PressOn(box, QKeySequence(QStringLiteral("Shift+Ctrl+F10"))), "QMenu");
}

// The hints of single controls.
TEST_F(PromisedKeys, TheHintsOfTheControls) {
  // "Enter the value to search, then press the Tab Key": Tab runs the search.
  auto* soundex = CreateForm<TfmClientSoundex>(main_);
  soundex->show();
  settle();
  EXPECT_EQ(soundex->SearchValue->toolTip(), "Enter the value to search, then press the Tab Key");
  QApplication::setActiveWindow(soundex);
  soundex->SearchValue->setFocus();
  QTest::keyClicks(soundex->SearchValue, "Whitfeld");
  EXPECT_EQ(soundex->ResultList->count(), 0);
  QTest::keyClick(soundex->SearchValue, Qt::Key_Tab);
  settle();
  ASSERT_GT(soundex->ResultList->count(), 0);
  EXPECT_TRUE(soundex->ResultList->item(0)->text().contains("Whitfield")) << soundex->ResultList->item(0)->text().toStdString();
  soundex->Free();

  // "To select more than one member, press Ctrl then click".
  auto* summary = new TfmClientSummary(main_, 1, 0);
  summary->show();
  settle();
  QListWidget* members = summary->MemberList;
  EXPECT_EQ(members->toolTip(), "To select more than one member, press Ctrl then click");
  ASSERT_GE(members->count(), 2);
  QApplication::setActiveWindow(summary);
  const auto click = [members](int row, Qt::KeyboardModifiers mods) {
    const QRect r = members->visualItemRect(members->item(row));
    QTest::mouseClick(members->viewport(), Qt::LeftButton, mods, r.center());
  };
  click(0, Qt::NoModifier);
  click(1, Qt::ControlModifier);
  EXPECT_EQ(members->selectedItems().size(), 2);
  click(1, Qt::NoModifier);
  EXPECT_EQ(members->selectedItems().size(), 1);
  summary->Free();

  // "Press F1 for help on tags" in the mass-mailing window's tag box.
  const QList<QMdiSubWindow*> before = main_->MdiArea()->subWindowList();
  main_->Item(QStringLiteral("MassMailing2"))->trigger();
  settle();
  QMdiSubWindow* mass = NewSubWindow(*main_, before);
  ASSERT_NE(mass, nullptr);
  auto* tag = mass->widget()->findChild<QLineEdit*>(QStringLiteral("db_tag"));
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->toolTip(), "Press F1 for help on tags");
  HelpWindow()->clear();
  main_->MdiArea()->setActiveSubWindow(mass);
  PressOn(tag, QKeySequence(Qt::Key_F1));
  EXPECT_EQ(HelpWindow()->source(), HelpPageFor(tag->property("HelpContext").toInt()));
  EXPECT_NE(HelpWindow()->source(), HelpPageFor(static_cast<TForm*>(mass->widget())->HelpContext));
  HelpWindow()->close();
  mass->close();
  settle();
}

// Help > How To Use Help: F1 in any window, Alt+Left and Alt+Right between
// the pages read, Ctrl+F finds text on the page shown.
TEST_F(PromisedKeys, TheHelpWindowsKeys) {
  main_->Item(QStringLiteral("HowToUseHelp1"))->trigger();
  settle();
  QTextBrowser* help = HelpWindow();
  const QString how = help->toPlainText();
  for (const char* promise : {"F1", "Alt+Left", "Alt+Right", "Ctrl+F"}) EXPECT_TRUE(how.contains(promise)) << promise;

  main_->ClientsEditClick();
  settle();
  ASSERT_NE(fmClient, nullptr);
  PressOn(fmClient->Edit(QStringLiteral("LastName")), QKeySequence(Qt::Key_F1));
  const QUrl clientPage = help->source();
  EXPECT_EQ(clientPage, HelpPageFor(fmClient->HelpContext));
  ASSERT_TRUE(ShowHelpContext(0));
  const QUrl contents = help->source();
  ASSERT_NE(contents, clientPage);
  PressOn(help, QKeySequence(QStringLiteral("Alt+Left")));
  EXPECT_EQ(help->source(), clientPage);
  PressOn(help, QKeySequence(QStringLiteral("Alt+Right")));
  EXPECT_EQ(help->source(), contents);

  ASSERT_TRUE(ShowHelpContext(fmClient->HelpContext));
  const QString word = help->toPlainText().split(QRegularExpression("\\W+"), Qt::SkipEmptyParts).value(5);
  ASSERT_FALSE(word.isEmpty());
  dialogs_->type(word);
  PressOn(help, QKeySequence(QStringLiteral("Ctrl+F")));
  EXPECT_EQ(dialogs_->prompts.value(dialogs_->prompts.size() - 1), "Find|Find what:");
  EXPECT_EQ(help->textCursor().selectedText(), word);
  dialogs_->type("no such words on any page");
  PressOn(help, QKeySequence(QStringLiteral("Ctrl+F")));
  EXPECT_EQ(dialogs_->last(), "\"no such words on any page\" is not on this page");
  help->close();
}
