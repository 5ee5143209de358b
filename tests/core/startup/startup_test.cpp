// Start-up driven headless on a temporary program folder and registry: the
// deployment method, the user folder, the skeleton user file, the databases,
// the logins marker, the single-instance check and a fresh installation.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QImage>
#include <QListWidget>

#include "core/login/login_dialog.h"
#include "core/schema/create_tables.h"
#include "core/startup/app_state.h"
#include "core/startup/install_layout.h"
#include "core/startup/program_entry.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/single_instance.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "private_home.h"

namespace {

// These are the exact bytes of a new user settings file: nine empty sections, CRLF line ends and a
// blank line after each header. The file is compared byte for byte, so section order and line ends
// both matter.
const QByteArray kSkeleton =
    "[Directories]\r\n\r\n[Dialer Settings]\r\n\r\n[Reports]\r\n\r\n[Labels]\r\n\r\n"
    "[Envelopes]\r\n\r\n[WordProcessing]\r\n\r\n[Conversion]\r\n\r\n[Local Prefixes]\r\n\r\n[Defaults]\r\n\r\n";

// Each test gets its own program folder and registry file through TPrivateHome. It also records
// shown messages through ScriptedDialogs and answers modal forms through TModalScript. tmp must
// stay declared before privateHome, and privateHome before home, because each is built from the
// one before.
class StartupTest : public ::testing::Test {
 protected:
  // A workstation that has chosen its method already (no dialog).
  void setMethod(int method) { SetDeploymentMethod(method); }
  // STARTUP.INI in the program folder names the user folder that start-up reads.
  void setStartupUser(const QString& value) {
    TIniFile ini(QDir(home).filePath(QStringLiteral("STARTUP.INI")));
    ini.WriteString(QStringLiteral("Directories"), QStringLiteral("User"), value);
  }
  // Opens the key read-only. A missing key fails the current test through EXPECT_TRUE, but the
  // read still happens.
  int registryValue(const QString& name) {
    TRegistry reg;
    EXPECT_TRUE(reg.OpenKeyReadOnly(QString::fromLatin1(kInitializeKey)));
    return reg.ReadInteger(name);
  }
  // Writes ZOZUV.INI with every folder key pointing at made folders.
  QString makeUserFolder(bool withSystema = false) {
    // Besides the ZOZUV.INI folder keys, this points STARTUP.INI at the user folder, points
    // DSTSETUP.INI's Database key at a made folder and installs the system tables. The second half
    // needs all of these to connect.
    const QString user = MakeUserFolderWithKeys(tmp, QStringLiteral("user"));
    setStartupUser(user);
    TIniFile dst(QDir(user).filePath(QStringLiteral("DSTSETUP.INI")));
    dst.WriteString(QStringLiteral("Directories"), QStringLiteral("Database"), tmp.mkdir(QStringLiteral("user/dst")));
    MakeSystemTables();
    // Writes a zero-byte SYSTEMA.DB into the program folder. The logins test instead builds a real
    // table through schema::EnsureTable.
    if (withSystema) tmp.write(QStringLiteral("home/SYSTEMA.DB"), QByteArray());
    return user;
  }
  void MakeSystemTables() {
    InstallSystemTables(home);
  }

