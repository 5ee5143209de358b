// The word processor: opened from File > Word Processing, the prompts of
// New, Open, Save and Close, the plain-text switch, and a document with a
// merge field printed to PDF merged for a client.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QListWidget>
#include <QProcess>
#include <QPrinter>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>

#include "../correspondence_fixture.h"
#include "core/main/main_window.h"
#include "correspondence/notes/notes_dialogs.h"
#include "correspondence/wordproc/wordproc_window.h"
#include "platform/richtext/format_dialogs.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/toolbar_rows.h"
#include "platform/win/help.h"
#include "support/scripted_dialogs.h"

namespace {

class WordProcessorTest : public CorrespondenceTest {
 protected:
  void SetUp() override {
    CorrespondenceTest::SetUp();
    main.State.UserIni = std::make_unique<TIniFile>(dir.file("USER.INI"));
    main.State.UserIni->WriteString("Directories", "Document", dir.path());
    RegisterWordProcessorCommands(main);
    main.Click("WordProcessing1");
    w = fmWordp;
  }
  void TearDown() override {
    if (fmWordp) {
      fmWordp->wpMemo1->setModified(false);
      fmWordp->Close();
    }
    CorrespondenceTest::TearDown();
  }
  void type(const QString& text) { w->wpMemo1->WPT->insertPlainText(text); }
  QString pageField() const { return w->wpMemo1->statusPanel(12)->text(); }

  TfmMain main;
  ScriptedDialogs dialogs;
  TModalScript script;
  TfmWordp* w = nullptr;
};

TEST_F(WordProcessorTest, OpensFromTheMenuAsOneChildWithHelp) {
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(main.Item("WordProcessing1")->isEnabled());
  EXPECT_EQ(w->Caption(), "Word Processing - (Untitled)");
  EXPECT_EQ(w->DocumentFolder, dir.path());
  // Word wrap off, pages shown as on paper: the lines break where the page
  // does; in the normal view they run on.
  EXPECT_FALSE(w->wpMemo1->Command("WordWrap1")->isChecked());
  EXPECT_EQ(w->wpMemo1->layoutMode(), TLayoutMode::Layout);
  // At 100 %: an inch of paper is 96 pixels on screen, and the zoom box says so.
  EXPECT_DOUBLE_EQ(w->wpMemo1->WPT->scale(), 1.0);
  EXPECT_EQ(w->ZoomEdit->value(), 100);
  w->wpMemo1->setLayoutMode(TLayoutMode::Normal);
  EXPECT_EQ(w->wpMemo1->WPT->lineWrapMode(), QTextEdit::NoWrap);
  w->wpMemo1->setLayoutMode(TLayoutMode::Layout);
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(w->HelpContext).toLocalFile().endsWith("word_processor.html"));
  SetHelpFile(QString());
  EXPECT_TRUE(w->Close());  // unchanged: no question
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_TRUE(main.Item("WordProcessing1")->isEnabled());
  EXPECT_EQ(fmWordp, nullptr);
}

TEST_F(WordProcessorTest, SaveChangesPromptAndPageMark) {
  EXPECT_TRUE(pageField().startsWith(" Page "));
  type("Dear friend");
  EXPECT_TRUE(pageField().startsWith("* Page ")) << pageField().toStdString();

  // Yes on an untitled document, then Cancel in the save dialog: nothing
  // happens and the window stays open with the text.
  w->AskSaveFileName = [] { return QString(); };
  dialogs.answer(mrYes);
  EXPECT_FALSE(w->Close());
  EXPECT_EQ(dialogs.last(), "Save Changes?");
  EXPECT_TRUE(w->wpMemo1->WPT->toPlainText().contains("Dear friend"));

  // Save As without an extension asks first; No saves nothing.
  dialogs.answer(mrNo);
  EXPECT_FALSE(w->SaveAsFile(dir.file("letter")));
  EXPECT_EQ(dialogs.last(), "No File Extension\r\rContinue?");
  EXPECT_FALSE(QFile::exists(dir.file("letter")));

  const QString path = dir.file("letter.rtf");
  w->AskSaveFileName = [path] { return path; };
  w->Save1Click();
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(w->Caption(), "Word Processing - " + path);
  EXPECT_TRUE(pageField().startsWith(" Page "));

  // A changed document: No discards the changes.
  type(" more");
  dialogs.answer(mrNo);
  w->New1Click();
  EXPECT_EQ(w->Caption(), "Word Processing - (Untitled)");
  EXPECT_TRUE(w->wpMemo1->WPT->toPlainText().isEmpty());
  EXPECT_TRUE(w->OpenFile(path));
  EXPECT_EQ(w->wpMemo1->WPT->toPlainText(), "Dear friend");
}

