// The client window's notes page: notes typed, saved and read back through
// the RTF writer and a second reader, the note lock, and the save rule when
// the user leaves a pending note.
#include <QBuffer>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextList>
#include <sqlite3.h>

#include "client_fixture.h"
#include "clients/notes/notes_pane.h"
#include "platform/ui/data_grid.h"

using namespace clients_test;

namespace {

// Adds to the window fixture the notes page of one client, with the clock and the printer replaced
// so note names, lock lines and printed output come out the same on every run.
class ClientNotesTest : public ClientWindowTest {
 protected:
  TNotesPane* openNotes(int clientId) {
    TfmClient* w = open();
    w->GotoContact(clientId, 0);
    w->TNclient->setCurrentIndex(cpNotes);
    settle();
    pane = w->NotesPane;
    // The fixed clock is why every note added in these tests carries the same description string.
    pane->Panel->clock = [] { return QDateTime(QDate(2026, 3, 4), QTime(14, 5, 6)); };
    // Hands back a member printer that writes PDF into the temp folder, so printing can be checked
    // by file size or extracted text.
    pane->printerFor = [this] {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(dir.file("print.pdf"));
      return &printer;
    };
    return pane;
  }
  // Types text at the end of the note as a user does.
  void type(const QString& text) {
    // Inserting through a cursor changes the document as a keystroke would, so the pane's change
    // handling runs. settle lets any queued reaction, such as rolling back typing in a locked
    // note, finish.
    QTextCursor c(pane->Panel->document().textDocument());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    settle();
  }
  QByteArray stored(int clientId, const QString& desc) {
    TQuery q;
    q.setDatabaseName(klds);
    q.SQL() << "select NoteText from \"CNOTE.DB\" where ClientID = :c and NoteDesc = :d";
    q.ParamByName("c")->setAsInteger(clientId);
    q.ParamByName("d")->setAsString(desc);
    q.Open();
    // An absent note and an empty one both give an empty array.
    return q.Eof() ? QByteArray() : q.Fields(0)->AsBlob();
  }
  QString storedText(int clientId, const QString& desc) {
    // Parses the stored RTF with RichDocument and returns only its plain text, so formatting does
    // not affect comparisons.
    RichDocument d;
    d.loadRtf(stored(clientId, desc));
    return d.toPlainText();
  }
  void addNote(const QString& text) {
    pane->AddNoteBtnClick();
    type(text);
    pane->SaveNoteBtnClick();
  }
  TNotesPane* pane = nullptr;
  QPrinter printer;
};

TEST_F(ClientNotesTest, TypedNoteWithFormatsPictureAndMergeFieldRoundTrips) {
  addClient(1, "Adams", "Al");
  openNotes(1);
  pane->AddNoteBtnClick();
  // The description uses the 12-hour clock with a trailing p, so 14:05 on the clock becomes
  // 02:05p.
  EXPECT_EQ(fmClient->DBcnote.FieldByName("NoteDesc")->AsString(), "2026-03-04 02:05p");
  TRichEditPanel* p = pane->Panel;
  QTextCursor c(p->document().textDocument());
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  // The content is a plain run followed by a bold one, then a two-item bullet list. The final
  // insertBlock with an empty block format ends the list, so the merge field and picture land
  // after it.
  c.insertText("Review of ", QTextCharFormat());
  c.insertText("term policy", bold);
  c.insertBlock();
  QTextListFormat lf;
  lf.setStyle(QTextListFormat::ListDisc);
  c.createList(lf);
  c.insertText("first item");
  c.insertBlock();
  c.insertText("second item");
  c.insertBlock(QTextBlockFormat());
  p->WPT->setTextCursor(c);
  // The merge-field chooser is replaced so it answers field 3, LastName, without a dialog.
  p->pickMergeField = [] { return std::optional<std::pair<int, QString>>({3, QStringLiteral("LastName")}); };
  p->MailMergeField1Click();
  QImage img(12, 8, QImage::Format_RGB32);
  img.fill(Qt::red);
  const QString png = dir.file("pic.png");
  ASSERT_TRUE(img.save(png));
  ASSERT_TRUE(p->insertPictureFile(png));
  settle();
  pane->SaveNoteBtnClick();
  ASSERT_FALSE(pane->Editing());

  const QByteArray rtf = stored(1, "2026-03-04 02:05p");
  ASSERT_FALSE(rtf.isEmpty());
  RichDocument back;
  back.loadRtf(rtf);
  // Loading and writing again must give the same bytes, which shows the stored RTF passes through
  // the reader without loss.
  EXPECT_EQ(back.toRtf(), rtf) << "re-read and written again byte for byte";
  EXPECT_TRUE(back.toPlainText().startsWith("Review of term policy\nfirst item\nsecond item\n"));
  // A second reader sees the same text.
  const QString path = dir.write("note.rtf", rtf);
  QProcess u;
  u.setWorkingDirectory(dir.path());  // unrtf writes the pictures it meets beside itself
  u.start("unrtf", {"--text", path});
  // Waits up to 20 seconds. Lines starting with ### or ----- are dropped, and the rest is joined
  // with whitespace collapsed, so the checks match across line breaks.
  ASSERT_TRUE(u.waitForFinished(20000));
  QStringList got;
  for (const QString& line : QString::fromLocal8Bit(u.readAllStandardOutput()).split('\n'))
    if (!line.startsWith("###") && !line.startsWith("-----")) got << line;
  QString theirs = got.join(' ').simplified();
  EXPECT_TRUE(theirs.contains("Review of term policy")) << theirs.toStdString();
  EXPECT_TRUE(theirs.contains("first item")) << theirs.toStdString();
  // The merge field must reach the other reader as its field name.
  EXPECT_TRUE(theirs.contains("LastName")) << theirs.toStdString();
}

TEST_F(ClientNotesTest, LockedNoteRefusesTypingAndDeletionAndStaysAsStored) {
  addClient(1, "Adams", "Al");
  openNotes(1);
  addNote("Agreed premium.");
  const QString desc = "2026-03-04 02:05p";
  // Locking asks first. No leaves the note unlocked; Yes locks it and writes the lock line ahead
  // of the text, with blank lines around it.
  dlg.answer(mrNo);
  pane->NoteLockSBtnClick();
  EXPECT_FALSE(pane->Locked()) << "No leaves it unlocked";
  dlg.answer(mrYes);
  pane->NoteLockSBtnClick();
  EXPECT_TRUE(pane->Locked());
  const QByteArray lockedRtf = stored(1, desc);
  // Here the lock line ends after the time. LockLineNamesTheLogin shows a name appended when one
  // is given.
  EXPECT_EQ(storedText(1, desc), "\nThis note was locked 03/04/2026 14:05:06\n\nAgreed premium.");
  EXPECT_EQ(pane->Panel->statusPanel(14)->text(), "Locked");
  // The shared timer of the main window keeps the status bar.
  main->RxTimerList1->Find("ClientNotesSBTimer")->Fire();
  EXPECT_EQ(pane->Panel->statusPanel(14)->text(), "Locked");
  EXPECT_EQ(pane->Panel->statusPanel(10)->text(), "3/4/2026 2:05:06pm");

  dlg.clear();
  type(" more");
  // Typing into a locked note is refused with the record-locked message and rolled back, so the
  // document again equals what is stored.
  EXPECT_EQ(dlg.texts(), QStringList{kRecordLocked});
  EXPECT_FALSE(pane->Editing());
  EXPECT_EQ(pane->Panel->document().toPlainText(), storedText(1, desc)) << "the typing is undone";

  dlg.answer(mrNo);
  pane->DeleteNoteBtnClick();
  // Counted since the clear, the two messages are the record-locked refusal and this delete
  // question. Answering No adds nothing more.
  EXPECT_EQ(dlg.texts().size(), 2) << "No: nothing further";
  dlg.answer(mrYes);
  pane->DeleteNoteBtnClick();
  // Yes reaches the refusal, and the stored bytes stay exactly as they were when locked.
  EXPECT_EQ(dlg.last(), kCannotDeleteLockedNote);
  EXPECT_EQ(stored(1, desc), lockedRtf);

  // Merge printing needs an edit: refused.
  dlg.clear();
  // A refused merge print returns 0.
  EXPECT_EQ(pane->MergePrint(1), 0);
  EXPECT_EQ(dlg.texts(), QStringList{kRecordLocked});

  // Printing with the heading leaves it locked and unchanged.
  dlg.answer(mrYes);
  pane->PrintWPToolButtonClick();
  EXPECT_EQ(stored(1, desc), lockedRtf);
  EXPECT_TRUE(pane->Locked());
  EXPECT_FALSE(pane->Editing());
  EXPECT_GT(QFileInfo(dir.file("print.pdf")).size(), 0);
}

TEST_F(ClientNotesTest, MergePrintFillsTheFieldsAndKeepsTheStoredNote) {
  addClient(1, "Adams", "Al");
  openNotes(1);
  pane->AddNoteBtnClick();
  QTextCursor c(pane->Panel->document().textDocument());
  c.insertText("Dear ");
  // The field is inserted directly as number 3 named LastName, the same pair the merge callback
  // must be asked for first.
  InsertMergeField(c, 3, "LastName");
  pane->SaveNoteBtnClick();
  const QByteArray before = stored(1, "2026-03-04 02:05p");
  QStringList asked;
  auto& mergeText = RichEditServices().mergeFieldText;
  // The merge-text service is replaced so it records each request and fills it from the row's own
  // field. It is reset to null right after printing so it does not outlive the test.
  mergeText = [&](const TDataSet* row, TMergeRowKind kind, int number, const QString& name) {
    asked << QString("%1 %2").arg(number).arg(name);
    EXPECT_EQ(kind, TMergeRowKind::Person);
    return row->FieldByName(name)->AsString();
  };
  EXPECT_GT(pane->MergePrint(3), 0);
  mergeText = nullptr;
  EXPECT_FALSE(pane->Editing());
  EXPECT_EQ(stored(1, "2026-03-04 02:05p"), before) << "the stored note keeps its field";
  EXPECT_FALSE(asked.isEmpty());
  EXPECT_EQ(asked.first(), "3 LastName");
  QProcess text;
  text.start("pdftotext", {dir.file("print.pdf"), "-"});
  ASSERT_TRUE(text.waitForFinished(20000));
  // With 3 passed to MergePrint, the PDF text must hold the filled greeting three times, while the
  // stored note still carries the unfilled field.
  EXPECT_EQ(QString::fromLocal8Bit(text.readAllStandardOutput()).count("Dear Adams"), 3);
}

TEST_F(ClientNotesTest, LockLineNamesTheLogin) {
  // Given a login, the line ends with "by" and that name. The date is zero-padded with the month
  // first, so the second of January reads 01/02.
  EXPECT_EQ(NoteLockLine(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), "jane"),
            "This note was locked 01/02/2026 03:04:05 by jane");
}

