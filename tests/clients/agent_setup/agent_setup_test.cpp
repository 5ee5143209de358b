// Agent Setup: the agent record and the folders of the installation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

#include "clients/agent_setup/agent_setup_dialog.h"
#include "clients/next_client_id_dialog.h"
#include "core/main/main_window.h"
#include "core/startup/app_state.h"
#include "platform/db/table.h"
#include "platform/ui/form_storage.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/test_main_window.h"

namespace {

class AgentSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.make({"AGENT"});
    // The AGENT table holds one row with Company "Old Agency". The save tests check whether that
    // value changed.
    AddRow("dbSYS", "AGENT", {{"AgentID", 1}, {"Company", "Old Agency"}});
    st = std::make_unique<TAppState>();
    // Both INI files live in the temp folder. Data and MassMail start at the test's own data
    // folders, and User starts at the temp path.
    st->StartupIni = std::make_unique<TIniFile>(tmp.file("STARTUP.INI"));
    st->UserIni = std::make_unique<TIniFile>(tmp.file("ZOZUV.INI"));
    oldData = TDataFolders::folder("dbKLDS");
    st->UserIni->WriteString("Directories", "Data", oldData);
    st->UserIni->WriteString("Directories", "MassMail", TDataFolders::folder("dbMM"));
    st->StartupIni->WriteString("Directories", "User", tmp.path());
    // All five databases are opened so the dialog can repoint them on save.
    for (TDatabase* db : {&st->DB1, &st->DBIMG, &st->MMDB, &st->CMDB, &st->SHDB}) db->Open();
  }
  void TearDown() override {
    if (dlg) dlg->Free();
    // Restores the real folder hook. QDir::mkdir creates one level only, which is why a folder
    // under a missing parent cannot be made.
    TfmAgentSetup::CreateFolder = [](const QString& folder) { return QDir().mkdir(folder); };
  }
  TfmAgentSetup* open() {
    // The dialog is kept in dlg so that TearDown frees it if a test did not.
    dlg = CreateForm<TfmAgentSetup>(nullptr, st.get());
    dlg->show();
    QApplication::processEvents();
    return dlg;
  }
  void setFolder(const char* box, const QString& text) { dlg->Folder(box)->setText(text); }
  QString key(const char* k) const { return st->UserIni->ReadString("Directories", k, "<none>"); }

  TempDir tmp;
  TDataFolders data{tmp};
  ScriptedDialogs msgs;
  std::unique_ptr<TAppState> st;
  QString oldData;
  TfmAgentSetup* dlg = nullptr;
};

TEST_F(AgentSetupTest, ShowsTheRecordAndTheFoldersOnTheFileLocationsTab) {
  open();
  EXPECT_EQ(dlg->windowTitle(), "Agent Setup");
  EXPECT_EQ(dlg->PageControl1->currentWidget(), dlg->FolderTab);
  EXPECT_EQ(dlg->DBagent->State(), dsEdit);
  EXPECT_EQ(dlg->Folder("UserFolder")->text(), tmp.path());
  EXPECT_EQ(dlg->Folder("DataFolder")->text(), oldData);
  EXPECT_EQ(dlg->Folder("DocumentFolder")->text(), "");
  EXPECT_EQ(dlg->Folder("DataFolder")->accessibleName(), "Client Database");
  EXPECT_EQ(dlg->Folder("SharedFolder")->toolTip(), "Folder Location for shared files (zipcode,cusip,etc)");
}

TEST_F(AgentSetupTest, SaveCreatesTheFoldersItNamesAndPointsTheDatabasesAtThem) {
  open();
  const QString newData = QDir(oldData).filePath("clients");
  const QString docs = QDir(oldData).filePath("docs");
  setFolder("DataFolder", newData);
  setFolder("DocumentFolder", docs);
  setFolder("ZipBackupFolder", QDir(oldData).filePath("zips"));
  dlg->DBagent->FieldByName("Company")->setAsString("New Agency");
  // The answers are used in the order the dialog asks: data folder, document folder, ZIP backup
  // folder.
  msgs.answer(mrYes);  // data folder
  msgs.answer(mrNo);   // document folder: not made, saved all the same
  msgs.answer(mrYes);  // ZIP backup folder
  ClickButton(dlg->SaveBtn);
  EXPECT_EQ(msgs.texts(), (QStringList{"Data folder does not exist.\r\rCreate New Folder?",
                                       "Document folder does not exist.\r\rCreate New Folder?",
                                       "ZIP Backup Folder does not exist.\r\rCreate New Folder?"}));
  EXPECT_TRUE(QDir(newData).exists());
  // Answering No leaves the document folder unmade, yet its path is still written to the Document
  // key.
  EXPECT_FALSE(QDir(docs).exists());
  EXPECT_TRUE(QDir(QDir(oldData).filePath("zips")).exists());
  EXPECT_EQ(key("Data"), newData);
  EXPECT_EQ(key("Document"), docs);
  // The Imaging box was left blank, so its key is written empty.
  EXPECT_EQ(key("Imaging"), "");
  EXPECT_EQ(st->StartupIni->ReadString("Directories", "User", ""), tmp.path());
  // DB1 now points at the new data folder and is connected again.
  EXPECT_EQ(st->DB1.Directory(), newData);
  EXPECT_TRUE(st->DB1.Connected());
  EXPECT_EQ(ColumnValues("dbSYS", "AGENT", "Company"), QStringList{"New Agency"});
  EXPECT_EQ(dlg->ModalResult(), mrOk);
}

