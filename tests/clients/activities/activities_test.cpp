#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <sqlite3.h>

#include "../client_fixture.h"
#include "clients/activities/activity_commands.h"
#include "clients/activities/activity_common.h"
#include "clients/activities/activity_edit.h"
#include "clients/activities/activity_notes.h"
#include "clients/activities/activity_search.h"
#include "clients/notes/notes_pane.h"
#include "platform/richtext/rich_edit_panel.h"
#include "clients/activities/activity_tab.h"
#include "clients/activities/calendar_window.h"
#include "clients/activities/client_activity.h"
#include "clients/activities/reminder_window.h"
#include "clients/dependents/depend_edit.h"
#include "core/dialogs/date_get_dialog.h"
#include "core/main/event_reminder.h"
#include "platform/ui/data_grid.h"
#include "platform/win/help.h"
#include "support/row_texts.h"
#include "support/user_actions.h"

using namespace clients_test;

namespace {

// A fixed clock: Wednesday 15 March 2028, 14:30.
const QDateTime kNow(QDate(2028, 3, 15), QTime(14, 30));

struct Act {
  QDate date;
  QTime time;  // invalid: timeless
  int duration = 0;
  QString description;
  int client = 1;
  int status = 0;
  QString user;
  int type = 0;
  QDateTime remind;  // invalid: no reminder
  int dependent = 0;
  QByteArray notes;  // a row with notes is listed in bold
  int priority = 0;
};

class ActivitiesTest : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    SetActivityClock([] { return kNow; });
    // Every test starts from the windows' default filters and minutes.
    TFormStorage calendar(nullptr, "ContactManagerWindow");
    for (const char* v : {"CurrentRangeIndex", "CBCalls_Checked", "CBMeetings_Checked", "CBTodos_Checked", "CBSupport_Checked",
                          "CBLow_Checked", "CBMedium_Checked", "CBHigh_Checked", "CBUrgent_Checked", "IncompleteOnly1_Checked"})
      calendar.DeleteValue(v);
    TFormStorage reminder(nullptr, "ActivityReminderWindow");
    reminder.DeleteValue("SpinEdit1_Value");
    reminder.DeleteValue("CheckBox1_Checked");
    main->Reminder->Now = [] { return kNow; };
    RegisterActivityCommands(*main);
    main->EnableMainMenus(true);
    contact = dir.path() + "/contact";
    schema::CreateTables(contact, {schema::FindTableDef("ADESCR")});
    addClient(1, "Smith", "John");
    addClient(2, "Jones", "Mary");
  }
  void TearDown() override {
    SetActivityClock({});
    SetActivityReportFile(QString());
    ClientWindowTest::TearDown();
  }

  // The client window on a client's "5 Activity History" page.
  TfmClient* historyPage(int clientId) {
    TfmClient* w = open();
    w->GotoContact(clientId, 0);
    w->TNclient->setCurrentIndex(cpActivity);
    settle();
    return w;
  }

  int add(const Act& a) {
    TTable t;
    t.setDatabaseName(contact);
    t.setTableName("ACTIVITY");
    t.Open();
    t.Append();
    t.FieldByName("ADate")->setAsDate(a.date);
    if (a.time.isValid()) t.FieldByName("ATime")->setValue(a.time);
    t.FieldByName("NotUsed1")->setAsBoolean(!a.time.isValid());
    t.FieldByName("Duration")->setAsInteger(a.duration);
    t.FieldByName("Description")->setAsString(a.description);
    t.FieldByName("ClientID")->setAsInteger(a.client);
    t.FieldByName("DependentID")->setAsInteger(a.dependent);
    t.FieldByName("GroupID")->setAsInteger(0);
    t.FieldByName("AType")->setAsInteger(a.type);
    t.FieldByName("Priority")->setAsInteger(a.priority);
    if (!a.notes.isEmpty()) t.FieldByName("Notes")->setAsBlob(a.notes);
    t.FieldByName("LeadTime")->setAsInteger(0);
    t.FieldByName("Status")->setAsInteger(a.status);
    t.FieldByName("UserName")->setAsString(a.user);
    t.FieldByName("Remind")->setAsBoolean(a.remind.isValid());
    if (a.remind.isValid()) {
      t.FieldByName("RemindDate")->setAsDate(a.remind.date());
      t.FieldByName("RemindTime")->setValue(a.remind.time());
    }
    t.Post();
    return t.FieldByName("UniqueID")->AsInteger();
  }
  QStringList activityRows(const QString& columns, const QString& where = "1=1") {
    TQuery q;
    q.setDatabaseName(contact);
    q.SQL() << QString("select %1 from ACTIVITY where %2 order by UniqueID").arg(columns, where);
    q.Open();
    return RowTexts(q);
  }
  // Descriptions of a dataset's rows from the first.
  static QStringList descriptions(TDataSet& ds) {
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) out << ds.FieldByName("Description")->AsString();
    ds.First();
    return out;
  }
  // The editor on a table, driven by the given step.
  int runEditor(TTable& t, int tag, const std::function<void(TfmActivityEdit&)>& fill) {
    TModalScript script;
    script.expect<TfmActivityEdit>([&](TfmActivityEdit& e) {
      fill(e);
      e.BitBtnSaveClick();
      return e.ModalResult() == mrOk ? mrOk : mrCancel;
    });
    auto* e = CreateForm<TfmActivityEdit>(main);
    e->Tag = tag;
    e->ClientID = 1;
    e->DSactivitye.setDataSet(&t);
    const int r = e->ShowModal();
    e->Free();
    return r;
  }
  TfmCalendar* openCalendar() {
    main->Click("ContactManager2");
    settle();
    return fmCalendar;
  }
  static QString pdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  QString contact;
};

