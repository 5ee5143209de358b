// The panel's pop-up menu, ruler menu, font controls and status panels, the
// dialogs of its commands driven by a script, pictures linked or embedded,
// paragraph borders read back by LibreOffice, merge printing, and a panel
// freed under an owner that listens to it.
#include <gtest/gtest.h>

#include <QTextLayout>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QToolBar>

#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "rich_test_util.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Runs pdftotext with "-" as its output, so the text arrives on standard output, and decodes it as
// UTF-8. It waits at most 20 seconds. If the tool is missing or fails, the result is empty, so a
// caller's count of a phrase comes out 0.
QString pdfText(const QString& file) {
  QProcess p;
  p.start("pdftotext", {file, "-"});
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test gets a fresh, shown and focused panel. It also gets a copy of the global
// RichEditServices, which is put back afterwards, so a hook a test replaces (fileName, capsLock,
// numLock, printDialog) does not reach later tests.
class PanelCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RichEditServices() is assignable (see TearDown), so this copies the hooks in force before
    // the test changes them.
    saved_ = RichEditServices();
    panel = std::make_unique<TRichEditPanel>();
    panel->resize(700, 400);
    panel->show();
    panel->WPT->setFocus();
  }
  void TearDown() override {
    // Resetting an already empty pointer does nothing, so a test that frees the panel itself, as
    // AFreedPanelCallsNoHandlerOfItsOwner does, still tears down cleanly.
    panel.reset();
    RichEditServices() = saved_;
  }
  // Inserts straight into the editor, with no key events, so no shortcut handling runs; the text
  // takes the character format at the caret.
  void type(const QString& s) { panel->WPT->insertPlainText(s); }
  // Looks up a command by its object name. A missing name is recorded as a failure here and
  // returns null; only the menu loop below checks for null, and other callers use the result
  // directly.
  QAction* cmd(const char* name) {
    QAction* a = panel->Command(QLatin1String(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  // dialogs collects the texts of message boxes and supplies answers and typed prompts; script
  // queues handlers for modal dialogs, and each handler's return value is the dialog's result.
  ScriptedDialogs dialogs;
  TModalScript script;
  TempDir dir;
  // Declared last, so it would be destroyed before the helpers it may use; TearDown frees it
  // earlier still.
  std::unique_ptr<TRichEditPanel> panel;

 private:
  TRichEditServices saved_;
};

// Every item of the pop-up menu with its caption and key, in its submenu.
TEST_F(PanelCommandsTest, PopupMenuHoldsTheCommandsWithTheirCaptionsAndKeys) {
  // menu is the object name of the submenu holding the command, or "PopupMenu1" for the top level;
  // caption includes its & mnemonic. An empty key means no shortcut, since an empty QKeySequence
  // prints as "".
  struct Item {
    const char* menu;
    const char* name;
    const char* caption;
    const char* key;
  } items[] = {
      {"Edit1", "Cut1", "Cu&t", "Ctrl+X"},
      {"Edit1", "Copy1", "&Copy", "Ctrl+C"},
      {"Edit1", "Paste1", "&Paste", "Ctrl+V"},
      {"Edit1", "SelectAll1", "Select &All", "Ctrl+A"},
      {"Format1", "Font1", "&Font...", ""},
      {"Format1", "FormatParagraph1", "&Paragraph...", ""},
      {"Format1", "FormatTabs1", "&Tabs...", ""},
      {"Format1", "Bullets1", "&Bullets", ""},
      {"Format1", "Borders1", "Paragraph &Borders...", ""},
      {"Format1", "BordersEnd1", "Borders E&nd", ""},
      {"Insert1", "InsertPageBreak1", "Page &Break", ""},
      {"Insert1", "DateAndTime1", "&Date And Time...", ""},
      {"Insert1", "Table1", "&Table", ""},
      {"Insert1", "InsertSymbol1", "&Symbol...", ""},
      {"Insert1", "InsertFile1", "&File...", ""},
      {"Picture1", "Linktofile1", "&Link to file...", ""},
      {"Picture1", "InsertPicture1", "&Embedded in text...", ""},
      {"Bookmark1", "AtCurrentPosition1", "&At Current Position", ""},
      {"Insert1", "MailMergeField1", "&Mail Merge Field...", ""},
      {"PopupMenu1", "PageSetup1", "&Page Setup...", ""},
      {"PopupMenu1", "MergePrint1", "&Merge Print...", ""},
      {"PopupMenu1", "SaveAs1", "Save &As", ""},
      {"PopupMenu1", "Defaults1", "&Defaults...", ""},
      {"PopupMenu1", "WordWrap1", "&Word Wrap", ""},
      {"Ruler1", "RulerShow", "&Show", ""},
      {"Ruler1", "ShowNumbers1", "&Numbers", ""},
      {"Ruler1", "Centimeters1", "&Centimeters", ""},
      {"StatusBar1", "StatusBarHide1", "&Hide", ""},
      {"Toolbar1", "ToolbarHide1", "&Hide", ""},
      {"Style1", "PageGap1", "&Page Gap", ""},
      {"Style1", "ManualPageBreak1", "&Manual Page Break", ""},
  };
  for (const Item& i : items) {
    QAction* a = cmd(i.name);
    // The missing command is already reported by cmd, so the rest of the checks for it are
    // skipped.
    if (!a) continue;
    EXPECT_EQ(a->text(), i.caption) << i.name;
    EXPECT_EQ(a->shortcut().toString(), i.key) << i.name;
    // findChild searches recursively by default, so a submenu is found at any depth below the
    // pop-up menu.
    QMenu* menu = QLatin1String(i.menu) == QLatin1String("PopupMenu1")
                      ? panel->PopupMenu1
                      : panel->PopupMenu1->findChild<QMenu*>(QLatin1String(i.menu));
    ASSERT_NE(menu, nullptr) << i.menu;
    // actions() lists only the menu's own items, so each command must sit directly in the named
    // submenu.
    EXPECT_TRUE(menu->actions().contains(a)) << i.name << " in " << i.menu;
  }
  EXPECT_EQ(cmd("Format1")->text(), "F&ormat");
  EXPECT_EQ(cmd("Bookmark1")->text(), "Book&mark");
  EXPECT_FALSE(cmd("Bookmark1")->isEnabled());
  // The ruler's menu: the tab kinds, one checked, and "Clear All Tabs".
  QStringList ruler;
  // Separators are dropped so the list holds captions only.
  for (QAction* a : panel->RulerPopupMenu->actions())
    if (!a->isSeparator()) ruler << a->text();
  EXPECT_EQ(ruler, QStringList({"Left", "Right", "Decimal", "Center", "Cycle", "Clear All Tabs"}));
  cmd("CenterTab1")->trigger();
  EXPECT_EQ(panel->WPRuler1->tabKind, TTabKind::Center);
  // The tab kinds act as one exclusive choice: picking Center leaves none of the other four
  // checked.
  for (const char* n : {"LeftTab1", "RightTab1", "DecimalTab1", "CycleTab1"}) EXPECT_FALSE(cmd(n)->isChecked()) << n;
  // A read-only note offers no command that changes it; reading ones stay.
  panel->setReadOnly(true);
  // Change commands, including toolbar buttons such as BoldWPToolButton, are disabled, while the
  // reading commands below stay enabled.
  for (const char* n : {"Cut1", "Paste1", "Font1", "Borders1", "BordersEnd1", "InsertPageBreak1", "MailMergeField1",
                        "Linktofile1", "ClearTabsAll1", "BoldWPToolButton", "InsertTableSBtn"})
    EXPECT_FALSE(cmd(n)->isEnabled()) << n;
  for (const char* n : {"Copy1", "SelectAll1", "SaveAs1", "PrintWPToolButton", "ZoomInSBtn"})
    EXPECT_TRUE(cmd(n)->isEnabled()) << n;
  EXPECT_FALSE(panel->FontNameCombo->isEnabled());
}

TEST_F(PanelCommandsTest, ViewItemsCarryTheirChecksAndAWindowsMenuItemFollowsThem) {
  // RulerHide and RulerShow share one state: hiding the ruler unchecks Show.
  cmd("RulerHide")->trigger();
  EXPECT_TRUE(panel->WPRuler1->isHidden());
  EXPECT_FALSE(cmd("RulerShow")->isChecked());
  cmd("StatusBarHide1")->trigger();
  EXPECT_TRUE(panel->WPStatusBar1->isHidden());
  // Wrapping starts on, so this first trigger turns it off and unchecks the item.
  cmd("WordWrap1")->trigger();
  EXPECT_EQ(panel->WPT->lineWrapMode(), QTextEdit::NoWrap);
  EXPECT_FALSE(cmd("WordWrap1")->isChecked());
  cmd("Centimeters1")->trigger();
  EXPECT_TRUE(panel->WPRuler1->centimeters);
  EXPECT_FALSE(cmd("Inches1")->isChecked());
  // Turns wrapping back on before Layout, so the line measured below breaks at the page body and
  // not at an unwrapped line's end.
  cmd("WordWrap1")->trigger();
  cmd("Layout1")->trigger();
  EXPECT_EQ(panel->layoutMode(), TLayoutMode::Layout);
  // The lines break at the page's body: Letter paper less 1880-twip margins
  // at 96 dpi, whatever the window's width.
  const QTextLine line = panel->WPT->document()->begin().layout()->lineAt(0);
  // Letter paper is 12240 twips wide; less two 1880-twip margins that leaves 8480 twips, which is
  // 8480 / 1440 = 5.89 in, or about 565.3 px at 96 dpi.
  EXPECT_NEAR(line.width(), (12240 - 2 * 1880) / 1440.0 * 96.0, 1.0);
  // A menu bar item of a window runs the same command and shows its check.
  QMenu bar;
  // Each triple gives the new item's object name, the command it mirrors and its caption. As shown
  // below, the item runs the command and follows its checked and enabled state.
  panel->addCommandItems(&bar, panel.get(), {{"WrapItem", "WordWrap1", "&Word Wrap"}, {"", "Normal1", "&Normal"}});
  ASSERT_EQ(bar.actions().size(), 2);
  QAction* wrap = bar.actions()[0];
  EXPECT_EQ(wrap->objectName(), "WrapItem");
  // Checked because wrapping was turned back on above.
  EXPECT_TRUE(wrap->isChecked());
  wrap->trigger();
  EXPECT_FALSE(wrap->isChecked());
  EXPECT_FALSE(cmd("WordWrap1")->isChecked());
  // The second item runs Normal1, taking the mode back from Layout.
  bar.actions()[1]->trigger();
  EXPECT_EQ(panel->layoutMode(), TLayoutMode::Normal);
  // The mirrored item's enabled state follows read-only both ways.
  panel->setReadOnly(true);
  QMenu edit;
  panel->addCommandItems(&edit, panel.get(), {{"", "Cut1", "Cu&t"}});
  EXPECT_FALSE(edit.actions()[0]->isEnabled());
  panel->setReadOnly(false);
  EXPECT_TRUE(edit.actions()[0]->isEnabled());
  // The view settings come back with the owner's stored state.
  TIniFile ini(dir.file("view.ini"));
  // Stores under the "NotesWindow" section of an ini file in the temporary folder.
  TFormStorage storage(nullptr, &ini, "NotesWindow");
  panel->setZoom(120);
  panel->setLayoutMode(TLayoutMode::PageGap);
  // A separate panel restored from the same storage must show each view setting this test changed:
  // the hidden ruler and status bar, centimeters, wrapping off, zoom 120 and the PageGap mode.
  panel->saveViewState(storage);
  TRichEditPanel other;
  other.restoreViewState(storage);
  EXPECT_TRUE(other.WPRuler1->isHidden());
  EXPECT_TRUE(other.WPStatusBar1->isHidden());
  EXPECT_TRUE(other.WPRuler1->centimeters);
  EXPECT_TRUE(other.Command("Centimeters1")->isChecked());
  EXPECT_FALSE(other.Command("WordWrap1")->isChecked());
  EXPECT_EQ(other.zoom(), 120);
  EXPECT_EQ(other.layoutMode(), TLayoutMode::PageGap);
  EXPECT_TRUE(other.WPT->showsPages());
  // The scale is compared with the source panel rather than a fixed number, because it is derived
  // from zoom 120 by the editor.
  EXPECT_DOUBLE_EQ(other.WPT->scale(), panel->WPT->scale());
}

TEST_F(PanelCommandsTest, FontSymbolTableAndBorderDialogsChangeTheDocument) {
  type("Heading");
  // The whole word is selected, so the scripted Font dialog applies to all of "Heading".
  panel->SelectAll1Click();
  // The handler fills the dialog for the next TFontDlg shown; returning mrOk applies the choices.
  script.expect<TFontDlg>([](TFontDlg& d) {
    d.FontName->setCurrentFont(QFont("Liberation Serif"));
    d.FontSize->setCurrentText("14");
    d.Bold->setChecked(true);
    d.FontColor->setCurrentIndex(d.FontColor->findText("Navy"));
    return int(mrOk);
  });
  cmd("Font1")->trigger();
  // Collapsing the selection to the end keeps the heading's paragraph current for the border.
  // Without it, text typed later would replace the selected heading.
  QTextCursor end = panel->WPT->textCursor();
  end.movePosition(QTextCursor::End);
  panel->WPT->setTextCursor(end);
  script.expect<TParagraphBorderDlg>([](TParagraphBorderDlg& d) {
    // The box turns on all four sides and then the left one is cleared, giving Top | Bottom |
    // Right at the check below. A width of 1.5 is stored as 30.
    d.BoxBtnClick();
    d.LeftBox->setChecked(false);
    d.LineWidth->setValue(1.5);
    return int(mrOk);
  });
  cmd("Borders1")->trigger();
  // Borders End closes the bordered run, so "Body " typed next starts a paragraph without borders.
  cmd("BordersEnd1")->trigger();
  type("Body ");
  script.expect<TSymbolDlg>([](TSymbolDlg& d) {
    // Choosing inserts the © sign at the caret; it is checked after "Body " below.
    d.choose(QChar(0x00A9));
    return int(mrNone);
  });
  cmd("InsertSymbol1")->trigger();
  script.expect<TTableDlg>([](TTableDlg& d) {
    d.Rows->setValue(3);
    d.Columns->setValue(2);
    return int(mrOk);
  });
  cmd("Table1")->trigger();
  // Cancel changes nothing.
  script.answer(mrCancel);
  cmd("Font1")->trigger();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_TRUE(script.unexpected().isEmpty());

  // Reading the panel's RTF into a new document checks what is stored, not only what the editor
  // shows.
  RichDocument back;
  back.loadRtf(panel->rtf());
  const QString dump = DumpDocument(back);
  EXPECT_NE(dump.indexOf("Liberation Serif 14 b"), -1) << dump.toStdString();
  QTextBlock first = back.textDocument()->begin();
  EXPECT_EQ(first.text(), "Heading");
  EXPECT_EQ(first.blockFormat().property(RichProp::Borders).toInt(), BorderTop | BorderBottom | BorderRight);
  EXPECT_EQ(first.blockFormat().property(RichProp::BorderWidth).toInt(), 30);
  QTextCursor c(first);
  // charFormat() gives the format of the character before the position, so the cursor steps past
  // the first letter to read that letter's color; Navy is (0, 0, 128).
  c.movePosition(QTextCursor::NextCharacter);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 128));
  const QTextBlock second = first.next();
  EXPECT_TRUE(second.text().startsWith(QString::fromUtf8("Body \u00a9"))) << second.text().toStdString();
  EXPECT_EQ(second.blockFormat().property(RichProp::Borders).toInt(), 0) << "Borders End ended the run";
  QTextTable* table = nullptr;
  // Takes the first child frame that is a table.
  for (QTextFrame* f : back.textDocument()->rootFrame()->childFrames())
    if ((table = qobject_cast<QTextTable*>(f))) break;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 3);
  EXPECT_EQ(table->columns(), 2);
}