  TempDir tmp;
  TPrivateHome privateHome{tmp};
  QString home = privateHome.path;
  ScriptedDialogs dialogs;
  TModalScript modal;
};

// --- Deployment method -----------------------------------------------------

TEST_F(StartupTest, FirstRunShowsDeploymentDialogAndWritesItsChoice) {
  setStartupUser(tmp.mkdir(QStringLiteral("u")));
  QStringList items;
  int initialRow = -1;
  // The script checks that the dialog opens on row 0, then picks row 2 (Windows Server). Saving
  // returns mrOk, so both DeployMethod and the registry's Method become 2 and Setup is written as
  // 0.
  modal.expect<TfmInitializationStartup>([&](TfmInitializationStartup& f) {
    EXPECT_EQ(f.Caption(), QStringLiteral("Setup"));
    for (int i = 0; i < f.ListBox1->count(); ++i) items << f.ListBox1->item(i)->text();
    initialRow = f.ListBox1->currentRow();
    f.ListBox1->setCurrentRow(2);
    ClickButton(f.SaveBtn);
    return mrOk;
  });
  TAppState st;
  ASSERT_TRUE(FirstHalf(st, nullptr));
  // pending() of 0 means the scripted dialog was shown and its script used.
  EXPECT_EQ(modal.pending(), 0);
  EXPECT_EQ(items, QStringList({"Single User", "Peer To Peer", "Windows Server", "Novell/Netware Server",
                                "Linux SMB Server", "Windows Terminal Server"}));
  EXPECT_EQ(initialRow, 0);
  EXPECT_EQ(st.DeployMethod, 2);
  EXPECT_EQ(registryValue("Method"), 2);
  EXPECT_EQ(registryValue("Setup"), 0);
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();

  // The next start reads the choice and asks nothing.
  TAppState again;
  ASSERT_TRUE(FirstHalf(again, nullptr));
  EXPECT_EQ(again.DeployMethod, 2);
  // Still exactly one dialog shown across both starts, so the second start read the registry and
  // asked nothing.
  EXPECT_EQ(modal.shown().size(), 1);
}

TEST_F(StartupTest, CancelOnFirstRunKeepsSingleUserAndAMissingValueAsksAgain) {
  setStartupUser(tmp.mkdir(QStringLiteral("u")));
  // Cancel makes LoadDeploymentMethod return false. Method stays 0 (Single User), and Method 0
  // with Setup 0 is still written, so the next start does not ask.
  modal.answer(mrCancel);
  TAppState st;
  EXPECT_FALSE(LoadDeploymentMethod(st, nullptr));
  EXPECT_EQ(st.DeployMethod, 0);
  EXPECT_EQ(registryValue("Method"), 0);
  EXPECT_EQ(registryValue("Setup"), 0);

  // A key without its Setup value is a first run again, without a message.
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kInitializeKey), false));
    // Method 4 with Setup deleted counts as a first run again. The dialog opens with 4
    // preselected, and OK without a change keeps 4.
    reg.WriteInteger(QStringLiteral("Method"), 4);
    reg.DeleteValue(QStringLiteral("Setup"));
  }
  modal.expect<TfmInitializationStartup>([](TfmInitializationStartup& f) {
    EXPECT_EQ(f.SelectedMethod(), 4);  // the method read is preselected
    return mrOk;
  });
  EXPECT_TRUE(LoadDeploymentMethod(st, nullptr));
  EXPECT_EQ(registryValue("Method"), 4);
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(StartupTest, RegistryThatCannotBeWrittenReportsTheFailure) {
  // Writes are restored before the assertions so a failing ASSERT cannot leave the registry
  // failing for later tests.
  TRegistry::setFailWritesForTesting(true);
  TAppState st;
  EXPECT_FALSE(LoadDeploymentMethod(st, nullptr));
  TRegistry::setFailWritesForTesting(false);
  ASSERT_FALSE(dialogs.messages().empty());
  EXPECT_EQ(dialogs.messages().front().text, QStringLiteral("Error Creating Application Root Key"));
  EXPECT_EQ(dialogs.messages().front().type, mtError);
  // Nothing is shown modally: the failure stops the start before the deployment dialog would open.
  EXPECT_TRUE(modal.shown().isEmpty());
  EXPECT_EQ(st.DeployMethod, 0);
}

// --- User folder and the %username% rule ------------------------------------

struct TokenCase {
  // starts is what FirstHalf must return. userIniPath and resolvedFolder are checked only when it
  // starts, and resolvedFolder is empty when the path holds no token.
  int method;
  const char* user;
  bool starts;
  const char* userIniPath;  // as resolved (Windows form)
  const char* resolvedFolder;
};

