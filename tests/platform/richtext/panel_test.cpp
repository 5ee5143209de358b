// The editor panel driven headless as a user would, page ranges, printing and
// spell check.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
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
#include <QScrollBar>
#include <QMouseEvent>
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
  // Additions are confirmed: No leaves the word where it is and the user
  // list unwritten.
  dialogs.answer(mrNo);
  dlg.AddBtn->click();
  EXPECT_EQ(dialogs.last(), "Add \"Corvanta\" to the user dictionary?");
  EXPECT_EQ(dlg.NotInDictEdit->text(), "Corvanta");
  EXPECT_FALSE(QFile::exists(dir.file("USERDCT.TXT")));
  dialogs.answer(mrYes);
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

namespace {

// A note of `lines` short paragraphs in 12 pt (an explicit size, as loaded
// notes carry), on Letter paper with the notes' margins: 47 lines fill a page.
QByteArray LinesNote(int lines, const QByteArray& extra = QByteArray()) {
  QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1880\\margr1880"
                   "\\margt1440\\margb1440\\f0\\fs24 ";
  for (int i = 1; i <= lines; ++i) rtf += "Line " + QByteArray::number(i) + "\\par ";
  return rtf + extra + "}";
}

// The viewport as the user sees it.
QImage Shown(TRichEditPanel& panel) {
  QApplication::processEvents();
  return panel.WPT->viewport()->grab().toImage();
}

// Runs of `color` down the column x of a picture, at least `minRun` high.
int RunsDown(const QImage& img, int x, QRgb color, int minRun = 3) {
  int runs = 0, length = 0;
  for (int y = 0; y <= img.height(); ++y) {
    const bool on = y < img.height() && img.pixel(x, y) == color;
    if (on) {
      ++length;
    } else {
      if (length >= minRun) ++runs;
      length = 0;
    }
  }
  return runs;
}

// Rows of a picture holding dark (text) pixels: the ink's height.
int InkHeight(const QImage& img, const QRect& area) {
  int top = -1, bottom = -1;
  for (int y = area.top(); y <= area.bottom() && y < img.height(); ++y)
    for (int x = area.left(); x <= area.right() && x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 100) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  return top < 0 ? 0 : bottom - top + 1;
}

double TextHeight(TRichEditPanel& panel) {
  QTextDocument* d = panel.WPT->document();
  QAbstractTextDocumentLayout* layout = d->documentLayout();
  return layout->blockBoundingRect(d->lastBlock()).bottom() - layout->blockBoundingRect(d->begin()).top();
}

int PdfPages(const QString& file) {
  QProcess p;
  p.start("pdfinfo", {file});
  p.waitForFinished(20000);
  const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromLocal8Bit(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

// A long note pages as it prints: the status bar counts the pages laid out
// (not only the manual breaks), the page views draw that many sheets, and
// each layout mode shows something of its own.
TEST_F(PanelTest, PageViewsShowThePagesTheNotePrints) {
  TempDir dir;
  panel.resize(640, 900);
  panel.loadRtf(LinesNote(120));
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.file("note.pdf"));
  ASSERT_EQ(panel.print(&printer), 3);
  ASSERT_EQ(PdfPages(dir.file("note.pdf")), 3);

  panel.StatusBarTimer();
  EXPECT_EQ(panel.pageCount(), 3);
  EXPECT_EQ(panel.statusPanel(12)->text(), " Page 1");
  EXPECT_EQ(panel.statusPanel(11)->text(), "of 3");
  QTextCursor end = panel.WPT->textCursor();
  end.movePosition(QTextCursor::End);
  panel.WPT->setTextCursor(end);
  EXPECT_EQ(panel.statusPanel(12)->text(), " Page 3");

  const QRgb gap = QColor(128, 128, 128).rgb(), white = QColor(Qt::white).rgb();
  panel.setZoom(20);  // the three sheets fit the window
  struct Mode {
    const char* command;
    TLayoutMode mode;
    int sheets;  // white sheets down the column left of the text
  } modes[] = {{"Normal1", TLayoutMode::Normal, 0},
               {"ManualPageBreak1", TLayoutMode::ManualPageBreak, 0},
               {"PageGap1", TLayoutMode::PageGap, 3},
               {"Layout1", TLayoutMode::Layout, 3},
               {"FullLayout1", TLayoutMode::FullLayout, 3}};
  QList<QImage> shots;
  for (const Mode& m : modes) {
    panel.Command(m.command)->trigger();
    ASSERT_EQ(panel.layoutMode(), m.mode) << m.command;
    const QImage img = Shown(panel);
    shots << img;
    // Sheets of paper on the grey between them, left of the body, where no
    // text stands.
    const int x = int(TRichEdit::kPageGap * 0.2) + 3;
    EXPECT_EQ(RunsDown(img, x, gap) > 0, m.sheets > 0) << m.command;
    if (m.sheets > 0) EXPECT_EQ(RunsDown(img, x, white), m.sheets) << m.command;
    EXPECT_EQ(panel.pageCount(), 3) << m.command;
    panel.StatusBarTimer();
    EXPECT_EQ(panel.statusPanel(11)->text(), "of 3") << m.command;
  }
  // The three page views each mark the paper their own way.
  EXPECT_NE(shots[2], shots[3]);
  EXPECT_NE(shots[3], shots[4]);
  EXPECT_NE(shots[2], shots[4]);
  EXPECT_FALSE(panel.isModified());
}

// The ruler stands over the text as it is shown: its 0 at the text's left
// edge and its inches of the zoom, whatever the view and the scrolling; in
// the page views it is shaded beside the paper as the gap below is.
TEST_F(PanelTest, RulerMarksStandOverTheTextShown) {
  panel.resize(640, 500);
  panel.loadRtf(LinesNote(3));
  struct Case {
    const char* command;
    int zoom;
    int scrolled;  // pixels the text is scrolled to the right
  } cases[] = {{"Normal1", 100, 0},  {"PageGap1", 100, 0},  {"PageGap1", 150, 0},
               {"PageGap1", 150, 120}, {"FullLayout1", 75, 0}, {"Layout1", 200, 300}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.command) + " at " + std::to_string(k.zoom) + "%, scrolled " +
                 std::to_string(k.scrolled));
    panel.Command(k.command)->trigger();
    panel.setZoom(k.zoom);
    QApplication::processEvents();
    panel.WPT->setTextCursor(QTextCursor(panel.WPT->document()));
    panel.WPT->horizontalScrollBar()->setValue(k.scrolled);
    QApplication::processEvents();
    ASSERT_EQ(panel.WPT->horizontalScrollBar()->value(), k.scrolled);
    // Where the first line starts, in the ruler's coordinates.
    const QRect caret = panel.WPT->cursorRect();
    auto onRuler = [&](QPoint shown) {
      return panel.WPRuler1->mapFrom(&panel, panel.WPT->viewport()->mapTo(&panel, shown)).x();
    };
    const double textLeft = onRuler(caret.topLeft()) + caret.width() / 2.0;
    // A click one inch (of the zoom) right of it sets a tab at one inch.
    panel.ClearTabsAll1Click();
    const QPointF at(textLeft + 96 * k.zoom / 100.0, panel.WPRuler1->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, panel.WPRuler1->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.WPRuler1, &press);
    const QList<QTextOption::Tab> tabs = panel.WPT->textCursor().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_NEAR(tabs[0].position / kRichUnitsPerPoint, 72.0, 1.0);

    if (!panel.WPT->showsPages()) continue;
    // The paper's left edge on a row of the first page, in the ruler's
    // coordinates, and the ruler's shading either side of it.
    const QImage shown = Shown(panel);
    const int row = caret.center().y();
    int paper = -1;
    for (int x = 0; x < shown.width() && paper < 0; ++x)
      if (shown.pixel(x, row) == QColor(Qt::white).rgb()) paper = x;
    const QImage ruler = panel.WPRuler1->grab().toImage();
    const QRgb window = panel.WPRuler1->palette().window().color().rgb();
    const int edge = onRuler(QPoint(paper, row));
    ASSERT_GE(paper, 0);
    // Where the gap is in view the ruler is shaded over it; over the paper
    // it is plain.
    if (paper > 3) EXPECT_NE(ruler.pixel(edge - 3, 2), window);
    EXPECT_EQ(ruler.pixel(std::max(edge, 0) + 3, 2), window);
  }
}

