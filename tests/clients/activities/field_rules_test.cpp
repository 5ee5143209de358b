// The field rules of the activity windows, one table per window: what the
// activity editor shows for a new activity and what its boxes take, the
// formats in which the calendar, the reminder window and the activity
// search show an activity's day and time, and the captions whose letters
// reach their boxes. Each table is checked against the live window on a
// fixed clock (Wednesday 15 March 2028, 14:30).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

#include "../client_fixture.h"
#include "clients/activities/activity_commands.h"
#include "clients/activities/activity_common.h"
#include "clients/activities/activity_edit.h"
#include "clients/activities/activity_notes.h"
#include "clients/activities/activity_search.h"
#include "clients/activities/activity_tab.h"
#include "clients/activities/client_activity.h"
#include "clients/activities/calendar_window.h"
#include "clients/activities/reminder_window.h"
#include "core/main/event_reminder.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/win/registry.h"
#include "support/data_folders.h"
#include "support/window_fields.h"

using namespace clients_test;
using namespace window_fields;

namespace {

const QDateTime kClock(QDate(2028, 3, 15), QTime(14, 30));

class ActivityFieldsTest : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    SetActivityClock([] { return kClock; });
    main->Reminder->Now = [] { return kClock; };
    // Every test starts from the windows' defaults.
    for (const char* section : {"ContactManagerWindow", "ActivityReminderWindow"})
      TRegistry().DeleteKey(TFormStorage(nullptr, QLatin1String(section)).KeyPath());
    RegisterActivityCommands(*main);
    main->EnableMainMenus(true);
    schema::CreateTables(dir.path() + "/contact", {schema::FindTableDef("ADESCR")});
    addClient(1, "Smith", "John");
  }
  void TearDown() override {
    SetActivityClock({});
    ClientWindowTest::TearDown();
  }
  // An activity of client 1 at 14:40 today, its reminder due at 14:30.
  void addActivity() {
    TTable t;
    t.setDatabaseName(dir.path() + "/contact");
    t.setTableName("ACTIVITY");
    t.Open();
    t.Append();
    t.FieldByName("ADate")->setAsDate(kClock.date());
    t.FieldByName("ATime")->setValue(QTime(14, 40));
    t.FieldByName("NotUsed1")->setAsBoolean(false);
    t.FieldByName("Duration")->setAsInteger(30);
    t.FieldByName("Description")->setAsString("Review call");
    t.FieldByName("ClientID")->setAsInteger(1);
    t.FieldByName("DependentID")->setAsInteger(0);
    t.FieldByName("GroupID")->setAsInteger(0);
    for (const char* f : {"AType", "Priority", "LeadTime", "Status"}) t.FieldByName(f)->setAsInteger(0);
    t.FieldByName("Remind")->setAsBoolean(true);
    t.FieldByName("RemindDate")->setAsDate(kClock.date());
    t.FieldByName("RemindTime")->setValue(QTime(14, 30));
    t.Post();
  }
};