TEST_F(StartupTest, UserFolderTokenFollowsTheDeploymentMethod) {
  // Under method 5, %username% is replaced by the logon name written below. Methods 1 and 0 refuse
  // the token, including in capitals, with "Invalid Deployment Method Selected". A path without a
  // token starts under methods 5 and 2 and resolves no folder.
  const TokenCase cases[] = {
      {5, "C:\\X\\%username%\\CFG", true, "C:\\X\\ann\\CFG\\ZOZUV.INI", "C:\\X\\ann\\CFG"},
      {1, "C:\\X\\%username%\\CFG", false, "", ""},
      {0, "C:\\X\\%USERNAME%", false, "", ""},
      {5, "C:\\Y", true, "C:\\Y\\ZOZUV.INI", ""},
      {2, "C:\\Y", true, "C:\\Y\\ZOZUV.INI", ""},
  };
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kExplorerKey), true));
    reg.WriteString(QStringLiteral("Logon User Name"), QStringLiteral("ann"));
  }
  // The resolved folders are made beforehand, so start-up can create ZOZUV.INI there and the
  // exists check can pass.
  ForceDirectories(QStringLiteral("C:\\X\\ann\\CFG"));
  ForceDirectories(QStringLiteral("C:\\Y"));
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.method) + " " + c.user);
    setMethod(c.method);
    setStartupUser(QString::fromLatin1(c.user));
    // Cleared for each case so texts() holds only that case's messages.
    dialogs.clear();
    TAppState st;
    EXPECT_EQ(FirstHalf(st, nullptr), c.starts);
    if (!c.starts) {
      EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Invalid Deployment Method Selected")});
      EXPECT_EQ(dialogs.messages().back().type, mtError);
      EXPECT_FALSE(st.UserIni);
      continue;
    }
    EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
    EXPECT_EQ(st.UserIniPath, QString::fromLatin1(c.userIniPath));
    EXPECT_EQ(st.ResolvedUserFolder, QString::fromLatin1(c.resolvedFolder));
    // PathMap::toLocal turns the resolved Windows form into the local path, where the written file
    // must exist.
    EXPECT_TRUE(QFileInfo::exists(PathMap::toLocal(st.UserIniPath)));
  }
  EXPECT_TRUE(modal.shown().isEmpty());
}

// --- The user settings file ----------------------------------------------

TEST_F(StartupTest, MissingUserFileIsWrittenAsSkeletonAndAnExistingOneIsKept) {
  setMethod(0);
  // A bare user folder with no ZOZUV.INI, so the first start must write the skeleton.
  const QString user = tmp.mkdir(QStringLiteral("user"));
  setStartupUser(user);
  const QString file = QDir(user).filePath(QStringLiteral("ZOZUV.INI"));

  TAppState st;
  ASSERT_TRUE(FirstHalf(st, nullptr));
  EXPECT_EQ(readFileBytes(file), kSkeleton);
  EXPECT_EQ(st.UserIni->ReadSections(),
            QStringList({"Directories", "Dialer Settings", "Reports", "Labels", "Envelopes", "WordProcessing",
                         "Conversion", "Local Prefixes", "Defaults"}));
  // Every folder key reads empty: the system folder is the program folder.
  EXPECT_EQ(st.SystemDir, home);
  EXPECT_EQ(st.HintPause, 200);
  EXPECT_EQ(st.HintHidePause, 2500);

  // The existing file must be kept byte for byte. HintPause "abc" is not a number and falls back
  // to 200, while HintHidePause 900 is read as written.
  const QByteArray own = "[Defaults]\r\nHintPause=abc\r\nHintHidePause=900\r\n";
  tmp.write(QStringLiteral("user/ZOZUV.INI"), own);
  TAppState again;
  ASSERT_TRUE(FirstHalf(again, nullptr));
  EXPECT_EQ(readFileBytes(file), own);
  EXPECT_EQ(again.HintPause, 200);  // not a number: the default
  EXPECT_EQ(again.HintHidePause, 900);
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
}