// Manual Page Break shows where the user broke the page; Normal does not.
TEST_F(PanelTest, ManualPageBreakModeMarksTheBreaks) {
  panel.loadRtf("{\\rtf1\\fs24 First page\\page Second page}");
  auto dashRows = [&] {
    const QImage img = Shown(panel);
    int rows = 0;
    for (int y = 0; y < img.height(); ++y) {
      int blue = 0;
      for (int x = 0; x < img.width(); ++x) blue += QColor(img.pixel(x, y)) == QColor(0, 0, 160);
      if (blue > img.width() / 4) ++rows;
    }
    return rows;
  };
  panel.Command("Normal1")->trigger();
  EXPECT_EQ(dashRows(), 0);
  panel.Command("ManualPageBreak1")->trigger();
  EXPECT_EQ(dashRows(), 1);
}

// Zoom scales everything shown, text of its own size included, and never
// what is stored.
TEST_F(PanelTest, ZoomScalesTheTextShownAndNeverTheStoredNote) {
  panel.resize(900, 600);
  panel.loadRtf(LinesNote(3));
  const QByteArray stored = panel.rtf();
  const double height = TextHeight(panel);
  const QRect firstLine(0, 0, 300, 60);
  const int ink = InkHeight(Shown(panel), firstLine);
  ASSERT_GT(ink, 5);
  panel.ZoomInAction->trigger();
  EXPECT_EQ(panel.zoom(), 110);
  panel.setZoom(200);
  // Twice as high, give or take the rounding of each line to whole pixels.
  EXPECT_NEAR(TextHeight(panel), 2 * height, 0.05 * 2 * height);
  EXPECT_NEAR(InkHeight(Shown(panel), QRect(0, 0, 600, 120)), 2 * ink, 3);
  EXPECT_EQ(panel.rtf(), stored);
  EXPECT_FALSE(panel.isModified());
  // Typed at 200 %, the text is stored at its own size.
  QTextCursor c = panel.WPT->textCursor();
  c.movePosition(QTextCursor::End);
  panel.WPT->setTextCursor(c);
  type("x");
  EXPECT_TRUE(panel.rtf().contains("\\fs24"));
  panel.setZoom(100);
  EXPECT_EQ(TextHeight(panel), height);
  panel.setZoom(1000);
  EXPECT_EQ(panel.zoom(), 500);
}

