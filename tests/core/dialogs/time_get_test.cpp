/*
 * Tests the time picker. ShowModal fills a list with one line every five minutes from 5:00 am to
 * midnight and places the caret on 8:00 am. On OK, the selected block becomes StartTime and
 * DurationMinutes; Cancel, or OK with no selection, leaves both fields as they were. The list is
 * rebuilt on each show, and the window size carries over to a later instance of the form.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "core/dialogs/time_get_dialog.h"

namespace {

// A bare time of day with a zero date part.
TDateTime At(int h, int m) { return EncodeTime(h, m, 0, 0); }

TEST(TimeGet, OpensWithCaptionAndTheDaysFiveMinuteLines) {
  TModalScript script;
  TfmTimeGet* f = CreateForm<TfmTimeGet>();
  f->ActivityDate = EncodeDate(2024, 3, 5);
  f->StartTime = At(14, 30);
  f->DurationMinutes = 15;
  script.expect<TfmTimeGet>([](TfmTimeGet& d) -> int {
    // The caption joins StartTime and ActivityDate.
    EXPECT_EQ(d.Caption(), "2:30 pm - Mar 5,2024");
    QListWidget* list = d.ListBoxTime;
    EXPECT_EQ(list->toolTip(), "Click and drag to set duration");
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    // 19 hours from 05:00 am at 12 lines an hour gives 228 steps, plus the closing 12:00 am line:
    // 229.
    EXPECT_EQ(list->count(), 229);
    // Returns before the item() calls that would get null on a shorter list.
    if (list->count() != 229) return mrCancel;
    EXPECT_EQ(list->item(0)->text(), "05:00 am");
    EXPECT_EQ(list->item(1)->text(), "05:05 am");
    EXPECT_EQ(list->item(83)->text(), "11:55 am");
    EXPECT_EQ(list->item(84)->text(), "12:00 pm");
    EXPECT_EQ(list->item(96)->text(), "01:00 pm");
    EXPECT_EQ(list->item(227)->text(), "11:55 pm");
    EXPECT_EQ(list->item(228)->text(), "12:00 am");
    // The caret on 8:00 am, nothing selected.
    EXPECT_EQ(list->currentRow(), 36);
    EXPECT_EQ(list->item(36)->text(), "08:00 am");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    return mrCancel;
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  // Cancel leaves the preset start and duration as they were.
  EXPECT_EQ(f->StartTime, At(14, 30));
  EXPECT_EQ(f->DurationMinutes, 15);
  f->Free();
}

TEST(TimeGet, OkReadsStartFromTheFirstSelectedLineAndDurationFromTheCount) {
  struct Case {
    QString firstLine;
    int lines;
    int hour, minute, duration;
  };
  // Duration is (lines − 1) × 5 minutes: 3 lines from 10:00 am give 10, 13 from 11:00 pm give 60,
  // all 229 give 1140, and one line gives 0. 12:30 pm reads as hour 12 and 12:00 am as hour 0.
  const Case cases[] = {
      {"10:00 am", 3, 10, 0, 10},  {"12:30 pm", 1, 12, 30, 0}, {"01:30 pm", 1, 13, 30, 0},
      {"11:55 am", 1, 11, 55, 0},  {"05:00 am", 1, 5, 0, 0},   {"11:00 pm", 13, 23, 0, 60},
      {"12:00 am", 1, 0, 0, 0},    {"05:00 am", 229, 5, 0, 1140},
  };
  for (const Case& c : cases) {
    TModalScript script;
    TfmTimeGet* f = CreateForm<TfmTimeGet>();
    f->StartTime = At(9, 0);
    script.expect<TfmTimeGet>([&](TfmTimeGet& d) -> int {
      const QList<QListWidgetItem*> found = d.ListBoxTime->findItems(c.firstLine, Qt::MatchExactly);
      EXPECT_FALSE(found.isEmpty());
      if (found.isEmpty()) return mrCancel;
      // Drag over the lines from the last one up, as a user may.
      const int first = d.ListBoxTime->row(found.back());
      // Selection runs upward, so the start has to come from the lowest selected row, not from the
      // first one selected.
      for (int row = first + c.lines - 1; row >= first; --row) d.ListBoxTime->item(row)->setSelected(true);
      ClickButton(d.OKBtn);
      return mrNone;
    });
    EXPECT_EQ(f->ShowModal(), mrOk) << c.firstLine.toStdString();
    EXPECT_EQ(FormatDateTime("hh:nn:ss", f->StartTime),
              QString::asprintf("%02d:%02d:00", c.hour, c.minute))
        << c.firstLine.toStdString();
    // StartTime holds only a time of day, below one whole day.
    EXPECT_LT(f->StartTime, 1.0);  // a time of day, no date
    EXPECT_EQ(f->DurationMinutes, c.duration) << c.firstLine.toStdString();
    f->Free();
  }
}

TEST(TimeGet, OkWithoutSelectionKeepsStartAndDuration) {
  TModalScript script;
  TfmTimeGet* f = CreateForm<TfmTimeGet>();
  f->StartTime = At(16, 45);
  f->DurationMinutes = 30;
  script.expect<TfmTimeGet>([](TfmTimeGet& d) {
    ClickButton(d.OKBtn);
    return mrNone;
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->StartTime, At(16, 45));
  EXPECT_EQ(f->DurationMinutes, 30);
  f->Free();
}

TEST(TimeGet, SecondShowStartsWithAFreshList) {
  TModalScript script;
  TfmTimeGet* f = CreateForm<TfmTimeGet>();
  script.expect<TfmTimeGet>([](TfmTimeGet& d) {
    // A selection left over from the first show must not survive into the second.
    d.ListBoxTime->item(50)->setSelected(true);
    return mrCancel;
  });
  script.expect<TfmTimeGet>([](TfmTimeGet& d) {
    EXPECT_EQ(d.ListBoxTime->count(), 229);
    EXPECT_TRUE(d.ListBoxTime->selectedItems().isEmpty());
    return mrCancel;
  });
  f->ShowModal();
  f->ShowModal();
  f->Free();
}

}  // namespace

namespace {

// A size set in one instance, which is then freed, must come back in a new instance of the same
// form.
TEST(TimeGet, KeepsItsPlacement) {
  TModalScript script;
  {
    TfmTimeGet* f = CreateForm<TfmTimeGet>();
    script.expect<TfmTimeGet>([](TfmTimeGet& d) {
      d.resize(333, 377);
      return mrCancel;
    });
    f->ShowModal();
    f->Free();
  }
  TfmTimeGet* f = CreateForm<TfmTimeGet>();
  script.expect<TfmTimeGet>([](TfmTimeGet& d) {
    EXPECT_EQ(d.size(), QSize(333, 377));
    return mrCancel;
  });
  f->ShowModal();
  f->Free();
}

}  // namespace