// A new activity, proposed for today: what each box opens with, what typing
// does, and what Save stores.
TEST_F(ActivityFieldsTest, TheActivityEditor) {
  static const std::string long70(70, 'd'), first64(64, 'd');
  const std::vector<TFieldRule> rules = {
      {.box = "TimeEdit", .field = "ATime", .opens = "2:45 PM", .saved = "14:45",
       .rule = "start: the next quarter hour, h:mm AM/PM"},
      {.box = "LabelEndTime", .opens = "2:45 PM", .rule = "end time: start plus duration, h:mm AM/PM"},
      {.box = "TimeLess", .caption = "&Timeless", .opens = "[ ]", .saved = "", .rule = "timed by default"},
      {.box = "RemindMe", .field = "Remind", .caption = "&Remind", .opens = "[x]", .saved = "True",
       .rule = "a reminder by default"},
      {.box = "LeadTimeList", .field = "LeadTime", .opens = "10 Min.", .saved = "0", .rule = "lead time index 0"},
      {.box = "PriorityList", .field = "Priority", .opens = "Low", .saved = "0"},
      {.box = "TypeList", .field = "AType", .opens = "Call", .saved = "0", .rule = "the opener's type"},
      {.box = "DescriptionList", .field = "Description", .opens = "", .typed = long70.c_str(),
       .saved = first64.c_str(), .rule = "description: at most 64 characters"},
      {.box = "DurationEdit", .field = "Duration", .opens = "0__", .typed = "3x5", .after = "35_", .saved = "35",
       .rule = "duration: three-digit mask (blanks shown _), letters refused"},
      {.box = "ExplorerButton1", .caption = "C&ontact", .rule = "the contact picker"},
  };
  TTable t;
  t.setDatabaseName(dir.path() + "/contact");
  t.setTableName("ACTIVITY");
  t.Open();
  TModalScript script;
  QString hint;
  script.expect<TfmActivityEdit>([&](TfmActivityEdit& e) {
    for (const TFieldRule& r : rules) ExpectOpens(e, r);
    hint = e.LeadTimeList->toolTip();
    for (const TFieldRule& r : rules) TypeAndExpect(e, r);
    ClickButton(e.BitBtnSave);
    return e.ModalResult();
  });
  auto* e = CreateForm<TfmActivityEdit>(main);
  e->ClientID = 1;
  e->DSactivitye.setDataSet(&t);
  EXPECT_EQ(e->ShowModal(), mrOk) << dlg.texts().join("\n").toStdString();
  e->Free();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(hint, "Mar 15,2028 - 2:35 PM") << "the reminder moment: mmm d,yyyy - h:mm AM/PM";
  t.Refresh();
  t.First();
  ASSERT_FALSE(t.Eof());
  for (const TFieldRule& r : rules) {
    if (!*r.field || !*r.saved) continue;
    SCOPED_TRACE(testing::PrintToString(r));
    TField* f = t.FieldByName(QLatin1String(r.field));
    const QString got = f->DataType() == ftTime ? f->AsDateTime().time().toString("HH:mm") : f->AsString();
    EXPECT_EQ(got, QString::fromUtf8(r.saved));
  }
}

// Captions of the editor whose letter reaches a box beside it.
TEST_F(ActivityFieldsTest, TheActivityEditorsCaptionsReachTheirBoxes) {
  const TFieldRule rules[] = {
      {.box = "DurationEdit", .caption = "D&uration"},
      {.box = "LeadTimeList", .caption = "&Lead Time"},
      {.box = "DescriptionList", .caption = "De&scription"},
      {.box = "TypeList", .caption = "T&ype"},
      {.box = "PriorityList", .caption = "&Priority"},
  };
  TTable t;
  t.setDatabaseName(dir.path() + "/contact");
  t.setTableName("ACTIVITY");
  t.Open();
  TModalScript script;
  script.expect<TfmActivityEdit>([&](TfmActivityEdit& e) {
    for (const TFieldRule& r : rules) ExpectCaption(e, r);
    return int(mrCancel);
  });
  auto* e = CreateForm<TfmActivityEdit>(main);
  e->ClientID = 1;
  e->DSactivitye.setDataSet(&t);
  e->ShowModal();
  e->Free();
}

// How the lists show the activity's day and time.
TEST_F(ActivityFieldsTest, TheCalendarShowsDaysMDdYyyyAndTimesHhNnAmPm) {
  addActivity();
  main->Click("ContactManager2");
  settle();
  ASSERT_NE(fmCalendar, nullptr);
  const TFieldRule rules[] = {
      {.box = "ActCalViewGrid", .field = "ADate", .caption = "Date", .shows = "3/15/2028"},
      {.box = "ActCalViewGrid", .field = "ATime", .caption = "Time", .shows = "02:40pm"},
      {.box = "ActCalViewGrid", .field = "DurationStr", .caption = "Duration", .shows = "30 min"},
      {.box = "ActCalViewGrid", .field = "LTStr", .caption = "Lead Time", .shows = "10 Min."},
  };
  for (const TFieldRule& r : rules) ExpectCell(*fmCalendar, r);
  const TFieldRule boxes[] = {
      {.box = "LabelCurrentDate", .opens = "March 15,2028", .rule = "the chosen day: mmmm d,yyyy"},
      {.box = "CBCalls", .opens = "[x]"},
      {.box = "CBMeetings", .opens = "[x]"},
      {.box = "CBTodos", .opens = "[x]"},
      {.box = "CBLow", .opens = "[x]"},
      {.box = "CBMedium", .opens = "[x]"},
      {.box = "CBHigh", .opens = "[x]"},
      {.box = "CBUrgent", .opens = "[x]"},
  };
  for (const TFieldRule& r : boxes) ExpectOpens(*fmCalendar, r);
}

