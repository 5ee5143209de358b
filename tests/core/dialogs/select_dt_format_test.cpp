/*
 * Drives the date/time format picker through scripted modal runs. It lists one moment in 18
 * formats and uses the current time when Moment is left unset. SelectedText returns the chosen
 * line's text after OK or a double-click, and Cancel gives mrCancel.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "core/dialogs/select_dt_format_dialog.h"

namespace {

TEST(SelectDTFormat, ListsTheMomentInEighteenFormats) {
  // The script's callback runs inside ShowModal; returning mrNone leaves the result to the button
  // the callback clicked.
  TModalScript script;
  TfmSelectDTFormat* f = CreateForm<TfmSelectDTFormat>();
  // 14:07:09 on Tuesday 5 March 2024, so every format can be checked as exact text; row 5 is
  // "March 5, 2024".
  f->Moment = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
  script.expect<TfmSelectDTFormat>([](TfmSelectDTFormat& d) {
    EXPECT_EQ(d.Caption(), "Select Date/Time");
    EXPECT_EQ(d.OKBtn->text(), "&OK");
    EXPECT_EQ(d.CancelBtn->text(), "&Cancel");
    QStringList lines;
    for (int i = 0; i < d.TextListBox1->count(); ++i) lines << d.TextListBox1->item(i)->text();
    EXPECT_EQ(lines, (QStringList{"03/05/2024", "3/5/2024", "3-5-2024", "03-05-2024", "Mar 5, 2024",
                                  "March 5, 2024", "05-Mar-2024", "March, 2024", "March, 24", "Mar-2024",
                                  "Mar-24", "05 March, 2024", "Tuesday, March 5, 2024",
                                  "03/05/2024 - 02:07pm", "03/05/2024 - 2:07pm", "03/05/2024 - 02:07p",
                                  "03/05/2024 - 2:07p", "03052024.14:07:09 "}));
    // SelectedText stays empty until OK closes the dialog.
    EXPECT_TRUE(d.SelectedText().isEmpty());
    d.TextListBox1->setCurrentRow(5);
    ClickButton(d.OKBtn);
    return mrNone;
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->SelectedText(), "March 5, 2024");
  f->Free();
}

TEST(SelectDTFormat, WithoutAMomentListsNowAndDoubleClickChooses) {
  TModalScript script;
  TfmSelectDTFormat* f = CreateForm<TfmSelectDTFormat>();
  script.expect<TfmSelectDTFormat>([](TfmSelectDTFormat& d) {
    EXPECT_EQ(d.TextListBox1->count(), 18);
    // With Moment unset, the first line matches Now() in the first format.
    EXPECT_EQ(d.TextListBox1->item(0)->text(), FormatDateTime("mm/dd/yyyy", Now()));
    const QString last = d.TextListBox1->item(17)->text();
    EXPECT_TRUE(last.endsWith(' '));
    // The last format is 8 date digits, a dot, 8 time characters and a trailing blank: 18
    // characters.
    EXPECT_EQ(last.size(), 18);
    QListWidgetItem* item = d.TextListBox1->item(12);
    d.TextListBox1->setCurrentItem(item);
    // Emitting the double-click signal directly chooses row 12 and closes with mrOk, as the OK
    // button does.
    emit d.TextListBox1->itemDoubleClicked(item);
    return mrNone;
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->SelectedText(), FormatDateTime("dddd, mmmm d, yyyy", Now()));
  f->Free();
}

TEST(SelectDTFormat, CancelCloses) {
  TModalScript script;
  TfmSelectDTFormat* f = CreateForm<TfmSelectDTFormat>();
  script.expect<TfmSelectDTFormat>([](TfmSelectDTFormat& d) {
    d.TextListBox1->setCurrentRow(0);
    // Cancel ends with mrCancel even with a row selected.
    ClickButton(d.CancelBtn);
    return mrNone;
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  f->Free();
}

}  // namespace