TEST_F(StartupTest, UserFileThatCannotBeWrittenWarnsAndStartUpGoesOn) {
  setMethod(0);
  // The named folder does not exist, so the file cannot be created. Start-up only warns, and
  // FirstHalf still returns true.
  setStartupUser(tmp.file(QStringLiteral("no/such/folder")));
  TAppState st;
  EXPECT_TRUE(FirstHalf(st, nullptr));
  ASSERT_EQ(dialogs.texts(), QStringList{QStringLiteral("ERROR Creating ZOZUV.INI")});
  EXPECT_EQ(dialogs.messages().front().type, mtWarning);
  // Called directly on the same path, CreateDefaultIni returns nonzero.
  EXPECT_NE(CreateDefaultIni(tmp.file(QStringLiteral("no/such/folder/ZOZUV.INI"))), 0);
}

TEST_F(StartupTest, DstSetupLiesInTheFolderAsWrittenAndSessionFoldersAreSet) {
  setMethod(0);
  const QString user = makeUserFolder();
  TIniFile ini(QDir(user).filePath(QStringLiteral("ZOZUV.INI")));
  const QString net = tmp.mkdir(QStringLiteral("net"));
  const QString priv = tmp.mkdir(QStringLiteral("priv"));
  // The Network and Private keys become Session's folders after the first half.
  ini.WriteString(QStringLiteral("Directories"), QStringLiteral("Network"), net);
  ini.WriteString(QStringLiteral("Directories"), QStringLiteral("Private"), priv);
  TAppState st;
  ASSERT_TRUE(FirstHalf(st, nullptr));
  EXPECT_EQ(st.DstIni->LocalFileName(), QDir(user).filePath(QStringLiteral("DSTSETUP.INI")));
  EXPECT_EQ(Session.NetFileDir(), net);
  EXPECT_EQ(Session.PrivateDir(), priv);
  // Session is shared by every test, so both folders are cleared after the check.
  Session.setNetFileDir(QString());
  Session.setPrivateDir(QString());
}

// --- Second half ------------------------------------------------------------

TEST_F(StartupTest, SecondHalfOpensTheDatabasesInOrderAndCloseAllTablesDisconnects) {
  setMethod(0);
  const QString user = makeUserFolder();
  TAppState st;
  ASSERT_TRUE(FirstHalf(st, nullptr));
  EXPECT_EQ(st.LoginsInUse, 0);
  bool loginCalled = false;
  // The lambda sets loginCalled and returns true. If it were called, start-up would go on and the
  // flag would record the call.
  ASSERT_TRUE(SecondHalf(st, [&](TAppState&) { return loginCalled = true; }));
  EXPECT_FALSE(loginCalled);  // no SYSTEMA.DB: no login
  EXPECT_TRUE(st.UserLogin.isEmpty());
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
  // All seven databases are open after a start without logins.
  for (TDatabase* db : {&st.SYSDB, &st.DB1, &st.DBIMG, &st.CMDB, &st.MMDB, &st.SHDB, &st.DSTDB})
    EXPECT_TRUE(db->Connected()) << db->DatabaseName().toStdString();
  EXPECT_EQ(st.SYSDB.Directory(), home);
  EXPECT_EQ(st.DB1.Directory(), QDir(user).filePath(QStringLiteral("Data")));
  ASSERT_TRUE(st.DBagent.Active());
  // The agent table is left open read-only, with its row for agent 1.
  EXPECT_FALSE(st.DBagent.CanModify());
  EXPECT_EQ(st.DBagent.FieldByName(QStringLiteral("AgentID"))->AsInteger(), 1);

  // ShutdownState releases the user settings file and the agent table and disconnects every
  // database.
  ShutdownState(st);
  EXPECT_FALSE(st.UserIni);
  EXPECT_FALSE(st.DBagent.Active());
  for (TDatabase* db : {&st.SYSDB, &st.DB1, &st.DBIMG, &st.CMDB, &st.MMDB, &st.SHDB, &st.DSTDB})
    EXPECT_FALSE(db->Connected());
}

