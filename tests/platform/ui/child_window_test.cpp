/*
 * Tests the helper that opens one MDI child per command. The opener disables the command's action
 * and speed button while the child lives, and a second call brings back the live instance. Closing
 * the child clears the global pointer and enables the commands again. The test child hooks a
 * shared timer event when created, lets it tick only while active, and logs its close and destroy
 * so their order can be checked. Frame holds the main window, MDI area, commands and timer list,
 * and its settle() flushes queued and deferred-delete events so freed windows are gone before the
 * checks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QToolButton>

#include "platform/ui/child_window.h"
#include "platform/ui/timer_list.h"
#include "support/scripted_dialogs.h"

namespace {

// A child window taking over a shared timer event as the windows do.
class TfmChild : public TForm {
  Q_OBJECT
 public:
  // Neither pointer is owned by the form; both point into the Frame that created it.
  TfmChild(TTimerEvent* ev, QStringList* log) : ev_(ev), log_(log) {}
  // When true, FormCloseQuery vetoes the close; the first test uses it to show that a refused
  // close leaves the command disabled and the global pointer set.
  bool refuseClose = false;

 protected:
  // Installs an empty handler owned by this form, so the shared event has a handler only while the
  // form lives; the second test expects HasHandler() to be false once the form is freed.
  void FormCreate() override { ev_->SetOnTimer([] {}, this); }
  // Only the active child lets the shared timer tick; when another child takes the activation,
  // FormDeactivate stops it.
  void FormActivate() override { ev_->SetEnabled(true); }
  void FormDeactivate() override { ev_->SetEnabled(false); }
  void FormCloseQuery(bool& canClose) override { canClose = !refuseClose; }
  // Runs before FormDestroy, so the log reads "Close" then "Destroy".
  void FormClose(TCloseAction&) override {
    ev_->SetEnabled(false);
    *log_ << "Close";
  }
  void FormDestroy() override { *log_ << "Destroy"; }

 private:
  TTimerEvent* ev_;
  QStringList* log_;
};

// Passed by reference to OpenChildWindow, which the tests expect to set on open, keep on a
// repeated open and reset to null once the child closes.
TfmChild* fmChild = nullptr;

struct Frame {
  QWidget main;
  QMdiArea* area = new QMdiArea(&main);
  QAction ClientsEdit{"&Clients"};
  QToolButton* ClientsEditSBtn = new QToolButton(&main);
  TTimerList timers;
  // Declared after timers, so the list exists when this initializer runs.
  TTimerEvent* ev = timers.Add("ClientNotesSBTimer", 1000);
  QStringList log;
  // Shown and sized so the MDI area can activate subwindows as a visible window would.
  Frame() {
    main.resize(800, 600);
    area->resize(800, 600);
    main.show();
  }
  // Set from inside the factory, so it records the cursor state during creation rather than after
  // it.
  bool busyWhileCreating = false;
  void ClientsEditClick() {
    OpenChildWindow<TfmChild>(area, fmChild, &ClientsEdit, ClientsEditSBtn, [this] {
      busyWhileCreating = BusyCursorShown();
      return CreateForm<TfmChild>(ev, &log);
    });
  }
  // processEvents delivers queued activation and close events; deferred deletions are forced
  // explicitly, then a second pass handles anything those deletions posted.
  void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
};

}  // namespace

TEST(ChildWindow, OpenDisablesCommandsAndCloseFreesAndEnablesThem) {
  Frame fr;
  ScriptedDialogs dlg;
  // With no child open, nothing blocks and no message appears.
  EXPECT_FALSE(CloseAllChildrenFirst(fr.area));
  EXPECT_TRUE(dlg.messages().empty());

  fr.ClientsEditClick();
  ASSERT_NE(fmChild, nullptr);
  // QPointer lets the later check see the form's deletion without touching freed memory.
  QPointer<TfmChild> child = fmChild;
  EXPECT_TRUE(ChildIsOpen(&fr.ClientsEdit));
  EXPECT_FALSE(fr.ClientsEditSBtn->isEnabled());
  EXPECT_TRUE(child->isVisible());
  EXPECT_EQ(fr.area->subWindowList().size(), 1);
  EXPECT_TRUE(fr.busyWhileCreating);
  // The busy cursor seen during creation must be gone once the opener returns.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Calling the opener again brings up the same window.
  fr.ClientsEditClick();
  EXPECT_EQ(fmChild, child.data());
  EXPECT_EQ(fr.area->subWindowList().size(), 1);

  // While it is open the restructuring tools refuse.
  EXPECT_TRUE(CloseAllChildrenFirst(fr.area));
  ASSERT_EQ(dlg.messages().size(), 1u);
  EXPECT_EQ(dlg.last(), "Close all open windows first then retry");
  EXPECT_EQ(dlg.messages()[0].type, mtWarning);

  // A refused close changes nothing.
  child->refuseClose = true;
  // The veto makes Close() return false and leaves everything as it was.
  EXPECT_FALSE(child->Close());
  EXPECT_TRUE(ChildIsOpen(&fr.ClientsEdit));
  EXPECT_EQ(fmChild, child.data());

  child->refuseClose = false;
  // Closing through the subwindow frame must take the same path as the form's own Close.
  EXPECT_TRUE(child->MdiChild()->close());  // the child window's close box
  EXPECT_FALSE(ChildIsOpen(&fr.ClientsEdit));
  EXPECT_TRUE(fr.ClientsEditSBtn->isEnabled());
  EXPECT_EQ(fmChild, nullptr);
  EXPECT_FALSE(CloseAllChildrenFirst(fr.area));
  // The form is only deleted through deferred delete, so isNull() is checked after settling.
  fr.settle();
  EXPECT_TRUE(child.isNull());
  EXPECT_TRUE(fr.area->subWindowList().isEmpty());
  EXPECT_EQ(fr.log, QStringList({"Close", "Destroy"}));

  // The command works again and makes a new instance.
  fr.ClientsEditClick();
  ASSERT_NE(fmChild, nullptr);
  EXPECT_TRUE(ChildIsOpen(&fr.ClientsEdit));
  // Closes every child and returns true because none vetoed.
  EXPECT_TRUE(CloseAllChildWindows(fr.area));
  EXPECT_EQ(fmChild, nullptr);
  EXPECT_FALSE(ChildIsOpen(&fr.ClientsEdit));
  fr.settle();
}

TEST(ChildWindow, ActivationDrivesSharedTimerAndFreeingDropsHandler) {
  Frame fr;
  fr.ClientsEditClick();
  ASSERT_NE(fmChild, nullptr);
  fr.area->setActiveSubWindow(fmChild->MdiChild());
  fr.settle();
  EXPECT_TRUE(fmChild->IsActive());
  EXPECT_TRUE(fr.ev->Enabled());
  EXPECT_TRUE(fr.ev->HasHandler());

  // A second child takes the activation: the first one's timer stops.
  auto* other = CreateForm<TForm>();
  fr.area->addSubWindow(other);
  other->MdiChild()->show();
  fr.area->setActiveSubWindow(other->MdiChild());
  fr.settle();
  EXPECT_FALSE(fmChild->IsActive());
  EXPECT_FALSE(fr.ev->Enabled());

  fr.area->setActiveSubWindow(fmChild->MdiChild());
  fr.settle();
  EXPECT_TRUE(fr.ev->Enabled());
  fmChild->Close();
  fr.settle();
  EXPECT_FALSE(fr.ev->Enabled());
  // Freeing the form removed its handler from the shared event.
  EXPECT_FALSE(fr.ev->HasHandler());  // no tick can reach the freed window
  // Never closed, so it is freed by hand.
  other->Free();
}
TEST(ChildWindow, WindowListMenuShowsOpenChildren) {
  Frame fr;
  QMenu Window1("&Window");
  Window1.addAction("&Cascade");
  AttachWindowListMenu(&Window1, fr.area);
  fr.ClientsEditClick();
  fmChild->SetCaption("Client Information");
  auto* other = CreateForm<TForm>();
  other->SetCaption("Zip Codes");
  fr.area->addSubWindow(other);
  other->MdiChild()->show();
  fr.area->setActiveSubWindow(other->MdiChild());
  fr.settle();
  // Emitting aboutToShow rebuilds the list; separators are skipped and a checked entry is marked
  // with "*".
  auto titles = [&] {
    emit Window1.aboutToShow();
    QStringList t;
    for (QAction* a : Window1.actions())
      if (!a->isSeparator()) t << a->text() + (a->isChecked() ? "*" : "");
    return t;
  };
  // Cascade stays first, each child gets an "&n" accelerator in area order, and only the active
  // child is checked.
  EXPECT_EQ(titles(), QStringList({"&Cascade", "&1 Client Information", "&2 Zip Codes*"}));
  // The separator after Cascade sits at index 1, so index 2 is the first child's entry; triggering
  // it activates that child.
  Window1.actions().at(2)->trigger();
  EXPECT_EQ(fr.area->activeSubWindow(), fmChild->MdiChild());
  fmChild->Close();
  fr.settle();
  // After the close the remaining child is renumbered to "&1"; the check mark is stripped because
  // which entry is active does not matter here.
  EXPECT_EQ(titles().mid(1).join("|").remove("*"), "&1 Zip Codes");
  other->Free();
}

#include "child_window_test.moc"
