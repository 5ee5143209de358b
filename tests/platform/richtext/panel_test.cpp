// The editor panel driven headless as a user would, page ranges, printing and
// spell check.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPrinter>
#include <QPushButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

#include "platform/richtext/page_ranges.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/richtext/spell_checker.h"
#include "platform/richtext/spell_dialog.h"
#include "rich_test_util.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

TEST(PageRanges, Parse) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<int> in, out;
  } cases[] = {
      {"1,3,5,8-13", true, {1, 3, 5, 8, 10, 13}, {2, 4, 6, 7, 14}},
      {" 2 - 3 ", true, {2, 3}, {1, 4}},
      {"7", true, {7}, {6, 8}},
      {"1-99", true, {1, 99}, {100}},
      {"", false, {}, {}},
      {"0", false, {}, {}},
      {"5-3", false, {}, {}},
      {"1,,2", false, {}, {}},
      {"a-b", false, {}, {}},
      {"1-2-3", false, {}, {}},
  };
  for (const Case& c : cases) {
    PageRanges r;
    QString error;
    EXPECT_EQ(PageRanges::parse(c.text, r, &error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(error.isEmpty());
      EXPECT_TRUE(r.isAll());
      continue;
    }
    for (int p : c.in) EXPECT_TRUE(r.contains(p)) << c.text << " " << p;
    for (int p : c.out) EXPECT_FALSE(r.contains(p)) << c.text << " " << p;
  }
}

namespace {
// Key presses as the keyboard sends them.
void Key(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, m, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, m, text);
  QApplication::sendEvent(w, &release);
}
void TypeText(QWidget* w, const QString& s) {
  for (QChar c : s) Key(w, c == '\t' ? int(Qt::Key_Tab) : int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
}
}  // namespace

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel.resize(600, 400);
    panel.show();
    panel.clock = [] { return QDateTime(QDate(2024, 3, 7), QTime(15, 5, 9)); };
    panel.WPT->setFocus();
  }
  void type(const QString& s) { TypeText(panel.WPT, s); }
  ScriptedDialogs dialogs;
  TRichEditPanel panel;
};

TEST_F(PanelTest, TypingBoldAndCtrlKeys) {
  type("Hello ");
  panel.BoldAction->trigger();
  type("bold");
  Key(panel.WPT, Qt::Key_B, Qt::ControlModifier, "\x02");  // bold off again
  Key(panel.WPT, Qt::Key_I, Qt::ControlModifier, "\t");
  type(" it");
  EXPECT_EQ(panel.document().toPlainText(), "Hello bold it");  // Ctrl+I inserted no tab
  const QString dump = DumpDocument(panel.document());
  EXPECT_NE(dump.indexOf("[Arial 10 b] bold"), -1) << dump.toStdString();
  EXPECT_NE(dump.indexOf("[Arial 10 i]  it"), -1) << dump.toStdString();
  EXPECT_TRUE(panel.isModified());
  // Undo takes back the last typing.
  panel.UndoWPToolButtonClick();
  EXPECT_NE(panel.document().toPlainText(), "Hello bold it");
}

TEST_F(PanelTest, FindReplaceAndWordCount) {
  type("One fish, two fish, red Fish.");
  EXPECT_EQ(panel.wordCount(), 6);
  EXPECT_TRUE(panel.find("two"));
  EXPECT_EQ(panel.WPT->textCursor().selectedText(), "two");
  EXPECT_EQ(panel.replaceAll("fish", "cat", true), 2);
  EXPECT_EQ(panel.document().toPlainText(), "One cat, two cat, red Fish.");
  // Through the commands: the prompts are answered like a user would.
  dialogs.type("red");
  dialogs.type("blue");
  panel.Replace1Click();
  EXPECT_EQ(panel.document().toPlainText(), "One cat, two cat, blue Fish.");
  dialogs.type("nothing here");
  panel.Find1Click();
  EXPECT_EQ(dialogs.last(), "Search string 'nothing here' not found");
  panel.WordCount1Click();
  EXPECT_EQ(dialogs.last(), "Number of words: 6");
}

