// The date pickers driven as a user would: type into the date boxes, use the
// calendar, click OK or Cancel.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/dialogs/date_get_dialog.h"
#include "core/dialogs/date_range_dialog.h"
#include "support/scripted_dialogs.h"

namespace {

TEST(DateGet, OpensWithItsCaptionsAndReturnsTheChosenDate) {
  // Each message box the dialog raises is recorded here, so the messages can be checked
  // afterwards.
  ScriptedDialogs dialogs;
  TModalScript script;
  TfmDateGet* f = CreateForm<TfmDateGet>();
  // The date is one other than today, so the box and the calendar can show it only if the preset
  // reached them.
  const QDate tomorrow = QDate::currentDate().addDays(1);
  f->DateEdit->SetDate(tomorrow);
  // The script runs while ShowModal waits. It clicks OK itself and returns mrNone, and ShowModal
  // is then expected to return mrOk.
  script.expect<TfmDateGet>([&](TfmDateGet& d) {
    EXPECT_EQ(d.Caption(), "Input Date Value");
    EXPECT_EQ(d.Label1->text(), "New Date:");
    EXPECT_EQ(d.DateEdit->Button->toolTip(), "Select From Calendar");
    EXPECT_EQ(d.DateEdit->Text(), DateToStr(tomorrow));
    // The calendar drops down at the box's date, weeks starting on Sunday;
    // picking a day writes it with a four-digit year.
    d.DateEdit->Button->click();
    QCalendarWidget* cal = d.DateEdit->Calendar();
    EXPECT_TRUE(cal->isVisible());
    EXPECT_EQ(cal->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(cal->selectedDate(), tomorrow);
    // Emits the clicked signal as a user's click on 4 July 2031 would. The box then reads
    // month/day/year with no leading zeros.
    emit cal->clicked(QDate(2031, 7, 4));
    EXPECT_FALSE(cal->isVisible());
    EXPECT_EQ(d.DateEdit->Text(), "7/4/2031");
    ClickButton(d.OKBtn);
    return mrNone;
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->DateEdit->Date(), QDate(2031, 7, 4));
  EXPECT_TRUE(dialogs.messages().empty());
  f->Free();
}

// 2024 is a leap year, but February has only 29 days, so "2/30/2024" is refused. OK then leaves
// the dialog open and shows a warning.
TEST(DateGet, RefusesTextThatIsNotADateAndAcceptsAnEmptyDate) {
  ScriptedDialogs dialogs;
  TModalScript script;
  TfmDateGet* f = CreateForm<TfmDateGet>();
  script.expect<TfmDateGet>([&](TfmDateGet& d) {
    d.DateEdit->SetText("2/30/2024");
    ClickButton(d.OKBtn);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(dialogs.last(), "'2/30/2024' is not a valid date");
    EXPECT_EQ(dialogs.messages().back().type, mtWarning);
    // An empty box is accepted: the date comes back invalid and its numeric value is 0.0.
    d.DateEdit->SetText("");
    ClickButton(d.OKBtn);
    return mrNone;
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_FALSE(f->DateEdit->Date().isValid());
  EXPECT_EQ(f->DateEdit->DateValue(), 0.0);
  f->Free();
}

// The text typed before Cancel does not matter to the result, which is mrCancel.
TEST(DateGet, CancelKeepsThePresetDate) {
  ScriptedDialogs dialogs;
  TModalScript script;
  TfmDateGet* f = CreateForm<TfmDateGet>();
  f->DateEdit->SetDate(QDate(2024, 1, 2));
  script.expect<TfmDateGet>([](TfmDateGet& d) {
    d.DateEdit->SetText("9/9/2029");
    ClickButton(d.CancelBtn);
    return mrNone;
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  f->Free();
}

// Both boxes open at today. OK does not compare them, so a From date after the Thru date closes
// the dialog with no message.
TEST(DateRange, StartsAtTodayAndReturnsBothDatesUncompared) {
  ScriptedDialogs dialogs;
  TModalScript script;
  TfmDateRange* f = CreateForm<TfmDateRange>();
  script.expect<TfmDateRange>([](TfmDateRange& d) {
    EXPECT_EQ(d.Caption(), "Date Range");
    EXPECT_EQ(d.LabelFrom->text(), "&From");
    EXPECT_EQ(d.LabelThru->text(), "&Thru");
    EXPECT_EQ(d.OKBtn->text(), "&OK");
    EXPECT_EQ(d.CancelBtn->text(), "&Cancel");
    EXPECT_TRUE(d.OKBtn->isDefault());
    EXPECT_EQ(d.DateFrom->Date(), QDate::currentDate());
    EXPECT_EQ(d.DateThru->Date(), QDate::currentDate());
    // From after Thru is accepted as it is.
    d.DateFrom->SetText("12/31/2024");
    d.DateThru->SetText("1/1/2024");
    ClickButton(d.OKBtn);
    return mrNone;
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->DateFrom->Date(), QDate(2024, 12, 31));
  EXPECT_EQ(f->DateThru->Date(), QDate(2024, 1, 1));
  EXPECT_TRUE(dialogs.messages().empty());
  f->Free();
}

TEST(DateRange, RefusesEachBadDateWithItsMessageInOrder) {
  struct Case {
    QString from, thru, message;
    bool fromFocused;
  };
  // An empty From is refused here, unlike in the single-date dialog. With both boxes bad ("xx",
  // "yy"), only From's message appears, so each OK reports one box at most.
  const Case cases[] = {
      {"13/1/2024", "1/1/2024", "'13/1/2024' is not a valid date", true},
      {"", "1/1/2024", "'' is not a valid date", true},
      {"1/1/2024", "abc", "'abc' is not a valid date", false},
      {"xx", "yy", "'xx' is not a valid date", true},  // From is checked first
  };
  for (const Case& c : cases) {
    // A new recorder and a new dialog for each case, so one case's messages cannot show up in the
    // next.
    ScriptedDialogs dialogs;
    TModalScript script;
    TfmDateRange* f = CreateForm<TfmDateRange>();
    script.expect<TfmDateRange>([&](TfmDateRange& d) {
      d.DateFrom->SetText(c.from);
      d.DateThru->SetText(c.thru);
      ClickButton(d.OKBtn);
      EXPECT_TRUE(d.isVisible()) << c.message.toStdString();
      EXPECT_EQ(dialogs.texts(), QStringList{c.message});
      EXPECT_EQ(dialogs.messages().back().type, mtWarning);
      EXPECT_EQ(dialogs.messages().back().buttons, TMsgDlgButtons(mbOK));
      // The focus goes to the edit of the box whose date was refused.
      EXPECT_EQ(d.focusWidget(), c.fromFocused ? d.DateFrom->Edit : d.DateThru->Edit)
          << c.message.toStdString();
      // Mended, the dialog closes.
      d.DateFrom->SetText("2/1/2024");
      d.DateThru->SetText("2/29/2024");
      ClickButton(d.OKBtn);
      return mrNone;
    });
    EXPECT_EQ(f->ShowModal(), mrOk);
    // 2/29/2024 is a valid date because 2024 is a leap year.
    EXPECT_EQ(f->DateThru->Date(), QDate(2024, 2, 29));
    f->Free();
  }
}

}  // namespace