TEST_F(AgentSetupTest, DataAndMassMailingMayNotShareAFolder) {
  open();
  setFolder("MassMailFolder", oldData);
  dlg->DBagent->FieldByName("Company")->setAsString("New Agency");
  ClickButton(dlg->SaveBtn);
  // No folder prompt appears. The clash is reported first, and nothing is written: neither the
  // MassMail key nor the Company change.
  EXPECT_EQ(msgs.texts(), QStringList{"Data and Mass Mailing folders cannot \rbe set to the same location"});
  EXPECT_EQ(key("MassMail"), TDataFolders::folder("dbMM"));
  EXPECT_EQ(ColumnValues("dbSYS", "AGENT", "Company"), QStringList{"Old Agency"});
  // The dialog stays open with what was typed, so the folders can be put right.
  EXPECT_EQ(dlg->ModalResult(), mrNone);
  EXPECT_EQ(dlg->Folder("MassMailFolder")->text(), oldData);
}

// A folder that cannot be made stops the save before anything is written;
// the databases stay where they were.
TEST_F(AgentSetupTest, AnUncreatableFolderLeavesTheInstallationWorking) {
  struct Case {
    const char* what;
    bool injectFailure;
  };
  // The first case needs a folder whose parent does not exist, which mkdir cannot create. The
  // second case replaces the folder hook with one that always fails.
  for (const Case c : {Case{"parent missing", false}, Case{"read-only parent", true}}) {
    SCOPED_TRACE(c.what);
    msgs.clear();
    if (c.injectFailure) TfmAgentSetup::CreateFolder = [](const QString&) { return false; };
    open();
    const QString target = c.injectFailure ? QDir(oldData).filePath("ro") : QDir(oldData).filePath("no/such");
    setFolder("DataFolder", target);
    msgs.answer(mrYes);
    ClickButton(dlg->SaveBtn);
    // Answering Yes leads to the create attempt, and its failure is reported.
    EXPECT_EQ(msgs.last(), "Error creating new folder");
    EXPECT_FALSE(QDir(target).exists());
    EXPECT_EQ(key("Data"), oldData);
    EXPECT_EQ(st->DB1.Directory(), oldData);
    EXPECT_TRUE(st->DB1.Connected());
    // A fresh table confirms that the stored Company is still "Old Agency".
    TTable t;
    t.setDatabaseName("dbSYS");
    t.setTableName("AGENT");
    t.Open();
    EXPECT_EQ(t.FieldByName("Company")->AsString(), "Old Agency");
    dlg->Free();
    // The dialog is freed and nulled here, so the next case opens a new one and TearDown does not
    // free it again.
    dlg = nullptr;
  }
}

TEST_F(AgentSetupTest, AUserFolderWithTheUserNameTokenIsNotTested) {
  open();
  // A path containing the %username% token is saved as typed, with no existence check and no
  // prompt.
  setFolder("UserFolder", "C:\\TARVICO\\%username%");
  ClickButton(dlg->SaveBtn);
  EXPECT_TRUE(msgs.texts().isEmpty());
  EXPECT_EQ(st->StartupIni->ReadString("Directories", "User", ""), "C:\\TARVICO\\%username%");
}

TEST_F(AgentSetupTest, DoubleClickOnTheButtonPanelOpensTheClientNumberDialog) {
  data.make({"CLIENTID"});
  open();
  TModalScript script;
  bool shown = false;
  script.expect<TfmNextClientID>([&](TfmNextClientID&) {
    shown = true;
    return int(mrCancel);
  });
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  // A synthetic double-click inside the button panel. The scripted answer cancels the client
  // number dialog it opens.
  QApplication::sendEvent(dlg->ButtonPanel, &dbl);
  EXPECT_TRUE(shown);
  // No other modal window appeared.
  EXPECT_TRUE(script.unexpected().isEmpty());
}

// Runs without the fixture, on its own main window and data folders.
TEST(AgentSetupMenu, OpensFromTheAgentMenuOnlyAfterTheLogin) {
  TempDir tmp;
  TDataFolders data(tmp);
  data.make({"AGENT"});
  ScriptedDialogs msgs;
  TfmMain* main = OpenTestMain();
  RegisterAgentSetupCommand(*main);
  // The menu item's caption matches the dialog title.
  EXPECT_EQ(ModalCaptionOf(*main, "AgentSetup2"), "Agent Setup");
  {
    // With logins in use the dialog waits for a login of level 10 or better.
    main->State.LoginsInUse = 1;
    int askedLevel = 0;
    // The hook records the level it is asked for and refuses the login, so the dialog must not
    // open.
    main->LoginDialog = [&](int tag) {
      askedLevel = tag;
      return false;
    };
    TModalScript script;
    main->Click("AgentSetup2");
    EXPECT_EQ(askedLevel, 10);
    EXPECT_TRUE(script.shown().isEmpty());
    // Logins are switched off again before the main window is destroyed.
    main->State.LoginsInUse = 0;
  }
  delete main;
  // Lets deferred deletions from the destroyed main window run before the temp folders are
  // removed.
  QApplication::processEvents();
}

}  // namespace