TEST_F(PanelTest, InsertCommandsAndStatusBar) {
  type("Stamp: ");
  panel.InsertDateTimeAction->trigger();
  EXPECT_EQ(panel.document().toPlainText(), "Stamp: 3/7/2024 3:05pm");
  panel.insertSymbol(QChar(0x00A9));
  panel.pickMergeField = [] { return std::make_optional(std::make_pair(2, QString("FirstName"))); };
  panel.MailMergeField1Click();
  panel.pickDateTimeText = [] { return std::make_optional(QString("March 7, 2024")); };
  panel.DateAndTime1Click();
  panel.InsertPageBreak1Click();
  type("page two");
  EXPECT_EQ(panel.document().toPlainText(),
            QString::fromUtf8("Stamp: 3/7/2024 3:05pm\u00a9\u00abFirstName\u00bbMarch 7, 2024\n\fpage two"));
  EXPECT_EQ(panel.document().mergeFields().size(), 1);
  EXPECT_EQ(panel.caretPage(), 2);
  EXPECT_EQ(panel.statusPanel(12)->text(), " Page 2");
  EXPECT_EQ(panel.statusPanel(13)->text(), "2");
  EXPECT_EQ(panel.statusPanel(8)->text(), "9");
  panel.StatusBarTimer();
  EXPECT_EQ(panel.statusPanel(10)->text(), "3/7/2024 3:05:09pm");
  EXPECT_EQ(panel.statusPanel(5)->text(), "Ins");
  Key(panel.WPT, Qt::Key_Insert);
  EXPECT_EQ(panel.statusPanel(5)->text(), " ");
}

TEST_F(PanelTest, PicturesAndFiles) {
  TempDir dir;
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  img.save(dir.file("p.bmp"), "BMP");
  EXPECT_TRUE(panel.insertPictureFile(dir.file("p.bmp")));
  ASSERT_EQ(Pictures(panel.document()).size(), 1);
  EXPECT_EQ(Pictures(panel.document())[0].kind, "png");
  dir.write("old.wmf", QByteArray::fromHex("d7cdc69a00000000") + QByteArray(60, 'x'));
  EXPECT_FALSE(panel.insertPictureFile(dir.file("old.wmf")));
  EXPECT_TRUE(dialogs.last().contains("WMF")) << dialogs.last().toStdString();
  EXPECT_EQ(Pictures(panel.document()).size(), 1);
  dir.write("other.rtf", "{\\rtf1 {\\b inserted} text}");
  EXPECT_TRUE(panel.insertFile(dir.file("other.rtf")));
  EXPECT_TRUE(panel.document().toPlainText().endsWith("inserted text"));
}

TEST_F(PanelTest, ReadOnlyRefusesChanges) {
  panel.loadRtf("{\\rtf1 Locked note}");
  panel.setReadOnly(true);
  type("typed");
  panel.BoldAction->trigger();
  panel.InsertDateTimeButtonClick();
  panel.InsertPageBreak1Click();
  EXPECT_EQ(panel.replaceAll("Locked", "Open"), 0);
  EXPECT_EQ(panel.document().toPlainText(), "Locked note");
  EXPECT_FALSE(panel.BoldAction->isEnabled());
  EXPECT_TRUE(panel.CopyAction->isEnabled());
  // The lock panel speaks for an owner with a note lock only.
  panel.StatusBarTimer();
  EXPECT_EQ(panel.statusPanel(14)->text(), "");
  panel.lockText = [] { return QStringLiteral("Locked"); };
  panel.StatusBarTimer();
  EXPECT_EQ(panel.statusPanel(14)->text(), "Locked");
}

TEST_F(PanelTest, SaveAsAsksForUnknownExtensions) {
  TempDir dir;
  type("saved text");
  EXPECT_TRUE(panel.SaveAs(dir.file("a.txt")));
  EXPECT_EQ(readFileBytes(dir.file("a.txt")), "saved text");
  EXPECT_TRUE(dialogs.messages().empty());
  dialogs.answer(mrNo);
  EXPECT_FALSE(panel.SaveAs(dir.file("LETTER.DOC")));
  EXPECT_EQ(dialogs.last(), "No File Extension\r\rContinue?");
  EXPECT_FALSE(QFile::exists(dir.file("LETTER.DOC")));
  dialogs.answer(mrYes);
  EXPECT_TRUE(panel.SaveAs(dir.file("LETTER.DOC")));
  EXPECT_TRUE(readFileBytes(dir.file("LETTER.DOC")).startsWith("{\\rtf1"));
}