TEST_F(ActivityFieldsTest, TheReminderShowsDaysMmmDYyyyAndTimesHhMmAmPm) {
  addActivity();
  main->Click("ActivityReminder1");
  settle();
  ASSERT_NE(fmReminder, nullptr);
  const TFieldRule rules[] = {
      {.box = "DBGrid1", .field = "ADate", .caption = "Date", .shows = "Mar 15, 2028"},
      {.box = "DBGrid1", .field = "ATime", .caption = "Time", .shows = "02:40 PM"},
      {.box = "DBGrid1", .field = "TypeStr", .caption = "Type", .shows = "Call"},
      {.box = "DBGrid1", .field = "ContactName", .caption = "Contact", .shows = "John Smith", .rule = "first, middle initial and last name; no double blank without an initial"},
      {.box = "DBGrid1", .field = "Phone", .caption = "Phone"},
      {.box = "DBGrid1", .field = "LTStr", .caption = "Lead Time"},
      {.box = "DBGrid1", .field = "PriorityStr", .caption = "Priority", .shows = "Low"},
      {.box = "DBGrid1", .field = "DurationStr", .caption = "Duration", .shows = "30 min"},
  };
  for (const TFieldRule& r : rules) ExpectCell(*fmReminder, r);
  const TFieldRule boxes[] = {
      {.box = "SpinEdit1", .opens = "60", .rule = "+/- Minutes: 60 at first"},
      {.box = "CheckBox1", .caption = " &Disable", .opens = "[ ]"},
      {.box = "Description", .opens = "Review call", .rule = "the current activity's description under the list"},
  };
  for (const TFieldRule& r : boxes) ExpectOpens(*fmReminder, r);
  EXPECT_EQ(fmReminder->SpinEdit1->minimum(), 1);
  EXPECT_EQ(fmReminder->SpinEdit1->maximum(), 500);
  // The arrow steps by 15 minutes.
  Enter(fmReminder->SpinEdit1);
  QTest::keyClick(KeysOf(fmReminder->SpinEdit1), Qt::Key_Up);
  EXPECT_EQ(Shows(fmReminder->SpinEdit1), "75");
}

// The reminder window's hints, and the minutes and the Disable mark kept
// for the next opening (Refresh then disabled, as polling is).
TEST_F(ActivityFieldsTest, TheReminderKeepsItsMinutesAndDisableMark) {
  main->Click("ActivityReminder1");
  settle();
  ASSERT_NE(fmReminder, nullptr);
  const TFieldRule rules[] = {
      {.box = "SpinEdit1", .caption = "+/- Minutes", .opens = "60", .typed = "200", .after = "200", .kept = "200"},
      {.box = "CheckBox1", .opens = "[ ]", .kept = "[x]", .hint = "Enable/Disable Reminder"},
      {.box = "DBGrid1", .hint = "Activity events which are due or coming due."},
      {.box = "SpeedButton1", .hint = "View Notes", .state = "enabled"},
      {.box = "SpeedButton2", .kept = "disabled", .hint = "Refresh", .state = "enabled",
       .rule = "Refresh only while the reminder polls"},
      {.box = "SpeedButtonClose", .hint = "Close", .state = "enabled"},
  };
  for (const TFieldRule& r : rules) ExpectOpens(*fmReminder, r);
  for (const TFieldRule& r : rules) ExpectState(*fmReminder, r);
  for (const TFieldRule& r : rules) ExpectCaption(*fmReminder, r);
  for (const TFieldRule& r : rules) TypeAndExpect(*fmReminder, r);
  QTest::mouseClick(fmReminder->CheckBox1, Qt::LeftButton);
  settle();
  ClickButton(fmReminder->SpeedButtonClose);
  settle();
  ASSERT_EQ(fmReminder, nullptr);
  main->Click("ActivityReminder1");
  settle();
  ASSERT_NE(fmReminder, nullptr);
  for (const TFieldRule& r : rules) {
    if (!*r.kept) continue;
    SCOPED_TRACE(testing::PrintToString(r));
    QWidget* box = Box(*fmReminder, r.box);
    if (auto* b = qobject_cast<QToolButton*>(box)) EXPECT_EQ(b->isEnabled() ? "enabled" : "disabled", std::string(r.kept));
    else EXPECT_EQ(Shows(box), QString::fromUtf8(r.kept));
  }
  EXPECT_EQ(fmReminder->MinutesWindow, 200);
  fmReminder->Close();
  settle();
}