// The borders as a second reader sees them: LibreOffice opens the RTF and
// writes HTML, where the boxed paragraph has a border and the one after
// Borders End has none.
TEST_F(PanelCommandsTest, ParagraphBordersAndTheirEndReadBackByLibreOffice) {
  type("Boxed line");
  // All four sides with width 20; endBorders makes the next typed line start outside the box.
  panel->applyBorders(BorderTop | BorderBottom | BorderLeft | BorderRight, 20);
  panel->endBorders();
  type("Plain line");
  const QString rtf = dir.file("borders.rtf");
  ASSERT_TRUE(panel->document().saveToFile(rtf));
  QProcess lo;
  // A fresh LibreOffice profile in the temporary folder keeps the conversion away from the user's
  // own. The HTML is named after the RTF's base name, hence borders.html.
  lo.start("soffice", {"-env:UserInstallation=file://" + dir.mkdir("lo"), "--headless", "--convert-to", "html",
                       "--outdir", dir.path(), rtf});
  ASSERT_TRUE(lo.waitForFinished(180000));
  QFile html(dir.file("borders.html"));
  // If LibreOffice wrote nothing, its error output is shown.
  ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << lo.readAllStandardError().toStdString();
  const QString out = QString::fromUtf8(html.readAll());
  // Returns the HTML from the last "<p" before the text up to the text, which holds the
  // paragraph's opening tag and style. For example, '<p style="border: ...">Boxed line' gives '<p
  // style="border: ...">'. If either the text or the tag is missing, it returns an empty string.
  const auto paragraph = [&](const QString& text) {
    const int at = out.indexOf(text);
    const int open = out.lastIndexOf("<p", at);
    return at < 0 || open < 0 ? QString() : out.mid(open, at - open);
  };
  // (LibreOffice breaks its lines anywhere between words.)
  EXPECT_TRUE(paragraph("Boxed").contains("border")) << out.toStdString();
  EXPECT_FALSE(paragraph("Plain").contains("border")) << paragraph("Plain").toStdString();
}