TEST_F(ClientNotesTest, PendingNoteIsSavedOrDroppedAsTheUserSaysWhenAnotherClientComesUp) {
  addClient(1, "Adams", "Al");
  addClient(2, "Brown", "Bo");
  openNotes(1);
  addNote("First.");
  type(" Kept.");
  ASSERT_TRUE(pane->Editing());
  // Yes is answered in advance, so moving to client 2 asks to save and writes the pending text
  // before the switch.
  dlg.answer(mrYes);
  fmClient->GotoContact(2, 0);
  settle();
  EXPECT_EQ(dlg.last(), kSaveChanges);
  EXPECT_EQ(storedText(1, "2026-03-04 02:05p"), "First. Kept.");
  EXPECT_EQ(fmClient->DBclient.FieldByName("ClientID")->AsInteger(), 2);
  EXPECT_EQ(pane->Panel->document().toPlainText(), "") << "client 2 has no notes";

  fmClient->GotoContact(1, 0);
  fmClient->TNclient->setCurrentIndex(cpNotes);
  settle();
  type(" Dropped.");
  dlg.answer(mrNo);
  // Leaving the notes page also ends the pending note. No drops the typed text, the stored note
  // keeps its earlier content, and there is still only one CNOTE row.
  fmClient->TNclient->setCurrentIndex(cpGeneral);
  settle();
  EXPECT_EQ(storedText(1, "2026-03-04 02:05p"), "First. Kept.");
  EXPECT_FALSE(pane->Editing());
  EXPECT_EQ(rows("CNOTE", "ClientID, DependentID, NoteDesc"), QStringList{"1|0|2026-03-04 02:05p"});
}