TEST_F(StartupTest, MissingDataFolderEndsWithTheEngineMessageAndLaterDatabasesStayClosed) {
  setMethod(0);
  const QString user = makeUserFolder();
  // Removing the Contact folder makes CMDB fail. DB1 and DBIMG, opened before it, stay connected,
  // while CMDB and the databases after it, MMDB and DSTDB, never connect.
  QDir(QDir(user).filePath(QStringLiteral("Contact"))).removeRecursively();
  TAppState st;
  ASSERT_TRUE(FirstHalf(st, nullptr));
  EXPECT_FALSE(SecondHalf(st));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_TRUE(dialogs.last().startsWith(QStringLiteral("Path not found."))) << dialogs.last().toStdString();
  EXPECT_EQ(dialogs.messages().front().type, mtError);
  EXPECT_TRUE(st.DB1.Connected());
  EXPECT_TRUE(st.DBIMG.Connected());
  EXPECT_FALSE(st.CMDB.Connected());
  EXPECT_FALSE(st.MMDB.Connected());
  EXPECT_FALSE(st.DSTDB.Connected());
}

TEST_F(StartupTest, MissingAgentTableEndsStartUp) {
  setMethod(0);
  makeUserFolder();
  // With AGENT.DB gone, one message ends start-up and DB1 stays closed, so the failure comes
  // before the data databases open.
  QFile::remove(QDir(home).filePath(QStringLiteral("AGENT.DB")));
  TAppState st;
  ASSERT_TRUE(FirstHalf(st, nullptr));
  EXPECT_FALSE(SecondHalf(st));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_FALSE(st.DB1.Connected());
}

TEST_F(StartupTest, UsersTableTurnsLoginsOnAndTheLoginDecides) {
  setMethod(0);
  makeUserFolder();
  // A users table made the way the outside tool makes it.
  {
    schema::CreateResult made;
    // A users table in the program folder turns LoginsInUse on during the first half.
    schema::EnsureTable(home, *schema::FindTableDef(QStringLiteral("SYSTEMA")), made);
  }
  TAppState st;
  ASSERT_TRUE(FirstHalf(st, nullptr));
  EXPECT_EQ(st.LoginsInUse, 1);

  // Without a login function the login dialog asks; its Cancel ends start-up.
  modal.expect<TfmLoginDlg>([](TfmLoginDlg& f) {
    EXPECT_EQ(f.Tag, 0);
    return int(mrCancel);
  });
  EXPECT_FALSE(SecondHalf(st));
  EXPECT_EQ(modal.pending(), 0);
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_FALSE(st.DBagent.Active());

  // Cancel ends start-up quietly.
  dialogs.clear();
  // The same state is reused. A login function returning false ends start-up quietly; DBsystema is
  // open while it runs, and DB1 is not connected afterwards.
  EXPECT_FALSE(SecondHalf(st, [](TAppState& s) {
    EXPECT_TRUE(s.DBsystema.Active());
    return false;
  }));
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_FALSE(st.DB1.Connected());

  // A login goes on to the end.
  EXPECT_TRUE(SecondHalf(st, [](TAppState& s) {
    s.UserLogin = QStringLiteral("ann");
    return true;
  }));
  EXPECT_EQ(st.UserLogin, QStringLiteral("ann"));
  EXPECT_TRUE(st.DSTDB.Connected());
}

TEST_F(StartupTest, AnnuityUpgradeRunsOnlyWhenTheTableIsThereAndItsFailureEnds) {
  setMethod(0);
  const QString user = makeUserFolder();
  int calls = 0;
  TAppState st;
  ASSERT_TRUE(FirstHalf(st, nullptr));
  // The comma expression counts the call and returns false. With no ANNUITY.DB the upgrade is
  // never called and start-up succeeds. Once a zero-byte ANNUITY.DB exists, the upgrade runs once
  // and its false ends start-up.
  EXPECT_TRUE(SecondHalf(st, {}, [&](TAppState&) { return ++calls, false; }));
  EXPECT_EQ(calls, 0);
  tmp.write(QStringLiteral("user/Data/ANNUITY.DB"), QByteArray());
  EXPECT_FALSE(SecondHalf(st, {}, [&](TAppState&) { return ++calls, false; }));
  EXPECT_EQ(calls, 1);
}