TEST_F(ActivityFieldsTest, TheSearchShowsDaysMmmDYyyyAndTimesHMmAP) {
  addActivity();
  TModalScript script;
  script.expect<TfmActivitySearch>([&](TfmActivitySearch& s) {
    const TFieldRule rules[] = {
        {.box = "RxDBGrid1", .field = "ADate", .shows = "Mar 15, 2028"},
        {.box = "RxDBGrid1", .field = "ATime", .shows = "2:40 p"},
        {.box = "RxDBGrid1", .field = "TypeStr", .shows = "Call"},
        {.box = "RxDBGrid1", .field = "Description", .shows = "Review call"},
    };
    for (const TFieldRule& r : rules) ExpectCell(s, r);
    EXPECT_EQ(s.Caption(), "Activity Search");
    const TFieldRule buttons[] = {
        {.box = "GoBtn", .caption = "&Go To", .state = "enabled"},
        {.box = "CancelBtn", .caption = "&Cancel", .state = "enabled"},
    };
    for (const TFieldRule& r : buttons) ExpectState(s, r);
    for (const TFieldRule& r : buttons) ExpectCaption(s, r);
    return int(mrCancel);
  });
  auto* s = CreateForm<TfmActivitySearch>(main);
  s->SearchPattern = "%view%";
  s->ShowModal();
  s->Free();
  EXPECT_EQ(script.pending(), 0);
}

// The client window's activity history: the list's columns with what they
// show for an activity, the notes below, newest first at first, the tab's
// buttons and their menus.
TEST_F(ActivityFieldsTest, TheActivityHistoryTab) {
  addActivity();
  TfmClient* w = open();
  ASSERT_NE(w, nullptr);
  w->GotoContact(1, 0);
  TActivityTab* tab = ActivityTabOf(*w);
  ASSERT_NE(tab, nullptr);
  ShowPageOf(tab);
  const TFieldRule cells[] = {
      {.box = "ActivityGrid", .field = "TypeStr", .caption = "Type", .shows = "Call"},
      {.box = "ActivityGrid", .field = "ADate", .caption = "Date"},
      {.box = "ActivityGrid", .field = "ATime", .caption = "Time"},
      {.box = "ActivityGrid", .field = "Description", .caption = "Description", .shows = "Review call"},
      {.box = "ActivityGrid", .field = "PriorityStr", .caption = "Priority", .shows = "Low"},
      {.box = "ActivityGrid", .field = "DurationStr", .caption = "Duration", .shows = "30 min"},
      {.box = "ActivityGrid", .field = "StatusStr", .caption = "Status", .shows = "Incomplete"},
  };
  for (const TFieldRule& r : cells) ExpectCell(*w, r);
  const TFieldRule rules[] = {
      {.box = "SortOrderDescending1", .caption = "Sort Order Descending", .opens = "[x]", .rule = "newest first"},
      {.box = "SortOrderAscending1", .caption = "Sort Order Ascending", .opens = "[ ]"},
      {.box = "ActNewBtn", .caption = "New", .state = "enabled"},
      {.box = "ActEditBtn", .caption = "Edit", .state = "enabled", .rule = "the history has rows"},
      {.box = "ActNotesBtn", .caption = "Notes", .state = "enabled"},
      {.box = "ActStatusBtn", .caption = "Status", .state = "enabled"},
      {.box = "ActPrintBtn", .caption = "Print", .state = "enabled"},
      {.box = "ActHelpBtn", .caption = "Help", .state = "enabled"},
      {.box = "ActNew0", .caption = "&Call"},
      {.box = "ActNew1", .caption = "&Meeting"},
      {.box = "ActNew2", .caption = "&To-Do"},
      {.box = "ActNew3", .caption = "&Support", .state = "hidden", .rule = "maintainer mode only"},
      {.box = "ActStatus0", .caption = "&Incomplete"},
      {.box = "ActStatus1", .caption = "&Completed"},
      {.box = "ActStatus2", .caption = "I&gnore"},
      {.box = "ActStatus3", .caption = "&Delete"},
      {.box = "DBWPRichText1", .state = "enabled"},
  };
  for (const TFieldRule& r : rules) ExpectOpens(*w, r);
  for (const TFieldRule& r : rules) ExpectState(*w, r);
  for (const TFieldRule& r : rules) ExpectCaption(*w, r);
  EXPECT_TRUE(tab->DBWPRichText1->isReadOnly());
}

