// The field rules of the activity windows, one table per window: what the
// activity editor shows for a new activity and what its boxes take, the
// formats in which the calendar, the reminder window and the activity
// search show an activity's day and time, and the captions whose letters
// reach their boxes. Each table is checked against the live window on a
// fixed clock (Wednesday 15 March 2028, 14:30).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "../client_fixture.h"
#include "clients/activities/activity_commands.h"
#include "clients/activities/activity_common.h"
#include "clients/activities/activity_edit.h"
#include "clients/activities/activity_search.h"
#include "clients/activities/calendar_window.h"
#include "clients/activities/reminder_window.h"
#include "core/main/event_reminder.h"
#include "platform/win/registry.h"
#include "support/window_fields.h"

using namespace clients_test;
using namespace window_fields;

namespace {

// The one moment every window in this file treats as now. The expected texts below are worked from
// it, such as the editor's 14:45 start and the reminder window's 14:40 activity.
const QDateTime kClock(QDate(2028, 3, 15), QTime(14, 30));

class ActivityFieldsTest : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    // Both the activity windows and the main window's reminder read this fixed clock, so the
    // proposed start time and what counts as due stay the same on every run.
    SetActivityClock([] { return kClock; });
    main->Reminder->Now = [] { return kClock; };
    // Every test starts from the windows' defaults.
    for (const char* section : {"ContactManagerWindow", "ActivityReminderWindow"})
      TRegistry().DeleteKey(TFormStorage(nullptr, QLatin1String(section)).KeyPath());
    // Registers the activity menu commands so that tests can open windows through main->Click by
    // item name. The main menus are enabled next, before any click.
    RegisterActivityCommands(*main);
    main->EnableMainMenus(true);
    // Creates the ADESCR table in the contact folder before any activity window opens.
    schema::CreateTables(dir.path() + "/contact", {schema::FindTableDef("ADESCR")});
    addClient(1, "Smith", "John");
  }
  void TearDown() override {
    // Clears the fixed activity clock so later tests see the real time again.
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
    // All four codes are 0. The windows show type 0 as "Call" and lead time 0 as "10 Min.", which
    // matches the editor's defaults below.
    for (const char* f : {"AType", "Priority", "LeadTime", "Status"}) t.FieldByName(f)->setAsInteger(0);
    t.FieldByName("Remind")->setAsBoolean(true);
    // The reminder date and time equal the fixed clock, so the reminder is already due when the
    // reminder window looks.
    t.FieldByName("RemindDate")->setAsDate(kClock.date());
    t.FieldByName("RemindTime")->setValue(QTime(14, 30));
    t.Post();
  }
};

