// The dialer and fax settings dialogs and the Quick Dial window, opened
// from the main window's commands and driven as a user would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "core/main/main_window.h"
#include "core/schema/create_tables.h"
#include "correspondence/correspondence_commands.h"
#include "correspondence/dialer/dialer_form.h"
#include "correspondence/dialer/dialer_setup.h"
#include "correspondence/dialer/quick_dial_window.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/win/help.h"
#include "platform/win/ini_file.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Each test builds a fresh temporary folder and main window. dir is declared before main, so the
// folder exists when the window's ini file is set up and is removed only after the window is
// destroyed. ScriptedDialogs collects the message boxes the windows show and gives them queued
// answers.
class DialerWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the user ini into the temporary folder, so each test starts from an empty settings
    // file and its writes go away with the folder.
    main.State.UserIni = std::make_unique<TIniFile>(dir.file("ZOZUV.INI"));
    RegisterCorrespondenceCommands(main);
  }
  TIniFile& ini() { return *main.State.UserIni; }
  TempDir dir;
  TfmMain main;
  ScriptedDialogs dialogs;
};

// The port is stored counting from one, while PortRadio is indexed from zero: a stored 3 checks
// PortRadio[2], and choosing PortRadio[1] saves 2. The initialization string was never typed, yet
// Save writes its default, so every field is written, not only the edited ones.
TEST_F(DialerWindowsTest, DialerSetupShowsAndSavesTheSettings) {
  ini().WriteInteger("Dialer Settings", "Port", 3);
  ini().WriteString("Dialer Settings", "Area Code", "217");
  // Each expect queues a handler for the next modal dialog of that type. pending() after the click
  // counts the handlers whose dialog never appeared.
  TModalScript script;
  script.expect<TfmDialerSetup>([](TfmDialerSetup& f) {
    EXPECT_TRUE(f.PortRadio[2]->isChecked());
    EXPECT_EQ(f.InitEdit->text(), "ATS11=55");  // the default
    EXPECT_EQ(f.AreaCodeEdit->text(), "217");
    EXPECT_EQ(f.InitEdit->maxLength(), 64);
    f.PortRadio[1]->setChecked(true);
    f.PrefixEdit->setText("9,");
    f.SuffixEdit->setText("#");
    ClickButton(f.SaveBtn);
    return int(mrNone);
  });
  main.Click("AutodialSetup1");
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(ini().ReadInteger("Dialer Settings", "Port", 0), 2);
  EXPECT_EQ(ini().ReadString("Dialer Settings", "Dial Prefix", ""), "9,");
  EXPECT_EQ(ini().ReadString("Dialer Settings", "Dial Suffix", ""), "#");
  EXPECT_EQ(ini().ReadString("Dialer Settings", "Initialization String", ""), "ATS11=55");

  // Cancel writes nothing.
  script.expect<TfmDialerSetup>([](TfmDialerSetup& f) {
    // The same script serves the second opening. Cancel closes without writing, so the prefix
    // typed here is dropped and the saved '9,' remains.
    f.PrefixEdit->setText("8,");
    ClickButton(f.CancelBtn);
    return int(mrNone);
  });
  main.Click("AutodialSetup1");
  EXPECT_EQ(ini().ReadString("Dialer Settings", "Dial Prefix", ""), "9,");
}

