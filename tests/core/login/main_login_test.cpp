// The main window with real start-up: the login before the frame is usable,
// Agent Setup's login, Minimize and Lock with the re-login, the event
// reminder in the status bar, and fresh installations reaching the frame.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>

#include "core/login/login_dialog.h"
#include "core/main/app_lock.h"
#include "core/main/event_reminder.h"
#include "core/main/main_window.h"
#include "login_fixture.h"
#include "platform/db/query.h"
#include "platform/ui/form_storage.h"
#include "platform/win/paths.h"

namespace {

// Runs three rounds of event handling, each followed by flushing deferred deletions. Events posted
// while others are handled, such as a minimise that leads to a hide or a closed dialog's
// deleteLater, are then done before the test checks any state.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The frame is held through the raw pointer main. start creates it and TearDown deletes it. The
// queued scripts in modal answer each modal dialog in the order they were queued.
class MainLoginTest : public LoginFixture {
 protected:
  void TearDown() override {
    // A test can leave the frame locked through Lock1, so the lock flag is reset before deletion.
    // settle then runs the deferred deletions from the frame's teardown before the base fixture
    // restores the hash iteration count.
    if (main) {
      main->State.Locked = 0;
      delete main;
    }
    settle();
    LoginFixture::TearDown();
  }
  // The frame through both halves of start-up, not shown.
  void start() {
    main = new TfmMain;
    main->FormStorage1->SetActive(false);
    // FormCreate is the first half of start-up. An ASSERT in a helper returns only from the
    // helper, so on failure the calling test goes on with a half-made frame.
    ASSERT_TRUE(main->FormCreate());
    // The initialisation timer's handler is called directly, so the second half of start-up, the
    // login included, runs synchronously inside start.
    main->SystemInitializationTimerTimer();
  }
  // Shows the frame whose start-up the test ran already (its first showing
  // would start it again).
  void showFrame() {
    main->show();
    // The timer is disabled before settle lets events run, so the show cannot fire it and start up
    // a second time.
    main->SystemInitializationTimer->SetEnabled(false);
    settle();
  }
  // Queues a login dialog step: tries in order until one is accepted.
  void expectLogin(std::vector<std::pair<QString, QString>> tries, QStringList* said = nullptr) {
    // tries is captured by value because the script runs later, when the dialog is shown, after
    // expectLogin has returned.
    modal.expect<TfmLoginDlg>([this, tries, said](TfmLoginDlg& f) {
      for (const auto& [name, password] : tries) {
        // Messages are cleared before each try, so what is recorded belongs to that try alone.
        dialogs.clear();
        f.UserNameEdit->setText(name);
        f.PasswordEdit->setText(password);
        ClickButton(f.OKBtn);
        // An empty string stands for a try that showed no message, so said gets exactly one entry
        // per try made.
        if (said) *said << (dialogs.messages().empty() ? QString() : dialogs.last());
        // Ok is returned only when the dialog itself accepted the try. If every try is refused,
        // the script answers Cancel as the user would.
        if (f.ModalResult() == mrOk) return int(mrOk);
      }
      return int(mrCancel);
    });
  }
  // Ann has level 5 and bob has level 50. The Agent Setup test accepts Ann and refuses bob, so a
  // smaller number is the greater right.
  void makeUsers() {
    makeSystemTables({{"Ann", "Ann Archer", "5", "Secret"}, {"bob", "Bob Baker", "50", "pw"}});
  }
  // ClientsEdit serves as the sample of the menus that stay disabled until a login is accepted.
  bool menusEnabled() { return main->Item(QStringLiteral("ClientsEdit"))->isEnabled(); }