// --- Program entry ----------------------------------------------------------

TEST_F(StartupTest, SecondInstanceIsRefused) {
  // The process id keeps the instance name apart from other test runs.
  const QString name = QStringLiteral("Vuroz32-test-%1").arg(QCoreApplication::applicationPid());
  SingleInstance other(name);
  ASSERT_TRUE(other.acquire());
  // While another holder has the name, the check fails and shows the already-running message.
  EXPECT_FALSE(CheckSingleInstance(name));
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("TARVICO Corvanta System Already Running")});
  other.release();
  dialogs.clear();
  EXPECT_TRUE(CheckSingleInstance(name));
  EXPECT_TRUE(dialogs.messages().empty());
  SingleInstance late(name);
  // After a successful check the name stays held, so a later holder cannot acquire it.
  EXPECT_FALSE(late.acquire());
}

// --- Installation -----------------------------------------------------------

TEST_F(StartupTest, FreshInstallationStartsWithoutAnyMessageAndARerunKeepsData) {
  // Installs into the test's own program folder. Cancel then answers the deployment dialog of this
  // user's first run, which keeps Single User.
  const TInstallResult r = InstallProgramFolder(home);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  modal.answer(mrCancel);  // first run of this user: the deployment dialog

  {
    TAppState st;
    ASSERT_TRUE(FirstHalf(st, nullptr));
    ASSERT_TRUE(SecondHalf(st));
    EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
    // Under Single User the user settings file has a fixed Windows path.
    EXPECT_EQ(st.UserIniPath, QStringLiteral("C:\\TARVICO\\ZOZUV.INI"));
    EXPECT_TRUE(st.DB1.Connected());
    EXPECT_TRUE(st.DSTDB.Connected());
    // Tables named by database alias and table name that the first start must have made.
    const std::pair<const char*, const char*> made[] = {
        {"dbKLDS", "CLIENT"}, {"dbKLDS", "POLICY"}, {"dbCONTACT", "ACTIVITY"}, {"dbSHARED", "ZIPCODE"}};
    for (const auto& [db, t] : made) {
      TTable table;
      table.setDatabaseName(QLatin1String(db));
      table.setTableName(QLatin1String(t));
      EXPECT_TRUE(table.Exists()) << t;
    }
    TTable labels;
    labels.setDatabaseName(QStringLiteral("dbSYS"));
    labels.setTableName(QStringLiteral("LABELS"));
    labels.Open();
    // The installed LABELS table holds key 5160. REPORT1 holds 12 rows under CRPC and 11 under
    // CRPO, counted by limiting the range to one key.
    EXPECT_TRUE(labels.FindKey({QStringLiteral("5160")}));
    labels.Close();
    TTable report1;
    report1.setDatabaseName(QStringLiteral("dbSYS"));
    report1.setTableName(QStringLiteral("REPORT1"));
    report1.Open();
    report1.SetRange({QStringLiteral("CRPC")}, {QStringLiteral("CRPC")});
    EXPECT_EQ(report1.RecordCount(), 12);
    report1.SetRange({QStringLiteral("CRPO")}, {QStringLiteral("CRPO")});
    EXPECT_EQ(report1.RecordCount(), 11);
    report1.Close();
    // Closes every table and database before the installer runs a second time.
    ShutdownState(st);
  }

  // Changes made since stay when the installer runs again.
  TIniFile user(QStringLiteral("C:\\TARVICO\\ZOZUV.INI"));
  user.WriteString(QStringLiteral("Defaults"), QStringLiteral("DefaultID"), QStringLiteral("7"));
  {
    TTable agent;
    agent.setDatabaseName(home);
    agent.setTableName(QStringLiteral("AGENT"));
    agent.Open();
    agent.Edit();
    agent.FieldByName(QStringLiteral("Company"))->setAsString(QStringLiteral("Acme"));
    agent.Post();
    agent.Close();
  }
  const TInstallResult again = InstallProgramFolder(home);
  ASSERT_TRUE(again.ok) << again.error.toStdString();
  // A second run makes nothing. The user file's edited DefaultID and the agent row edited to
  // Company "Acme" both stay, and AGENT still has one row.
  EXPECT_TRUE(again.made.isEmpty()) << again.made.join(',').toStdString();
  EXPECT_EQ(user.ReadString(QStringLiteral("Defaults"), QStringLiteral("DefaultID"), QString()), QStringLiteral("7"));
  TTable agent;
  agent.setDatabaseName(home);
  agent.setTableName(QStringLiteral("AGENT"));
  agent.Open();
  EXPECT_EQ(agent.RecordCount(), 1);
  EXPECT_EQ(agent.FieldByName(QStringLiteral("Company"))->AsString(), QStringLiteral("Acme"));
}

