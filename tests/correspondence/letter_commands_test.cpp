/*
 * Drives a live main window with the letter commands registered. Each queue menu item must open
 * its window, stay disabled while that window is open, and be enabled again once it closes, with
 * the global instance cleared. The test also checks that the style commands exist, that each
 * listed help context resolves to its page, and that letter queue buttons expose their captions as
 * accessible names. settle() runs between steps so closed windows are really freed.
 */
#include <QAction>
#include <QDir>
#include <iostream>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>

#include "core/main/main_window.h"
#include "correspondence/labels/style_windows.h"
#include "correspondence/letters/letter_commands.h"
#include "correspondence/queues/queue_windows.h"
#include "correspondence_fixture.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/timer_list.h"
#include "platform/win/crash_handler.h"
#include "platform/win/help.h"
#include "support/scripted_dialogs.h"

namespace {

// processEvents alone does not deliver deferred deletes, so they are sent explicitly. The second
// pass handles whatever those deletions posted.
void settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

TEST_F(CorrespondenceTest, MenuItemsAndToolButtonsOpenTheWindows) {
  ScriptedDialogs dialogs;
  QStringList errors;
  // Collects uncaught errors for the failure messages; the handler is removed again at the end.
  SetUncaughtErrorHandler([&](const QString& e) { errors << e; });
  auto* main = new TfmMain;
  // Turns off stored form placement and the start-up timer so neither acts during the test.
  main->FormStorage1->SetActive(false);
  main->SystemInitializationTimer->SetEnabled(false);
  main->show();
  RegisterLetterCommands(*main);

  struct Child {
    const char* item;
    std::function<TForm*()> instance;
    const char* caption;
  };
  // The lambdas read the globals at call time, so after a close they report nullptr.
  const Child children[] = {{"Letters1", [] { return fmLetterq; }, "Letter Queue"},
                            {"Labels1", [] { return fmLabelq; }, "Label Queue"},
                            {"Envelopes1", [] { return fmEnvelopeq; }, "Envelope Queue"}};
  for (const Child& c : children) {
    main->Click(c.item);
    settle();
    ASSERT_TRUE(c.instance()) << c.item << errors.join("|").toStdString();
    EXPECT_EQ(c.instance()->Caption(), c.caption);
    EXPECT_FALSE(main->Item(c.item)->isEnabled()) << c.item;
    c.instance()->Close();
    settle();
    EXPECT_TRUE(main->Item(c.item)->isEnabled()) << c.item;
    EXPECT_EQ(c.instance(), nullptr);
  }

  // The style windows are modal commands of the Setup menu and tool panel.
  EXPECT_TRUE(main->HasCommand("LabelStyles1"));
  EXPECT_TRUE(main->HasCommand("EnvelopeStyles1"));
  delete main;
  settle();
  EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
  SetUncaughtErrorHandler(nullptr);
}

TEST(LetterHelp, EveryWindowsContextOpensItsPage) {
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  const std::pair<int, const char*> pages[] = {{4000, "quick_write.html"},   {4011, "qw_editor.html"},
                                               {4012, "label_styles.html"},  {4013, "envelope_styles.html"},
                                               {4014, "letter_queue.html"},  {4015, "label_queue.html"},
                                               {4016, "envelope_queue.html"}, {4017, "wp_defaults.html"}};
  for (const auto& [context, page] : pages)
    EXPECT_TRUE(HelpPageFor(context).toLocalFile().endsWith(QLatin1String(page))) << context;
  SetHelpFile(QString());
}

TEST_F(CorrespondenceTest, QueueControlsCarryTheirNamesAndCaptions) {
  auto* w = CreateForm<TfmLetterq>(nullptr);
  EXPECT_EQ(w->HelpContext, 4014);
  for (QPushButton* b : {w->EditBtn, w->DeleteBtn, w->SingleBtn, w->RangeBtn, w->AllBtn}) {
    QString caption = b->text();
    // The caption is copied and its '&' mnemonic marker removed, e.g. "&Edit" becomes "Edit".
    EXPECT_EQ(b->accessibleName(), caption.remove('&')) << b->objectName().toStdString();
  }
  EXPECT_EQ(w->findChild<QPushButton*>("SingleBtn"), w->SingleBtn);
  w->Free();
}

}  // namespace