TEST_F(PanelCommandsTest, PicturesAreLinkedToTheirFileOrEmbeddedInTheText) {
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(Qt::blue);
  const QString png = dir.file("logo.png");
  ASSERT_TRUE(img.save(png));
  QString asked;
  // Records the caption and filter it was asked with and answers the PNG, so both picture commands
  // below get the same file.
  RichEditServices().fileName = [&](QWidget*, const QString& caption, const QString&, const QString& filter, bool) {
    asked = caption + "|" + filter;
    return png;
  };
  cmd("Linktofile1")->trigger();
  EXPECT_TRUE(asked.contains("Graphic files (*.BMP *.JPG *.WMF")) << asked.toStdString();
  type(" and ");
  cmd("InsertPicture1")->trigger();
  const QByteArray rtf = panel->rtf();
  // Only the linked picture becomes an INCLUDEPICTURE field. Its path is followed by a doubled
  // backslash and d.
  EXPECT_EQ(rtf.count("INCLUDEPICTURE"), 1) << rtf.constData();
  EXPECT_TRUE(rtf.contains(QByteArray("INCLUDEPICTURE \"") + png.toUtf8() + "\" \\\\d")) << rtf.constData();
  // The link stores no image bytes; only the embedded copy writes \pngblip.
  EXPECT_EQ(rtf.count("\\pngblip"), 1) << "only the embedded picture carries its bytes";

  // Read back: the link shows the file's picture and keeps its path.
  RichDocument back;
  back.loadRtf(rtf);
  // Picture fragments in text order: the link carries its path, and the embedded picture carries
  // an empty link.
  QList<QString> links;
  for (QTextBlock b = back.textDocument()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat())
        links << it.fragment().charFormat().property(RichProp::PictureLink).toString();
  EXPECT_EQ(links, QList<QString>({png, QString()}));
  // The linked picture is read from the file at load time, so it has the file's 6x4 size.
  EXPECT_EQ(Pictures(back)[0].image.size(), QSize(6, 4));
  // A file that has gone leaves a placeholder that keeps the link.
  QFile::remove(png);
  RichDocument gone;
  gone.loadRtf(rtf);
  // With the file gone, loading still keeps the field, so saving again writes the link back.
  EXPECT_TRUE(gone.toRtf().contains("INCLUDEPICTURE"));
  // A link that names no ordinary file is not read.
  RichDocument device;
  // /dev/zero is not an ordinary file, so its bytes are never read. The link still yields one
  // picture, a placeholder.
  device.loadRtf("{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE \"/dev/zero\" \\\\d}{\\fldrslt }}}");
  EXPECT_EQ(Pictures(device).size(), 1);
  // A WMF is refused for a link as for embedding.
  dir.write("old.wmf", QByteArray::fromHex("d7cdc69a00000000") + QByteArray(60, 'x'));
  EXPECT_FALSE(panel->linkPictureFile(dir.file("old.wmf")));
  EXPECT_TRUE(dialogs.last().contains("WMF")) << dialogs.last().toStdString();
}