// A new activity, proposed for today: what each box opens with, what typing
// does, and what Save stores.
TEST_F(ActivityFieldsTest, TheActivityEditor) {
  // TFieldRule keeps raw character pointers, so these strings are static and outlive the rules.
  // Typing 70 characters and expecting 64 stored checks that the description is cut at its limit.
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
  // Save posts into this ACTIVITY table because the editor's data source is pointed at it below.
  // The table is read back after the dialog closes.
  TTable t;
  t.setDatabaseName(dir.path() + "/contact");
  t.setTableName("ACTIVITY");
  t.Open();
  TModalScript script;
  QString hint;
  // Runs inside the modal loop. Every opening value is read before any typing, because typing
  // changes other boxes: a duration of 35 would move the end time from 2:45 PM to 3:20 PM. The
  // returned ModalResult becomes the result of ShowModal.
  script.expect<TfmActivityEdit>([&](TfmActivityEdit& e) {
    for (const TFieldRule& r : rules) ExpectOpens(e, r);
    // The tooltip of the lead time box gives the reminder moment. It is read while the lead time
    // is still at its default.
    hint = e.LeadTimeList->toolTip();
    for (const TFieldRule& r : rules) TypeAndExpect(e, r);
    ClickButton(e.BitBtnSave);
    return e.ModalResult();
  });
  auto* e = CreateForm<TfmActivityEdit>(main);
  e->ClientID = 1;
  e->DSactivitye.setDataSet(&t);
  // If this fails, the streamed dialog texts show what appeared instead of a clean save.
  EXPECT_EQ(e->ShowModal(), mrOk) << dlg.texts().join("\n").toStdString();
  e->Free();
  // Zero pending steps means the scripted editor really opened and ran.
  EXPECT_EQ(script.pending(), 0);
  // Worked: the 2:45 PM start minus the default lead time of 10 minutes gives 2:35 PM on the fixed
  // day.
  EXPECT_EQ(hint, "Mar 15,2028 - 2:35 PM") << "the reminder moment: mmm d,yyyy - h:mm AM/PM";
  // Refresh picks up the row the editor posted. First then reads that row, and an empty table
  // fails the assertion here.
  t.Refresh();
  t.First();
  ASSERT_FALSE(t.Eof());
  for (const TFieldRule& r : rules) {
    // Rules with no field or no stored value only describe the screen, so they are not checked
    // against the table.
    if (!*r.field || !*r.saved) continue;
    SCOPED_TRACE(testing::PrintToString(r));
    TField* f = t.FieldByName(QLatin1String(r.field));
    // Time fields are compared as 24-hour HH:mm, because the box shows 2:45 PM while the rule's
    // stored value is 14:45. Other fields compare by their text, for example Remind as True.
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
    // Only captions are checked here. Returning mrCancel closes the editor without saving, so no
    // row is written.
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
  // Opens the calendar from its menu item. settle lets it finish opening before the global
  // fmCalendar is checked.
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
  // Opens the reminder window from its menu item. The activity's reminder at 14:30 makes it due on
  // the fixed clock.
  main->Click("ActivityReminder1");
  settle();
  ASSERT_NE(fmReminder, nullptr);
  const TFieldRule rules[] = {
      {.box = "DBGrid1", .field = "ADate", .caption = "Date", .shows = "Mar 15, 2028"},
      {.box = "DBGrid1", .field = "ATime", .caption = "Time", .shows = "02:40 PM"},
      {.box = "DBGrid1", .field = "TypeStr", .caption = "Type", .shows = "Call"},
      {.box = "DBGrid1", .field = "ContactName", .caption = "Contact", .shows = "John Smith", .rule = "first, middle initial and last name; no double blank without an initial"},
  };
  for (const TFieldRule& r : rules) ExpectCell(*fmReminder, r);
  const TFieldRule boxes[] = {
      {.box = "SpinEdit1", .opens = "60", .rule = "+/- Minutes: 60 at first"},
      {.box = "CheckBox1", .caption = " &Disable", .opens = "[ ]"},
  };
  for (const TFieldRule& r : boxes) ExpectOpens(*fmReminder, r);
  // The spin box accepts 1 to 500 minutes.
  EXPECT_EQ(fmReminder->SpinEdit1->minimum(), 1);
  EXPECT_EQ(fmReminder->SpinEdit1->maximum(), 500);
  // The arrow steps by 15 minutes.
  Enter(fmReminder->SpinEdit1);
  QTest::keyClick(KeysOf(fmReminder->SpinEdit1), Qt::Key_Up);
  EXPECT_EQ(Shows(fmReminder->SpinEdit1), "75");
}

TEST_F(ActivityFieldsTest, TheSearchShowsDaysMmmDYyyyAndTimesHMmAP) {
  addActivity();
  TModalScript script;
  // The checks run while the search dialog is modal. Returning mrCancel then closes it without a
  // choice.
  script.expect<TfmActivitySearch>([&](TfmActivitySearch& s) {
    const TFieldRule rules[] = {
        {.box = "RxDBGrid1", .field = "ADate", .shows = "Mar 15, 2028"},
        {.box = "RxDBGrid1", .field = "ATime", .shows = "2:40 p"},
        {.box = "RxDBGrid1", .field = "TypeStr", .shows = "Call"},
    };
    for (const TFieldRule& r : rules) ExpectCell(s, r);
    return int(mrCancel);
  });
  auto* s = CreateForm<TfmActivitySearch>(main);
  // The % signs match any text, so %view% matches the description "Review call" and the added
  // activity is the one the grid lists.
  s->SearchPattern = "%view%";
  s->ShowModal();
  s->Free();
  // Zero pending steps confirms the search dialog actually opened.
  EXPECT_EQ(script.pending(), 0);
}

}  // namespace
