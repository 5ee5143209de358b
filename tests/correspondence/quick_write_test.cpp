/*
 * Exercises the quick-write letter window against household 7, which has three members, and two
 * letters stored as RTF rows in QWRITE. The window fills its member and document lists from the
 * current client row. The tests merge letters per member, print them to a PDF through a replaced
 * printer question, and read the PDF back with pdftotext, pdfimages and pdfinfo. Batch queuing is
 * checked through the rows it writes to LETTERQ. Other tests check that RunQuickWrite restores the
 * client table's index and row, and that the select dialog hands back the chosen letter.
 */
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>

#include "core/dialogs/date_box.h"
#include "correspondence/letters/letter_merge.h"
#include "correspondence/letters/quick_write_window.h"
#include "correspondence_fixture.h"
#include "platform/richtext/rich_edit_panel.h"
#include "support/picture_bytes.h"
#include "support/scripted_dialogs.h"

namespace {

// Fixture with two households and two stored letters, leaving the client table on household 7 so
// that the window lists its three members.
class QuickWriteTest : public CorrespondenceTest {
 protected:
  // Only dependents 0 and 1 of client 7 have an address. Client 8 is a separate household, so its
  // member must never show in client 7's list.
  void SetUp() override {
    CorrespondenceTest::SetUp();
    addPerson(7, 0, {{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Address1", "12 Elm St"}, {"City", "Springfield"},
                     {"State", "IL"}, {"ZipCode", "12345"}});
    addPerson(7, 1, {{"FirstName", "Bob"}, {"LastName", "Lee"}, {"Address1", "12 Elm St"}, {"City", "Springfield"},
                     {"State", "IL"}, {"ZipCode", "12345"}});
    addPerson(7, 2, {{"FirstName", "Cid"}, {"LastName", "Lee"}});
    addPerson(8, 0, {{"FirstName", "Other"}, {"LastName", "Person"}});
    // "Another" passes 0 as its second field kind, so addLetter inserts only one merge field for
    // it.
    addLetter("Thanks", "Dear ", 2, "FirstName", ", thank you from ", 1, "AutoAddress");
    addLetter("Another", "Hello ", 3, "LastName", ".", 0, "");
    client.Locate("ClientID", {7});
  }
  // Builds the letter as rich text in this order: literal a, merge field f1 of kind n1, literal b,
  // then f2 only when n2 is nonzero. It stores the result as RTF in a new QWRITE row under name.
  void addLetter(const QString& name, const QString& a, int n1, const QString& f1, const QString& b, int n2,
                 const QString& f2) {
    RichDocument doc;
    QTextCursor c(doc.textDocument());
    c.insertText(a);
    InsertMergeField(c, n1, f1);
    c.insertText(b);
    if (n2) InsertMergeField(c, n2, f2);
    TTable q;
    q.setDatabaseName("dbKLDS");
    q.setTableName("QWRITE");
    q.Open();
    q.AppendRecord({name, doc.toRtf()});
  }
  // Sets the selection state of every row, so exactly the named members end up selected and any
  // earlier selection is replaced, not added to.
  void select(TfmQuickWrite* w, const QStringList& names) {
    for (int i = 0; i < w->MemberList->count(); ++i)
      w->MemberList->item(i)->setSelected(names.contains(w->MemberList->item(i)->text()));
  }
  // Setting the current item in code is not a click, so the click handler is called directly to
  // load the letter. The name must be listed, or first() has nothing to return.
  void chooseDocument(TfmQuickWrite* w, const QString& name) {
    w->DocumentList->setCurrentItem(w->DocumentList->findItems(name, Qt::MatchExactly).first());
    w->DocumentListClick();
  }
};

// Two members with three copies each must give six pages. Each copy is merged for its own member,
// and all copies of one member print before the next member's.
TEST_F(QuickWriteTest, MergedLettersPrintInCopiesForTheChosenMembers) {
  ScriptedDialogs dialogs;
  const QString pdf = dir.file("letters.pdf");
  // Sends printing to a PDF file with three copies and no dialog. The previous handler is kept and
  // restored once the window is freed.
  auto previous = SetPrinterQuestion([&](QPrinter& p, int& copies, QWidget*) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    copies = 3;
    return true;
  });
  auto* w = CreateForm<TfmQuickWrite>(nullptr, client, depend);
  w->show();
  EXPECT_EQ(w->MemberList->count(), 3);  // the client and its two dependents
  EXPECT_EQ(w->MemberList->item(0)->text(), "Lee, Ann");
  EXPECT_EQ(w->DocumentList->item(0)->text(), "Another");  // sorted
  chooseDocument(w, "Thanks");
  // Before any merge, the display shows the field's marker, not a member's value.
  EXPECT_TRUE(w->DisplayText().contains("«FirstName»"));

