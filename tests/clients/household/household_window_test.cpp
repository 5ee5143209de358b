// The household commands driven from an open client window: Delete purges
// through the purge window, Move to Dependent moves through the move window,
// the tag and summary commands open their dialogs, while the window keeps
// its own tables open on the same files.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "clients/client_commands.h"
#include "clients/client_window.h"
#include "clients/lookup/client_lookup.h"
#include "clients/move/client_move.h"
#include "clients/purge/client_purge_window.h"
#include "clients/summary/client_summary.h"
#include "clients/tags/tag_update.h"
#include "core/main/main_window.h"
#include "household_fixture.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"

namespace household_test {
namespace {

// Runs pending events, then the deferred deletions queued by deleteLater, then events again, so
// windows closed or freed in one step are really gone before the next step looks at them.
void settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

class HouseholdWindowTest : public HouseholdTest {
 protected:
  void SetUp() override {
    HouseholdTest::SetUp();
    person(20, 0, "Baker", "Bob");
    person(20, 1, "Baker", "Kim");
    person(30, 0, "Cole", "Cy");
    person(40, 0, "Dunn", "Di");
    personRows(30, 0);
    personRows(40, 0);
    // Removes the window's saved DBclient_IndexName value so a value stored by an earlier run
    // cannot change how this window opens.
    TFormStorage(nullptr, "ClientWindow").DeleteValue("DBclient_IndexName");
    main = new TfmMain;
    main->FormStorage1->SetActive(false);
    main->State.UserIni = std::make_unique<TIniFile>(dir.file("ZOZUV.INI"));
    main->State.DB1.setDirectory(folders[Database::KLDS]);
    main->State.DBIMG.setDirectory(folders[Database::IMAGING]);
    main->State.SHDB.setDirectory(folders[Database::SHARED]);
    main->State.CMDB.setDirectory(folders[Database::CONTACT]);
    // The move, purge, tag and summary hooks are set before the client window opens; TearDown
    // clears each of them again so later tests start without them.
    RegisterClientCommands(*main);
    SetClientMove(RunClientMove);
    SetClientPurge(RunClientPurgeWindow);
    // Each hook counts in opened before showing its dialog, so the tag and summary test can tell
    // that both commands reached their hooks.
    SetClientWindowCommand("GlobalUpdateTags1", [this](TfmClient& w) {
      ++opened;
      ShowTagUpdate(&w);
    });
    SetClientWindowCommand("ClientSummary1", [this](TfmClient& w) {
      ++opened;
      ShowClientSummary(w);
    });
    main->EnableMainMenus(true);
    main->show();
    main->SystemInitializationTimer->SetEnabled(false);
    settle();
    main->Click("ClientsEdit");
    settle();
    // A failed assertion here ends the test before any step uses a null client window.
    ASSERT_NE(fmClient, nullptr);
  }
  void TearDown() override {
    SetClientMove({});
    SetClientPurge({});
    SetClientWindowCommand("GlobalUpdateTags1", {});
    SetClientWindowCommand("ClientSummary1", {});
    // Subwindows are closed and settled before the main window is deleted, so their deferred
    // deletion runs while their parent still exists.
    for (QMdiSubWindow* s : main->MdiArea()->subWindowList()) s->close();
    settle();
    delete main;
    settle();
  }
  TfmMain* main = nullptr;
  int opened = 0;
};

TEST_F(HouseholdWindowTest, DeleteAndMoveRunWhileTheWindowHoldsItsTables) {
  TfmClient* w = fmClient;
  w->GotoContact(30, 0);
  // A purge that fails (a damaged tracking table) keeps the client, its
  // LCLIENT row included.
  {
    TTransaction tr;
    tr.AddTable("dbKLDS", "UNDERW");
    tr.Start();
    tr.Exec("UNDERW", "ALTER TABLE %t RENAME COLUMN DependentID TO DepID");
    tr.Commit();
  }
  // Two answers are queued, one for each confirmation the delete asks; the successful run below
  // shows exactly these two messages.
  dlg.answer(mrYes);
  dlg.answer(mrYes);
  w->DeleteBtnClick();
  EXPECT_TRUE(dlg.last().startsWith("Error deleting data from UNDERW")) << dlg.last().toStdString();
  EXPECT_EQ(countOf("CLIENT", 30, 0), 1);
  EXPECT_EQ(countOf("LCLIENT", 30, 0), 1);
  {
    TTransaction tr;
    tr.AddTable("dbKLDS", "UNDERW");
    tr.Start();
    tr.Exec("UNDERW", "ALTER TABLE %t RENAME COLUMN DepID TO DependentID");
    tr.Commit();
  }
  // Cleared so the message count below holds only the second delete's.
  dlg.clear();
  // The window is placed on client 30 again after the failed delete before trying once more.
  w->GotoContact(30, 0);
  dlg.answer(mrYes);
  dlg.answer(mrYes);
  w->DeleteBtnClick();
  EXPECT_EQ(dlg.messages().size(), 2u) << dlg.last().toStdString();
  for (const schema::TableDef* t : keyedTables()) EXPECT_EQ(count(t->name, "ClientID = 30"), 0) << t->name.toStdString();

  w->GotoContact(40, 0);
  TModalScript script;
  script.expect<TfmClientLookup>([](TfmClientLookup& f) {
    f.ClientID = 20;
    f.DependentID = 0;
    return mrOk;
  });
  // The lookup script picks household 20 as the target and the queued Yes confirms the move.
  dlg.answer(mrYes);
  w->Action("MoveToDependent1")->trigger();
  EXPECT_EQ(dlg.last(), kMoveCompleted);
  EXPECT_EQ(count("CLIENT", "ClientID = 40"), 0);
  // Household 20 already has dependent 1, so client 40 arrives as dependent 2, one above the
  // highest.
  EXPECT_EQ(countOf("DEPEND", 20, 2), 1);
  EXPECT_EQ(countOf("POLICY", 20, 2), 1);
  EXPECT_EQ(countOf("CIMAGE", 20, 2), 1);
  EXPECT_EQ(countOf("ACTIVITY", 20, 2), 1);
}

TEST_F(HouseholdWindowTest, TagAndSummaryCommandsOpenTheirDialogs) {
  fmClient->GotoContact(20, 0);
  TModalScript script;
  script.expect<TfmTagUpdate>([](TfmTagUpdate& d) {
    EXPECT_EQ(d.windowTitle(), "Global Tag Update");
    EXPECT_EQ(d.HelpContext, kTagUpdateHelpContext);
    EXPECT_EQ(d.TagFrom->accessibleName(), "Tag From");
    return mrCancel;
  });
  script.expect<TfmClientSummary>([](TfmClientSummary& d) {
    // Household 20 holds Bob and his dependent Kim, so the summary lists two members.
    EXPECT_EQ(d.MemberList->count(), 2);
    return mrCancel;
  });
  fmClient->Action("GlobalUpdateTags1")->trigger();
  fmClient->Action("ClientSummary1")->trigger();
  EXPECT_EQ(opened, 2);
  // No scripted dialog is left waiting, so both dialogs were really shown.
  EXPECT_EQ(script.pending(), 0);
}

}  // namespace
}  // namespace household_test
