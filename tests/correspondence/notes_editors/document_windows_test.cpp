// The three windows with menu bars of their own (the word processor, the
// Quick Write editor and the e-mail compose window): their items run the
// notes panel's commands under the windows' own captions and keys, and what
// the windows' Parts add (paragraph borders, the layout styles, pictures
// linked or embedded) reaches the document.
#include <gtest/gtest.h>

#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QTextBlock>

#include "core/main/main_window.h"
#include "correspondence/email/email_windows.h"
#include "correspondence/letters/qw_edit_window.h"
#include "correspondence/notes/notes_services.h"
#include "correspondence/wordproc/wordproc_window.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/toolbar_rows.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// A menu item to look up by object name in the window's menu bar, with the caption and the
// shortcut text it must show; an empty key expects no shortcut, because an empty QKeySequence
// converts to an empty string.
struct Item {
  const char* name;
  const char* caption;
  const char* key;
};

// One window under test: its name selects the form that open() creates and becomes the test
// instance's name.
struct Window {
  const char* name;
  // Menu items that run panel commands, as the window's Part names them.
  std::vector<Item> items;
  // Items the window does not have.
  QStringList absent;
};

// Each entry is one test instance. Captions are listed whole because they differ between windows:
// "Borders &End" in two windows against "Borders E&nd" in the e-mail one. The e-mail window has no
// LinkToFile1, so the test skips linking there and expects no INCLUDEPICTURE field.
const Window kWindows[] = {
    {"word processor",
     {{"Font1", "&Font...", "F9"},
      {"Paragraph1", "&Paragraph...", "F8"},
      {"Tabs1", "&Tabs...", ""},
      {"Bullets1", "&Bullets...", ""},
      {"Borders1", "Paragraph &Borders...", ""},
      {"BordersEnd1", "Borders &End", ""},
      {"LinkToFile1", "&Link To File...", ""},
      {"EmbedInText1", "&Embed in text...", ""},
      {"Replace1", "R&eplace...", "Ctrl+R"},
      {"PageGap1", "&Page Gap", ""},
      {"CheckSpelling1", "Check &Spelling...", "F7"},
      {"PrinterSetup1", "Printer S&etup...", ""}},
     {}},
    {"quick write",
     {{"Font1", "&Font...", "F9"},
      {"Paragraph1", "&Paragraph...", "F8"},
      {"Borders1", "Paragraph &Borders...", ""},
      {"BordersEnd1", "Borders &End", ""},
      {"Bullets1", "&Bullets", ""},
      {"Table1", "&Table", ""},
      {"LinkToFile1", "&Link to file...", ""},
      {"EmbeddedInText1", "&Embedded in text...", ""},
      {"PageBreak1", "Page &Break", "Ctrl+B"},
      {"Undo1", "&Undo", "Ctrl+U"},
      {"Replace1", "R&eplace...", "Ctrl+H"},
      {"MailMergeField1", "&Mail Merge Field...", "Ctrl+M"},
      {"PageGap1", "&Page Gap", ""},
      {"PrinterSetup1", "P&rinter Setup...", ""}},
     {"Tabs1"}},
    {"e-mail",
     {{"Borders1", "Paragraph &Borders...", ""},
      {"BordersEnd1", "Borders E&nd", ""},
      {"Table1", "&Table", ""},
      {"EmbeddedInText1", "&Embedded in text...", ""},
      {"Layout1", "&Layout", ""},
      {"PageGap1", "&Page Gap", ""},
      {"Cut1", "&Cut", "Ctrl+X"},
      {"Defaults1", "&Defaults...", ""}},
     {"LinkToFile1", "Linktofile1"}},
};

// Makes gtest print a parameter by its window name rather than as a byte dump.
void PrintTo(const Window& w, std::ostream* os) { *os << w.name; }