// The client activity list: the person's name and phone above the list,
// the list's columns, the buttons' letters, Edit and Notes only with rows.
TEST_F(ActivityFieldsTest, TheClientActivityList) {
  TfmClient* w = open();
  w->GotoContact(1, 0);
  const TFieldRule empty[] = {
      {.box = "PanelContactName", .opens = "John Smith - ", .rule = "the person's name, \" - \", the preferred phone"},
      {.box = "NewBtn", .caption = "&New", .state = "enabled"},
      {.box = "EditBtn", .caption = "&Edit", .state = "disabled", .rule = "no activity yet"},
      {.box = "StatusBtn", .caption = "&Status", .state = "enabled"},
      {.box = "NotesBtn", .caption = "No&tes", .state = "disabled"},
      {.box = "ExplorerButtonPrint", .caption = "&Print", .state = "enabled"},
      {.box = "ExplorerButtonHelp", .caption = "&Help", .state = "enabled"},
      {.box = "CloseBtn", .caption = "&Close", .state = "enabled"},
      {.box = "NewSupport", .caption = "&Support", .state = "hidden"},
      {.box = "StatusIgnore", .caption = "&Ignore"},
  };
  const auto run = [&](const std::function<void(TfmClientActivity&)>& at) {
    TModalScript script;
    script.expect<TfmClientActivity>([&](TfmClientActivity& l) {
      at(l);
      return int(mrCancel);
    });
    auto* l = CreateForm<TfmClientActivity>(main);
    l->ClientID = 1;
    l->ShowModal();
    l->Free();
    EXPECT_EQ(script.pending(), 0);
  };
  run([&](TfmClientActivity& l) {
    EXPECT_EQ(l.Caption(), "Client Activity List");
    for (const TFieldRule& r : empty) ExpectOpens(l, r);
    for (const TFieldRule& r : empty) ExpectState(l, r);
    for (const TFieldRule& r : empty) ExpectCaption(l, r);
  });
  addActivity();
  run([&](TfmClientActivity& l) {
    const TFieldRule rows[] = {
        {.box = "DBGrid1", .field = "TypeStr", .caption = "Type", .shows = "Call"},
        {.box = "DBGrid1", .field = "Description", .caption = "Description", .shows = "Review call"},
        {.box = "DBGrid1", .field = "PriorityStr", .caption = "Priority", .shows = "Low"},
        {.box = "DBGrid1", .field = "DurationStr", .caption = "Duration", .shows = "30 min"},
        {.box = "DBGrid1", .field = "StatusStr", .caption = "Status", .shows = "Incomplete"},
        {.box = "EditBtn", .state = "enabled"},
        {.box = "NotesBtn", .state = "enabled"},
    };
    for (const TFieldRule& r : rows) *r.field ? ExpectCell(l, r) : ExpectState(l, r);
  });
}

