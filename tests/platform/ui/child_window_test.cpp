#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QToolButton>

#include "platform/ui/child_window.h"
#include "platform/ui/timer_list.h"
#include "support/scripted_dialogs.h"

namespace {

// A child window taking over a shared timer event as the windows do.
class TfmChild : public TForm {
  Q_OBJECT
 public:
  TfmChild(TTimerEvent* ev, QStringList* log) : ev_(ev), log_(log) {}
  bool refuseClose = false;

 protected:
  void FormCreate() override { ev_->SetOnTimer([] {}, this); }
  void FormActivate() override { ev_->SetEnabled(true); }
  void FormDeactivate() override { ev_->SetEnabled(false); }
  void FormCloseQuery(bool& canClose) override { canClose = !refuseClose; }
  void FormClose(TCloseAction&) override {
    ev_->SetEnabled(false);
    *log_ << "Close";
  }
  void FormDestroy() override { *log_ << "Destroy"; }

 private:
  TTimerEvent* ev_;
  QStringList* log_;
};

TfmChild* fmChild = nullptr;

struct Frame {
  QWidget main;
  QMdiArea* area = new QMdiArea(&main);
  QAction ClientsEdit{"&Clients"};
  QToolButton* ClientsEditSBtn = new QToolButton(&main);
  TTimerList timers;
  TTimerEvent* ev = timers.Add("ClientNotesSBTimer", 1000);
  QStringList log;
  Frame() {
    main.resize(800, 600);
    area->resize(800, 600);
    main.show();
  }
  void ClientsEditClick() {
    OpenChildWindow<TfmChild>(area, fmChild, &ClientsEdit, ClientsEditSBtn,
                              [this] { return CreateForm<TfmChild>(ev, &log); });
  }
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
  EXPECT_FALSE(CloseAllChildrenFirst(fr.area));
  EXPECT_TRUE(dlg.messages().empty());

  fr.ClientsEditClick();
  ASSERT_NE(fmChild, nullptr);
  QPointer<TfmChild> child = fmChild;
  EXPECT_TRUE(ChildIsOpen(&fr.ClientsEdit));
  EXPECT_FALSE(fr.ClientsEditSBtn->isEnabled());
  EXPECT_TRUE(child->isVisible());
  EXPECT_EQ(fr.area->subWindowList().size(), 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // While it is open the restructuring tools refuse.
  EXPECT_TRUE(CloseAllChildrenFirst(fr.area));
  ASSERT_EQ(dlg.messages().size(), 1u);
  EXPECT_EQ(dlg.last(), "Close all open windows first then retry");
  EXPECT_EQ(dlg.messages()[0].type, mtWarning);

  // A refused close changes nothing.
  child->refuseClose = true;
  EXPECT_FALSE(child->Close());
  EXPECT_TRUE(ChildIsOpen(&fr.ClientsEdit));
  EXPECT_EQ(fmChild, child.data());

  child->refuseClose = false;
  EXPECT_TRUE(child->MdiChild()->close());  // the child window's close box
  EXPECT_FALSE(ChildIsOpen(&fr.ClientsEdit));
  EXPECT_TRUE(fr.ClientsEditSBtn->isEnabled());
  EXPECT_EQ(fmChild, nullptr);
  EXPECT_FALSE(CloseAllChildrenFirst(fr.area));
  fr.settle();
  EXPECT_TRUE(child.isNull());
  EXPECT_TRUE(fr.area->subWindowList().isEmpty());
  EXPECT_EQ(fr.log, QStringList({"Close", "Destroy"}));

  // The command works again and makes a new instance.
  fr.ClientsEditClick();
  ASSERT_NE(fmChild, nullptr);
  EXPECT_TRUE(ChildIsOpen(&fr.ClientsEdit));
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
  EXPECT_FALSE(fr.ev->HasHandler());  // no tick can reach the freed window
  other->Free();
}
#include "child_window_test.moc"