TEST_F(PanelTest, PageSetupZoomAndRuler) {
  TPageSetupDlg dlg(panel.document().page);
  dlg.LeftMargin->setValue(0.999);
  dlg.OrientationCombo->setCurrentIndex(1);
  panel.applyPageSetup(dlg.result());
  EXPECT_EQ(panel.document().page.LeftMargin, 1438);  // truncated, not rounded
  EXPECT_TRUE(panel.document().page.Landscape);
  panel.ZoomInAction->trigger();
  EXPECT_EQ(panel.zoom(), 110);
  panel.setZoom(1000);
  EXPECT_EQ(panel.zoom(), 500);
  type("a\tb");
  panel.TabChange(TTabKind::Right);
  panel.WPRuler1->addTab(144);
  panel.TabChange(TTabKind::Decimal);
  panel.WPRuler1->addTab(72);
  EXPECT_NE(DumpDocument(panel.document()).indexOf("tabs=D72,R144"), -1) << DumpDocument(panel.document()).toStdString();
  panel.ClearTabsAll1Click();
  EXPECT_EQ(DumpDocument(panel.document()).indexOf("tabs="), -1);
}

TEST_F(PanelTest, PrintsCopiesAndPageRanges) {
  TempDir dir;
  QTextCursor c(panel.document().textDocument());
  for (int i = 1; i <= 4; ++i) {
    if (i > 1) InsertPageBreak(c);
    c.insertText(QString("Page %1 ").arg(i));
    InsertMergeField(c, 2, "FirstName");
  }
  panel.mergeText = [](int, const QString&) { return QString("Ann"); };
  auto pdfPages = [&](const QString& file) {
    QProcess p;
    p.start("pdfinfo", {file});
    p.waitForFinished(20000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  };
  auto pdfText = [&](const QString& file) {
    QProcess p;
    p.start("pdftotext", {file, "-"});
    p.waitForFinished(20000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
  };
  PageRanges ranges;
  ASSERT_TRUE(PageRanges::parse("2-3", ranges));
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.file("range.pdf"));
  EXPECT_EQ(panel.print(&printer, 1, ranges), 2);
  EXPECT_EQ(pdfPages(dir.file("range.pdf")), 2);
  const QString text = pdfText(dir.file("range.pdf"));
  EXPECT_TRUE(text.contains("Page 2") && text.contains("Page 3") && !text.contains("Page 1")) << text.toStdString();
  printer.setOutputFileName(dir.file("merged.pdf"));
  EXPECT_EQ(panel.print(&printer, 3, PageRanges(), true), 12);
  EXPECT_EQ(pdfPages(dir.file("merged.pdf")), 12);
  EXPECT_TRUE(pdfText(dir.file("merged.pdf")).contains("Page 1 Ann"));
  EXPECT_EQ(panel.document().mergeFields().size(), 4);  // the stored note keeps its fields
  // Through the command: the range prompt, preset to 1-99.
  panel.printer()->setOutputFormat(QPrinter::PdfFormat);
  panel.printer()->setOutputFileName(dir.file("cmd.pdf"));
  dialogs.type("1,4");
  panel.PrintPageRange1Click();
  EXPECT_EQ(dialogs.prompts.last(), "Print Selection|Pages: (like '1,3,5,8-13')");
  EXPECT_EQ(pdfPages(dir.file("cmd.pdf")), 2);
  dialogs.type("4-1");
  panel.PrintPageRange1Click();
  EXPECT_TRUE(dialogs.last().startsWith("Invalid page range")) << dialogs.last().toStdString();
}

TEST(SpellCheck, DialogChangesIgnoresAndAdds) {
  ScriptedDialogs dialogs;
  TempDir dir;
  SpellChecker checker(dir.path());
  ASSERT_TRUE(checker.isValid()) << checker.error().toStdString();
  EXPECT_TRUE(checker.check("policy"));
  EXPECT_FALSE(checker.check("polcy"));
  EXPECT_TRUE(checker.suggest("polcy").contains("policy"));

  RichDocument d;
  d.setPlainText("Thiss polcy is a tst of Corvanta. Thiss again, tst again.");
  TSpellDlg dlg(d.textDocument(), &checker);
  ASSERT_TRUE(dlg.start());
  EXPECT_EQ(dlg.NotInDictEdit->text(), "Thiss");
  EXPECT_GT(dlg.SuggestionsList->count(), 0);
  dlg.ChangeToEdit->setText("This");
  dlg.ChangeAllBtn->click();
  EXPECT_EQ(dlg.NotInDictEdit->text(), "polcy");
  dlg.ChangeToEdit->setText("policy");
  dlg.ChangeBtn->click();
  EXPECT_EQ(dlg.NotInDictEdit->text(), "tst");
  dlg.IgnoreAllBtn->click();
  EXPECT_EQ(dlg.NotInDictEdit->text(), "Corvanta");
  dlg.AddBtn->click();
  // the second "Thiss" was changed on the way; "tst" is ignored everywhere
  EXPECT_EQ(dialogs.last(), "The spelling check is complete.");
  EXPECT_EQ(d.toPlainText(), "This policy is a tst of Corvanta. This again, tst again.");
  EXPECT_TRUE(readFileBytes(dir.file("USERDCT.TXT")).contains("Corvanta"));
  SpellChecker again(dir.path());
  EXPECT_TRUE(again.check("Corvanta"));
  EXPECT_FALSE(again.check("tst"));  // Ignore All lasts for the session only

  SpellChecker missing(dir.path(), dir.file("none"));
  EXPECT_FALSE(missing.isValid());
  EXPECT_TRUE(missing.check("anything"));
}

TEST_F(PanelTest, ParagraphTabAndBulletDialogsChangeTheSelectedParagraphs) {
  type("one");
  Key(panel.WPT, Qt::Key_Return, Qt::NoModifier, "\r");
  type("two");
  panel.SelectAll1Click();

  TParagraphDlg para(TParagraphSettings::Of(panel.WPT->textCursor().blockFormat()));
  EXPECT_EQ(para.LeftIndent->value(), 0);
  para.LeftIndent->setValue(1.0);
  para.FirstLine->setValue(-0.5);
  para.SpaceAfter->setValue(0.25);
  para.AlignmentCombo->setCurrentIndex(para.AlignmentCombo->findText("Center"));
  panel.applyParagraph(para.result());

  TTabsDlg tabs(panel.WPT->textCursor().blockFormat().tabPositions());
  tabs.Position->setValue(1.5);
  tabs.KindCombo->setCurrentIndex(tabs.KindCombo->findText("Right"));
  tabs.addTab();
  tabs.Position->setValue(0.5);
  tabs.KindCombo->setCurrentIndex(tabs.KindCombo->findText("Decimal"));
  tabs.addTab();
  tabs.Position->setValue(1.5);
  tabs.KindCombo->setCurrentIndex(tabs.KindCombo->findText("Center"));
  tabs.addTab();  // the same place again: its kind changes
  tabs.Position->setValue(3.0);
  tabs.addTab();
  ASSERT_EQ(tabs.TabList->count(), 3);
  tabs.TabList->setCurrentRow(2);
  tabs.clearSelected();
  EXPECT_EQ(tabs.TabList->item(0)->text(), "0.50 in  Decimal");
  EXPECT_EQ(tabs.TabList->item(1)->text(), "1.50 in  Center");
  panel.applyTabs(tabs.result());

  TBulletDlg bullets(0);
  EXPECT_EQ(bullets.result(), 0);
  bullets.StyleList->setCurrentRow(4);  // 1. 2. 3.
  panel.applyBullets(bullets.result());

  RichDocument back;
  back.loadRtf(panel.rtf());
  for (QTextBlock b = back.textDocument()->begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat f = b.blockFormat();
    // In the editor's units of 1/96 inch.
    EXPECT_DOUBLE_EQ(f.leftMargin(), 96) << b.text().toStdString();
    EXPECT_DOUBLE_EQ(f.textIndent(), -48);
    EXPECT_DOUBLE_EQ(f.bottomMargin(), 24);
    EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    ASSERT_EQ(f.tabPositions().size(), 2);
    EXPECT_DOUBLE_EQ(f.tabPositions()[0].position, 48);
    EXPECT_EQ(f.tabPositions()[0].type, QTextOption::DelimiterTab);
    EXPECT_EQ(f.tabPositions()[1].type, QTextOption::CenterTab);
    ASSERT_TRUE(b.textList()) << b.text().toStdString();
    EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDecimal);
  }
  // "None" takes the list away again.
  panel.SelectAll1Click();
  panel.applyBullets(0);
  for (QTextBlock b = panel.document().textDocument()->begin(); b.isValid(); b = b.next())
    EXPECT_FALSE(b.textList()) << b.text().toStdString();
}
