// The small dialogs' field tables checked against the live dialogs: what
// each box opens with, what typing into it shows, and the caption whose
// letter reaches it.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/dialogs/date_get_dialog.h"
#include "core/dialogs/date_range_dialog.h"
#include "core/dialogs/progress_window.h"
#include "core/dialogs/select_dt_format_dialog.h"
#include "core/dialogs/time_get_dialog.h"
#include "core/login/user_config.h"
#include "support/scripted_dialogs.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace {

TEST(DialogFields, TheDateRange) {
  ScriptedDialogs dialogs;
  const QString today = DateToStr(QDate::currentDate());
  const std::string todayText = today.toStdString();
  const TFieldRule rules[] = {
      {.box = "DateFrom", .caption = "&From", .opens = todayText.c_str(), .typed = "2/29/2024", .after = "2/29/2024",
       .rule = "from today, typed m/d/yyyy"},
      {.box = "DateThru", .caption = "&Thru", .opens = todayText.c_str(), .typed = "3/1/2024", .after = "3/1/2024"},
  };
  auto* f = CreateForm<TfmDateRange>();
  f->show();
  Settle();
  for (const TFieldRule& r : rules) ExpectOpens(*f, r);
  for (const TFieldRule& r : rules) TypeAndExpect(*f, r);
  for (const TFieldRule& r : rules) ExpectCaption(*f, r);
  EXPECT_EQ(f->DateFrom->Date(), QDate(2024, 2, 29));
  EXPECT_EQ(f->DateThru->Date(), QDate(2024, 3, 1));
  f->Free();
}

TEST(DialogFields, TheDateGetShowsFourDigitYears) {
  ScriptedDialogs dialogs;
  auto* f = CreateForm<TfmDateGet>();
  f->DateEdit->SetDate(QDate(2031, 7, 4));
  f->show();
  Settle();
  ExpectOpens(*f, {.box = "DateEdit", .opens = "7/4/2031", .rule = "the opener's date, four-digit year"});
  f->Free();
}

// The time picker: the day's lines as hh:nn am/pm with the caret on 8:00 am
// and nothing chosen; the buttons' letters.
TEST(DialogFields, TheTimePicker) {
  ScriptedDialogs dialogs;
  const TFieldRule rules[] = {
      {.box = "ListBoxTime", .opens = "08:00 am", .hint = "Click and drag to set duration",
       .rule = "five-minute lines hh:nn am/pm, the caret on 8:00 am"},
      {.box = "OKBtn", .caption = "&OK", .state = "enabled"},
      {.box = "CancelBtn", .caption = "&Cancel", .state = "enabled"},
  };
  TModalScript script;
  script.expect<TfmTimeGet>([&](TfmTimeGet& f) {
    for (const TFieldRule& r : rules) ExpectOpens(f, r);
    for (const TFieldRule& r : rules) ExpectState(f, r);
    for (const TFieldRule& r : rules) ExpectCaption(f, r);
    EXPECT_TRUE(f.ListBoxTime->selectedItems().isEmpty()) << "no line chosen at first";
    return int(mrCancel);
  });
  auto* f = CreateForm<TfmTimeGet>();
  f->ShowModal();
  f->Free();
  EXPECT_EQ(script.pending(), 0);
}

// The date/time format picker: the moment in the listed formats, no line
// chosen at first; a chosen line is what the opener inserts.
TEST(DialogFields, TheDateTimeFormatPicker) {
  ScriptedDialogs dialogs;
  const TFieldRule rules[] = {
      {.box = "TextListBox1", .opens = "", .rule = "no line chosen at first"},
      {.box = "OKBtn", .caption = "&OK", .state = "enabled"},
      {.box = "CancelBtn", .caption = "&Cancel", .state = "enabled"},
  };
  TModalScript script;
  QString chosen;
  script.expect<TfmSelectDTFormat>([&](TfmSelectDTFormat& f) {
    EXPECT_EQ(f.Caption(), "Select Date/Time");
    for (const TFieldRule& r : rules) ExpectOpens(f, r);
    for (const TFieldRule& r : rules) ExpectState(f, r);
    for (const TFieldRule& r : rules) ExpectCaption(f, r);
    // Tab puts the caret on the first line; the user steps to the sixth.
    Enter(f.TextListBox1);
    EXPECT_EQ(Shows(f.TextListBox1), "03/05/2024") << "mm/dd/yyyy";
    for (int i = 0; i < 5; ++i) QTest::keyClick(f.TextListBox1, Qt::Key_Down);
    chosen = Shows(f.TextListBox1);
    ClickButton(f.OKBtn);
    return int(mrNone);
  });
  auto* f = CreateForm<TfmSelectDTFormat>();
  f->Moment = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(chosen, "March 5, 2024") << "mmmm d, yyyy";
  EXPECT_EQ(f->SelectedText(), chosen);
  f->Free();
}

// The progress window: the gauge from 0, the status label centred, no
// Cancel unless the job can be stopped.
TEST(DialogFields, TheProgressWindow) {
  const TFieldRule rules[] = {
      {.box = "Gauge1", .opens = "0", .rule = "progress from 0 of 100"},
      {.box = "StatusLabel", .opens = "", .state = "enabled"},
      {.box = "CancelBtn", .state = "hidden", .rule = "only a job that can be stopped shows it"},
  };
  auto* f = CreateForm<TfmProgress>();
  f->show();
  Settle();
  for (const TFieldRule& r : rules) ExpectOpens(*f, r);
  for (const TFieldRule& r : rules) ExpectState(*f, r);
  EXPECT_TRUE(f->StatusLabel->alignment() & Qt::AlignHCenter);
  f->Free();
}

TEST(DialogFields, TheNewUserConfiguration) {
  ScriptedDialogs dialogs;
  auto* f = CreateForm<TfmUserConfigEdit>();
  f->show();
  Settle();
  const TFieldRule rules[] = {
      {.box = "DescriptionEdit", .caption = "&Description", .typed = "Second office", .after = "Second office"},
      {.box = "FileNameEdit", .caption = "&File Name"},
  };
  for (const TFieldRule& r : rules) TypeAndExpect(*f, r);
  for (const TFieldRule& r : rules) ExpectCaption(*f, r);
  f->Free();
}

}  // namespace