// Each list is written by its own Save button, even though the list and the setup dialog are then
// closed with Cancel. Codes added as 300, 100, 200 are stored sorted, as 100, 200, 300 under keys
// 0, 1 and 2. Deleting the only stored area code leaves its section empty.
TEST_F(DialerWindowsTest, ListEditorSavesCodesSortedUnderNumberedKeys) {
  ini().WriteString("Local Area Codes", "0", "999");
  TModalScript script;
  script.expect<TfmDialerSetup>([&](TfmDialerSetup& f) {
    f.AreaCodeEdit->setText("typed, not saved");
    // The list's handler is queued inside the setup handler, just before the button that opens the
    // list, because the list opens only while the setup dialog is up.
    script.expect<TfmDialPrefix>([&](TfmDialPrefix& p) {
      EXPECT_EQ(p.Caption(), "Local Dial Prefixes");
      EXPECT_EQ(p.cPrefixList->count(), 0);
      for (const char* code : {"300", "100", "200"}) {
        // Add stays disabled for an empty box and for the two-character '12', and works for the
        // three-digit codes. After each add the box is cleared for the next code.
        EXPECT_FALSE(p.AddBtn->isEnabled());
        p.PrefixEdit->setText("12");
        EXPECT_FALSE(p.AddBtn->isEnabled());
        p.PrefixEdit->setText(code);
        ClickButton(p.AddBtn);
        EXPECT_TRUE(p.PrefixEdit->text().isEmpty());
      }
      ClickButton(p.SaveBtn);
      // Delete asks first; No keeps the code.
      p.cPrefixList->setCurrentRow(0);
      // The No is queued before the click because the confirmation appears while DeleteBtn is
      // being handled. The list still holds three codes afterwards.
      dialogs.answer(mrNo);
      ClickButton(p.DeleteBtn);
      EXPECT_EQ(p.cPrefixList->count(), 3);
      EXPECT_EQ(dialogs.last(), "Delete selected, are you sure?");
      return int(mrCancel);
    });
    // Closing the list reloads the setup fields from the stored settings, so the area code typed
    // earlier gives way to the stored empty value.
    ClickButton(f.LocalPrefixBtn);
    EXPECT_EQ(f.AreaCodeEdit->text(), "") << "back from the list the stored values show again";
    script.expect<TfmDialPrefix>([&](TfmDialPrefix& p) {
      EXPECT_EQ(p.Caption(), "Local Area Codes");
      // The one entry is the '999' written before the test under key 0.
      EXPECT_EQ(p.cPrefixList->count(), 1);
      p.cPrefixList->setCurrentRow(0);
      dialogs.answer(mrYes);
      ClickButton(p.DeleteBtn);
      ClickButton(p.SaveBtn);
      return int(mrCancel);
    });
    ClickButton(f.LocalAreaCodeBtn);
    return int(mrCancel);
  });
  main.Click("AutodialSetup1");
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(ini().ReadSection("Local Prefixes"), (QStringList{"0", "1", "2"}));
  EXPECT_EQ(ini().ReadString("Local Prefixes", "0", ""), "100");
  EXPECT_EQ(ini().ReadString("Local Prefixes", "1", ""), "200");
  EXPECT_EQ(ini().ReadString("Local Prefixes", "2", ""), "300");
  EXPECT_TRUE(ini().ReadSection("Local Area Codes").isEmpty());
}

// With no FaxSetup section the dialog shows 3 attempts and a 60 wait. A value that is not an
// integer makes OK show one message and keep ModalResult at mrNone. The second OK writes every
// field, with the class stored as the combo index itself: index 2 is stored as 2.
TEST_F(DialerWindowsTest, FaxSetupKeepsItsSettingsAndRefusesANumberThatIsNot) {
  TModalScript script;
  script.expect<TfmFaxSetup>([](TfmFaxSetup& f) {
    EXPECT_EQ(f.DialAttemptsEdit->text(), "3");
    EXPECT_EQ(f.RetryWaitEdit->text(), "60");
    EXPECT_EQ(f.StationIDEdit->maxLength(), 20);
    f.StationIDEdit->setText("AGENCY");
    f.DialAttemptsEdit->setText("5");
    f.RetryWaitEdit->setText("soon");
    ClickButton(f.OKBtn);
    EXPECT_EQ(f.ModalResult(), mrNone) << "stays open to correct the value";
    f.RetryWaitEdit->setText("90");
    f.ClassCombo->setCurrentIndex(2);
    f.EnhancedTextCheckBox->setChecked(true);
    ClickButton(f.OKBtn);
    return int(mrNone);
  });
  main.Click("FaxSetup1");
  EXPECT_EQ(dialogs.texts(), QStringList{"'soon' is not a valid integer value"});
  EXPECT_EQ(ini().ReadString("FaxSetup", "StationID", ""), "AGENCY");
  EXPECT_EQ(ini().ReadInteger("FaxSetup", "DialAttempts", 0), 5);
  EXPECT_EQ(ini().ReadInteger("FaxSetup", "RetryWait", 0), 90);
  EXPECT_EQ(ini().ReadInteger("FaxSetup", "Class", 0), 2);
  EXPECT_TRUE(ini().ReadBool("FaxSetup", "UseEnhancedText", false));
}