// The activity notes editor: its tool buttons' hints, Save, Cancel and
// Clear disabled while the saved note is only read, Clear enabled for a
// note with text; a read-only editor hides Clear; the date stamp.
TEST_F(ActivityFieldsTest, TheActivityNotesEditor) {
  addActivity();
  TTable t;
  t.setDatabaseName(dir.path() + "/contact");
  t.setTableName("ACTIVITY");
  t.Open();
  t.First();
  t.Edit();
  t.FieldByName("Notes")->setAsString("Asked for a quote");
  t.Post();
  const TFieldRule rules[] = {
      {.box = "SaveWPToolButton", .hint = "Save Changes", .state = "disabled"},
      {.box = "CancelWPToolButton", .hint = "Cancel Changes", .state = "disabled"},
      {.box = "ClearWPToolButton", .hint = "Clear all text and attributes", .state = "enabled",
       .rule = "a note with text can be cleared"},
      {.box = "CloseWPToolButton", .hint = "Close", .state = "enabled"},
      {.box = "DateTime1", .caption = "&Date And Time"},
  };
  const TFieldRule typed[] = {
      {.box = "SaveWPToolButton", .state = "enabled", .rule = "typing puts the row into edit state"},
      {.box = "CancelWPToolButton", .state = "enabled"},
  };
  for (bool readOnly : {false, true}) {
    TModalScript script;
    script.expect<TfmActivityNotes>([&](TfmActivityNotes& n) {
      if (readOnly) {
        ExpectState(n, {.box = "ClearWPToolButton", .state = "hidden", .rule = "read only"});
        return int(mrCancel);
      }
      EXPECT_EQ(n.Caption(), "Activity Notes");
      for (const TFieldRule& r : rules) ExpectState(n, r);
      for (const TFieldRule& r : rules) ExpectCaption(n, r);
      n.WPT->WPT->setFocus();
      QTest::keyClicks(n.WPT->WPT, "x");
      Settle();
      for (const TFieldRule& r : typed) ExpectState(n, r);
      // "&Date And Time" stamps the moment, m/d/yyyy - h:nna/p.
      n.WPT->clock = [] { return kClock; };
      n.findChild<QAction*>("DateTime1")->trigger();
      EXPECT_TRUE(n.WPT->WPT->toPlainText().contains("x3/15/2028 - 2:30p")) << n.WPT->WPT->toPlainText().toStdString();
      n.CancelWPToolButtonClick();
      return n.ModalResult();
    });
    auto* n = CreateForm<TfmActivityNotes>(main);
    n->DSactivitynotes.setDataSet(&t);
    n->ReadOnly = readOnly;
    n->ShowModal();
    n->Free();
    EXPECT_EQ(script.pending(), 0);
  }
  EXPECT_EQ(t.State(), dsBrowse);
}

// The calendar's filters: the captions whose letters reach the boxes, all
// checked at first, Support hidden outside maintainer mode (and still
// counted), the user list hidden without a login; the View menu.
TEST_F(ActivityFieldsTest, TheCalendarsFilters) {
  main->Click("ContactManager2");
  settle();
  ASSERT_NE(fmCalendar, nullptr);
  const TFieldRule rules[] = {
      {.box = "CBSupport", .caption = "&Support", .opens = "[x]", .state = "hidden",
       .rule = "maintainer mode only; checked, so support activities are listed"},
      {.box = "PanelUserListCombo", .state = "hidden", .rule = "only with a logged-in user"},
      {.box = "ViewAll1", .caption = "&All", .opens = "[x]", .rule = "the range kept from the last time, All at first"},
      {.box = "ViewDay1", .caption = "&Day", .opens = "[ ]"},
      {.box = "ViewWeek1", .caption = "&Week", .opens = "[ ]"},
      {.box = "ViewMonth1", .caption = "&Month", .opens = "[ ]"},
      {.box = "ViewYear1", .caption = "&Year", .opens = "[ ]"},
      {.box = "ViewFuture1", .caption = "&Future", .opens = "[ ]"},
      {.box = "ViewPast1", .caption = "&Past", .opens = "[ ]"},
      {.box = "IncompleteOnly1", .caption = "&Incomplete Only", .opens = "[x]"},
      {.box = "SpeedButtonYearPrev", .hint = "Prior Year", .state = "enabled"},
      {.box = "SpeedButtonYearNext", .hint = "Next Year", .state = "enabled"},
      {.box = "SpeedButtonMonthPrev", .hint = "Prior Month", .state = "enabled"},
      {.box = "SpeedButtonMonthNext", .hint = "Next Month", .state = "enabled"},
      {.box = "SpeedButton1", .hint = "Change To Today's Date", .state = "enabled"},
      // Last: a check box's letter toggles it a moment later.
      {.box = "CBCalls", .caption = "&Calls", .opens = "[x]"},
      {.box = "CBMeetings", .caption = "&Meetings", .opens = "[x]"},
      {.box = "CBTodos", .caption = "To-&Dos", .opens = "[x]"},
      {.box = "CBLow", .caption = "&Low", .opens = "[x]"},
      {.box = "CBMedium", .caption = "Med&ium", .opens = "[x]"},
      {.box = "CBHigh", .caption = "&High", .opens = "[x]"},
      {.box = "CBUrgent", .caption = "&Urgent", .opens = "[x]"},
  };
  for (const TFieldRule& r : rules) ExpectOpens(*fmCalendar, r);
  for (const TFieldRule& r : rules) ExpectState(*fmCalendar, r);
  for (const TFieldRule& r : rules) ExpectCaption(*fmCalendar, r);
}

