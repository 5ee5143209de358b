// The outputs of a mailing list: the selection (ranges, tag filters, sort
// order, start record) and the report, merge, label and envelope outputs
// read back from their PDF files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QComboBox>
#include <QTextCursor>

#include "core/main/main_window.h"
#include "correspondence/correspondence_commands.h"
#include "correspondence/letters/qw_edit_window.h"
#include "correspondence/labels/envelope_style.h"
#include "correspondence/labels/label_style.h"
#include "correspondence/mailing/lead_edit_window.h"
#include "correspondence/mailing/lead_reports_window.h"
#include "correspondence/mailing/mass_mail_table.h"
#include "correspondence_fixture.h"
#include "platform/report/print_abort_dialog.h"
#include "platform/richtext/rich_document.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/win/help.h"
#include "support/scripted_dialogs.h"

namespace {

// Runs pdftotext in raw mode with "-" as output, so the text comes back on standard output, and
// returns it as UTF-8. Raw mode keeps content-stream order, which the tests rely on when matching
// neighbouring lines such as "boat\n29\n". pdftotext ends each page with a form feed, so counting
// "\f" counts pages.
QString pdfText(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-raw", pdf, "-"});
  p.waitForFinished();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// One seeded row. An empty tag leaves Tag null, and a default (invalid) date leaves DOB null.
// plus4 is always written and stays empty unless given.
struct Lead {
  const char* last;
  const char* first;
  const char* tag;
  QDate dob;
  const char* plus4 = "";
};

// Every test starts from the same six-row list "Fall Leads", reached through the dbMM alias. It
// also has the library letter "Welcome" and the label and envelope styles. open() then builds the
// window for one output.
class LeadReportsTest : public CorrespondenceTest {
 protected:
  void SetUp() override {
    CorrespondenceTest::SetUp();
    mm = dir.mkdir("MASSMAIL");
    // The alias is added before the table is created because CreateMassMailTable is handed "dbMM".
    // A false return is what the fixture takes as success.
    Session.AddAlias("dbMM", mm);
    ASSERT_FALSE(CreateMassMailTable("Fall Leads", nullptr, "dbMM"));
    // Record IDs 1..n in this order.
    const QDate today = QDate::currentDate();
    // Dates relative to today keep the ages fixed: Adams 40, Cole 50 and Ames 65. C is one day
    // short of 30, so 29. Baker and Drew have no DOB.
    const std::vector<Lead> leads = {
        {"Adams", "Ann", "gold,boat", today.addYears(-40)},
        {"Baker", "Bob", "gold", QDate()},
        {"C", "Cy", "boat", today.addYears(-30).addDays(1)},  // 29 until tomorrow
        {"Cole", "Cal", "", today.addYears(-50)},
        {"Drew", "Dee", "boat,kids", QDate(), "1234"},
        {"Ames", "Al", "gold,boat,kids", today.addYears(-65)},
    };
    TTable list;
    list.setDatabaseName("dbMM");
    list.setTableName("Fall Leads");
    list.Open();
    for (const Lead& l : leads) {
      list.Append();
      list.FieldByName("LastName")->setAsString(l.last);
      list.FieldByName("FirstName")->setAsString(l.first);
      // Cole gets no tag at all, so he is the untagged row that the tag cases below never expect
      // to pass.
      if (*l.tag) list.FieldByName("Tag")->setAsString(l.tag);
      if (l.dob.isValid()) list.FieldByName("DOB")->setAsDate(l.dob);
      list.FieldByName("Address1")->setAsString(QString("%1 Main St").arg(l.last));
      list.FieldByName("City")->setAsString("Peoria");
      list.FieldByName("State")->setAsString("IL");
      list.FieldByName("ZipCode")->setAsString("61602");
      list.FieldByName("PlusFour")->setAsString(l.plus4);
      list.Post();
    }
    // The library letter is "Hello ", a FirstName merge field and ", welcome.". It is stored as
    // RTF under the name "Welcome" in dbKLDS QWRITE, where the merge and Documents tests read it
    // back.
    RichDocument doc;
    QTextCursor c(doc.textDocument());
    c.insertText("Hello ");
    InsertMergeField(c, 2, "FirstName");
    c.insertText(", welcome.");
    TTable q;
    q.setDatabaseName("dbKLDS");
    q.setTableName("QWRITE");
    q.Open();
    q.AppendRecord({"Welcome", doc.toRtf()});
    addLabelAndEnvelopeStyles();
  }
  void TearDown() override {
    // The window is destroyed first, while the dbMM alias behind its list still exists.
    w.reset();
    Session.DeleteAlias("dbMM");
    CorrespondenceTest::TearDown();
  }

  // Replaces any earlier window, and sets everything before show(). Tag chooses the output; for
  // example, lroMailMerge shows the library list and hides the style group.
  TfmLeadReports& open(int output) {
    w = std::make_unique<TfmLeadReports>();
    w->Ini = ini.get();
    w->ListName = "Fall Leads";
    w->SetFieldNames(MassMailColumns());
    w->Tag = output;
    w->show();
    return *w;
  }
  // Process with a range, then the result's last names in order.
  QStringList select(int range, const QString& from = {}, const QString& thru = {}, bool cumulative = false) {
    w->RangeButtons[range]->setChecked(true);
    w->FromEdit->setText(from);
    w->ThruEdit->setText(thru);
    w->CumulativeTags->setChecked(cumulative);
    ClickButton(w->ProcessBtn);
    return names();
  }
  QStringList names() {
    QStringList out;
    // A result set that is not active, as after a failed selection, gives an empty list.
    if (!w->qResultSet.Active()) return out;
    for (w->qResultSet.First(); !w->qResultSet.Eof(); w->qResultSet.Next())
      out << w->qResultSet.FieldByName("LastName")->AsString();
    // Rewinds after the walk so the result set is left on its first row for what the test does
    // next.
    w->qResultSet.First();
    return out;
  }

  QString mm;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfmLeadReports> w;
};

TEST_F(LeadReportsTest, RangesSelectTheRowsTheyName) {
  open(lroReports);
  // Traced from the seeded tags: "gold,boat" keeps rows with both tags (Adams, Ames), and
  // cumulative keeps rows with either. A Thru list excludes rows by the same rule. With boat/kids
  // cumulative, Drew and Ames drop for having kids. With boat/gold,kids non-cumulative, only Ames
  // has both gold and kids. Age 29-40 is inclusive: C and Adams are in, Cole is out.
  struct Case {
    int range;
    const char* from;
    const char* thru;
    bool cumulative;
    QStringList expected;
  } cases[] = {
      {lrNone, "", "", false, {"Adams", "Baker", "C", "Cole", "Drew", "Ames"}},
      {lrRecordID, "2", "4", false, {"Baker", "C", "Cole"}},
      // Up to and including the single letter C: Cole falls outside.
      {lrLastName, "A", "C", false, {"Adams", "Baker", "C", "Ames"}},
      // Include both tags (all) or either (cumulative); untagged rows never pass.
      {lrTag, "gold,boat", "", false, {"Adams", "Ames"}},
      {lrTag, "gold,boat", "", true, {"Adams", "Baker", "C", "Drew", "Ames"}},
      {lrTag, "boat", "kids", true, {"Adams", "C"}},
      {lrTag, "boat", "gold,kids", false, {"Adams", "C", "Drew"}},
      {lrTag, "", "", false, {"Adams", "Baker", "C", "Drew", "Ames"}},
      {lrAge, "29", "40", false, {"Adams", "C"}},
  };
  // Print is expected to be enabled exactly when the result has rows.
  for (const Case& c : cases) {
    EXPECT_EQ(select(c.range, c.from, c.thru, c.cumulative), c.expected) << c.range << " " << c.from << "-" << c.thru;
    EXPECT_EQ(w->PrintBtn->isEnabled(), !c.expected.isEmpty());
  }
  // No case may raise a dialog; any that did are joined into the failure message.
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join("/").toStdString();

  // A quote or a percent sign in a bound is a value, not SQL.
  EXPECT_EQ(select(lrLastName, "C", "C'%"), QStringList({"C"}));
  // Bounds compare as text. '"' sorts before every letter, and "Baker" sorts after "B%" because
  // 'a' follows '%', so only Adams and Ames fall between.
  EXPECT_EQ(select(lrLastName, "\"", "B%"), QStringList({"Adams", "Ames"}));
  // A missing Record ID bound warns and selects without a range.
  EXPECT_EQ(select(lrRecordID, "2", "").size(), 6);
  EXPECT_EQ(dialogs.last(), kInvalidRangeValues);
  // An age bound that is no number stops the selection.
  w->qResultSet.Close();
  select(lrAge, "", "40");
  EXPECT_EQ(dialogs.last(), "'' is not a valid integer value");
  EXPECT_FALSE(w->qResultSet.Active());
}

TEST_F(LeadReportsTest, SortOrderAndRecordNumbersFollowTheResult) {
  open(lroReports);
  // Nothing chosen in the field list.
  ClickButton(w->AddSortBtn);
  EXPECT_EQ(dialogs.last(), kNoFieldSelected);
  // Choosing FirstName and adding it moves it from the field list into the sort list.
  w->FieldList->setCurrentItem(w->FieldList->findItems("FirstName", Qt::MatchExactly).first());
  ClickButton(w->AddSortBtn);
  EXPECT_EQ(w->SortList->count(), 1);
  EXPECT_TRUE(w->FieldList->findItems("FirstName", Qt::MatchExactly).isEmpty());
  // Sorted by first name: Al Ames, Ann Adams, Cy C, Dee Drew.
  EXPECT_EQ(select(lrTag, "boat", "", false), QStringList({"Ames", "Adams", "C", "Drew"}));
  // Record # counts the rows of the result as shown.
  QList<int> numbers;
  // RowID numbers the rows as shown, 1 to 4, not by stored record ID (Ames is record 6 yet comes
  // first).
  for (w->qResultSet.First(); !w->qResultSet.Eof(); w->qResultSet.Next())
    numbers << w->qResultSet.FieldByName("RowID")->AsInteger();
  EXPECT_EQ(numbers, QList<int>({1, 2, 3, 4}));
  w->SortList->setCurrentRow(0);
  ClickButton(w->RemoveSortBtn);
  EXPECT_EQ(w->SortList->count(), 0);
  // A removed sort field goes back at the end of the field list.
  EXPECT_EQ(w->FieldList->item(w->FieldList->count() - 1)->text(), "FirstName");

  // A start record that is no number is put back to 1 when left.
  w->StartRecord->setText("abc");
  w->StartRecordExit();
  EXPECT_EQ(dialogs.last(), "'abc' is not a valid integer value");
  EXPECT_EQ(w->StartRecord->text(), "1");
}

TEST_F(LeadReportsTest, ReportStylesPrintFromTheStartRecord) {
  open(lroReports);
  const QString pdf = dir.file("report.pdf");
  w->ReportSystem1.SystemSetups = 0;
  // Sends the report to the PDF file so pdfText can read it back.
  w->ReportSystem1.DefaultDest = rdFile;
  w->ReportSystem1.OutputFileName = pdf;
  select(lrNone);
  // With no range the rows are Adams, Baker, C, Cole, Drew and Ames; start record 3 leaves out
  // Adams and Baker.
  w->StartRecord->setText("3");
  w->StyleButtons[lrsDoubleLine]->setChecked(true);
  ClickButton(w->PrintBtn);
  QString t = pdfText(pdf);
  EXPECT_TRUE(t.contains("Mass Mailing Report"));
  EXPECT_TRUE(t.contains("Fall Leads"));
  EXPECT_TRUE(t.contains("DOB/Age"));
  EXPECT_FALSE(t.contains("Ann  Adams") || t.contains("Ann Adams")) << "rows before the start record are left out";
  EXPECT_TRUE(t.contains("Cy C"));
  // In raw text one row reads name, address, the city line with zip+4, and tags. Drew is the only
  // row with a PlusFour.
  EXPECT_TRUE(t.contains("Dee Drew Drew Main St Peoria, IL 61602-1234 boat,kids")) << t.toStdString();
  // The age shows only for rows with a birth date (Cy is 29, Cal 50, Al 65;
  // Dee has none).
  EXPECT_TRUE(t.contains(QRegularExpression("boat\n29\n")));
  EXPECT_TRUE(t.contains(QRegularExpression("kids\n65\n")));
  // Drew's tags are followed straight by the next row, Al Ames, with no age line between.
  EXPECT_TRUE(t.contains(QRegularExpression("boat,kids\nAl Ames"))) << "no age line for a row without a birth date";

  // The simple list prints portrait, with a range in the title.
  QFile::remove(pdf);
  select(lrRecordID, "1", "2");
  w->StartRecord->setText("1");
  w->StyleButtons[lrsSimpleList]->setChecked(true);
  // Choosing the simple list sets portrait at once, before anything prints.
  EXPECT_EQ(w->ReportSystem1.Orientation, poPortrait);
  ClickButton(w->PrintBtn);
  t = pdfText(pdf);
  // Records 1 and 2 are Adams and Baker; start record 1 keeps both, and the title names the range.
  EXPECT_TRUE(t.contains("Fall Leads : Record ID(1 - 2)")) << t.toStdString();
  EXPECT_TRUE(t.contains("Bob Baker"));
  EXPECT_FALSE(t.contains("Cy C"));
}

TEST_F(LeadReportsTest, MailMergePrintsOneLetterPerRowFromTheStartRecord) {
  TModalScript script;
  open(lroMailMerge);
  ASSERT_EQ(w->LibraryList->count(), 1);
  EXPECT_TRUE(w->LibraryList->isVisibleTo(w.get()));
  EXPECT_FALSE(w->StyleGroup->isVisibleTo(w.get()));
  const QString pdf = dir.file("merge.pdf");
  w->Printer1.setOutputFormat(QPrinter::PdfFormat);
  w->Printer1.setOutputFileName(pdf);
  // Cumulative boat keeps Adams, C, Drew and Ames. Starting at 2 drops Adams, which leaves three
  // letters on three pages.
  select(lrTag, "boat", "", true);
  w->StartRecord->setText("2");
  ClickButton(w->PrintBtn);
  const QString t = pdfText(pdf);
  EXPECT_FALSE(t.contains("Hello Ann"));
  EXPECT_TRUE(t.contains("Hello Cy, welcome."));
  EXPECT_TRUE(t.contains("Hello Dee"));
  EXPECT_TRUE(t.contains("Hello Al"));
  EXPECT_EQ(t.count("\f"), 3) << "each letter on its own page";

  // A library document that is gone.
  TTable q;
  q.setDatabaseName("dbKLDS");
  q.setTableName("QWRITE");
  q.Open();
  // Deletes the current row of the freshly opened QWRITE, its only record "Welcome". Refresh lets
  // the window's own table see the deletion.
  q.Delete();
  w->DBqwrite.Refresh();
  EXPECT_FALSE(w->SelectDocument("Welcome"));
  EXPECT_EQ(dialogs.last(), kErrorRetrievingDocument);
}

// Cancel in "Printing" stops the merge after the row being printed; the
// rows before it are printed.
TEST_F(LeadReportsTest, CancelDuringTheMailMergePrintsTheRowsBeforeIt) {
  open(lroMailMerge);
  const QString pdf = dir.file("cancelled.pdf");
  w->Printer1.setOutputFormat(QPrinter::PdfFormat);
  w->Printer1.setOutputFileName(pdf);
  select(lrNone);
  w->StartRecord->setText("2");  // five rows: Bob, Cy, Cal, Dee, Al
  // Presses Cancel as soon as the window says the second row is printing.
  int looks = 0;
  // Requeues itself on the application's event loop, which keeps running while printing shows its
  // window. Once the label names page 2 it presses Cancel. The 10000-look cap stops it if that
  // label never appears.
  std::function<void()> watch = [&] {
    auto* printing = w->findChild<TPrintAbortDlg*>();
    if (printing && printing->Label1->text() == "Mail Merge - Page 2") {
      ClickButton(printing->CancelBtn);
      return;
    }
    if (++looks < 10000) QMetaObject::invokeMethod(qApp, watch, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(qApp, watch, Qt::QueuedConnection);
  ClickButton(w->PrintBtn);
  const QString t = pdfText(pdf);
  // From start record 2, Bob and Cy are the first two rows: Cy's page is finished and Cal's never
  // starts.
  EXPECT_TRUE(t.contains("Hello Bob") && t.contains("Hello Cy")) << t.toStdString();
  EXPECT_FALSE(t.contains("Hello Cal"));
  EXPECT_EQ(t.count("\f"), 2);
}

TEST_F(LeadReportsTest, DocumentsOpensTheEditorWithTheListAsItsMergeTable) {
  // A library of two; the second is the one chosen.
  TTable q;
  q.setDatabaseName("dbKLDS");
  q.setTableName("QWRITE");
  q.Open();
  // Autumn is added after Welcome yet expected first, so the library list here is ordered by name.
  q.AppendRecord({"Autumn", QByteArray("{\\rtf1 Autumn letter}")});
  q.Close();
  open(lroMailMerge);
  ASSERT_EQ(w->LibraryList->item(0)->text(), "Autumn");
  w->LibraryList->setCurrentRow(1);
  w->SelectDocument(w->LibraryList->item(1)->text());
  TModalScript script;
  bool shown = false;
  script.expect<TfmQWEdit>([&](TfmQWEdit& e) {
    shown = true;
    EXPECT_EQ(e.MergeDocumentList->currentText(), "Welcome");
    EXPECT_EQ(e.qwMemo1->document().toPlainText(), QString::fromUtf8("Hello \u00abFirstName\u00bb, welcome."));
    // Returns early without a merge table so the checks below never read through a null pointer.
    if (!e.DBmergetable) {
      ADD_FAILURE() << "no merge table";
      return int(mrCancel);
    }
    EXPECT_EQ(e.DBmergetable->FieldByName("LastName")->AsString(), "Adams") << "the list's first row";
    EXPECT_TRUE(e.MergePreview1->isEnabled());
    // The letter being written previews with the row; the editor keeps its field.
    e.MergePreview1->trigger();
    EXPECT_TRUE(e.MergePreview1->isChecked());
    EXPECT_TRUE(e.MergePreviewView->isVisibleTo(&e));
    EXPECT_FALSE(e.qwMemo1->isVisibleTo(&e));
    EXPECT_EQ(e.MergePreviewView->toPlainText(), "Hello Ann, welcome.");
    // Previewing leaves the merge field in the editor's own document.
    EXPECT_EQ(e.qwMemo1->document().mergeFields().size(), 1);
    e.MergePreview1->trigger();
    EXPECT_FALSE(e.MergePreviewView->isVisibleTo(&e));
    EXPECT_TRUE(e.qwMemo1->isVisibleTo(&e));
    return int(mrCancel);
  });
  ClickButton(w->DocumentsBtn);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(script.unexpected().isEmpty());
}

TEST_F(LeadReportsTest, LabelsAndEnvelopesCarryTheListAddress) {
  // Address lines: a title goes before the name, the city line has two
  // blanks before the zip code and zip+4 only when there is one.
  TTable list;
  list.setDatabaseName("dbMM");
  list.setTableName("Fall Leads");
  list.Open();
  // Drew gets a title and company for the address checks; Baker, below, has neither and no zip+4.
  list.Locate("LastName", {"Drew"});
  list.Edit();
  list.FieldByName("Title")->setAsString("Dr.");
  list.FieldByName("Company")->setAsString("Drew Farms");
  list.Post();
  EXPECT_EQ(ListAddressLines(list), QStringList({"Dr. Dee Drew", "Drew Farms", "Drew Main St", "Peoria, IL  61602-1234"}));
  list.Locate("LastName", {"Baker"});
  EXPECT_EQ(ListAddressLines(list), QStringList({"Bob Baker", "Baker Main St", "Peoria, IL  61602"}));
  list.Close();

  TModalScript script;
  open(lroLabels);
  const QString pdf = dir.file("labels.pdf");
  w->ReportSystem2.SystemSetups = 0;
  w->ReportSystem2.DefaultDest = rdFile;
  w->ReportSystem2.OutputFileName = pdf;
  select(lrRecordID, "1", "5");
  // Records 1 to 5 from start 4 are Cole and Drew; Baker comes before the start.
  w->StartRecord->setText("4");
  script.expect<TfmLabelPosition>([](TfmLabelPosition&) { return mrOk; });
  ClickButton(w->PrintBtn);
  QString t = pdfText(pdf);
  EXPECT_TRUE(t.contains("Cal Cole"));
  EXPECT_TRUE(t.contains("Dr. Dee Drew"));
  EXPECT_FALSE(t.contains("Bob Baker"));

  w.reset();
  open(lroEnvelopes);
  const QString envPdf = dir.file("env.pdf");
  w->Printer1.setOutputFormat(QPrinter::PdfFormat);
  w->Printer1.setOutputFileName(envPdf);
  select(lrNone);
  // Start 5 of all six rows leaves Drew and Ames.
  w->StartRecord->setText("5");
  // What the "Printing" window says while the envelopes print.
  QString printing;
  script.expect<TfmEnvelopeOptions>([&](TfmEnvelopeOptions&) {
    // Queued while the options dialog is open, so it runs later from the event loop that printing
    // keeps going. It records the Printing window's label if that window is up.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          if (auto* dlg = w->findChild<TPrintAbortDlg*>()) printing = dlg->Label1->text();
        },
        Qt::QueuedConnection);
    return int(mrOk);
  });
  ClickButton(w->PrintBtn);
  EXPECT_EQ(printing, "Printing Envelopes");
  t = pdfText(envPdf);
  EXPECT_TRUE(t.contains("Dee Drew"));
  EXPECT_TRUE(t.contains("Al Ames"));
  EXPECT_FALSE(t.contains("Cal Cole"));
}

TEST_F(LeadReportsTest, ListWindowOpensEachOutput) {
  TfmMain main;
  main.State.UserIni = std::make_unique<TIniFile>(dir.file("USER.INI"));
  RegisterCorrespondenceCommands(main);
  main.show();
  main.SystemInitializationTimer->SetEnabled(false);
  main.Click("MassMailing2");
  ASSERT_NE(fmLeadEdit, nullptr);
  ASSERT_TRUE(fmLeadEdit->OpenList("Fall Leads"));
  // Without the service-mode marker the fax merge stays off.
  EXPECT_FALSE(fmLeadEdit->PrintItems[lroFaxMerge]->isEnabled());
  TModalScript script;
  QStringList seen;
  // Each output window lists every field of the lead table, so its field count must equal
  // DBlead's.
  const QString fields = QString::number(fmLeadEdit->DBlead.FieldCount());
  for (int output : {lroReports, lroMailMerge, lroLabels, lroEnvelopes}) {
    script.expect<TfmLeadReports>([&seen](TfmLeadReports& d) {
      seen << d.Caption() + ":" + QString::number(d.FieldList->count());
      return mrCancel;
    });
    fmLeadEdit->PrintItems[output]->trigger();
  }
  EXPECT_EQ(seen, QStringList({"Reports:" + fields, "Mail Merge:" + fields, "Labels:" + fields, "Envelopes:" + fields}));
  // The tool button opens the same window.
  script.expect<TfmLeadReports>([](TfmLeadReports& d) {
    EXPECT_EQ(d.Tag, lroLabels);
    return mrCancel;
  });
  fmLeadEdit->findChild<QAction*>("LabelsSBtn")->trigger();
  EXPECT_TRUE(script.unexpected().isEmpty());
  fmLeadEdit->Close();
  QApplication::processEvents();

  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(kLeadReportsHelpContext).toString().endsWith("mailing_outputs.html"));
}

}  // namespace
