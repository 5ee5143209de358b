#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTextCursor>

#include "correspondence/letters/qw_edit_window.h"
#include "correspondence/notes/merge_fields.h"
#include "correspondence_fixture.h"
#include "platform/richtext/rich_edit_panel.h"
#include "support/scripted_dialogs.h"

namespace {

class QWEditTest : public CorrespondenceTest {
 protected:
  TfmQWEdit* open() {
    auto* w = CreateForm<TfmQWEdit>(nullptr);
    w->Ini = ini.get();
    w->show();
    return w;
  }
  QStringList names() {
    TTable t;
    t.setDatabaseName("dbKLDS");
    t.setTableName("QWRITE");
    t.Open();
    QStringList n;
    for (t.First(); !t.Eof(); t.Next()) n << t.FieldByName("Name")->AsString();
    return n;
  }
  void type(TfmQWEdit* w, const QString& text) {
    QTextCursor c = w->qwMemo1->WPT->textCursor();
    c.insertText(text);
  }
};

TEST_F(QWEditTest, LibraryDocumentsAreCreatedSavedCopiedRenamedAndDeleted) {
  ScriptedDialogs dialogs;
  ini->WriteString("QuickWrite", "FontName", "Times New Roman");
  ini->WriteString("QuickWrite", "FontSize", "12");
  ini->WriteString("QuickWrite", "LeftMargin", "1.5");
  // An empty library asks for a first document.
  dialogs.type("Welcome");
  TfmQWEdit* w = open();
  EXPECT_EQ(dialogs.prompts.value(0), "New Quick Write Document|Description");
  EXPECT_EQ(names(), QStringList{"Welcome"});
  EXPECT_EQ(w->MergeDocumentList->currentText(), "Welcome");

  type(w, "Dear ");
  EXPECT_TRUE(w->InEdit());
  EXPECT_TRUE(w->SaveBtn->isEnabled());
  QTextCursor c = w->qwMemo1->WPT->textCursor();
  InsertMergeField(c, 2, "FirstName");
  w->Save1Click();
  EXPECT_FALSE(w->InEdit());

  // New starts with the QuickWrite defaults.
  dialogs.type("Birthday");
  w->New1Click();
  EXPECT_EQ(w->qwMemo1->document().page.LeftMargin, 2160);
  EXPECT_EQ(w->qwMemo1->document().defaultFont().pointSize(), 12);
  type(w, "Happy birthday");
  // Switching documents with changes asks; No drops them.
  dialogs.answer(mrNo);
  w->MergeDocumentList->setCurrentIndex(w->MergeDocumentList->findText("Welcome"));
  w->MergeDocumentListChange();
  EXPECT_EQ(dialogs.last(), "Save Changes?");
  EXPECT_TRUE(w->qwMemo1->document().toPlainText().startsWith("Dear «FirstName»"));

  // A duplicate name is refused with the engine's message.
  dialogs.type("welcome");
  w->New1Click();
  EXPECT_TRUE(dialogs.last().startsWith("ERROR: APPEND - ")) << dialogs.last().toStdString();

  // Copy takes the current text; rename is refused while editing.
  dialogs.type("Welcome 2");
  w->Copy1Click();
  EXPECT_TRUE(names().contains("Welcome 2"));
  type(w, "x");
  w->ChangeName1Click();
  EXPECT_TRUE(dialogs.last().startsWith("Cannot Change Name While In Edit or Insert Mode."));
  w->CancelChangesClick();
  dialogs.type("Welcome Two");
  w->ChangeName1Click();
  EXPECT_TRUE(names().contains("Welcome Two"));
  EXPECT_NE(w->MergeDocumentList->findText("Welcome Two"), -1);

  // Closing is refused while editing.
  type(w, "y");
  EXPECT_FALSE(w->Close());
  EXPECT_EQ(dialogs.last(), "Save or Cancel Changes First");
  w->CancelChangesClick();

  // Deleting every document closes the editor.
  for (int i = 0; i < 3; ++i) {
    dialogs.answer(mrYes);
    w->Delete1Click();
  }
  EXPECT_TRUE(names().isEmpty());
  EXPECT_FALSE(w->isVisible());
  w->Free();
}

TEST_F(QWEditTest, SavedFileOpensInLibreOfficeWithTextAndMergeResults) {
  ScriptedDialogs dialogs;
  dialogs.type("Letter");
  TfmQWEdit* w = open();
  type(w, "Dear ");
  QTextCursor c = w->qwMemo1->WPT->textCursor();
  InsertMergeField(c, 3, "LastName");
  c.insertText(", thank you.");
  const QString rtf = dir.file("letter.rtf");
  ASSERT_TRUE(w->SaveAsFile(rtf));
  // Any name but .RTF or .TXT asks first.
  dialogs.answer(mrNo);
  EXPECT_FALSE(w->SaveAsFile(dir.file("LETTER.DOC")));
  EXPECT_EQ(dialogs.last(), "No File Extension\r\rContinue?");
  w->CancelChangesClick();
  w->Close();
  w->Free();

  QProcess lo;
  lo.setWorkingDirectory(dir.path());
  lo.start("soffice", {"-env:UserInstallation=file://" + dir.mkdir("lo"), "--headless", "--convert-to", "pdf",
                       "--outdir", dir.path(), rtf});
  ASSERT_TRUE(lo.waitForFinished(180000));
  ASSERT_TRUE(QFile::exists(dir.file("letter.pdf"))) << lo.readAllStandardError().toStdString();
  QProcess text;
  text.start("pdftotext", {dir.file("letter.pdf"), "-"});
  text.waitForFinished();
  const QString t = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(t.contains("Dear")) << t.toStdString();
  EXPECT_TRUE(t.contains("«LastName»")) << t.toStdString();
  EXPECT_TRUE(t.contains("thank you.")) << t.toStdString();
}

}  // namespace