// The history's sort order is the user's: the list follows it at once and
// the window keeps it for its next opening.
TEST_F(ActivityFieldsTest, TheActivityHistoryKeepsItsSortOrder) {
  struct TForget {
    ~TForget() { TFormStorage(nullptr, "ClientWindow").DeleteValue("ActivitySortOrder"); }
  } forget;
  TFormStorage(nullptr, "ClientWindow").DeleteValue("ActivitySortOrder");
  addActivity();
  AddRow(dir.path() + "/contact", "ACTIVITY",
         {{"ADate", kClock.date().addDays(-7)}, {"ATime", QTime(9, 0)}, {"Description", "Earlier call"},
          {"ClientID", 1}, {"DependentID", 0}, {"GroupID", 0}, {"AType", 0}, {"Priority", 0}, {"Status", 0},
          {"Duration", 15}});
  const TFieldRule rules[] = {
      {.box = "SortOrderDescending1", .opens = "[x]", .kept = "[ ]"},
      {.box = "SortOrderAscending1", .opens = "[ ]", .kept = "[x]", .rule = "the order chosen last"},
      {.box = "ActivityGrid", .field = "Description", .shows = "Review call", .kept = "Earlier call",
       .rule = "the first row of the order"},
  };
  const auto look = [&](TfmClient& w, bool kept) {
    for (const TFieldRule& r : rules) {
      SCOPED_TRACE(testing::PrintToString(r));
      if (*r.field) {
        auto* grid = qobject_cast<TDBGrid*>(Box(w, r.box));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->model()->index(0, grid->ColumnOf(QLatin1String(r.field))).data().toString(),
                  QString::fromUtf8(kept ? r.kept : r.shows));
      } else {
        EXPECT_EQ(Shows(Item(w, r.box)), QString::fromUtf8(kept ? r.kept : r.opens));
      }
    }
  };
  TfmClient* w = open();
  w->GotoContact(1, 0);
  ShowPageOf(ActivityTabOf(*w));
  {
    SCOPED_TRACE("opened");
    look(*w, false);
  }
  w->findChild<QAction*>("SortOrderAscending1")->trigger();
  settle();
  {
    SCOPED_TRACE("chosen");
    look(*w, true);
  }
  for (QMdiSubWindow* s : main->MdiArea()->subWindowList()) s->close();
  settle();
  w = open();
  w->GotoContact(1, 0);
  ShowPageOf(ActivityTabOf(*w));
  look(*w, true);
}

}  // namespace