  TfmMain* main = nullptr;
};

TEST_F(MainLoginTest, StartUpAsksForALoginBeforeTheFrameIsUsable) {
  makeUsers();
  setStartup("Directories", "User", makeUserFolder(QStringLiteral("user")));
  bool menusDuringLogin = true;
  // The script runs while start is still inside the login, so menusDuringLogin records the menu
  // state before the frame is usable.
  modal.expect<TfmLoginDlg>([&](TfmLoginDlg& f) {
    menusDuringLogin = fmMain->Item(QStringLiteral("ClientsEdit"))->isEnabled();
    f.UserNameEdit->setText(QStringLiteral("Ann"));
    f.PasswordEdit->setText(QStringLiteral("Secret"));
    ClickButton(f.OKBtn);
    return int(mrOk);
  });
  start();
  EXPECT_FALSE(menusDuringLogin);
  EXPECT_TRUE(main->StartupComplete());
  EXPECT_TRUE(menusEnabled());
  EXPECT_EQ(main->State.UserLogin, QStringLiteral("Ann"));
  EXPECT_TRUE(main->AppLock->RestoreReloginInstalled());
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
}

TEST_F(MainLoginTest, CancelledStartUpLoginEndsTheProgram) {
  makeUsers();
  setStartup("Directories", "User", makeUserFolder(QStringLiteral("user")));
  // answer queues Cancel for the next modal dialog without running a script, so the start-up login
  // is cancelled.
  modal.answer(mrCancel);
  start();
  EXPECT_FALSE(main->StartupComplete());
  EXPECT_FALSE(menusEnabled());
  EXPECT_FALSE(main->State.DB1.Connected());
}

TEST_F(MainLoginTest, AgentSetupNeedsALoginOfLevelTenAndKeepsThePreviousOneOnRefusal) {
  makeUsers();
  setStartup("Directories", "User", makeUserFolder(QStringLiteral("user")));
  expectLogin({{"bob", "pw"}});
  start();
  ASSERT_EQ(main->State.UserLogin, QStringLiteral("bob"));
  int opened = 0;
  // The command behind AgentSetup2 is replaced by a counter, so the test sees whether the form
  // would open without opening it.
  main->SetCommand(QStringLiteral("AgentSetup2"), [&opened](int) { ++opened; });

  QStringList said;
  // Only one try is given, so after the refusal the script answers Cancel. The previous login must
  // then still be in force.
  expectLogin({{"bob", "pw"}}, &said);  // level 50: refused, then Cancel
  main->Item(QStringLiteral("AgentSetup2"))->trigger();
  EXPECT_EQ(said, QStringList{QString::fromLatin1(kInsufficientLoginRights)});
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(main->State.UserLogin, QStringLiteral("bob"));
  EXPECT_EQ(main->State.UserLevelNum, 50);
  EXPECT_TRUE(main->State.DBagent.Active());

  expectLogin({{"Ann", "Secret"}});
  main->Item(QStringLiteral("AgentSetup2"))->trigger();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(main->State.UserLogin, QStringLiteral("Ann"));
  EXPECT_TRUE(main->State.DBagent.Active());  // reopened after the dialog
  // Zero pending means both queued login scripts were used, one for each trigger.
  EXPECT_EQ(modal.pending(), 0);
}

TEST_F(MainLoginTest, LockAsksForALoginOnRestoreAndOnlyAnAcceptedOneUnlocks) {
  makeUsers();
  setStartup("Directories", "User", makeUserFolder(QStringLiteral("user")));
  expectLogin({{"Ann", "Secret"}});
  start();
  showFrame();

  main->Item(QStringLiteral("Lock1"))->trigger();
  settle();
  EXPECT_TRUE(main->isMinimized());
  EXPECT_EQ(main->State.Locked, 1);
  // After Lock the frame's contents must not be visibly shown in a normal window.
  EXPECT_FALSE(main->centralWidget()->isVisible() && !main->isMinimized());

  // Restored: the login dialog; Cancel puts the program down again.
  bool frameShownDuringLogin = true;
  modal.expect<TfmLoginDlg>([&](TfmLoginDlg& f) {
    frameShownDuringLogin = main->centralWidget()->isVisible();
    EXPECT_EQ(f.Tag, 0);
    return int(mrCancel);
  });
  // Restoring the window is what brings up the re-login dialog.
  main->showNormal();
  settle();
  EXPECT_EQ(modal.pending(), 0);
  EXPECT_FALSE(frameShownDuringLogin);
  EXPECT_TRUE(main->isMinimized());
  EXPECT_EQ(main->State.Locked, 1);

  // A wrong password keeps it locked; another user may unlock.
  QStringList said;
  // The first try fails with the invalid-login message. The second is accepted with no message,
  // which gives the two entries checked below.
  expectLogin({{"Ann", "wrong"}, {"bob", "pw"}}, &said);
  main->AppLock->RestoreApplication();  // as the tray icon's double-click does
  settle();
  EXPECT_EQ(said, QStringList({QString::fromLatin1(kInvalidLogin), QString()}));
  EXPECT_EQ(main->State.Locked, 0);
  EXPECT_FALSE(main->isMinimized());
  EXPECT_TRUE(main->centralWidget()->isVisible());
  EXPECT_EQ(main->State.UserLogin, QStringLiteral("bob"));
  EXPECT_EQ(main->AppLock->TarvicoSoftwareTrayIcon->toolTip(), QStringLiteral("Corvanta System-32"));
}

TEST_F(MainLoginTest, LockWithoutLoginsOnlyMinimises) {
  // Only the system tables are installed, with no users rows, so start-up needs no login. Lock
  // then only minimises, and modal.shown stays empty because no dialog appears.
  InstallSystemTables(home);
  setStartup("Directories", "User", makeUserFolder(QStringLiteral("user")));
  start();
  ASSERT_TRUE(main->StartupComplete());
  showFrame();
  main->Item(QStringLiteral("Lock1"))->trigger();
  settle();
  EXPECT_TRUE(main->isMinimized());
  main->showNormal();
  settle();
  EXPECT_FALSE(main->isMinimized());
  EXPECT_TRUE(modal.shown().isEmpty());
  EXPECT_TRUE(main->centralWidget()->isVisible());
}

// --- Event reminder ----------------------------------------------------------

class ReminderTest : public MainLoginTest {
 protected:
  // Builds a user folder with an ACTIVITY table under Contact and an LCLIENT table under Data, and
  // adds three clients numbered 1 to 3. Their names and phones are what the status panels show.
  void SetUp() override {
    MainLoginTest::SetUp();
    InstallSystemTables(home);
    const QString user = makeUserFolder(QStringLiteral("user"));
    setStartup("Directories", "User", user);
    schema::CreateResult made;
    schema::EnsureTable(QDir(user).filePath("Contact"), *schema::FindTableDef("ACTIVITY"), made);
    schema::EnsureTable(QDir(user).filePath("Data"), *schema::FindTableDef("LCLIENT"), made);
    TTable lclient;
    lclient.setDatabaseName(QDir(user).filePath("Data"));
    lclient.setTableName("LCLIENT");
    lclient.Open();
    for (const auto& [id, name, phone] :
         {std::tuple{1, "Smith, John", "555-0101"}, {2, "Jones, Mary", "555-0202"}, {3, "Brown, Al", "555-0303"}}) {
      lclient.Append();
      lclient.FieldByName("ClientID")->setAsInteger(id);
      lclient.FieldByName("DependentID")->setAsInteger(0);
      lclient.FieldByName("SearchName")->setAsString(QLatin1String(name));
      lclient.FieldByName("PreferredPhone")->setAsString(QLatin1String(phone));
      lclient.Post();
    }
    lclient.Close();
    activity.setDatabaseName(QDir(user).filePath("Contact"));
    activity.setTableName("ACTIVITY");
    // The activity table stays open for the whole test so addActivity can append to it. TearDown
    // closes it before the base fixture deletes the frame.
    activity.Open();
  }
  void TearDown() override {
    activity.Close();
    MainLoginTest::TearDown();
  }
  // Adds one event for a client. The reminder date and time are set, and ATime is ten minutes
  // later than the reminder time. The time fields carry 1899-12-30, the zero day of the OLE date
  // encoding, so only their time counts. For example, a reminder at 14:00 stores ATime 14:10,
  // which is the "2:10 pm" the status bar shows.
  void addActivity(int client, int type, const char* description, const QDate& remindDate, const QTime& remindTime,
                   const char* userName = "ann", int status = 0, bool remind = true) {
    activity.Append();
    activity.FieldByName("ClientID")->setAsInteger(client);
    activity.FieldByName("DependentID")->setAsInteger(0);
    activity.FieldByName("AType")->setAsInteger(type);
    activity.FieldByName("Description")->setAsString(QLatin1String(description));
    activity.FieldByName("ADate")->setAsDateTime(QDateTime(remindDate, QTime(0, 0)));
    activity.FieldByName("ATime")->setAsDateTime(QDateTime(QDate(1899, 12, 30), remindTime.addSecs(600)));
    activity.FieldByName("Remind")->setAsBoolean(remind);
    activity.FieldByName("RemindDate")->setAsDateTime(QDateTime(remindDate, QTime(0, 0)));
    activity.FieldByName("RemindTime")->setAsDateTime(QDateTime(QDate(1899, 12, 30), remindTime));
    activity.FieldByName("Status")->setAsInteger(status);
    activity.FieldByName("UserName")->setAsString(QLatin1String(userName));
    activity.Post();
  }
  // Returns the status panels' texts in order. The tests read index 0 as the event type, 1 as the
  // time, 2 as the client's name, 3 as the phone and 4 as the description.
  QStringList panels() {
    QStringList out;
    for (QLabel* p : main->StatusPanels) out << p->text();
    return out;
  }
  // A full press and release on panel 4. The test shows each such click steps to the next pending
  // event and wraps after the last.
  void clickStatusBar() {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(main->StatusPanels[4], &press);
    QApplication::sendEvent(main->StatusPanels[4], &release);
  }

