// The main window's shared timer events as child windows take them over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include "core/main/main_window.h"
#include "platform/ui/form_storage.h"
#include "support/scripted_dialogs.h"

namespace {

class TfmTimerUser : public TForm {
 public:
  using TForm::TForm;
  int ticks = 0;
};
TfmTimerUser* fmTimerUser = nullptr;
TfmTimerUser* fmOther = nullptr;

// Runs three rounds of posted events followed by deferred deletes, because handling one round can
// post more work. Window activation changes and the deletion of closed windows then take effect
// before the next assertion.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(SharedTimers, TakenOverWhileTheWindowIsActiveAndDroppedWhenItCloses) {
  ScriptedDialogs dlg;
  auto* main = new TfmMain;
  main->FormStorage1->SetActive(false);
  main->show();
  // Stops the start-up timer and calls the continuation directly, so start-up finishes within this
  // call.
  main->SystemInitializationTimer->SetEnabled(false);
  main->StartupContinuation();
  settle();
  TTimerEvent* notes = main->RxTimerList1->Find(QStringLiteral("ClientNotesSBTimer"));
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->Interval(), 1000);
  EXPECT_FALSE(notes->Enabled());
  // The creation callback hands the main window's notes timer to the new form, so the timer's
  // handler increments that form's tick count.
  main->RegisterChildWindow<TfmTimerUser>(QStringLiteral("ClientsEdit"), fmTimerUser, [notes, main] {
    auto* f = CreateForm<TfmTimerUser>(main);
    TakeOverTimerEvent(notes, f, [f] { ++f->ticks; });
    return f;
  });
  main->RegisterChildWindow<TfmTimerUser>(QStringLiteral("QuickDial1"), fmOther,
                                          [main] { return CreateForm<TfmTimerUser>(main); });

  main->ClientsEditClick();
  settle();
  ASSERT_NE(fmTimerUser, nullptr);
  EXPECT_TRUE(notes->Enabled());  // active
  // Fire runs the handler directly, so ticks goes from 0 to 1 without waiting out the 1000 ms
  // interval.
  notes->Fire();
  EXPECT_EQ(fmTimerUser->ticks, 1);

  main->QuickDial1Click();  // another window becomes the active one
  settle();
  EXPECT_FALSE(notes->Enabled());
  // Making the first window active again switches the timer back on.
  main->MdiArea()->setActiveSubWindow(fmTimerUser->MdiChild());
  settle();
  EXPECT_TRUE(notes->Enabled());

  fmTimerUser->Close();
  settle();
  EXPECT_FALSE(notes->Enabled());
  EXPECT_FALSE(notes->HasHandler());  // no tick reaches a freed window
  // After the close, firing must reach no handler, and the timer keeps its own interval.
  notes->Fire();
  EXPECT_EQ(notes->Interval(), 1000);
  // Closes the remaining child windows and settles before the main window is deleted.
  for (QMdiSubWindow* s : main->MdiArea()->subWindowList()) s->close();
  settle();
  delete main;
  settle();
}

}  // namespace