// Changing the view keeps what was typed, its changed mark and the caret;
// a freshly loaded note has nothing to undo.
TEST_F(PanelTest, ViewChangesKeepTheTextAndLoadingLeavesNothingToUndo) {
  panel.loadRtf("{\\rtf1 Loaded}");
  EXPECT_FALSE(panel.WPT->document()->isUndoAvailable());
  QTextCursor c = panel.WPT->textCursor();
  c.movePosition(QTextCursor::End);
  panel.WPT->setTextCursor(c);
  int changes = 0;
  QObject::connect(panel.WPT, &QTextEdit::textChanged, [&] { ++changes; });
  type(" and typed");
  const int typed = changes;
  ASSERT_TRUE(panel.isModified());
  for (const char* mode : {"PageGap1", "FullLayout1", "Normal1"}) {
    panel.Command(mode)->trigger();
    EXPECT_EQ(panel.document().toPlainText(), "Loaded and typed") << mode;
    EXPECT_TRUE(panel.isModified()) << mode;
    EXPECT_EQ(panel.WPT->textCursor().position(), 16) << mode;
  }
  EXPECT_EQ(changes, typed);  // the owner hears of no change
  // The page view's margins are not the document's: HTML (the mail body)
  // leaves them out.
  panel.Command("PageGap1")->trigger();
  EXPECT_FALSE(panel.document().toHtml().contains("-qt-table-type: root"));
  panel.Command("Normal1")->trigger();
  panel.setModified(false);
  panel.Command("Layout1")->trigger();
  EXPECT_FALSE(panel.isModified());
}

// Spell Check's additions go, once confirmed, to the user word list in the
// program folder, where both backups take it from.
TEST_F(PanelTest, SpellCheckAddsConfirmedWordsToTheListInTheProgramFolder) {
  TempDir home;
  const bool had = qEnvironmentVariableIsSet("CORVANTA_HOME");
  const QByteArray saved = qgetenv("CORVANTA_HOME");
  qputenv("CORVANTA_HOME", (home.path() + "/").toLocal8Bit());
  type("Corvantaa policy");
  TModalScript script;
  script.expect<TSpellDlg>([&](TSpellDlg& d) {
    EXPECT_EQ(d.NotInDictEdit->text(), "Corvantaa");
    dialogs.answer(mrYes);
    d.AddBtn->click();
    return int(mrNone);
  });
  panel.SpellAction->trigger();
  if (had) qputenv("CORVANTA_HOME", saved);
  else qunsetenv("CORVANTA_HOME");
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(dialogs.last(), "The spelling check is complete.");
  EXPECT_TRUE(readFileBytes(home.file("USERDCT.TXT")).contains("Corvantaa"));
}