class DocumentWindowTest : public ::testing::TestWithParam<Window> {
 protected:
  // The global rich-edit services are saved first so TearDown can restore them after this test
  // replaces the file-name hook. Every file dialog is answered with the 5x5 red PNG written here,
  // so the link and embed commands both insert the same file without a dialog script.
  void SetUp() override {
    saved_ = RichEditServices();
    data.make({"QWRITE", "LCLIENT"});
    AddRow("dbKLDS", "QWRITE", {{"Name", "Welcome"}});
    main.FormStorage1->SetActive(false);
    main.State.UserIni = std::make_unique<TIniFile>(tmp.file("ZOZUV.INI"));
    SetEmailIni(main.State.UserIni.get());
    InstallNotesServices();
    QImage img(5, 5, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(tmp.file("red.png"));
    RichEditServices().fileName = [this](QWidget*, const QString&, const QString&, const QString&, bool) {
      return tmp.file("red.png");
    };
  }
  // The modified flag is cleared before closing, so the close finds nothing changed. The INI is
  // detached from the e-mail code because its owner, main, is a member destroyed after TearDown
  // returns.
  void TearDown() override {
    if (window) {
      panel->setModified(false);
      window->Close();
      window->Free();
    }
    SetEmailIni(nullptr);
    RichEditServices() = saved_;
  }
  // Any name other than the first two opens the e-mail compose window. Quick Write is given the
  // user INI before it is shown. Events are processed after show() so the layout and tool rows are
  // in place before the test measures them.
  void open(const QString& which) {
    if (which == "word processor") {
      auto* w = CreateForm<TfmWordp>(&main);
      panel = w->wpMemo1;
      bar = w->MainMenu1;
      window = w;
    } else if (which == "quick write") {
      auto* w = CreateForm<TfmQWEdit>(&main);
      w->Ini = main.State.UserIni.get();
      panel = w->qwMemo1;
      bar = w->MainMenu1;
      window = w;
    } else {
      auto* w = CreateForm<TfmEmail2Cnote>(&main);
      panel = w->wpMemo;
      bar = w->MainMenu1;
      window = w;
    }
    window->show();
    QApplication::processEvents();
  }
  // Searches every descendant of the menu bar, submenus included; returns null when the window has
  // no item of that name.
  QAction* item(const char* name) { return bar->findChild<QAction*>(QLatin1String(name)); }

  TempDir tmp;
  // Built from tmp, which is declared above it, so the folder exists first and, because members
  // are destroyed in reverse order, outlives it.
  TDataFolders data{tmp};
  TfmMain main;
  ScriptedDialogs dialogs;
  TModalScript script;
  // Set only by open(); TearDown closes a window only when one was opened.
  TForm* window = nullptr;
  TRichEditPanel* panel = nullptr;
  QMenuBar* bar = nullptr;

 private:
  TRichEditServices saved_;
};

TEST_P(DocumentWindowTest, MenuItemsRunThePanelsCommands) {
  const Window& w = GetParam();
  open(w.name);
  ASSERT_NE(panel, nullptr);
  // At the window's size every tool button shows, on as many rows as it
  // takes; the status bar counts the pages.
  QApplication::processEvents();
  // A QToolBar that cannot fit its actions shows its extension button. It must stay hidden, and
  // each visible action needs a visible widget.
  for (QToolBar* row : ToolBarRows(panel->WPToolPanel1)) {
    auto* more = row->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_FALSE(more && more->isVisible()) << w.name;
    for (QAction* a : row->actions())
      if (!a->isSeparator() && a->isVisible())
        EXPECT_TRUE(row->widgetForAction(a) && row->widgetForAction(a)->isVisible()) << w.name << ": " << a->text().toStdString();
  }
  // Runs the status-bar update directly instead of waiting for its timer, so the page panels hold
  // text now.
  panel->StatusBarTimer();
  EXPECT_EQ(panel->statusPanel(12)->text(), " Page 1") << w.name;
  EXPECT_EQ(panel->statusPanel(11)->text(), "of 1") << w.name;
  for (const Item& i : w.items) {
    QAction* a = item(i.name);
    ASSERT_NE(a, nullptr) << w.name << ": " << i.name;
    EXPECT_EQ(a->text(), QString::fromUtf8(i.caption)) << w.name << ": " << i.name;
    EXPECT_EQ(a->shortcut().toString(), i.key) << w.name << ": " << i.name;
  }
  // An absent item passes when the bar has no action of that name and the panel's command of that
  // name is missing or hidden.
  for (const QString& name : w.absent) {
    QAction* a = bar->findChild<QAction*>(name);
    QAction* popup = panel->Command(name);
    EXPECT_TRUE(!a && (!popup || !popup->isVisible())) << w.name << ": " << name.toStdString();
  }

  panel->WPT->insertPlainText("Boxed");
  // The dialog is scripted before the trigger. Top and Bottom are checked, so the stored format
  // must equal BorderTop | BorderBottom, and after Borders End the next paragraph must read 0.
  script.expect<TParagraphBorderDlg>([](TParagraphBorderDlg& d) {
    d.TopBox->setChecked(true);
    d.BottomBox->setChecked(true);
    return int(mrOk);
  });
  item("Borders1")->trigger();
  item("BordersEnd1")->trigger();
  panel->WPT->insertPlainText("Plain ");
  // The word processor names its embed item EmbedInText1; the other two windows use
  // EmbeddedInText1.
  QAction* embed = item("EmbedInText1") ? item("EmbedInText1") : item("EmbeddedInText1");
  embed->trigger();
  // Only windows with a link item link the picture; the final check expects one INCLUDEPICTURE
  // field for them and none otherwise.
  if (QAction* link = item("LinkToFile1")) link->trigger();
  // Page Gap is a checkable layout mode: triggering it sets the panel's mode and leaves the item
  // checked.
  item("PageGap1")->trigger();
  EXPECT_EQ(panel->layoutMode(), TLayoutMode::PageGap);
  EXPECT_TRUE(item("PageGap1")->isChecked());
  EXPECT_TRUE(script.unexpected().isEmpty());

  RichDocument back;
  // The panel's RTF is read into a fresh document, so the checks cover what is stored rather than
  // the live editor.
  back.loadRtf(panel->rtf());
  const QTextBlock boxed = back.textDocument()->begin();
  EXPECT_EQ(boxed.text(), "Boxed");
  EXPECT_EQ(boxed.blockFormat().property(RichProp::Borders).toInt(), BorderTop | BorderBottom);
  EXPECT_EQ(boxed.next().blockFormat().property(RichProp::Borders).toInt(), 0);
  EXPECT_EQ(panel->rtf().count("\\pngblip"), 1);
  EXPECT_EQ(panel->rtf().count("INCLUDEPICTURE"), item("LinkToFile1") ? 1 : 0);
}

// Test names are the window names with spaces and hyphens removed ("e-mail" becomes "email"),
// because gtest accepts only alphanumerics and underscores.
INSTANTIATE_TEST_SUITE_P(DocumentWindows, DocumentWindowTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<Window>& info) {
                           QString n = QString::fromLatin1(info.param.name);
                           n.remove(' ').remove('-');
                           return n.toStdString();
                         });

}  // namespace