// The QDIAL table is created in the temporary folder and reached through the 'dbKLDS' alias, which
// the window uses to open it. The alias is deleted at the end so it does not outlast the folder.
TEST_F(DialerWindowsTest, QuickDialKeepsEntriesWithNotesAndDialsTheNumberAsTyped) {
  std::vector<const schema::TableDef*> defs{schema::FindTableDef("QDIAL")};
  schema::CreateTables(dir.path(), defs);
  Session.AddAlias("dbKLDS", dir.path());
  {
    TTable t;
    t.setDatabaseName(dir.path());
    t.setTableName("QDIAL");
    t.Open();
    // 'Zed's Pizza' is appended first, so seeing 'Agency Office' first shows the window orders by
    // key, not by insertion.
    t.AppendRecord({"Zed's Pizza", "555-PIZZA", QVariant()});
    t.AppendRecord({"Agency Office", "9,1-217-555-0100", QVariant()});
  }
  main.Click("QuickDial1");
  ASSERT_NE(fmQuickDial, nullptr);
  TfmQuickDial& w = *fmQuickDial;
  EXPECT_FALSE(main.Item("QuickDial1")->isEnabled()) << "the open window's command is disabled";
  EXPECT_EQ(w.cNumber->text(), "9,1-217-555-0100") << "first entry in key order";
  w.DBqdial.Next();
  EXPECT_EQ(w.cNumber->text(), "555-PIZZA");

  // A note typed for the entry is stored with it.
  w.NotesPanel->WPT->setPlainText("Open late on Fridays");
  // Marking the panel modified is what puts the table into edit state. Post stores the note, and
  // moving away and back reloads it from the record, so the check proves it was saved.
  w.NotesPanel->setModified(true);
  ASSERT_EQ(w.DBqdial.State(), dsEdit);
  w.DBqdial.Post();
  w.DBqdial.First();
  w.DBqdial.Next();
  EXPECT_TRUE(w.NotesPanel->WPT->toPlainText().contains("Open late on Fridays"));

  // The number is changed in the window without posting, and the dialer gets this text unchanged.
  w.cNumber->setText("1-800-FLOWERS");
  TModalScript script;
  script.expect<TDialerForm>([](TDialerForm& d) {
    EXPECT_EQ(d.EditNumber->text(), "1-800-FLOWERS");  // no dial-string rules here
    return int(mrCancel);
  });
  ClickButton(w.DialBtn);
  EXPECT_EQ(script.pending(), 0);
  dialogs.clear();

  ClickButton(w.CloseBtn);
  // Processing pending events lets the close finish before fmQuickDial and the command are
  // checked.
  QApplication::processEvents();
  EXPECT_EQ(fmQuickDial, nullptr);
  EXPECT_TRUE(main.Item("QuickDial1")->isEnabled());
  Session.DeleteAlias("dbKLDS");
}

// Each help context must resolve, through the help file in the source tree, to its page. The help
// file is cleared afterwards so later tests start with none.
TEST_F(DialerWindowsTest, HelpPagesOfTheDialerWindows) {
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  for (auto [context, page] : {std::pair{4001, "dialer_setup.html"}, std::pair{4102, "quick_dial.html"},
                               std::pair{4103, "fax_setup.html"}, std::pair{4104, "quick_dialer.html"}})
    EXPECT_TRUE(HelpPageFor(context).toLocalFile().endsWith(page)) << context;
  SetHelpFile(QString());
}

}  // namespace