TEST(ActivityRules, ConflictsMeetAtClosedEndsAndQuarterHoursRoll) {
  const QDate d(2028, 3, 15);
  const std::vector<TActivitySlot> day = {{QDateTime(d, QTime(10, 0)), 60}, {QDateTime(d, QTime(14, 0)), 30}};
  const struct {
    QTime start;
    int duration;
    bool conflict;
  } cases[] = {
      {QTime(9, 0), 60, true},    // ends when the next starts
      {QTime(9, 0), 55, false},   // ends before it
      {QTime(10, 0), 0, true},    // same start
      {QTime(11, 0), 15, true},   // starts when the first ends
      {QTime(11, 5), 60, false},  // in the gap
      {QTime(13, 30), 45, true},  // runs into the second
      {QTime(14, 31), 10, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SlotConflicts(QDateTime(d, c.start), c.duration, day), c.conflict) << c.start.toString().toStdString();

  EXPECT_EQ(NextQuarterHour(QTime(10, 7)), QTime(10, 15));
  EXPECT_EQ(NextQuarterHour(QTime(10, 50)).toString("hh:mm"), "11:00");
  EXPECT_EQ(NextQuarterHour(QTime(23, 50)).toString("hh:mm"), "00:15");
}

TEST(ActivityRules, CalendarRangesByView) {
  const QDate wed(2028, 3, 15);
  EXPECT_EQ(CalendarRange(2, wed).from, QDate(2028, 3, 12));  // Sunday
  EXPECT_EQ(CalendarRange(2, wed).to, QDate(2028, 3, 18));    // Saturday
  EXPECT_EQ(CalendarRange(3, QDate(2028, 2, 10)).to, QDate(2028, 2, 29));
  EXPECT_EQ(CalendarRange(4, wed).from, QDate(2028, 1, 1));
  EXPECT_EQ(CalendarRange(5, wed).from, wed);                 // future includes the day
  EXPECT_EQ(CalendarRange(6, wed).to, QDate(2028, 3, 14));    // past excludes it
  EXPECT_FALSE(CalendarRange(0, wed).from.isValid());
}

TEST_F(ActivitiesTest, OverlappingActivityOfTheSameUserIsRefusedAndNothingWritten) {
  const QDate d = kNow.date();
  add({d, QTime(10, 0), 60, "Existing"});
  add({d.addDays(-1), QTime(23, 30), 60, "Late call"});
  TTable t;
  t.setDatabaseName("dbCONTACT");
  t.setTableName("ACTIVITY");
  t.Open();

  auto slot = [&](QDate day, QTime start, int duration, const QString& text) {
    return [=](TfmActivityEdit& e) {
      e.DateEdit->SetDate(day);
      e.SetStartTime(start);
      e.DurationEdit->setText(QString::number(duration));
      e.DescriptionList->setEditText(text);
    };
  };
  // Meets the 10:00 meeting at its start: refused with the warning.
  EXPECT_EQ(runEditor(t, 0, slot(d, QTime(9, 0), 60, "Refused")), mrCancel);
  EXPECT_EQ(dlg.last(), kEventAlreadyScheduled);
  // Runs into the day from an activity of the evening before.
  dlg.clear();
  EXPECT_EQ(runEditor(t, 0, slot(d, QTime(0, 15), 15, "After midnight")), mrCancel);
  EXPECT_EQ(dlg.last(), kEventAlreadyScheduled);
  EXPECT_EQ(activityRows("Description"), (QStringList{"Existing", "Late call"}));

  // In the gap it is saved with its reminder (10 minutes before).
  dlg.clear();
  EXPECT_EQ(runEditor(t, 0, slot(d, QTime(11, 5), 47, "Saved")), mrOk);
  EXPECT_TRUE(dlg.messages().empty()) << dlg.texts().join("\n").toStdString();
  EXPECT_EQ(activityRows("ATime,Duration,Status,Remind,RemindDate,RemindTime,NotUsed1,ClientID", "Description = 'Saved'"),
            QStringList{"11:05:00 AM|45|0|True|3/15/2028|10:55:00 AM|False|1"});

  // Timeless activities never conflict and carry no reminder.
  EXPECT_EQ(runEditor(t, 0,
                      [&](TfmActivityEdit& e) {
                        slot(d, QTime(10, 0), 0, "All day")(e);
                        e.TimeLess->setChecked(true);
                        e.TimeLessClick();
                      }),
            mrOk);
  EXPECT_EQ(activityRows("ATime,NotUsed1,Remind,RemindDate", "Description = 'All day'"), QStringList{"|True|False|"});

  // Another user's activity is no conflict when logins are in use.
  main->State.UserLogin = "ANN";
  add({d, QTime(16, 0), 60, "Bob's", 1, 0, "BOB"});
  EXPECT_EQ(runEditor(t, 0, slot(d, QTime(16, 0), 30, "Ann's")), mrOk);
  EXPECT_EQ(activityRows("UserName", "Description = 'Ann''s'"), QStringList{"ANN"});
  main->State.UserLogin.clear();

  // Editing without moving the slot saves without a check, even overlapping.
  ASSERT_TRUE(t.Locate("Description", {"Saved"}));
  t.Edit();
  t.FieldByName("ATime")->setValue(QTime(10, 30));
  t.Post();
  EXPECT_EQ(runEditor(t, 1, [](TfmActivityEdit& e) { e.DescriptionList->setEditText("Renamed"); }), mrOk);
  EXPECT_EQ(activityRows("ATime,Description", "Description = 'Renamed'"), QStringList{"10:30:00 AM|Renamed"});
}

// A duration of one or two digits is rounded down to five minutes when the
// box is left, and the end time follows it at once.
TEST_F(ActivitiesTest, ADurationIsRoundedToFiveMinutesWhenItsBoxIsLeft) {
  TTable t;
  t.setDatabaseName("dbCONTACT");
  t.setTableName("ACTIVITY");
  t.Open();
  const struct {
    int hour;
    const char* typed;
    const char* shown;
    const char* end;
  } cases[] = {{9, "47", "45", "9:45 AM"}, {10, "7", "5", "10:05 AM"}, {11, "123", "120", "1:00 PM"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(runEditor(t, 0,
                        [&](TfmActivityEdit& e) {
                          e.SetStartTime(QTime(c.hour, 0));
                          e.DescriptionList->setEditText(QString::fromLatin1(c.typed));
                          // Tab into the box, take out its "0", type and go on.
                          e.DurationEdit->setFocus(Qt::TabFocusReason);
                          PressKey(e.DurationEdit, Qt::Key_Backspace);
                          TypeKeys(e.DurationEdit, QString::fromLatin1(c.typed));
                          PressKey(e.DurationEdit, Qt::Key_Tab);
                          EXPECT_NE(QApplication::focusWidget(), e.DurationEdit);
                          EXPECT_EQ(e.DurationEdit->text(), QString::fromLatin1(c.shown));
                          EXPECT_EQ(e.LabelEndTime->text(), QString::fromLatin1(c.end));
                        }),
              mrOk);
    EXPECT_EQ(activityRows("Duration", QStringLiteral("Description = '%1'").arg(QLatin1String(c.typed))),
              QStringList{QString::fromLatin1(c.shown)});
    t.Refresh();
  }
}

TEST_F(ActivitiesTest, ReminderDueInTenMinutesShowsInTheWindowAndTheStatusBar) {
  const QDate d = kNow.date();
  add({d, QTime(14, 50), 30, "Call about renewal", 1, 0, "", 0, kNow.addSecs(600)});
  add({d, QTime(14, 50), 30, "Done already", 2, 1, "", 0, kNow.addSecs(600)});
  add({d, QTime(18, 0), 30, "Later", 2, 0, "", 0, kNow.addSecs(3 * 3600)});

  // The main window's own poll.
  main->Reminder->RefreshEventReminder();
  EXPECT_FALSE(main->StatusBar1->isHidden());
  EXPECT_EQ(main->StatusPanels[4]->text(), "Call about renewal");

  main->StatusBar1->hide();
  main->Click("ActivityReminder1");
  settle();
  ASSERT_NE(fmReminder, nullptr);
  TTimerEvent* timer = main->RxTimerList1->Find("ActivityReminderTimer");
  EXPECT_TRUE(timer->Enabled());
  timer->Fire();
  EXPECT_EQ(descriptions(fmReminder->Query1), QStringList{"Call about renewal"});
  EXPECT_EQ(fmReminder->Query1.FieldByName("ContactName")->AsString(), "John Smith");
  QStringList look;
  for (QAction* a : fmReminder->DBGrid1->actions()) look << a->text();
  EXPECT_EQ(look, (QStringList{"Change &Font", "Change &Background Color", "Change &Title Font"}));
  EXPECT_FALSE(main->StatusBar1->isHidden());
  EXPECT_EQ(main->StatusPanels[0]->text(), "Call - John Smith - Call about renewal");

  // A wider window takes the later one in too; Disable stops the polling.
  fmReminder->SpinEdit1->setValue(200);
  EXPECT_EQ(descriptions(fmReminder->Query1), (QStringList{"Call about renewal", "Later"}));
  // Late in the evening the window looks only past midnight.
  const QDateTime late(d, QTime(23, 30));
  add({d, QTime(23, 10), 30, "Late today", 1, 0, "", 0, QDateTime(d, QTime(23, 0))});
  add({d.addDays(1), QTime(0, 25), 30, "Just after midnight", 1, 0, "", 0, QDateTime(d.addDays(1), QTime(0, 15))});
  SetActivityClock([late] { return late; });
  fmReminder->SpinEdit1->setValue(60);
  EXPECT_EQ(descriptions(fmReminder->Query1), QStringList{"Just after midnight"});
  // With logins only the logged-in user's reminders count.
  main->State.UserLogin = "ANN";
  timer->Fire();
  EXPECT_TRUE(fmReminder->Query1.IsEmpty());
  EXPECT_TRUE(main->StatusBar1->isHidden());
  main->State.UserLogin.clear();
  fmReminder->CheckBox1->click();
  EXPECT_FALSE(timer->Enabled());
  EXPECT_TRUE(fmReminder->Close());
  settle();
  EXPECT_EQ(fmReminder, nullptr);
  EXPECT_TRUE(main->StatusBar1->isHidden());
}

TEST_F(ActivitiesTest, MovingTheShownActivitiesChangesOnlyTheirDayAndTimeFlag) {
  const QDate d = kNow.date();
  add({d, QTime(9, 0), 30, "Morning", 1});
  add({d, QTime(15, 0), 45, "Afternoon", 2, 0, "", 1});
  add({d.addDays(1), QTime(9, 0), 30, "Tomorrow", 1});
  const QString kept = "ClientID,DependentID,ATime,Duration,Description,AType,Priority,Status,UserName,Remind";
  const QStringList before = activityRows(kept);
  TfmCalendar* cal = openCalendar();
  ASSERT_NE(cal, nullptr);
  cal->findChild<QAction*>("ViewDay1")->trigger();  // the day's activities
  settle();
  EXPECT_EQ(descriptions(cal->Query1), (QStringList{"Morning", "Afternoon"}));

  TModalScript script;
  script.expect<TfmDateGet>([&](TfmDateGet& g) {
    g.DateEdit->SetDate(d.addDays(5));
    return mrOk;
  });
  dlg.answer(mrYes);
  cal->Movetonewday1Click();
  EXPECT_EQ(dlg.last(), kMoveToNewDayQuestion);
  EXPECT_EQ(activityRows("Description,ADate,NotUsed1"),
            (QStringList{"Morning|3/20/2028|True", "Afternoon|3/20/2028|True", "Tomorrow|3/16/2028|False"}));
  EXPECT_EQ(activityRows(kept), before);
  EXPECT_TRUE(cal->Query1.IsEmpty());
}

// A business client's list, on screen and on paper, is headed by its
// company: checking Group on screen also checks Report Company. A dependent
// that reports its company is headed the same way.
TEST_F(ActivitiesTest, TheListOfABusinessClientIsHeadedByItsCompany) {
  addClient(3, "Brown", "Ann", "Acme Supply");
  addDependent(3, 1, "Brown", "Bo");
  {
    TTable d;
    d.setDatabaseName(klds);
    d.setTableName("DEPEND");
    d.Open();
    ASSERT_TRUE(d.Locate("ClientID;DependentID", {3, 1}));
    d.Edit();
    d.FieldByName("Company")->setAsString("Bo's Bakery");
    d.FieldByName("ReportCompany")->setAsBoolean(true);
    d.Post();
  }
  add({kNow.date(), QTime(16, 0), 30, "Quarterly review", 3});
  TfmClient* w = open();
  w->GotoContact(3, 0);
  w->CheckGroup->click();  // puts the row in edit; Report Company follows
  ClickButton(w->SaveBtn);
  ASSERT_EQ(w->DBclient.State(), dsBrowse) << dlg.texts().join("\n").toStdString();
  ASSERT_TRUE(w->DBclient.FieldByName("ReportCompany")->AsBoolean());

  TModalScript script;
  QString heading, printed;
  script.expect<TfmClientActivity>([&](TfmClientActivity& l) {
    heading = l.PanelContactName->text();
    SetActivityReportFile(dir.file("company.pdf"));
    l.ExplorerButtonPrintClick();
    printed = pdfText(dir.file("company.pdf"));
    return mrCancel;
  });
  w->Action("ActivityHistory1")->trigger();
  EXPECT_TRUE(heading.startsWith("Acme Supply - ")) << heading.toStdString();
  EXPECT_TRUE(printed.contains("Client Activity History")) << printed.toStdString();
  EXPECT_TRUE(printed.contains("Acme Supply -")) << printed.toStdString();
  EXPECT_FALSE(printed.contains("Ann Brown"));
  EXPECT_TRUE(printed.contains("Quarterly review"));

  w->RefillDependents();
  w->TNclient->setCurrentIndex(cpDependents);
  ASSERT_GT(w->DependentList->rowCount(), 0);
  w->DependentList->setCurrentCell(0, 0);
  script.expect<TfmClientActivity>([&](TfmClientActivity& l) {
    heading = l.PanelContactName->text();
    return mrCancel;
  });
  w->Action("ActivityHistory1")->trigger();
  EXPECT_TRUE(heading.startsWith("Bo's Bakery - ")) << heading.toStdString();
}

TEST_F(ActivitiesTest, StatusChangesShowInTheClientsListAndHistoryPage) {
  const QDate d = kNow.date();
  add({d.addDays(-2), QTime(9, 0), 30, "Old call", 1});
  add({d, QTime(16, 0), 30, "Next meeting", 1, 0, "", 1});
  add({d.addDays(3), QTime(9, 0), 30, "Later to-do", 1, 0, "", 2});
  add({d, QTime(16, 0), 30, "Other client", 2});
  addClient(3, "Brown", "Ann");

  // The person's list opens on the first activity from now on.
  auto* list = CreateForm<TfmClientActivity>(main);
  list->ClientID = 1;
  TModalScript script;
  script.expect<TfmClientActivity>([&](TfmClientActivity& l) {
    EXPECT_EQ(l.DBactivity.FieldByName("Description")->AsString(), "Next meeting");
    EXPECT_EQ(l.DBactivity.RecordCount(), 3);
    l.StatusChangeClick(1);
    EXPECT_EQ(l.DBactivity.FieldByName("StatusStr")->AsString(), "Completed");
    // The printed history lists every activity of the person in date order.
    SetActivityReportFile(dir.file("history.pdf"));
    l.ExplorerButtonPrintClick();
    const QString text = pdfText(dir.file("history.pdf"));
    EXPECT_TRUE(text.contains("Client Activity History")) << text.toStdString();
    EXPECT_GE(text.indexOf("Old call"), 0);
    EXPECT_LT(text.indexOf("Old call"), text.indexOf("Next meeting"));
    EXPECT_LT(text.indexOf("Next meeting"), text.indexOf("Later to-do"));
    EXPECT_TRUE(text.contains("Completed"));
    dlg.answer(mrYes);
    l.StatusChangeClick(3);
    EXPECT_EQ(l.DBactivity.RecordCount(), 2);
    return mrCancel;
  });
  list->ShowModal();
  list->Free();
  EXPECT_EQ(activityRows("Description,Status"), (QStringList{"Old call|0", "Later to-do|0", "Other client|0"}));

  // The client window's page: the client's own rows, newest first; a
  // status change keeps the row.
  TfmClient* w = historyPage(1);
  TActivityTab* tab = ActivityTabOf(*w);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(descriptions(tab->QueryActivity), (QStringList{"Later to-do", "Old call"}));
  tab->QueryActivity.Next();
  tab->StatusClick(2);
  EXPECT_EQ(tab->QueryActivity.FieldByName("Description")->AsString(), "Old call");
  EXPECT_EQ(tab->QueryActivity.FieldByName("StatusStr")->AsString(), "Ignored");

  // Scheduling from the client window's menu lands on the tab.
  script.expect<TfmActivityEdit>([&](TfmActivityEdit& e) {
    EXPECT_EQ(e.TypeList->currentIndex(), 1);
    EXPECT_EQ(e.LabelContactName->text().trimmed(), "Smith John");
    e.SetStartTime(QTime(17, 0));
    e.DescriptionList->setEditText("From the menu");
    e.BitBtnSaveClick();
    return e.ModalResult();
  });
  w->Action("ActivityMeeting1")->trigger();
  EXPECT_EQ(tab->QueryActivity.RecordCount(), 3);
  EXPECT_EQ(activityRows("ClientID,DependentID,AType,ADate", "Description = 'From the menu'"), QStringList{"1|0|1|3/15/2028"});

  // A dependent's activities are not on the client's page; History on the
  // dependents page lists them, after a dependent was chosen.
  addDependent(1, 1, "Smith", "Jane");
  add({d, QTime(18, 0), 30, "Jane's call", 1, 0, "", 0, QDateTime(), 1});
  tab->RefreshHistory();
  EXPECT_FALSE(descriptions(tab->QueryActivity).contains("Jane's call"));
  w->GotoContact(1, 0);
  w->RefillDependents();
  w->TNclient->setCurrentIndex(cpDependents);
  w->DependentList->setCurrentCell(-1, -1);
  w->Action("ActivityHistory1")->trigger();
  EXPECT_EQ(dlg.last(), kNoDependentSelected);
  ASSERT_GT(w->DependentList->rowCount(), 0);
  w->DependentList->setCurrentCell(0, 0);
  script.expect<TfmClientActivity>([&](TfmClientActivity& l) {
    EXPECT_EQ(l.DependentID, 1);
    EXPECT_EQ(descriptions(l.DBactivity), QStringList{"Jane's call"});
    return mrCancel;
  });
  w->Action("ActivityHistory1")->trigger();
  EXPECT_EQ(script.pending(), 0);

  // Another client shows only its own; one without activities cannot be
  // edited and has nothing to print.
  w->GotoContact(2, 0);
  w->TNclient->setCurrentIndex(cpActivity);
  settle();
  EXPECT_EQ(descriptions(tab->QueryActivity), QStringList{"Other client"});
  w->GotoContact(3, 0);
  w->TNclient->setCurrentIndex(cpActivity);  // entering the page reads the history
  settle();
  EXPECT_TRUE(tab->QueryActivity.IsEmpty());
  EXPECT_FALSE(tab->EditBtn->isEnabled());
  EXPECT_FALSE(tab->NotesBtn->isEnabled());
  tab->PrintClick();
  EXPECT_EQ(dlg.last(), kNoActivitiesToPrint);
}

// After a dependent is added and then edited on the dependents page, the
// history page's New still offers Call, Meeting and To-Do, and Call
// schedules one.
TEST_F(ActivitiesTest, TheHistoryPagesNewMenuStaysUsableAfterTheDependentEditor) {
  TfmClient* w = open();
  w->GotoContact(1, 0);
  w->TNclient->setCurrentIndex(cpDependents);
  settle();
  TModalScript script;
  for (const char* name : {"Jane", "Janet"})
    script.expect<TfmDependEdit>([name](TfmDependEdit& f) {
      typeInto(f.Edit("FirstName"), name);
      f.SaveBtnClick();
      return f.ModalResult();
    });
  w->findChild<QPushButton*>("DependAddBtn")->click();
  w->DependentList->setCurrentCell(0, 0);
  w->findChild<QPushButton*>("DependEditBtn")->click();
  ASSERT_EQ(script.pending(), 0);

  w->TNclient->setCurrentIndex(cpActivity);
  settle();
  TActivityTab* tab = ActivityTabOf(*w);
  ASSERT_NE(tab, nullptr);
  QStringList offered;
  for (QAction* a : tab->NewMenu->actions())
    if (a->isVisible() && a->isEnabled()) offered << a->text();
  EXPECT_EQ(offered, (QStringList{"&Call", "&Meeting", "&To-Do"}));

  script.expect<TfmActivityEdit>([](TfmActivityEdit& e) {
    EXPECT_EQ(e.TypeList->currentIndex(), 0);
    e.SetStartTime(QTime(17, 0));
    e.DescriptionList->setEditText("Call after the dependents");
    e.BitBtnSaveClick();
    return e.ModalResult();
  });
  tab->NewMenu->actions().at(0)->trigger();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(activityRows("ClientID,DependentID,AType", "Description = 'Call after the dependents'"),
            QStringList{"1|0|0"});
  EXPECT_EQ(descriptions(tab->QueryActivity), QStringList{"Call after the dependents"});
}

TEST_F(ActivitiesTest, CalendarDaysAcrossMidnightAndLeapDayAndPrintedReportsInTimeOrder) {
  add({QDate(2028, 2, 28), QTime(23, 30), 90, "Across midnight"});
  add({QDate(2028, 2, 29), QTime(15, 0), 30, "Leap afternoon"});
  add({QDate(2028, 2, 29), QTime(8, 15), 30, "Leap morning", 2});
  add({QDate(2028, 3, 1), QTime(9, 0), 30, "March first"});
  TfmCalendar* cal = openCalendar();
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(cal->ViewMode, 0) << "every activity until a range is chosen";
  cal->findChild<QAction*>("ViewDay1")->trigger();
  settle();
  EXPECT_EQ(cal->ViewMode, 1);
  cal->Calendar->setSelectedDate(QDate(2028, 2, 29));
  EXPECT_EQ(cal->LabelCurrentDate->text(), "February 29,2028");
  EXPECT_EQ(descriptions(cal->Query1), (QStringList{"Leap morning", "Leap afternoon"}));
  cal->Calendar->setSelectedDate(QDate(2028, 2, 28));
  EXPECT_EQ(descriptions(cal->Query1), QStringList{"Across midnight"});

  const QString dayPdf = dir.file("day.pdf");
  SetActivityReportFile(dayPdf);
  cal->Calendar->setSelectedDate(QDate(2028, 2, 29));
  cal->ExplorerButtonPrintClick();
  QString text = pdfText(dayPdf);
  EXPECT_TRUE(text.contains("Activity Report")) << text.toStdString();
  EXPECT_TRUE(text.contains("February, 29 2028")) << text.toStdString();
  EXPECT_LT(text.indexOf("Leap morning"), text.indexOf("Leap afternoon"));
  EXPECT_GE(text.indexOf("Leap morning"), 0);
  EXPECT_FALSE(text.contains("Across midnight"));

  cal->ViewMenuClick(2);  // the week of Sunday 27 February
  EXPECT_EQ(cal->RangeFrom, QDate(2028, 2, 27));
  EXPECT_EQ(descriptions(cal->Query1), (QStringList{"Across midnight", "Leap morning", "Leap afternoon", "March first"}));
  const QString weekPdf = dir.file("week.pdf");
  SetActivityReportFile(weekPdf);
  cal->ExplorerButtonPrintClick();
  text = pdfText(weekPdf);
  int last = -1;
  for (const char* s : {"Across midnight", "Leap morning", "Leap afternoon", "March first"}) {
    const int at = text.indexOf(s);
    EXPECT_GT(at, last) << s << "\n" << text.toStdString();
    last = at;
  }

  // Filters: no priority box checked lists every priority; the type boxes
  // leave out unchecked types.
  for (QCheckBox* b : {cal->CBLow, cal->CBMedium, cal->CBHigh, cal->CBUrgent}) b->click();
  EXPECT_EQ(cal->Query1.RecordCount(), 4);
  cal->CBCalls->click();
  EXPECT_TRUE(cal->Query1.IsEmpty());
  // A refresh interval that is not a whole number falls back to 300000 ms
  // without being stored; a number is stored in milliseconds.
  TTimerEvent* timer = main->RxTimerList1->Find("ActCalendarRefreshTimer");
  dlg.type("abc");
  cal->ChangeRefreshTime1Click();
  EXPECT_EQ(dlg.last(), kInvalidValueDefaultUsed);
  EXPECT_EQ(timer->Interval(), 300000);
  EXPECT_EQ(main->UserIni()->ReadInteger("Defaults", "ActivityCalendarRefreshInterval", -1), -1);
  dlg.type("120");
  cal->ChangeRefreshTime1Click();
  EXPECT_EQ(timer->Interval(), 120000);
  EXPECT_EQ(main->UserIni()->ReadInteger("Defaults", "ActivityCalendarRefreshInterval", -1), 120000);
  // Seconds whose milliseconds the timer cannot hold, or none at all, are
  // refused with a message and change nothing.
  for (const char* typed : {"3000000", "0", "-1"}) {
    SCOPED_TRACE(typed);
    dlg.clear();
    dlg.type(typed);
    cal->ChangeRefreshTime1Click();
    EXPECT_TRUE(dlg.last().startsWith("Value out of range")) << dlg.last().toStdString();
    EXPECT_EQ(timer->Interval(), 120000);
    EXPECT_EQ(main->UserIni()->ReadInteger("Defaults", "ActivityCalendarRefreshInterval", -1), 120000);
  }
  cal->Close();
  settle();
  EXPECT_TRUE(main->Item("ContactManager2")->isEnabled());
  EXPECT_FALSE(timer->Enabled());
}

// A double click in the history page's notes view opens the current
// activity's notes, as Notes does; what is saved shows in the view at once.
// The words of the history's columns ("Incomplete", "Meeting", "Medium",
// "23 hr 59 min") show whole in a row with notes, which is drawn bold, in
// whatever font size the desktop gives the program.
TEST_F(ActivitiesTest, TheHistorysWordsShowWholeInBoldRowsAtEveryFontSize) {
  const QByteArray notes = "{\\rtf1 Bring the forms.}";
  add({kNow.date(), QTime(9, 0), 23 * 60 + 59, "Review", 1, 0, "", 1, {}, 0, notes, 1});
  add({kNow.date().addDays(1), QTime(9, 0), 30, "Call back", 1, 1, "", 3, {}, 0, notes, 3});
  const QFont desktop = QApplication::font();
  for (int points = 8; points <= 14; ++points) {
    SCOPED_TRACE(points);
    QFont font = desktop;
    font.setPointSize(points);
    QApplication::setFont(font);
    TfmClient* w = historyPage(1);
    TActivityTab* tab = ActivityTabOf(*w);
    ASSERT_NE(tab, nullptr);
    TDBGrid* grid = tab->ActivityGrid;
    // The cell's text margins on either side.
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    QAbstractItemModel* m = grid->model();
    ASSERT_EQ(m->rowCount(), 2);
    QStringList cut;
    for (int r = 0; r < m->rowCount(); ++r) {
      for (int c = 0; c < m->columnCount(); ++c) {
        const QModelIndex i = m->index(r, c);
        const QFont drawn = i.data(Qt::FontRole).value<QFont>();
        EXPECT_TRUE(drawn.bold()) << "a row with notes is bold";
        const QString text = i.data().toString();
        if (QFontMetrics(drawn).horizontalAdvance(text) + margin > grid->columnWidth(c))
          cut << QString("\"%1\" in %2 px").arg(text).arg(grid->columnWidth(c));
      }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
    w->Close();
    settle();
  }
  QApplication::setFont(desktop);
}

TEST_F(ActivitiesTest, DoubleClickInTheHistoryNotesOpensThatActivitysNotes) {
  add({kNow.date(), QTime(9, 0), 30, "First call", 1});
  const int uid = add({kNow.date().addDays(1), QTime(9, 0), 30, "Second call", 1});
  addClient(3, "Brown", "Ann");
  TfmClient* w = historyPage(1);
  TActivityTab* tab = ActivityTabOf(*w);
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(tab->QueryActivity.FieldByName("UniqueID")->AsInteger(), uid);  // newest first
  auto doubleClick = [&] {
    QWidget* view = tab->DBWPRichText1->viewport();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &dbl);
    settle();
  };
  TModalScript script;
  script.expect<TfmActivityNotes>([&](TfmActivityNotes& n) {
    n.WPT->WPT->insertPlainText("Left a message");
    n.SaveWPToolButtonClick();
    return n.ModalResult();
  });
  doubleClick();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_TRUE(activityRows("Notes", QString("UniqueID = %1").arg(uid)).value(0).contains("Left a message"));
  EXPECT_EQ(tab->QueryActivity.FieldByName("UniqueID")->AsInteger(), uid);
  EXPECT_TRUE(tab->DBWPRichText1->toPlainText().contains("Left a message"));

  // Without activities there is nothing to open.
  w->GotoContact(3, 0);
  settle();
  ASSERT_TRUE(tab->QueryActivity.IsEmpty());
  doubleClick();
  EXPECT_EQ(script.shown(), QStringList{"TfmActivityNotes"});
}

TEST_F(ActivitiesTest, NotesAreSavedClearedAndPromptedAndTheSearchBringsTheCalendarToTheRow) {
  const int uid = add({kNow.date(), QTime(9, 0), 30, "Call the broker"});
  add({QDate(2028, 4, 2), QTime(9, 0), 30, "Return CALL", 2, 1, "BOB"});
  add({QDate(2028, 4, 3), QTime(9, 0), 30, "Meeting", 2});
  TTable t;
  t.setDatabaseName("dbCONTACT");
  t.setTableName("ACTIVITY");
  t.Open();
  ASSERT_TRUE(t.FindKey({uid}));
  auto runNotes = [&](const std::function<int(TfmActivityNotes&)>& step) {
    TModalScript script;
    script.expect<TfmActivityNotes>(step);
    auto* n = CreateForm<TfmActivityNotes>(main);
    n->DSactivitynotes.setDataSet(&t);
    const int r = n->ShowModal();
    n->Free();
    return r;
  };
  // An empty note opens in edit state with Clear disabled; Save writes it.
  EXPECT_EQ(runNotes([&](TfmActivityNotes& n) {
              EXPECT_EQ(t.State(), dsEdit);
              EXPECT_FALSE(n.ClearWPToolButton->isEnabled());
              EXPECT_TRUE(n.SaveWPToolButton->isEnabled());
              n.WPT->WPT->insertPlainText("Asked for the new quote");
              n.SaveWPToolButtonClick();
              return n.ModalResult();
            }),
            mrOk);
  EXPECT_EQ(t.State(), dsBrowse);
  const QString saved = activityRows("Notes", QString("UniqueID = %1").arg(uid)).value(0);
  EXPECT_TRUE(saved.startsWith("{\\rtf")) << saved.toStdString();
  // A changed note closed with No keeps the stored one; unchanged closes silently.
  dlg.answer(mrNo);
  runNotes([&](TfmActivityNotes& n) {
    EXPECT_TRUE(n.ClearWPToolButton->isEnabled());
    n.WPT->WPT->insertPlainText("More text");
    n.Close();
    return mrNone;
  });
  EXPECT_EQ(dlg.last(), kSaveChanges);
  EXPECT_EQ(activityRows("Notes", QString("UniqueID = %1").arg(uid)).value(0), saved);
  EXPECT_EQ(t.State(), dsBrowse);
  dlg.clear();
  runNotes([&](TfmActivityNotes& n) {
    n.Close();
    return mrNone;
  });
  EXPECT_TRUE(dlg.messages().empty());
  // A post that fails (the row held elsewhere) shows the engine's message
  // and keeps the editor open with what was typed, whether from Save or from
  // "Save Changes?" Yes at closing; Cancel there keeps it open too. Once the
  // row is free, Yes saves and closes.
  t.BeforePost = [](TDataSet&) { throw EDatabaseError(QStringLiteral("Record locked by another user.")); };
  EXPECT_EQ(runNotes([&](TfmActivityNotes& n) {
              n.WPT->WPT->insertPlainText("Kept ");
              n.SaveWPToolButtonClick();
              EXPECT_EQ(dlg.last(), "Record locked by another user.");
              EXPECT_TRUE(n.isVisible());
              dlg.answer(mrYes);
              EXPECT_FALSE(n.Close());
              EXPECT_EQ(dlg.texts().count(kSaveChanges), 1);
              EXPECT_EQ(dlg.last(), "Record locked by another user.");
              dlg.answer(mrCancel);
              EXPECT_FALSE(n.Close());
              EXPECT_TRUE(n.isVisible());
              EXPECT_TRUE(n.WPT->document().toPlainText().startsWith("Kept "));
              EXPECT_EQ(t.State(), dsEdit);
              t.BeforePost = nullptr;
              dlg.answer(mrYes);
              EXPECT_TRUE(n.Close());
              return mrNone;
            }),
            mrYes);
  EXPECT_EQ(t.State(), dsBrowse);
  RichDocument kept;
  kept.loadRtf(activityRows("Notes", QString("UniqueID = %1").arg(uid)).value(0).toLatin1());
  EXPECT_TRUE(kept.toPlainText().startsWith("Kept ")) << kept.toPlainText().toStdString();
  dlg.clear();
  // Clear empties it after the question.
  dlg.answer(mrYes);
  EXPECT_EQ(runNotes([&](TfmActivityNotes& n) {
              n.ClearBtnClick();
              return n.ModalResult();
            }),
            mrOk);
  EXPECT_EQ(activityRows("Notes", QString("UniqueID = %1").arg(uid)), QStringList{""});

  // The calendar's search: "call" anywhere in the description, any case; the
  // completed hit switches Incomplete Only off and the calendar goes there.
  TfmCalendar* cal = openCalendar();
  ASSERT_NE(cal, nullptr);
  dlg.type("call");
  TModalScript script;
  script.expect<TfmActivitySearch>([&](TfmActivitySearch& s) {
    EXPECT_EQ(descriptions(s.qResult), (QStringList{"Call the broker", "Return CALL"}));
    s.qResult.Last();
    s.GoBtnClick();
    return mrOk;
  });
  cal->ExplorerButtonSearchClick();
  EXPECT_FALSE(cal->IncompleteOnly1->isChecked());
  EXPECT_EQ(cal->CurrentDate, QDate(2028, 4, 2));
  const QString found = cal->Query1.FieldByName("Description")->AsString();
  EXPECT_EQ(found, "Return CALL") << cal->Query1.FieldByName("UniqueID")->AsInteger();
}

TEST_F(ActivitiesTest, WithLoginsTheCalendarShowsTheChosenUsersActivities) {
  add({kNow.date(), QTime(9, 0), 30, "Ann's call", 1, 0, "ANN"});
  add({kNow.date(), QTime(10, 0), 30, "Bob's call", 2, 0, "BOB"});
  main->State.UserLogin = "ANN";
  TfmCalendar* cal = openCalendar();
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(cal->Caption(), "Activity Calendar - (ANN)");
  EXPECT_FALSE(cal->PanelUserListCombo->isHidden());
  EXPECT_EQ(cal->CBUserList->currentText(), "ANN");
  EXPECT_EQ(descriptions(cal->Query1), QStringList{"Ann's call"});
  cal->Close();
  settle();
  main->State.UserLogin.clear();
}

TEST_F(ActivitiesTest, HelpPageAndCalendarQueryUsesAnIndex) {
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(kActivityHelpContext).toString().endsWith("activities.html"));

  // The calendar's range query, with and without the user filter, and the
  // reminder query, read the activity file through an index.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((contact + "/ACTIVITY.DB").toUtf8().constData(), &db), SQLITE_OK);
  sqlite3_exec(db, ("ATTACH '" + klds + "/LCLIENT.DB' AS k").toUtf8().constData(), nullptr, nullptr, nullptr);
  auto plan = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, (QByteArray("EXPLAIN QUERY PLAN ") + sql).constData(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    QStringList lines;
    while (st && sqlite3_step(st) == SQLITE_ROW) lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return lines.join("\n");
  };
  const char* joins = "SELECT A.*,B.* FROM ACTIVITY AS A JOIN k.LCLIENT AS B ON A.ClientID = B.ClientID AND A.DependentID = B.DependentID ";
  for (const QString& q : {QString(joins) + "WHERE A.ADate >= '2028-03-01' AND A.ADate <= '2028-03-31' AND A.Status = 0 "
                                            "ORDER BY A.ADate,A.ATime,A.Status,A.AType,A.Priority",
                           QString(joins) + "WHERE A.ADate >= '2028-03-01' AND A.ADate <= '2028-03-31' AND A.UserName = 'ANN' "
                                            "ORDER BY A.UserName,A.ADate,A.ATime,A.Status,A.AType,A.Priority",
                           QString("SELECT * FROM ACTIVITY WHERE Remind = 1 AND Status = 0 AND RemindDate = '2028-03-15' AND "
                                   "RemindTime >= '13:30:00' AND RemindTime <= '15:30:00'")}) {
    const QString p = plan(q.toUtf8().constData());
    EXPECT_TRUE(p.contains("USING INDEX") || p.contains("USING COVERING INDEX")) << p.toStdString();
    EXPECT_FALSE(p.contains(QRegularExpression("SCAN A( |$)")) || p.contains(QRegularExpression("^SCAN ACTIVITY")))
        << p.toStdString();
  }
  // The calendar's own conditions: with every type and priority ticked the
  // range is read in date order, not sought code by code in the type index
  // and sorted whole; one type ticked may use the type index.
  for (const bool allTypes : {true, false}) {
    TCalendarFilter f;
    f.viewMode = 3;
    f.day = QDate(2028, 3, 15);
    if (!allTypes) f.types[0] = f.types[1] = f.types[3] = false;
    TQuery q;
    q.SQL() << "SELECT 1 WHERE";
    QString where = CalendarConditions(f, "A.", q);
    where.replace(":RangeFrom", "'2028-03-01'").replace(":RangeTo", "'2028-03-31'");
    const QString p =
        plan((QString(joins) + "WHERE " + where + " ORDER BY A.ADate,A.ATime,A.Status,A.AType,A.Priority").toUtf8().constData());
    EXPECT_EQ(p.contains("ByDateTime"), allTypes) << where.toStdString() << "\n" << p.toStdString();
    EXPECT_FALSE(p.contains(QRegularExpression("SCAN A( |$)"))) << p.toStdString();
  }
  sqlite3_close(db);
}

}  // namespace