// Edits that were not saved stay unsaved, and asked about, when a Copy or a
// save on the way to another document fails; New names its document at once.
TEST_F(QWEditTest, FailedCopyOrSaveKeepsTheEditsToBeSaved) {
  ScriptedDialogs dialogs;
  TTable q;
  q.setDatabaseName("dbKLDS");
  q.setTableName("QWRITE");
  q.Open();
  for (const char* name : {"Renewal", "Welcome"}) q.AppendRecord({name, QByteArray("{\\rtf1 ") + name + "}"});
  q.Close();
  TfmQWEdit* w = open();
  w->MergeDocumentList->setCurrentIndex(w->MergeDocumentList->findText("Welcome"));
  w->MergeDocumentListChange();
  QTextCursor c = w->qwMemo1->WPT->textCursor();
  c.movePosition(QTextCursor::Start);
  c.insertText("Changed ");
  ASSERT_TRUE(w->InEdit());

  // A copy under a name the library has is refused; the edits are still the
  // document's, unsaved.
  dialogs.type("Renewal");
  w->Copy1Click();
  EXPECT_EQ(dialogs.last(), "Key violation.");
  EXPECT_TRUE(w->InEdit());
  EXPECT_TRUE(w->SaveBtn->isEnabled());
  EXPECT_EQ(names(), (QStringList{"Renewal", "Welcome"}));

  // Yes to "Save Changes?" on the way to another document, with a save that
  // fails: the window stays on its document, with the edits.
  w->DBqwrite->BeforePost = [](TDataSet&) { throw EDatabaseError(QStringLiteral("Record locked.")); };
  dialogs.answer(mrYes);
  w->MergeDocumentList->setCurrentIndex(w->MergeDocumentList->findText("Renewal"));
  w->MergeDocumentListChange();
  EXPECT_EQ(dialogs.last(), "Record locked.");
  EXPECT_EQ(w->MergeDocumentList->currentText(), "Welcome");
  EXPECT_EQ(w->qwMemo1->document().toPlainText(), "Changed Welcome");
  EXPECT_TRUE(w->InEdit());
  // New waits for the same question, and starts nothing when it fails.
  dialogs.type("Third");
  dialogs.answer(mrYes);
  w->New1Click();
  EXPECT_EQ(names(), (QStringList{"Renewal", "Welcome"}));
  EXPECT_TRUE(w->InEdit());
  // Once the row can be written, Yes saves it and the switch goes ahead.
  w->DBqwrite->BeforePost = nullptr;
  dialogs.answer(mrYes);
  w->MergeDocumentList->setCurrentIndex(w->MergeDocumentList->findText("Renewal"));
  w->MergeDocumentListChange();
  EXPECT_EQ(w->qwMemo1->document().toPlainText(), "Renewal");
  EXPECT_FALSE(w->InEdit());
  RichDocument saved;
  q.Open();
  ASSERT_TRUE(q.FindKey({"Welcome"}));
  saved.loadRtf(q.FieldByName("Comments")->AsBlob());
  q.Close();
  EXPECT_EQ(saved.toPlainText(), "Changed Welcome");

  // New names the document in the library at once; Cancel Changes drops its
  // text, not the document.
  dialogs.type("Draft");
  w->New1Click();
  w->CancelChangesClick();
  EXPECT_EQ(names(), (QStringList{"Draft", "Renewal", "Welcome"}));
  EXPECT_EQ(w->MergeDocumentList->currentText(), "Draft");
  EXPECT_FALSE(w->InEdit());
  w->Free();
}
