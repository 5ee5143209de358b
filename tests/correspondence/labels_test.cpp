/*
 * Exercises label and envelope printing against rows the fixture seeds into the LABELS, ENVELOPE
 * and AGENT tables of dbSYS. Each test drives modal forms through a TModalScript, whose expect,
 * next and answer calls queue a handler or a result for the form opened next. That queueing means
 * the script must be set up before the call that opens the dialog. Label tests check the
 * start-position dialog and the sheet layout chosen by the ini's CurrentStyle. Envelope tests
 * check feed-method origins, logo loading and a whole job printed to PDF, then read back with the
 * pdfinfo and pdftotext tools.
 */
#include <QLineEdit>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QToolButton>

#include "correspondence/labels/envelope_style.h"
#include "correspondence/labels/label_style.h"
#include "correspondence/labels/style_windows.h"
#include "correspondence_fixture.h"
#include "platform/report/report_shells.h"
#include "platform/report/print_abort_dialog.h"
#include "support/scripted_dialogs.h"

namespace {

// Adds three label sheets, two envelope sizes and one agent row on top of CorrespondenceTest's
// set-up.
class LabelsTest : public CorrespondenceTest {
 protected:
  void SetUp() override {
    CorrespondenceTest::SetUp();
    TTable labels;
    labels.setDatabaseName("dbSYS");
    labels.setTableName("LABELS");
    labels.Open();
    // PartNumber VendorName LabelType Height Width Across Down Top Side Carrier HPitch VPitch
    labels.AppendRecord({"5160", "Avery", 1, 1.0, 2.625, 3, 10, 0.5, 0.1875, 0.0, 2.75, 1.0});
    // 4013 is pin-fed (LabelType 0) with 0 down and 0 horizontal pitch, the case where the sheet
    // layout derives both from the page length and the label width.
    labels.AppendRecord({"4013", "Avery", 0, 1.0, 3.5, 1, 0, 0.0, 0.25, 0.5, 0.0, 1.0});
    // 5161 is one across, so the start dialog leaves only its row edit enabled.
    labels.AppendRecord({"5161", "Avery", 1, 1.0, 4.0, 1, 10, 0.5, 0.15, 0.0, 4.19, 1.0});
    labels.Close();
    TTable env;
    env.setDatabaseName("dbSYS");
    env.setTableName("ENVELOPE");
    env.Open();
    // Size 10 is 9.5 inches wide, the 5700 dots at 600 dpi used as ew in the origin test; its
    // 4.125 is the height behind eh.
    env.AppendRecord({"Size 10", 9.5, 4.125, 4.0, 2.0, 0.25, 0.25});
    // Size 6, at 6.5 inches, is narrower than a portrait letter page, so feed method 7 can centre
    // it there.
    env.AppendRecord({"Size 6", 6.5, 3.625, 3.0, 1.75, 0.25, 0.25});
    env.Close();
    TTable agent;
    agent.setDatabaseName("dbSYS");
    agent.setTableName("AGENT");
    agent.Open();
    // With no return address stored in the ini, the envelope options dialog builds its return
    // lines from these fields, city, state and zip joined by two spaces.
    agent.Append();
    agent.FieldByName("Name")->setAsString("Pat Agent");
    agent.FieldByName("Address")->setAsString("1 Agency Sq");
    agent.FieldByName("City")->setAsString("Dayton");
    agent.FieldByName("State")->setAsString("OH");
    agent.FieldByName("ZipCode")->setAsString("45402");
    agent.Post();
    agent.Close();
  }
};

TEST_F(LabelsTest, StartPositionQuestionFollowsTheSheet) {
  TModalScript script;
  struct Case {
    const char* part;
    QString row, column;
    bool rowEnabled, columnEnabled;
    TLabelStart expected;
  };
  const Case cases[] = {
      {"5160", "3", "2", true, true, {2, 3}},
      {"5161", "4", "3", true, false, {1, 4}},  // one across: column edit off, column 1
      {"4013", "5", "6", false, false, {1, 1}},  // pin-fed, one across: always (1, 1)
  };
  for (const Case& c : cases) {
    TLabelStyle style(nullptr, c.part);
    // Queued on every pass and used up by the AskLabelStart call below it; the handler types into
    // the column edit only when that edit is enabled.
    script.expect<TfmLabelPosition>([&](TfmLabelPosition& d) {
      EXPECT_EQ(d.RowEdit->isEnabled(), c.rowEnabled) << c.part;
      EXPECT_EQ(d.ColumnEdit->isEnabled(), c.columnEnabled) << c.part;
      d.RowEdit->setText(c.row);
      if (d.ColumnEdit->isEnabled()) d.ColumnEdit->setText(c.column);
      return mrOk;
    });
    const TLabelStart s = AskLabelStart(style, nullptr);
    EXPECT_EQ(s.Row, c.expected.Row) << c.part;
    EXPECT_EQ(s.Column, c.expected.Column) << c.part;
  }
  TLabelStyle style(nullptr, "5160");
  // Cancel in the position dialog gives -1 for both row and column.
  script.answer(mrCancel);
  const TLabelStart s = AskLabelStart(style, nullptr);
  EXPECT_EQ(s.Row, -1);
  EXPECT_EQ(s.Column, -1);
  // An unknown part number takes the first row.
  TLabelStyle unknown(nullptr, "nope");
  // The 3.5-inch width is the 4013 row's, showing the unknown part fell back to that row.
  EXPECT_FLOAT_EQ(unknown.LabelWidth, 3.5f);  // "4013" sorts first
}

// LayOutLabelSheet reads CurrentStyle and FontSize from the ini, shows the position dialog and
// fills the shell; 11.0 is the page length in inches the pin-fed count is taken from.
TEST_F(LabelsTest, SheetLayoutFromTheCurrentStyle) {
  TModalScript script;
  ini->WriteString("Labels", "CurrentStyle", "4013");
  ini->WriteString("Labels", "FontSize", "12");
  // A plain OK for the position dialog of the first layout, which for 4013 starts at row 1.
  script.answer(mrOk);
  TLabelShell shell;
  const TLabelFont font = LayOutLabelSheet(shell, *ini, 11.0, nullptr);
  EXPECT_EQ(font.Name, "Arial");
  EXPECT_EQ(font.Size, 12);
  EXPECT_EQ(shell.LabelsDown, 11);           // pin-fed, 0 down: what fits 11 inches
  EXPECT_DOUBLE_EQ(shell.HorizPitch, 3.5);  // pin-fed, pitch 0: the label width
  EXPECT_EQ(shell.StartRow, 1);
  // Row 9, column 4 on a 10 x 3 sheet starts at row 9, column 3.
  ini->WriteString("Labels", "CurrentStyle", "5160");
  script.expect<TfmLabelPosition>([](TfmLabelPosition& d) {
    d.RowEdit->setText("9");
    d.ColumnEdit->setText("4");
    return mrOk;
  });
  LayOutLabelSheet(shell, *ini, 11.0, nullptr);
  // (9 - 1) rows of 3 across plus column 3, after column 4 is held to the sheet's 3, gives 27.
  EXPECT_EQ(shell.FirstPosition(), 8 * 3 + 3);
}

// Each of the nine methods picks a landscape or portrait page through FeedMethodIsLandscape and
// sets the envelope against an edge or the centre; with ew 5700 and eh 2475, method 1 gives x =
// 6600 - 5700 = 900 and y = (5100 - 2475) / 2 = 1312.
TEST_F(LabelsTest, EnvelopeOriginsForTheNineFeedMethods) {
  TEnvelopeStyle style(nullptr, "Size 10");
  // Landscape page 11 x 8.5 and portrait 8.5 x 11 at 600 dpi.
  const int lw = 6600, lh = 5100, pw = 5100, ph = 6600;
  const int ew = 5700, eh = int(4.125 * 600);
  struct O { int x, y; };
  const O expect[9] = {{lw - ew, 0}, {lw - ew, (lh - eh) / 2}, {lw - ew, lh - eh}, {0, lh - eh}, {0, (lh - eh) / 2},
                       {0, 0},       {0, 0},                  {(pw - ew) / 2, 0}, {pw - ew, 0}};
  for (int m = 0; m < 9; ++m) {
    const bool land = FeedMethodIsLandscape(m);
    EXPECT_EQ(style.HorizontalOrigin(m, 600, land ? lw : pw), expect[m].x) << m;
    EXPECT_EQ(style.VerticalOrigin(m, 600, land ? lh : ph), expect[m].y) << m;
  }
  // Method 8 on a 5100-dot page gives 5100 - 5700 = -600: the origin is not clamped when the
  // envelope is wider than the page.
  EXPECT_EQ(style.HorizontalOrigin(8, 600, 5100), -600);
  // 12 is outside the nine methods and gives 0.
  EXPECT_EQ(style.HorizontalOrigin(12, 600, 5100), 0);
  // A file that is not a picture: no logo, flag and rectangle unchanged.
  const QString bad = dir.write("logo.bmp", "not a picture");
  style.SetLogo(bad, true, 1, 1, 1, 1);
  EXPECT_FALSE(style.PrintLogo);
  EXPECT_FLOAT_EQ(style.LogoWidth, 0);
  // A missing file throws, while an unreadable one only clears the logo.
  EXPECT_THROW(style.SetLogo(dir.file("missing.bmp"), true, 1, 1, 1, 1), std::exception);
}

// RunEnvelopeJob shows the options dialog, prints one page per index from 0 to count - 1 with the
// lines callback, calls the after callback with each index, stores the dialog's choices in the ini
// and returns the number printed.
TEST_F(LabelsTest, EnvelopeJobPrintsOnePagePerPersonWithTheStoredOptions) {
  ScriptedDialogs dialogs;
  TModalScript script;
  script.expect<TfmEnvelopeOptions>([](TfmEnvelopeOptions& d) {
    // No stored return address: built from the agent record.
    EXPECT_EQ(d.ReturnLines(), QStringList({"Pat Agent", "1 Agency Sq", "Dayton  OH  45402"}));
    EXPECT_TRUE(d.FeedButtons[0]->isChecked());
    // Feed method 7 and the return-address flag are chosen here and are checked in the ini once
    // the job ends.
    d.FeedButtons[7]->click();
    d.ReturnAddressFlag->click();
    EXPECT_TRUE(d.ReturnAddress->isEnabled());
    ClickButton(d.OKBtn);
    return mrOk;
  });
  // A 6.5-inch envelope fits the portrait page of feed method 7.
  ini->WriteString("Envelopes", "CurrentStyle", "Size 6");
  QPrinter printer(QPrinter::HighResolution);
  const QString pdf = dir.file("env.pdf");
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  QList<int> after;
  const int n = RunEnvelopeJob(nullptr, *ini, printer, 3, [](int i) { return QStringList{QString("Person %1").arg(i), "1 Road"}; },
                               [&](int i) { after << i; });
  EXPECT_EQ(n, 3);
  EXPECT_EQ(after, QList<int>({0, 1, 2}));
  EXPECT_EQ(ini->ReadInteger("Envelopes", "FeedMethod", -1), 7);
  EXPECT_EQ(ini->ReadString("Envelopes", "ReturnAddressFlag_Checked", ""), "True");
  EXPECT_EQ(ini->ReadString("Envelopes.ReturnAddress_Lines", "Item0", ""), "Pat Agent");
  // pdfinfo and pdftotext must be on the PATH; 612 x 792 points is a portrait Letter page.
  QProcess info;
  info.start("pdfinfo", {pdf});
  info.waitForFinished();
  const QString out = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+3"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression("Page size:\\s+612 x 792"))) << out.toStdString();  // portrait
  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  text.waitForFinished();
  const QString t = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(t.contains("Person 2"));
  // The return address prints once on each of the three pages.
  EXPECT_EQ(t.count("Pat Agent"), 3);

  // Cancel in "Printing" aborts the job: -1, so callers stamp nothing.
  script.answer(mrOk);
  const int aborted = RunEnvelopeJob(nullptr, *ini, printer, 3, [](int) { return QStringList{"X"}; },
                                     [&](int) { TPrintAbortDlg::Aborted = true; });
  EXPECT_EQ(aborted, -1);
  // Cancel in the options dialog ends silently.
  script.answer(mrCancel);
  // The after callback is left out of this call.
  EXPECT_EQ(RunEnvelopeJob(nullptr, *ini, printer, 1, [](int) { return QStringList(); }), -1);
  // Cancelling the options dialog shows no message box.
  EXPECT_TRUE(dialogs.messages().empty());
}

// The label styles window shows the current style's part and vendor; moving its table to 4013 and
// pressing OK writes that part as the new current style.
TEST_F(LabelsTest, StyleWindowsShowAndChooseTheCurrentStyle) {
  TModalScript script;
  auto* w = CreateForm<TfmLabelStyles>(nullptr);
  w->Ini = ini.get();
  script.next([](TForm& f) {
    auto& d = dynamic_cast<TfmLabelStyles&>(f);
    EXPECT_EQ(d.TopPanel->text(), "Currently Selected Style: 5160 - Avery");
    // 5160's LabelType 1 is shown as Laser.
    EXPECT_EQ(d.Table->FieldByName("FeedType")->AsString(), "Laser");
    d.Table->Locate("PartNumber", {"4013"});
    ClickButton(d.OKBtn);
    return mrOk;
  });
  w->ShowModal();
  w->Free();
  EXPECT_EQ(ini->ReadString("Labels", "CurrentStyle", ""), "4013");

  // A style missing from ENVELOPE shows "Style Not Selected", and Cancel leaves the stored value
  // untouched.
  ini->WriteString("Envelopes", "CurrentStyle", "Size 99");
  auto* e = CreateForm<TfmEnvelopestyles>(nullptr);
  e->Ini = ini.get();
  script.next([](TForm& f) {
    auto& d = dynamic_cast<TfmEnvelopestyles&>(f);
    EXPECT_EQ(d.TopPanel->text(), "Style Not Selected");
    EXPECT_EQ(d.OKBtn->accessibleName(), "OK");
    return mrCancel;
  });
  e->ShowModal();
  e->Free();
  EXPECT_EQ(ini->ReadString("Envelopes", "CurrentStyle", ""), "Size 99");
}

}  // namespace