TEST(StartupSharing, OrdinaryFoldersNeedNoWarning) {
  TempDir tmp;
  // No warning for an ordinary folder, an empty path or a folder that does not exist.
  EXPECT_TRUE(SharingProblem(tmp.path()).isEmpty());
  EXPECT_TRUE(SharingProblem(QString()).isEmpty());
  EXPECT_TRUE(SharingProblem(tmp.file(QStringLiteral("missing"))).isEmpty());
}

}  // namespace

// The desktop entry the installer gives the user: the program's icon at
// each of its sizes in the user's icon theme, and an entry that starts the
// program on its folder, whatever characters the paths hold.
TEST(DesktopEntry, ProgramIconAndEntryThatStartsTheProgramOnItsFolder) {
  TempDir data;
  // The data folder passed in contains a space, so the Exec line must wrap the variable assignment
  // for env in quotes.
  const TInstallResult r = InstallDesktopEntry(data.path(), "/opt/corvanta/corvanta", "/home/ann/Agency Data");
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  QStringList lines;
  {
    QFile f(data.path() + "/applications/corvanta.desktop");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    lines = QString::fromUtf8(f.readAll()).split('\n');
  }
  EXPECT_EQ(lines.value(0), "[Desktop Entry]");
  for (const char* line : {"Type=Application", "Name=Corvanta", "Icon=corvanta", "Terminal=false",
                           "Exec=env \"CORVANTA_HOME=/home/ann/Agency Data\" /opt/corvanta/corvanta"})
    EXPECT_TRUE(lines.contains(line)) << line;
  int icons = 0;
  // Each icon folder is named by its size, and the png in it must be exactly that width and
  // height. At least four sizes are expected.
  for (const QString& dir : QDir(data.path() + "/icons/hicolor").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QImage icon(data.path() + "/icons/hicolor/" + dir + "/apps/corvanta.png");
    EXPECT_FALSE(icon.isNull()) << dir.toStdString();
    EXPECT_EQ(QStringLiteral("%1x%2").arg(icon.width()).arg(icon.height()), dir);
    ++icons;
  }
  EXPECT_GE(icons, 4);

  const struct {
    const char* path;
    const char* inExecLine;
  } args[] = {
      {"/opt/corvanta/corvanta", "/opt/corvanta/corvanta"},
      {"/home/ann/My Programs/corvanta", "\"/home/ann/My Programs/corvanta\""},
      {"/srv/100%/corvanta", "/srv/100%%/corvanta"},
      {"/srv/a$b/corvanta", "\"/srv/a\\\\$b/corvanta\""},
      {"/srv/say \"hi\"/corvanta", "\"/srv/say \\\\\"hi\\\\\"/corvanta\""},
      {"/srv/back\\slash", "\"/srv/back\\\\\\\\slash\""},
  };
  for (const auto& a : args) EXPECT_EQ(DesktopExecArgument(a.path), a.inExecLine) << a.path;

  // A path the entry cannot hold is refused with a message, nothing written.
  TempDir other;
  // A newline cannot be held in an Exec line, so the install fails with a message and no entry
  // file is written.
  const TInstallResult refused = InstallDesktopEntry(other.path(), "/opt/cor\nvanta", "/home/ann");
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.error.isEmpty());
  EXPECT_FALSE(QFile::exists(other.path() + "/applications/corvanta.desktop"));
}