  // Preview merges with the first selected member; clicking another re-merges.
  select(w, {"Lee, Bob"});
  ClickButton(w->PreviewBtn);
  // The caption reports the preview state: On once preview is active.
  EXPECT_EQ(w->PreviewBtn->text(), "Pre&view On");
  // The address field merges Bob's full name after "thank you from".
  EXPECT_TRUE(w->DisplayText().startsWith("Dear Bob, thank you from Bob Lee")) << w->DisplayText().toStdString();
  w->MemberList->setCurrentRow(2);
  w->MemberListClick();
  EXPECT_TRUE(w->DisplayText().startsWith("Dear Cid")) << w->DisplayText().toStdString();

  // Bob, previewed above, is no longer selected, so none of his text may reach the PDF.
  select(w, {"Lee, Ann", "Lee, Cid"});
  ClickButton(w->PrintBtn);
  // Printing turns preview back off, as the caption shows.
  EXPECT_EQ(w->PreviewBtn->text(), "Pre&view Off");
  w->Close();
  w->Free();
  SetPrinterQuestion(previous);

  QProcess text;
  // -layout keeps the spacing of the address line, so the city, state and zip pattern below can
  // match runs of spaces.
  text.start("pdftotext", {"-layout", pdf, "-"});
  text.waitForFinished();
  const QString t = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_EQ(t.count("Dear Ann"), 3) << t.toStdString();
  EXPECT_EQ(t.count("Dear Cid"), 3);
  EXPECT_LT(t.lastIndexOf("Dear Ann"), t.indexOf("Dear Cid"));  // list order, copies together
  EXPECT_TRUE(t.contains(QRegularExpression("Springfield, IL +12345")));
  // No marker and no field name survive the merge into print.
  EXPECT_FALSE(t.contains("«"));
  EXPECT_FALSE(t.contains("FirstName"));
  EXPECT_FALSE(t.contains("Bob"));
  QProcess info;
  info.start("pdfinfo", {pdf});
  info.waitForFinished();
  // Six pages means each of the 2 × 3 letters took one page.
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+6")));
}

// A letter's logo prints with every merged copy: the joined run of letters
// carries each copy's picture, and so does its RTF.
TEST_F(QuickWriteTest, ALettersLogoPrintsOnEveryCopy) {
  ScriptedDialogs dialogs;
  RichDocument letter;
  QTextCursor c(letter.textDocument());
  // The 240 × 120 PNG is the letter's first block, so each merged copy should carry one image of
  // exactly that size.
  ASSERT_TRUE(InsertPictureBytes(c, PngBytes(QColor(20, 90, 160), 240, 120)));
  c.insertBlock();
  c.insertText("Dear ");
  InsertMergeField(c, 2, "FirstName");
  TTable q;
  q.setDatabaseName("dbKLDS");
  q.setTableName("QWRITE");
  q.Open();
  q.AppendRecord({"Logo", letter.toRtf()});
  q.Close();
  const QString pdf = dir.file("logo.pdf");
  auto previous = SetPrinterQuestion([&](QPrinter& p, int& copies, QWidget*) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    copies = 1;
    return true;
  });
  auto* w = CreateForm<TfmQuickWrite>(nullptr, client, depend);
  w->show();
  chooseDocument(w, "Logo");
  // Two members at one copy each must give exactly two images in the PDF.
  select(w, {"Lee, Ann", "Lee, Bob"});
  ClickButton(w->PrintBtn);
  w->Close();
  w->Free();
  SetPrinterQuestion(previous);
  QProcess images;
  images.start("pdfimages", {"-list", pdf});
  images.waitForFinished(20000);
  // pdfimages -list prints two header lines before one row per image, hence mid(2). Columns 3 and
  // 4 of a row are width and height.
  const QStringList rows = QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_EQ(rows.size(), 2) << rows.join('\n').toStdString();
  for (const QString& row : rows) {
    const QStringList cols = row.simplified().split(' ');
    EXPECT_EQ(cols.value(3), "240") << row.toStdString();  // width
    EXPECT_EQ(cols.value(4), "120") << row.toStdString();  // height
  }

