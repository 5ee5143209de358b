// The field tables of the notes defaults dialog and of the label and
// envelope windows: what each box shows when its window opens, what typing
// into it and leaving it does, the captions and the letters that reach the
// boxes, and what lands in the settings file or is kept to the next
// opening.
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "correspondence/labels/envelope_style.h"
#include "correspondence/labels/label_style.h"
#include "correspondence/labels/style_windows.h"
#include "correspondence/notes/notes_dialogs.h"
#include "platform/richtext/rich_document.h"
#include "correspondence_fixture.h"
#include "field_table.h"
#include "platform/ui/data_grid.h"
#include "support/scripted_dialogs.h"

namespace {

// The correspondence fixture plus one AGENT record in dbSYS. The envelope options build their
// return address from this record when none is stored.
class LabelFieldRules : public CorrespondenceTest {
 protected:
  void SetUp() override {
    CorrespondenceTest::SetUp();
    // City, state and zip show up in the envelope test as one line, "Dayton  OH  45402", with two
    // spaces between the parts.
    TTable agent;
    agent.setDatabaseName("dbSYS");
    agent.setTableName("AGENT");
    agent.Open();
    agent.Append();
    agent.FieldByName("Name")->setAsString("Pat Agent");
    agent.FieldByName("Company")->setAsString("Agency Inc");
    agent.FieldByName("Address")->setAsString("1 Agency Sq");
    agent.FieldByName("City")->setAsString("Dayton");
    agent.FieldByName("State")->setAsString("OH");
    agent.FieldByName("ZipCode")->setAsString("45402");
    agent.Post();
  }
  // Reads "Section/Key" from the fixture's settings file. ExpectStored calls it through the
  // lambdas.
  QString setting(const QString& at) const { return SettingAt(*ini, at); }
  ScriptedDialogs dialogs;
};

// "Word Processing Defaults" on a category without a section: the dialog's
// own defaults, then what typing does to each box and what Save writes.
TEST_F(LabelFieldRules, WordProcessingDefaults) {
  // The margin masks hold one digit, a point and three decimals. "1250" fills to "1.250". "25"
  // gives "2.5". A typed point in "0.75" lands on the mask's point. The fourth decimal of "0.9999"
  // is dropped, giving "0.999". The font size keeps two digits, so "125" gives "12".
  const TFieldRow rows[] = {
      {.window = "TfmWPSetup", .box = "CategoryList", .caption = "Choose Category", .opens = "QuickWrite",
       .rule = "the category the editor opened it on"},
      {.window = "TfmWPSetup", .box = "FontList", .caption = "Font Name", .opens = "Arial",
       .at = "QuickWrite/FontName", .stored = "Arial", .rule = "font default Arial"},
      {.window = "TfmWPSetup", .box = "FontSize", .caption = "Font Size", .opens = "10", .typed = "125",
       .shows = "12", .at = "QuickWrite/FontSize", .stored = "12", .rule = "two digits; shown 10 when missing"},
      {.window = "TfmWPSetup", .box = "LM", .caption = "Left Margin", .opens = "1.0", .typed = "1250",
       .shows = "1.250", .at = "QuickWrite/LeftMargin", .stored = "1.250",
       .rule = "one digit, a point and three digits: the point is the mask's"},
      {.window = "TfmWPSetup", .box = "RM", .caption = "Right Margin", .opens = "1.0", .typed = "0.75",
       .shows = "0.75", .at = "QuickWrite/RightMargin", .stored = "0.75",
       .rule = "a typed point lands on the mask's point"},
      {.window = "TfmWPSetup", .box = "TM", .caption = "Top Margin", .opens = "1.0", .typed = "25",
       .shows = "2.5", .at = "QuickWrite/TopMargin", .stored = "2.5", .rule = "one digit before the point"},
      {.window = "TfmWPSetup", .box = "BM", .caption = "Bottom Margin", .opens = "1.0", .typed = "0.9999",
       .shows = "0.999", .at = "QuickWrite/BottomMargin", .stored = "0.999", .rule = "three decimals at most"},
  };
  TModalScript script;
  script.expect<TfmWPSetup>([&](TfmWPSetup& d) {
    for (const TFieldRow& r : rows) DriveField(&d, r);
    ClickButton(d.BitBtnOk);
    // The script returns whatever result clicking OK set on the dialog.
    return d.ModalResult();
  });
  // Opened on "QuickWrite" with the fixture's settings file, so each value is written under the
  // QuickWrite section.
  ShowWPSetup(nullptr, QStringLiteral("QuickWrite"), ini.get());
  EXPECT_EQ(script.pending(), 0);
  for (const TFieldRow& r : rows) ExpectStored(r, [this](const QString& at) { return setting(at); });
}

// The merge-field picker and the document properties: their boxes and
// buttons, nothing chosen in the picker at first.
TEST_F(LabelFieldRules, MergeFieldsAndDocumentProperties) {
  // The merge-field picker is shown without a modal loop and driven directly, then freed before
  // the properties dialog is opened.
  auto* fields = CreateForm<TfmMergeFields>(nullptr);
  fields->show();
  const TFieldRow fieldRows[] = {
      {.window = "TfmMergeFields", .box = "ListBox1", .opens = "", .rule = "nothing chosen at first"},
      {.window = "TfmMergeFields", .box = "OKBtn", .caption = "&OK"},
      {.window = "TfmMergeFields", .box = "CancelBtn", .caption = "&Cancel"},
  };
  for (const TFieldRow& r : fieldRows) DriveField(fields, r);
  // The picker holds a fixed list of 69 entries. Entry 41 is compared exactly, including its
  // trailing tab.
  EXPECT_EQ(fields->ListBox1->count(), 69);
  EXPECT_EQ(fields->ListBox1->item(41)->text().toStdString(), "h:na/p\t");
  fields->Free();

  // The title is set first so the Title box is expected to open on "Old title".
  RichDocument doc;
  doc.title = "Old title";
  TModalScript script;
  script.expect<TfmWPProp>([&](TfmWPProp& d) {
    const TFieldRow rows[] = {
        {.window = "TfmWPProp", .box = "Title", .caption = "Title", .opens = "Old title", .typed = "New title",
         .shows = "New title"},
        {.window = "TfmWPProp", .box = "Comment", .caption = "Comment", .opens = "", .typed = "A note",
         .shows = "A note"},
        {.window = "TfmWPProp", .box = "Subject", .caption = "Subject", .opens = "", .typed = "Renewal",
         .shows = "Renewal"},
        {.window = "TfmWPProp", .box = "OKBtn", .caption = "&OK"},
        {.window = "TfmWPProp", .box = "CancelBtn", .caption = "&Cancel"},
    };
    for (const TFieldRow& r : rows) DriveField(&d, r);
    ClickButton(d.OKBtn);
    return d.ModalResult();
  });
  // After OK, all three typed texts are expected on the document: title, comment and subject.
  EXPECT_TRUE(EditDocumentProperties(nullptr, doc));
  EXPECT_EQ(doc.title.toStdString(), "New title");
  EXPECT_EQ(doc.comment.toStdString(), "A note");
  EXPECT_EQ(doc.subject.toStdString(), "Renewal");
}

TEST_F(LabelFieldRules, LabelStartPosition) {
  // The LABELS record has part number 5160, which is the part the label style below is built from.
  TTable labels;
  labels.setDatabaseName("dbSYS");
  labels.setTableName("LABELS");
  labels.Open();
  labels.AppendRecord({"5160", "Avery", 1, 1.0, 2.625, 3, 10, 0.5, 0.1875, 0.0, 2.75, 1.0});
  labels.Close();
  // RowEdit keeps two digits, so "123" shows "12". ColumnEdit keeps one, so "23" shows "2".
  const TFieldRow rows[] = {
      {.window = "TfmLabelPosition", .box = "RowEdit", .caption = "Starting Row", .state = "enabled", .opens = "1",
       .typed = "123", .shows = "12", .rule = "two digits, showing 1 at first"},
      {.window = "TfmLabelPosition", .box = "ColumnEdit", .caption = "Starting Column", .state = "enabled",
       .opens = "1", .typed = "23", .shows = "2", .rule = "one digit, showing 1 at first"},
      {.window = "TfmLabelPosition", .box = "OKBtn", .caption = "&OK", .rule = "hint \"Accept Row & Column Settings\""},
      {.window = "TfmLabelPosition", .box = "CancelBtn", .caption = "&Cancel"},
  };
  TModalScript script;
  script.expect<TfmLabelPosition>([&](TfmLabelPosition& d) {
    EXPECT_EQ(d.toolTip(), "Change to move the starting row or column label");
    EXPECT_EQ(d.OKBtn->toolTip(), "Accept Row & Column Settings");
    for (const TFieldRow& r : rows) DriveField(&d, r);
    // The handler returns mrOk without clicking OK. The start position is read from the boxes as
    // they were left.
    return int(mrOk);
  });
  TLabelStyle style(nullptr, QStringLiteral("5160"));
  const TLabelStart start = AskLabelStart(style, nullptr);
  EXPECT_EQ(script.pending(), 0);
  // Row 12 and column 2 are the texts the boxes kept, not the texts that were typed.
  EXPECT_EQ(start.Row, 12);
  EXPECT_EQ(start.Column, 2);
}

// "Envelope Print Options": what it shows the first time, the letters of
// its captions, what leaving "Left" does, and that every choice comes back
// from [Envelopes] the next time it opens.
TEST_F(LabelFieldRules, EnvelopePrintOptions) {
  // The return address opens with four lines built from the agent record, so the stored line count
  // is 4. The company box is disabled because the return address is unchecked at first.
  const TFieldRow rows[] = {
      {.window = "TfmEnvelopeOptions", .box = "LRCW", .opens = "[x]", .at = "Envelopes/FeedMethod", .stored = "0",
       .rule = "feed method 0 pressed at first"},
      {.window = "TfmEnvelopeOptions", .box = "FeedMethodGroup", .caption = "&Feed Method"},
      {.window = "TfmEnvelopeOptions", .box = "LogoGroup", .caption = "&Logo Options"},
      {.window = "TfmEnvelopeOptions", .box = "PrintImage", .caption = " Print Logo &Image", .opens = "[ ]",
       .at = "Envelopes/PrintImage_Checked", .stored = "False"},
      {.window = "TfmEnvelopeOptions", .box = "EditFilename", .caption = "Logo Image File &Name", .opens = "",
       .typed = "C:\\LOGO.BMP", .shows = "C:\\LOGO.BMP", .at = "Envelopes/EditFilename_Text", .stored = "C:\\LOGO.BMP",
       .rule = "a name typed as it stands"},
      {.window = "TfmEnvelopeOptions", .box = "EditLeft", .caption = "Left", .reachedBy = "Logo Image &Position",
       .opens = "0.25",
       .typed = "0.5", .shows = "0.5", .at = "Envelopes/EditLeft_Text", .stored = "0.5",
       .rule = "the position's letter reaches Left"},
      {.window = "TfmEnvelopeOptions", .box = "EditTop", .opens = "0.25", .typed = "0.75", .shows = "0.75",
       .at = "Envelopes/EditTop_Text", .stored = "0.75"},
      {.window = "TfmEnvelopeOptions", .box = "EditWidth", .opens = "2.5", .typed = "3", .shows = "3",
       .at = "Envelopes/EditWidth_Text", .stored = "3"},
      {.window = "TfmEnvelopeOptions", .box = "EditHeight", .opens = "1.2", .typed = "1", .shows = "1",
       .at = "Envelopes/EditHeight_Text", .stored = "1"},
      {.window = "TfmEnvelopeOptions", .box = "ReturnAddressFlag", .caption = " Print &Return Address", .opens = "[ ]",
       .at = "Envelopes/ReturnAddressFlag_Checked", .stored = "False", .rule = "unchecked at first"},
      {.window = "TfmEnvelopeOptions", .box = "PrintReturnCompany", .caption = " Print &Your Company Name",
       .state = "disabled", .opens = "[x]", .at = "Envelopes/PrintReturnCompany_Checked", .stored = "True",
       .rule = "checked at first, enabled with the return address"},
      {.window = "TfmEnvelopeOptions", .box = "ReturnAddress", .state = "disabled",
       .opens = "Pat Agent\nAgency Inc\n1 Agency Sq\nDayton  OH  45402", .at = "Envelopes.ReturnAddress_Lines/Count",
       .stored = "4", .rule = "built from the agent record when none is stored"},
      {.window = "TfmEnvelopeOptions", .box = "OKBtn", .caption = "&OK"},
      {.window = "TfmEnvelopeOptions", .box = "CancelBtn", .caption = "&Cancel"},
  };
  TModalScript script;
  script.expect<TfmEnvelopeOptions>([&](TfmEnvelopeOptions& d) {
    for (const TFieldRow& r : rows) DriveField(&d, r);
    // The position label has no row of its own, so it is found by its caption to check its
    // tooltip.
    QLabel* position = nullptr;
    for (QLabel* l : d.findChildren<QLabel*>())
      if (l->text() == "Logo Image &Position") position = l;
    EXPECT_EQ(position ? position->toolTip() : QString(), "Enter values in inches");
    return int(mrOk);
  });
  {
    // The window is built with the fixture's settings file. ShowModal returns the mrOk the script
    // handler gives.
    TfmEnvelopeOptions* d = CreateForm<TfmEnvelopeOptions>(nullptr, ini.get());
    EXPECT_EQ(d->ShowModal(), mrOk);
    d->Free();
  }
  EXPECT_EQ(script.pending(), 0);
  // This checks what the first opening left in [Envelopes].
  for (const TFieldRow& r : rows) ExpectStored(r, [this](const QString& at) { return setting(at); });

  // Leaving "Left" with a text that is no number tells so, naming the
  // edit, and the focus still moves on.
  script.expect<TfmEnvelopeOptions>([&](TfmEnvelopeOptions& d) {
    EnterBox(d.EditLeft);
    TypeOver(d.EditLeft, "1,5");
    LeaveBox(d.EditLeft);
    // The message has the invalid text quoted, two carriage returns, and then the edit's name.
    EXPECT_EQ(dialogs.last(), "'1,5' is not a valid floating point value\r\rEditLeft");
    EXPECT_FALSE(d.EditLeft->hasFocus());
    return int(mrCancel);
  });
  {
    TfmEnvelopeOptions* d = CreateForm<TfmEnvelopeOptions>(nullptr, ini.get());
    d->ShowModal();
    d->Free();
  }

  // Every choice made comes back the next time: feed method 7, the logo,
  // the return address with its lines as typed.
  script.expect<TfmEnvelopeOptions>([&](TfmEnvelopeOptions& d) {
    // Feed button 7 is the one the next opening shows checked as PCenterSBtn. The stored feed
    // method becomes 7.
    ClickButton(d.FeedButtons[7]);
    ClickButton(d.PrintImage);
    // Checking the return address is what enables the address lines and the company box.
    ClickButton(d.ReturnAddressFlag);
    EXPECT_TRUE(d.ReturnAddress->isEnabled());
    EXPECT_TRUE(d.PrintReturnCompany->isEnabled());
    ClickButton(d.PrintReturnCompany);
    EXPECT_EQ(d.ReturnAddress->toPlainText(), "Pat Agent\n1 Agency Sq\nDayton  OH  45402")
        << "unchecking the company rebuilds the lines without it";
    // Ctrl+End moves to the end of the last line, so Return and "Suite 9" add a fourth line. It is
    // stored at Item3 below.
    EnterBox(d.ReturnAddress);
    PressKey(d.ReturnAddress, Qt::Key_End, Qt::ControlModifier);
    PressKey(d.ReturnAddress, Qt::Key_Return);
    TypeKeys(d.ReturnAddress, "Suite 9");
    EnterBox(d.EditHeight);
    TypeOver(d.EditHeight, "0.8");
    ClickButton(d.OKBtn);
    return int(mrOk);
  });
  {
    TfmEnvelopeOptions* d = CreateForm<TfmEnvelopeOptions>(nullptr, ini.get());
    EXPECT_EQ(d->ShowModal(), mrOk);
    // FeedMethod is read back from the file when the window is built again.
    EXPECT_EQ(d->FeedMethod, 7);
    d->Free();
  }
  // After OK, the file holds the third opening's choices. EditLeft is expected to open on "1,5",
  // the text typed in the cancelled second opening.
  const TFieldRow kept[] = {
      {.window = "TfmEnvelopeOptions", .box = "PCenterSBtn", .opens = "[x]", .at = "Envelopes/FeedMethod", .stored = "7"},
      {.window = "TfmEnvelopeOptions", .box = "LRCW", .opens = "[ ]"},
      {.window = "TfmEnvelopeOptions", .box = "PrintImage", .opens = "[x]", .at = "Envelopes/PrintImage_Checked",
       .stored = "True"},
      {.window = "TfmEnvelopeOptions", .box = "ReturnAddressFlag", .opens = "[x]",
       .at = "Envelopes/ReturnAddressFlag_Checked", .stored = "True"},
      {.window = "TfmEnvelopeOptions", .box = "PrintReturnCompany", .state = "enabled", .opens = "[ ]",
       .at = "Envelopes/PrintReturnCompany_Checked", .stored = "False"},
      {.window = "TfmEnvelopeOptions", .box = "ReturnAddress", .state = "enabled",
       .opens = "Pat Agent\n1 Agency Sq\nDayton  OH  45402\nSuite 9", .at = "Envelopes.ReturnAddress_Lines/Item3",
       .stored = "Suite 9"},
      {.window = "TfmEnvelopeOptions", .box = "EditHeight", .opens = "0.8", .at = "Envelopes/EditHeight_Text",
       .stored = "0.8"},
      {.window = "TfmEnvelopeOptions", .box = "EditLeft", .opens = "1,5"},
  };
  // The file is checked first, then the same rows are checked again on the boxes of a fourth
  // opening.
  for (const TFieldRow& r : kept) ExpectStored(r, [this](const QString& at) { return setting(at); });
  script.expect<TfmEnvelopeOptions>([&](TfmEnvelopeOptions& d) {
    for (const TFieldRow& r : kept) DriveField(&d, r);
    return int(mrCancel);
  });
  TfmEnvelopeOptions* d = CreateForm<TfmEnvelopeOptions>(nullptr, ini.get());
  d->ShowModal();
  d->Free();
  EXPECT_EQ(script.pending(), 0);
}

// The two style lists: the grid titles and the calculated label type.
TEST_F(LabelFieldRules, StyleGrids) {
  TTable labels;
  labels.setDatabaseName("dbSYS");
  labels.setTableName("LABELS");
  labels.Open();
  // The record has LabelType 0, so the calculated Label Type column must show "Pinfed".
  labels.AppendRecord({"4013", "Avery", 0, 1.0, 3.5, 1, 0, 0.0, 0.25, 0.5, 0.0, 1.0});
  labels.Close();
  TTable env;
  env.setDatabaseName("dbSYS");
  env.setTableName("ENVELOPE");
  env.Open();
  // The envelope record's 4.0 and 2.0 show as "4" and "2" in the grid.
  env.AppendRecord({"Size 10", 9.5, 4.125, 4.0, 2.0, 0.25, 0.25});
  env.Close();
  const TGridColumnRow columns[] = {
      {"TfmLabelStyles", "DBGrid1", "PartNumber", "Part No.", "4013", "4013"},
      {"TfmLabelStyles", "DBGrid1", "VendorName", "Vendor Name", "Avery", "Avery"},
      {"TfmLabelStyles", "DBGrid1", "LabelType", "Type ID", "0", "0"},
      {"TfmLabelStyles", "DBGrid1", "FeedType", "Label Type", "", "Pinfed", "LabelType 0 is pin-fed"},
      {"TfmLabelStyles", "DBGrid1", "NumberAcross", "# Across", "1", "1"},
      {"TfmLabelStyles", "DBGrid1", "NumberDown", "# Down", "0", "0"},
      {"TfmLabelStyles", "DBGrid1", "CarrierWidth", "Carrier Width", "0.5", "0.5"},
      {"TfmLabelStyles", "DBGrid1", "HorizPitch", "Horiz Pitch", "0", "0"},
      {"TfmLabelStyles", "DBGrid1", "VertPitch", "Vert Pitch", "1", "1"},
      {"TfmEnvelopestyles", "DBGrid1", "Name", "Style Name", "Size 10", "Size 10"},
      {"TfmEnvelopestyles", "DBGrid1", "Width", "Width", "9.5", "9.5"},
      {"TfmEnvelopestyles", "DBGrid1", "DeliveryFromLeft", "Delivery F/Left", "4", "4"},
      {"TfmEnvelopestyles", "DBGrid1", "DeliveryFromTop", "Delivery F/Top", "2", "2"},
      {"TfmEnvelopestyles", "DBGrid1", "ReturnFromLeft", "Return F/Left", "0.25", "0.25"},
      {"TfmEnvelopestyles", "DBGrid1", "ReturnFromTop", "Return F/Top", "0.25", "0.25"},
  };
  // Both windows share one column table. Each pass keeps only the rows whose window matches the
  // kind being opened.
  for (const char* kind : {"TfmLabelStyles", "TfmEnvelopestyles"}) {
    TModalScript script;
    // next answers whichever form opens, and both kinds are handled through their common
    // TStyleWindow base.
    script.next([&](TForm& f) {
      auto& w = static_cast<TStyleWindow&>(f);
      for (const TGridColumnRow& c : columns) {
        if (QLatin1String(c.window) != QLatin1String(kind)) continue;
        SCOPED_TRACE(testing::PrintToString(c));
        // The text is taken from grid row 0 of the column with that title. The trace names the
        // failing row.
        EXPECT_EQ(GridText(w.DBGrid1, QLatin1String(c.title), 0).toStdString(), c.shows);
      }
      return int(mrCancel);
    });
    TStyleWindow* w = QLatin1String(kind) == QLatin1String("TfmLabelStyles")
                          ? static_cast<TStyleWindow*>(CreateForm<TfmLabelStyles>(nullptr))
                          : static_cast<TStyleWindow*>(CreateForm<TfmEnvelopestyles>(nullptr));
    // Ini is set before ShowModal, so it is in place before the modal loop runs the script.
    w->Ini = ini.get();
    w->ShowModal();
    w->Free();
    EXPECT_EQ(script.pending(), 0);
  }
}

}  // namespace