  TTable activity;
  // A fixed day, so the tests can pin the reminder's clock through Now.
  const QDate today{2026, 3, 10};
};

// The range is one hour either side of now, cut at midnight. At 14:30 it is 13:30 to 15:30. At
// 23:30 only the part after midnight is kept: 00:00 to 00:30 on the next day. At 00:15 the start
// is cut to 00:00 and the end is 01:15. At 23:00 it is 00:00 to 00:00 the next day. Milliseconds
// are dropped, so 10:00:42.900 gives 09:00:42 to 11:00:42.
TEST(ReminderRangeTest, AnHourEachSideCutAtMidnight) {
  struct Case {
    QTime now;
    int dayOffset;
    QTime from, to;
  };
  const QDate d(2026, 3, 10);
  const Case cases[] = {
      {QTime(14, 30), 0, QTime(13, 30), QTime(15, 30)},
      {QTime(23, 30), 1, QTime(0, 0), QTime(0, 30)},
      {QTime(0, 15), 0, QTime(0, 0), QTime(1, 15)},
      {QTime(23, 0), 1, QTime(0, 0), QTime(0, 0)},
      {QTime(10, 0, 42, 900), 0, QTime(9, 0, 42), QTime(11, 0, 42)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now.toString().toStdString());
    const TReminderRange r = ReminderRange(QDateTime(d, c.now));
    EXPECT_EQ(r.date, d.addDays(c.dayOffset));
    EXPECT_EQ(r.from, c.from);
    EXPECT_EQ(r.to, c.to);
  }
}

// Polled at 14:30, the range is 13:30 to 15:30. The 14:00, 15:00 and 15:30 events count, which
// makes three. The 15:31 event is outside the range, and the finished, non-reminding and
// previous-day events are excluded. With no login, bob's event counts too.
TEST_F(ReminderTest, DueEventsShowInTheStatusBarAndClicksStepThroughThem) {
  addActivity(1, 0, "Call about renewal", today, QTime(14, 0));
  addActivity(2, 1, "Review meeting", today, QTime(15, 0), "bob");
  addActivity(3, 2, "Send forms", today, QTime(15, 30));
  addActivity(1, 0, "Too late", today, QTime(15, 31));
  addActivity(1, 0, "Done already", today, QTime(14, 10), "ann", 1);
  addActivity(1, 0, "No reminder", today, QTime(14, 20), "ann", 0, false);
  addActivity(1, 0, "Yesterday", today.addDays(-1), QTime(14, 20));
  start();
  ASSERT_TRUE(main->StartupComplete());
  showFrame();
  main->Reminder->Now = [this] { return QDateTime(today, QTime(14, 30)); };
  EXPECT_FALSE(main->StatusBar1->isVisible());
  // The timer polls every 30000 ms, that is every 30 seconds.
  EXPECT_EQ(main->EventReminderTimer->Interval(), 30000);
  EXPECT_TRUE(main->EventReminderTimer->Enabled());

  // One tick of the reminder timer is one poll.
  main->EventReminderTimer->Fire();
  EXPECT_TRUE(main->StatusBar1->isVisible());
  // Type 0 shows as Call. The time panel shows ATime (14:10), not the reminder time (14:00).
  EXPECT_EQ(panels(), QStringList({"Call", "2:10 pm", "Smith, John", "555-0101", "Call about renewal"}));
  EXPECT_EQ(main->StatusBar1->toolTip(), QStringLiteral("3 Events Pending"));
  EXPECT_TRUE(main->EventReminderTimer->Enabled());

  clickStatusBar();
  EXPECT_EQ(panels()[4], QStringLiteral("Review meeting"));
  EXPECT_EQ(panels()[0], QStringLiteral("Meeting"));
  clickStatusBar();
  EXPECT_EQ(panels()[4], QStringLiteral("Send forms"));
  EXPECT_EQ(panels()[0], QStringLiteral("To-Do"));
  // The third click wraps back to the first event.
  clickStatusBar();
  EXPECT_EQ(panels()[4], QStringLiteral("Call about renewal"));

  // With a login only that user's events count.
  main->State.UserLogin = QStringLiteral("bob");
  main->Item(QStringLiteral("Refresh1"))->trigger();
  EXPECT_EQ(main->StatusBar1->toolTip(), QStringLiteral("1 Events Pending"));
  EXPECT_EQ(panels()[2], QStringLiteral("Jones, Mary"));
  // A login name is a value, never part of the query text.
  main->State.UserLogin = QStringLiteral("x\" OR \"1\"=\"1");
  main->Item(QStringLiteral("Refresh1"))->trigger();
  EXPECT_FALSE(main->StatusBar1->isVisible());

  // Hide leaves the reminder running; the next poll with rows shows it.
  main->State.UserLogin.clear();
  main->Item(QStringLiteral("Refresh1"))->trigger();
  main->Item(QStringLiteral("Hide1"))->trigger();
  EXPECT_FALSE(main->StatusBar1->isVisible());
  EXPECT_TRUE(main->EventReminderTimer->Enabled());
  main->EventReminderTimer->Fire();
  EXPECT_TRUE(main->StatusBar1->isVisible());

  // Switching the reminder off hides the bar at once and stops the polls;
  // a manual refresh does not switch it back on.
  main->Item(QStringLiteral("EnableEventReminder1"))->trigger();
  EXPECT_FALSE(main->StatusBar1->isVisible());
  EXPECT_FALSE(main->EventReminderTimer->Enabled());
  main->Item(QStringLiteral("Refresh1"))->trigger();
  EXPECT_FALSE(main->EventReminderTimer->Enabled());
  main->Item(QStringLiteral("EnableEventReminder1"))->trigger();
  EXPECT_TRUE(main->EventReminderTimer->Enabled());
}

// At 23:30 the range is 00:00 to 00:30 on the next day. The 23:50 event tonight is therefore not
// asked for, and only the 00:20 one is found.
TEST_F(ReminderTest, PollsAcrossMidnightAskForTheDayAfterMidnight) {
  addActivity(1, 0, "Tonight", today, QTime(23, 50));
  addActivity(2, 0, "Early tomorrow", today.addDays(1), QTime(0, 20));
  start();
  showFrame();
  main->Reminder->Now = [this] { return QDateTime(today, QTime(23, 30)); };
  main->Reminder->RefreshEventReminder();
  EXPECT_EQ(main->StatusBar1->toolTip(), QStringLiteral("1 Events Pending"));
  EXPECT_EQ(main->StatusPanels[4]->text(), QStringLiteral("Early tomorrow"));
}

TEST_F(ReminderTest, ADatabaseErrorReachesTheCallerWithTheTimerRunning) {
  start();
  main->Reminder->Now = [this] { return QDateTime(today, QTime(12, 0)); };
  // The database is closed and the ACTIVITY file removed, so the reminder's query fails. The
  // exception must propagate without stopping the timer.
  main->State.CMDB.Close();
  QFile::remove(QDir(tmp.file("user/Contact")).filePath("ACTIVITY.DB"));
  EXPECT_ANY_THROW(main->Reminder->RefreshEventReminder());
  EXPECT_TRUE(main->EventReminderTimer->Enabled());
}

// --- Fresh installations reach the frame ---------------------------------------

TEST_F(MainLoginTest, FreshStartsReachTheFrame) {
  // method is the deployment method written to the registry. dstIni puts an empty-sectioned
  // DSTSETUP.INI in the case's folder. userIni makes a full user folder under cfg. userValue, when
  // set, is appended to the case's folder and may hold the %username% token. warning is the only
  // message expected.
  struct Case {
    const char* what;
    int method;
    bool dstIni;
    bool userIni;
    const char* userValue;
    const char* warning;
  };
  const Case cases[] = {
      {"no DSTSETUP.INI", 0, false, true, nullptr, nullptr},
      {"ZOZUV.INI deleted", 0, true, false, nullptr, nullptr},
      {"new terminal-server user", 5, false, false, "%username%", nullptr},
      // No folder of the user's yet: the settings file cannot be written.
      {"user without a folder", 5, false, false, "%username%/cfg", "ERROR Creating ZOZUV.INI"},
  };
  InstallSystemTables(home);
  // The current folder is set to work, where start-up falls back to when no folder is configured.
  // It is restored after the loop.
  const QString work = tmp.mkdir(QStringLiteral("work"));
  const QString oldCwd = QDir::currentPath();
  QDir::setCurrent(work);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The block makes both TRegistry objects end before start-up reads the keys.
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kInitializeKey), true));
      reg.WriteInteger(QStringLiteral("Method"), c.method);
      TRegistry explorer;
      ASSERT_TRUE(explorer.OpenKey(QString::fromLatin1(kExplorerKey), true));
      // zed is the name the %username% token must expand to, as the base/zed expectations below
      // show.
      explorer.WriteString(QStringLiteral("Logon User Name"), QStringLiteral("zed"));
    }
    const QString base = tmp.mkdir(QLatin1String(c.what));
    QString user = base;
    if (c.userValue) {
      // Each user's folder below the shared one; DSTSETUP.INI lies in the
      // folder named with the token itself.
      tmp.mkdir(QLatin1String(c.what) + QStringLiteral("/zed"));
      tmp.mkdir(QLatin1String(c.what) + QStringLiteral("/%username%"));
      tmp.write(QLatin1String(c.what) + QStringLiteral("/%username%/DSTSETUP.INI"),
                "[Directories]\r\nDatabase=" + QFile::encodeName(base) + "\r\n");
      // The User value stays unexpanded here, for example <base>/%username%. Start-up has to
      // resolve the token itself.
      user = base + QStringLiteral("/") + QLatin1String(c.userValue);
    } else if (c.userIni) {
      makeUserFolder(QLatin1String(c.what) + QStringLiteral("/cfg"));
      user = tmp.file(QLatin1String(c.what) + QStringLiteral("/cfg"));
    }
    if (c.dstIni) tmp.write(QLatin1String(c.what) + QStringLiteral("/DSTSETUP.INI"), "[Directories]\r\n");
    setStartup("Directories", "User", user);
    dialogs.clear();
    start();
    EXPECT_TRUE(main->StartupComplete());
    if (c.warning)
      EXPECT_EQ(dialogs.texts(), QStringList{QString::fromLatin1(c.warning)});
    else
      EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
    EXPECT_TRUE(main->State.DSTDB.Connected());
    if (c.warning) {
      // When ZOZUV.INI cannot be written, the data folder falls back to the current folder.
      EXPECT_EQ(main->State.DB1.Directory(), work);
    } else if (c.userValue) {
      EXPECT_EQ(main->State.DSTDB.Directory(), base);
      // The token was expanded to zed. Panel 2 shows that folder, and the settings file was
      // created in it.
      EXPECT_EQ(main->StatusPanels[2]->text().toStdString(), (base + QStringLiteral("/zed")).toStdString());
      EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/zed/ZOZUV.INI")));
    } else {
      EXPECT_EQ(main->State.DSTDB.Directory(), work);
    }
    if (!c.userIni) EXPECT_EQ(main->State.DB1.Directory(), work);
    // Each case deletes its frame, so the next start makes a fresh one. main is nulled so TearDown
    // does not delete it a second time.
    delete main;
    main = nullptr;
    settle();
  }
  QDir::setCurrent(oldCwd);
}

}  // namespace