TEST_F(PanelCommandsTest, FontControlsFollowTheCaretAndChangeTheSelection) {
  type("plain colored");
  QTextCursor c = panel->WPT->textCursor();
  // From the end of "plain colored", PreviousWord with KeepAnchor selects "colored", positions 6
  // to 13.
  c.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
  panel->WPT->setTextCursor(c);
  // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so the
  // signal is sent by hand. The ASSERT returns only from this lambda.
  auto pick = [](QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
  };
  pick(panel->FontColorCombo, "Red");
  pick(panel->BackgroundColorCombo, "Yellow");
  pick(panel->FontSizeCombo, "18");
  // The paragraph color sets the block background; Silver is (192, 192, 192).
  pick(panel->ParagraphColorCombo, "Silver");
  RichDocument back;
  back.loadRtf(panel->rtf());
  const QTextBlock b = back.textDocument()->begin();
  EXPECT_EQ(b.blockFormat().background().color(), QColor(192, 192, 192));
  QTextCursor at(b);
  // charFormat() reads the character before position 9, the "l" of "colored"; position 3 reads the
  // "a" of "plain".
  at.setPosition(b.position() + 9);
  EXPECT_EQ(at.charFormat().foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(at.charFormat().background().color(), QColor(255, 255, 0));
  EXPECT_EQ(at.charFormat().fontPointSize(), 18);
  at.setPosition(b.position() + 3);
  EXPECT_NE(at.charFormat().fontPointSize(), 18) << "the first word keeps its size";
  // The boxes show the format at the caret.
  QTextCursor start = panel->WPT->textCursor();
  // Position 1 is inside the unformatted "plain", so the boxes go back to the defaults.
  start.setPosition(1);
  panel->WPT->setTextCursor(start);
  EXPECT_EQ(panel->FontColorCombo->currentText(), "Black");
  EXPECT_EQ(panel->BackgroundColorCombo->currentText(), "None");
  EXPECT_EQ(panel->FontNameCombo->accessibleName(), "Font Name");
}

TEST_F(PanelCommandsTest, StatusPanelsShowTheLocksInsertModeAndOwnersLock) {
  bool caps = true, num = false;
  // The hooks read the locals, so each StatusBarTimer call sees the values set just before it. A
  // lock that is off shows a single space.
  RichEditServices().capsLock = [&] { return caps; };
  RichEditServices().numLock = [&] { return num; };
  panel->StatusBarTimer();
  EXPECT_EQ(panel->statusPanel(6)->text(), "Caps");
  EXPECT_EQ(panel->statusPanel(7)->text(), " ");
  caps = false;
  num = true;
  panel->StatusBarTimer();
  EXPECT_EQ(panel->statusPanel(6)->text(), " ");
  EXPECT_EQ(panel->statusPanel(7)->text(), "Num");
  EXPECT_EQ(panel->statusPanel(5)->text(), "Ins");
  // With no lockText hook, panel 14 stays empty.
  EXPECT_EQ(panel->statusPanel(14)->text(), "");
}

TEST_F(PanelCommandsTest, MergePrintPrintsTheCopiesMergedOrSaysItIsNotAvailable) {
  QTextCursor c(panel->document().textDocument());
  c.insertText("Dear ");
  InsertMergeField(c, 2, "FirstName");
  // Field number 2 becomes "Ann"; any other field keeps its name.
  panel->mergeText = [](int number, const QString& name) { return number == 2 ? QString("Ann") : name; };
  const QString pdf = dir.file("merged.pdf");
  // Stands in for the print dialog: it sends the output to a PDF with two copies and accepts. Each
  // copy is merged, so "Dear Ann" appears twice.
  RichEditServices().printDialog = [&](QPrinter* p, QWidget*) {
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(pdf);
    p->setCopyCount(2);
    return true;
  };
  cmd("MergePrint1")->trigger();
  EXPECT_EQ(pdfText(pdf).count("Dear Ann"), 2);
  EXPECT_EQ(panel->printer()->copyCount(), 2) << "the dialog's choice stays for the next time";
  // Merging happens only in the print; the note keeps its one field.
  EXPECT_EQ(panel->document().mergeFields().size(), 1);
  // An owner that prints its own way gets the copies.
  int copies = 0;
  // With onMergePrint set, the command hands over the copy count kept from the first print (2)
  // instead of printing.
  panel->onMergePrint = [&](int n) { copies = n; };
  cmd("MergePrint1")->trigger();
  EXPECT_EQ(copies, 2);
  panel->mergePrintAvailable = false;
  cmd("MergePrint1")->trigger();
  EXPECT_EQ(dialogs.last(), "Feature Not Available Yet");
  // A merge field taken as text, where an editor keeps fields as names.
  panel->mergeFieldAsText = true;
  panel->pickMergeField = [] { return std::make_optional(std::make_pair(3, QString("LastName"))); };
  cmd("MailMergeField1")->trigger();
  EXPECT_TRUE(panel->document().toPlainText().endsWith("[[LastName]]"));
  EXPECT_EQ(panel->document().mergeFields().size(), 1);
}

// The caret beside a field takes the field's format; typed keys must still
// be text.
TEST_F(PanelCommandsTest, TypingBesideAMergeFieldTypesText) {
  QTextCursor c(panel->document().textDocument());
  InsertMergeField(c, 3, "LastName");
  c.insertText(" family");
  // The field takes one position. After the "x" typed at 0, the field sits at 1, so position 2 is
  // just past it.
  for (int at : {0, 2}) {  // before the field, then after it
    QTextCursor caret = panel->WPT->textCursor();
    caret.setPosition(at);
    panel->WPT->setTextCursor(caret);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    // Each typed "x" must land beside the field, not inside it, and no field may be added.
    QApplication::sendEvent(panel->WPT, &key);
  }
  EXPECT_EQ(panel->document().mergeFields().size(), 1);
  EXPECT_EQ(panel->document().toPlainText(), QString::fromUtf8("x\u00abLastName\u00bbx family"));
}

// A panel being freed under its owner must not call the owner back: the
// owner's handlers read what the owner has already freed.
TEST_F(PanelCommandsTest, AFreedPanelCallsNoHandlerOfItsOwner) {
  // The text is typed first, so the document is modified and non-empty. If teardown cleared the
  // text, the flag or the caret, these signals would fire.
  type("note text");
  int calls = 0;
  QObject owner;
  QObject::connect(panel->WPT, &QTextEdit::textChanged, &owner, [&] { ++calls; });
  QObject::connect(panel.get(), &TRichEditPanel::modificationChanged, &owner, [&] { ++calls; });
  QObject::connect(panel->WPT, &QTextEdit::cursorPositionChanged, &owner, [&] { ++calls; });
  panel.reset();
  // No handler ran while the panel and its editor were destroyed.
  EXPECT_EQ(calls, 0);
}

}  // namespace
