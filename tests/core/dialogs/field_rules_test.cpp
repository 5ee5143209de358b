// The small dialogs' field tables checked against the live dialogs: what
// each box opens with, what typing into it shows, and the caption whose
// letter reaches it.
#include <QLineEdit>

#include "core/dialogs/date_get_dialog.h"
#include "core/dialogs/date_range_dialog.h"
#include "core/login/user_config.h"
#include "support/scripted_dialogs.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace {

TEST(DialogFields, TheDateRange) {
  ScriptedDialogs dialogs;
  // The boxes open at today, so the expected text is worked out when the test runs. todayText has
  // to outlive the rules, which hold pointers into it.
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
  // The typed text also sets the boxes' dates: 2/29/2024 is read back as 29 February 2024.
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
  // A year typed or set as 2031 shows all four digits, as in "7/4/2031".
  ExpectOpens(*f, {.box = "DateEdit", .opens = "7/4/2031", .rule = "the opener's date, four-digit year"});
  f->Free();
}

TEST(DialogFields, TheNewUserConfiguration) {
  ScriptedDialogs dialogs;
  auto* f = CreateForm<TfmUserConfigEdit>();
  f->show();
  Settle();
  // The file name rule has no typed text, so only its caption is checked against the box.
  const TFieldRule rules[] = {
      {.box = "DescriptionEdit", .caption = "&Description", .typed = "Second office", .after = "Second office"},
      {.box = "FileNameEdit", .caption = "&File Name"},
  };
  for (const TFieldRule& r : rules) TypeAndExpect(*f, r);
  for (const TFieldRule& r : rules) ExpectCaption(*f, r);
  f->Free();
}

}  // namespace