TEST_F(ClientNotesTest, NoteHeldByAnotherWorkstationKeepsTheEditAndSavesLater) {
  addClient(1, "Adams", "Al");
  openNotes(1);
  addNote("Shared.");
  type(" Mine.");
  const int timeout = Session.BusyTimeout();
  // The busy timeout is cut to 50 ms so the save fails quickly against the exclusive transaction
  // another SQLite connection holds on CNOTE.DB. The old timeout is restored after the second
  // save.
  Session.setBusyTimeout(50);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((klds + "/CNOTE.DB").toUtf8().constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  dlg.clear();
  pane->SaveNoteBtnClick();
  // A failed save shows one error and leaves the pane in edit with the typed text intact. After
  // the other connection rolls back, the same Save succeeds.
  EXPECT_EQ(dlg.messages().size(), 1u);
  EXPECT_EQ(dlg.messages().back().type, mtError);
  EXPECT_TRUE(pane->Editing());
  EXPECT_EQ(pane->Panel->document().toPlainText(), "Shared. Mine.");
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  pane->SaveNoteBtnClick();
  Session.setBusyTimeout(timeout);
  EXPECT_FALSE(pane->Editing());
  EXPECT_EQ(storedText(1, "2026-03-04 02:05p"), "Shared. Mine.");
}

}  // namespace