namespace {

// The calendar's buttons and menus, the list's other columns, and what the
// window keeps for its next opening: the filters, the range and
// "Incomplete Only" as the user left them.
TEST_F(ActivityFieldsTest, TheCalendarKeepsItsFiltersAndRange) {
  addActivity();
  main->Click("ContactManager2");
  settle();
  ASSERT_NE(fmCalendar, nullptr);
  const TFieldRule rules[] = {
      {.box = "ActCalViewGrid", .field = "TypeStr", .caption = "Type", .shows = "Call"},
      {.box = "ActCalViewGrid", .field = "SearchName", .caption = "Name"},
      {.box = "ActCalViewGrid", .field = "Phone", .caption = "Telephone"},
      {.box = "ActCalViewGrid", .field = "PriorityStr", .caption = "Priority", .shows = "Low"},
      {.box = "ExplorerButtonNew", .caption = "&New", .state = "enabled"},
      {.box = "ExplorerButtonEdit", .caption = "&Edit", .state = "enabled"},
      {.box = "ExplorerButtonNotes", .caption = "No&tes", .state = "enabled"},
      {.box = "ExplorerButtonStatus", .caption = "&Status", .state = "enabled"},
      {.box = "ExplorerButtonView", .caption = "&View", .state = "enabled"},
      {.box = "ExplorerButtonSearch", .caption = "Se&arch", .state = "enabled"},
      {.box = "ExplorerButtonPrint", .caption = "&Print", .state = "enabled"},
      {.box = "CloseBtn", .caption = "Cl&ose", .state = "enabled"},
      {.box = "NewCall1", .caption = "&Call"},
      {.box = "NewMeeting1", .caption = "&Meeting"},
      {.box = "NewToDo1", .caption = "&To-Do"},
      {.box = "TechSupport1", .caption = "&Support", .state = "hidden", .rule = "maintainer mode only"},
      {.box = "Incomplete1", .caption = "&Incomplete"},
      {.box = "Completed1", .caption = "&Completed"},
      {.box = "Ignore1", .caption = "I&gnore"},
      {.box = "Delete1", .caption = "&Delete"},
      {.box = "Movetonewday1", .caption = "&Move to new day"},
      {.box = "RefreshDisplay1", .caption = "&Refresh Display"},
      {.box = "Call2", .caption = "&Dial"},
      {.box = "ActivityList1", .caption = "&Activity List"},
      {.box = "Calendar1", .caption = "&Calendar"},
      {.box = "Refresh1", .caption = "&Refresh"},
      {.box = "ChangeRefreshTime1", .caption = "Change Refresh Interval"},
      {.box = "CBCalls", .opens = "[x]", .kept = "[ ]"},
      {.box = "CBHigh", .opens = "[x]", .kept = "[ ]"},
      {.box = "CBLow", .opens = "[x]", .kept = "[x]"},
      {.box = "ViewAll1", .opens = "[x]", .kept = "[ ]"},
      {.box = "ViewWeek1", .opens = "[ ]", .kept = "[x]", .rule = "the range chosen last"},
      {.box = "IncompleteOnly1", .opens = "[x]", .kept = "[ ]"},
  };
  for (const TFieldRule& r : rules) *r.field ? ExpectCell(*fmCalendar, r) : ExpectCaption(*fmCalendar, r);
  for (const TFieldRule& r : rules) ExpectState(*fmCalendar, r);
  for (const TFieldRule& r : rules) ExpectOpens(*fmCalendar, r);
  // The user's changes: two filters cleared, the week, every status.
  for (QCheckBox* b : {fmCalendar->CBCalls, fmCalendar->CBHigh}) {
    Enter(b);
    QTest::keyClick(b, Qt::Key_Space);
  }
  fmCalendar->findChild<QAction*>("ViewWeek1")->trigger();
  fmCalendar->IncompleteOnly1->trigger();
  settle();
  EXPECT_EQ(fmCalendar->ViewMode, 2);
  EXPECT_FALSE(fmCalendar->CBCalls->isChecked());
  EXPECT_FALSE(fmCalendar->CBHigh->isChecked());
  fmCalendar->Close();
  settle();
  ASSERT_EQ(fmCalendar, nullptr);
  main->Click("ContactManager2");
  settle();
  ASSERT_NE(fmCalendar, nullptr);
  for (const TFieldRule& r : rules) {
    if (!*r.kept) continue;
    SCOPED_TRACE(testing::PrintToString(r));
    QAction* a = Item(*fmCalendar, r.box);
    EXPECT_EQ(a ? Shows(a) : Shows(Box(*fmCalendar, r.box)), QString::fromUtf8(r.kept));
  }
  EXPECT_EQ(fmCalendar->ViewMode, 2) << "the week's activities";
  fmCalendar->Close();
  settle();
}

}  // namespace