  // Two copies joined by the letter printers keep a picture each, in the
  // joined RTF too.
  q.Open();
  ASSERT_TRUE(q.FindKey({"Logo"}));
  RichDocument run;
  // Two copies of the merged Logo letter are appended into one run, the first call passing true
  // and the second false.
  AppendLetter(run, MergedLetter(LetterOfRow(q), &client), true);
  AppendLetter(run, MergedLetter(LetterOfRow(q), &client), false);
  q.Close();
  QStringList missing;
  // toRtf lists anything it could not write in missing. An empty list and two pngblip groups show
  // that both pictures were embedded.
  const QByteArray rtf = run.toRtf(&missing);
  EXPECT_TRUE(missing.isEmpty());
  EXPECT_EQ(rtf.count("\\pngblip"), 2);
}

TEST_F(QuickWriteTest, BatchQueuesOneLetterPerSelectedMember) {
  ScriptedDialogs dialogs;
  TModalScript script;
  auto* w = CreateForm<TfmQuickWrite>(nullptr, client, depend);
  w->show();
  chooseDocument(w, "Thanks");
  select(w, {"Lee, Ann", "Lee, Bob", "Lee, Cid"});
  // Two days ahead, so a stored date differing from the dialog's default of today proves the
  // edited date was used.
  const QDate when = QDate::currentDate().addDays(2);
  // With several members chosen, the dialog shows a count instead of a name, along with the letter
  // and today's date.
  script.expect<TfmBatchDate>([&](TfmBatchDate& d) {
    EXPECT_EQ(d.ClientName->text(), "3 Members Selected");
    EXPECT_EQ(d.DocumentName->text(), "Thanks");
    EXPECT_EQ(d.DateEdit1->Date(), QDate::currentDate());
    d.DateEdit1->SetDate(when);
    return mrOk;
  });
  ClickButton(w->BatchBtn);
  w->Close();
  w->Free();
  TTable q;
  q.setDatabaseName("dbKLDS");
  q.setTableName("LETTERQ");
  q.Open();
  // One queued row per selected member, and no more.
  ASSERT_EQ(q.RecordCount(), 3);
  QList<int> deps;
  for (q.First(); !q.Eof(); q.Next()) {
    EXPECT_EQ(q.FieldByName("DateToPrint")->AsDate(), when);
    EXPECT_EQ(q.FieldByName("LetterName")->AsString(), "Thanks");
    // A new queue entry starts at status 0 with no printed date.
    EXPECT_EQ(q.FieldByName("Status")->AsInteger(), 0);
    EXPECT_TRUE(q.FieldByName("DatePrinted")->IsNull());
    deps << q.FieldByName("DependentID")->AsInteger();
  }
  // Rows come back in dependent order 0, 1, 2, one for each chosen member.
  EXPECT_EQ(deps, QList<int>({0, 1, 2}));
}

TEST_F(QuickWriteTest, RunQuickWriteRestoresTheClientTablesIndexAndRow) {
  TModalScript script;
  // The client table is put on a non-default index and on client 8 before the run, so the restore
  // can be seen.
  client.setIndexName("ByName");
  client.Locate("ClientID", {8});
  script.expect<TfmQuickWrite>([](TfmQuickWrite& w) {
    // Only client 8's one member is listed. Cancelling the window must still restore the table.
    EXPECT_EQ(w.MemberList->count(), 1);
    EXPECT_EQ(w.MemberList->item(0)->text(), "Person, Other");
    return mrCancel;
  });
  RunQuickWrite(nullptr, client, depend);
  EXPECT_EQ(client.IndexName(), "ByName");
  EXPECT_EQ(client.FieldByName("ClientID")->AsInteger(), 8);
}

TEST_F(QuickWriteTest, SelectDocumentHandsBackTheChosenLetter) {
  TModalScript script;
  auto* d = CreateForm<TfmQWSelect>(nullptr);
  script.next([](TForm& f) {
    auto& s = dynamic_cast<TfmQWSelect&>(f);
    // OK starts enabled and auto-merge checked before any document is picked.
    EXPECT_TRUE(s.OKBtn->isEnabled());
    EXPECT_TRUE(s.AutoMerge->isChecked());
    s.DocumentList->setCurrentRow(0);  // table order: "Another"
    s.DocumentListClick();
    ClickButton(s.OKBtn);
    return mrOk;
  });
  EXPECT_EQ(d->ShowModal(), mrOk);
  // After OK, WPStore1 holds the chosen letter's text with its merge field still as a marker.
  EXPECT_TRUE(d->WPStore1.toPlainText().startsWith("Hello «LastName»"));
  d->Free();
}

}  // namespace