TEST_F(WordProcessorTest, TextFileSwitchesToPlainTextForGood) {
  const QString txt = dir.write("note.txt", "plain words\r\n");
  RichDocument rich;
  rich.setHtml("<b>bold</b> text");
  ASSERT_TRUE(rich.saveToFile(dir.file("rich.rtf")));
  dialogs.answer(mrYes);
  ASSERT_TRUE(w->OpenFile(txt));
  EXPECT_EQ(dialogs.messages().back().caption, "Loading file");
  EXPECT_EQ(dialogs.last(), "Switch off RTF formatting");
  EXPECT_TRUE(w->PlainTextMode);
  ASSERT_TRUE(w->OpenFile(dir.file("rich.rtf")));  // no question for .rtf
  EXPECT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(w->wpMemo1->WPT->toPlainText(), "bold text");
  QTextCursor c(w->wpMemo1->document().textDocument());
  c.movePosition(QTextCursor::NextCharacter);
  EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(WordProcessorTest, MergeFieldPrintsTheClientsValuesToPdf) {
  addPerson(7, 0, {{"LastName", "Okafor"}, {"FirstName", "Chidi"}, {"City", "Boston"}});
  type("Dear ");
  TModalScript script;
  script.expect<TfmMergeFields>([](TfmMergeFields& f) {
    const auto hits = f.ListBox1->findItems("FirstName", Qt::MatchExactly);
    EXPECT_EQ(hits.size(), 1);
    if (!hits.isEmpty()) f.ListBox1->setCurrentItem(hits.first());
    f.OKBtnClick();
    return f.ModalResult();
  });
  w->Action("MailMergeField1")->trigger();
  type(" of ");
  script.expect<TfmMergeFields>([](TfmMergeFields& f) {
    const auto hits = f.ListBox1->findItems("City", Qt::MatchExactly);
    if (!hits.isEmpty()) f.ListBox1->setCurrentItem(hits.first());
    f.OKBtnClick();
    return f.ModalResult();
  });
  w->Action("MailMergeField1")->trigger();
  ASSERT_EQ(w->wpMemo1->document().mergeFields().size(), 2);

  const QString pdf = dir.file("merged.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(w->MergePrint(7, 0, &printer));
  QProcess text;
  text.start("pdftotext", {pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(out.contains("Dear Chidi of Boston")) << out.toStdString();
  // The document keeps its fields.
  EXPECT_EQ(w->wpMemo1->document().mergeFields().size(), 2);

  EXPECT_FALSE(w->MergePrint(99, 0, &printer));
  EXPECT_EQ(dialogs.last(), "Unable to locate client record");
}

// The tool panel's table commands work on the table at the caret and are
// off outside one; each is one step to undo, and the file written back
// carries what they did.
TEST_F(WordProcessorTest, TableCommandsChangeTheTableAtTheCaret) {
  TRichEditPanel* p = w->wpMemo1;
  // A command is given as a user gives it: by a click on its tool button.
  auto click = [](QAction* a) {
    for (QObject* o : a->associatedObjects())
      if (auto* button = qobject_cast<QToolButton*>(o)) {
        button->click();
        return true;
      }
    return false;
  };
  QAction* const commands[] = {p->SelectRowAction, p->InsertRowAction, p->DeleteRowAction, p->SelectColumnAction};
  auto enabled = [&] {
    QStringList on;
    for (QAction* a : commands)
      if (a->isEnabled()) on << a->text();
    return on;
  };
  const QStringList all = {"Select Row", "Insert Row", "Delete Row", "Select Column"};
  type("Rates");
  EXPECT_EQ(enabled(), QStringList());
  script.expect<TTableDlg>([](TTableDlg& d) {
    d.Rows->setValue(2);
    d.Columns->setValue(2);
    return int(mrOk);
  });
  ASSERT_TRUE(click(p->InsertTableAction));
  ASSERT_EQ(script.pending(), 0);
  QTextTable* table = p->WPT->textCursor().currentTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(enabled(), all);
  auto cell = [&](int row, int column) { p->WPT->setTextCursor(table->cellAt(row, column).firstCursorPosition()); };
  const char* const texts[2][2] = {{"Term", "Rate"}, {"Life", "4%"}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      cell(r, c);
      type(texts[r][c]);
    }

  // A new row above the caret's, where typing goes on.
  cell(1, 1);
  ASSERT_TRUE(click(p->InsertRowAction));
  type("Annuity");
  EXPECT_EQ(table->rows(), 3);
  cell(1, 0);
  type("Fixed");
  // The heading row, then the second column, take a style of their own.
  cell(0, 1);
  ASSERT_TRUE(click(p->SelectRowAction));
  ASSERT_TRUE(click(p->BoldAction));
  cell(2, 1);
  ASSERT_TRUE(click(p->SelectColumnAction));
  ASSERT_TRUE(click(p->ItalicAction));
  // Delete Row and its undo.
  cell(2, 0);
  ASSERT_TRUE(click(p->DeleteRowAction));
  EXPECT_EQ(table->rows(), 2);
  ASSERT_TRUE(click(p->UndoAction));
  EXPECT_EQ(table->rows(), 3);
  // Outside the table the commands are off and change nothing.
  QTextCursor end = p->WPT->textCursor();
  end.movePosition(QTextCursor::End);
  p->WPT->setTextCursor(end);
  EXPECT_EQ(enabled(), QStringList());
  for (QAction* a : commands) ASSERT_TRUE(click(a));
  EXPECT_EQ(table->rows(), 3);

  ASSERT_TRUE(w->SaveAsFile(dir.file("rates.rtf")));
  QFile file(dir.file("rates.rtf"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray rtf = file.readAll();
  EXPECT_EQ(rtf.count("\\row"), 3);
  RichDocument back;
  back.loadRtf(rtf);
  QTextTable* saved = nullptr;
  for (QTextFrame* f : back.textDocument()->rootFrame()->childFrames())
    if ((saved = qobject_cast<QTextTable*>(f))) break;
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->rows(), 3);
  ASSERT_EQ(saved->columns(), 2);
  QStringList rows;
  for (int r = 0; r < 3; ++r) {
    QStringList cells;
    for (int c = 0; c < 2; ++c) {
      QTextCursor at = saved->cellAt(r, c).firstCursorPosition();
      at.setPosition(saved->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
      QTextCursor inside = saved->cellAt(r, c).firstCursorPosition();
      inside.movePosition(QTextCursor::NextCharacter);
      const QTextCharFormat f = inside.charFormat();
      cells << at.selectedText() + (f.fontWeight() >= QFont::Bold ? "/b" : "") + (f.fontItalic() ? "/i" : "");
    }
    rows << cells.join(' ');
  }
  EXPECT_EQ(rows, QStringList({"Term/b Rate/b/i", "Fixed Annuity/i", "Life 4%/i"}));
}

// The editor's pop-up menu starts with the three styles.
TEST_F(WordProcessorTest, PopupMenuStartsWithTheStyles) {
  QStringList first;
  for (QAction* a : w->wpMemo1->PopupMenu1->actions().mid(0, 3)) first << a->text();
  EXPECT_EQ(first, QStringList({"&Bold", "I&talic", "&Underline"}));
  type("Note");
  w->wpMemo1->SelectAll1Click();
  w->wpMemo1->PopupMenu1->actions()[1]->trigger();
  RichDocument back;
  back.loadRtf(w->wpMemo1->rtf());
  QTextCursor c(back.textDocument());
  c.movePosition(QTextCursor::End);
  EXPECT_TRUE(c.charFormat().fontItalic());
}

}  // namespace

// The first tool panel carries the document's commands and the paragraph
// tools besides the notes panel's own; each does what its caption says.
TEST_F(WordProcessorTest, ToolPanelHasTheDocumentAndParagraphTools) {
  QStringList captions;
  QHash<QString, QAction*> byCaption;
  for (QToolBar* bar : ToolBarRows(w->wpMemo1->WPToolPanel1))
    for (QAction* a : bar->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      QWidget* tool = bar->widgetForAction(a);
      const QString caption = tool && !tool->accessibleName().isEmpty() ? tool->accessibleName() : a->text();
      captions << caption;
      byCaption.insert(caption, a);
    }
  for (const char* c : {"New", "Open", "Save", "Close", "Bullets", "Numbering", "Indent", "Borders", "Hyperlink"})
    EXPECT_TRUE(captions.contains(c)) << c << ": " << captions.join(", ").toStdString();
  EXPECT_LT(captions.indexOf("Spell Check"), captions.indexOf("New"));
  EXPECT_LT(captions.indexOf("Close"), captions.indexOf("Normal"));

  type("Agenda");
  byCaption["Numbering"]->trigger();
  byCaption["Indent"]->trigger();
  QTextCursor c = w->wpMemo1->WPT->textCursor();
  c.movePosition(QTextCursor::End);
  c.insertBlock();
  w->wpMemo1->WPT->setTextCursor(c);
  byCaption["Numbering"]->trigger();  // the new paragraph leaves the numbered list
  byCaption["Bullets"]->trigger();
  type("Point");
  dialogs.type("https://example.com/rates");
  c.movePosition(QTextCursor::End);
  c.insertBlock();
  w->wpMemo1->WPT->setTextCursor(c);
  byCaption["Hyperlink"]->trigger();
  type(" after");
  script.expect<TParagraphBorderDlg>([](TParagraphBorderDlg& d) {
    d.BoxBtnClick();
    return int(mrOk);
  });
  byCaption["Borders"]->trigger();
  EXPECT_EQ(script.pending(), 0);

  RichDocument back;
  back.loadRtf(w->wpMemo1->rtf());
  QTextBlock b = back.textDocument()->begin();
  ASSERT_TRUE(b.textList());
  EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDecimal);
  EXPECT_GT(b.blockFormat().leftMargin(), 0);
  b = b.next();
  ASSERT_TRUE(b.textList());
  EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDisc);
  b = b.next();
  EXPECT_EQ(b.text(), "https://example.com/rates after");
  QTextCursor link(b);
  link.movePosition(QTextCursor::NextCharacter);
  EXPECT_EQ(link.charFormat().anchorHref(), "https://example.com/rates");
  link.movePosition(QTextCursor::EndOfBlock);
  EXPECT_FALSE(link.charFormat().isAnchor());  // typed after the link
  EXPECT_NE(b.blockFormat().property(RichProp::Borders).toInt(), 0);

  // New, Save, Open and Close of the panel are the window's own commands.
  dialogs.answer(mrNo);
  byCaption["New"]->trigger();
  EXPECT_EQ(dialogs.last(), "Save Changes?");
  EXPECT_TRUE(w->wpMemo1->document().isEmpty());
}
