// Every settings, information and table tool window opens from its menu
// item; F1 in each goes to its own help page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "platform/ui/form_storage.h"

#include "core/main/main_window.h"
#include "core/settings/about_dialog.h"
#include "core/settings/print_defaults_dialog.h"
#include "core/settings/startup_settings_dialog.h"
#include "core/tools/rebuild_indexes_window.h"
#include "core/tools/table_defs_window.h"
#include "core/tools/table_repair_window.h"
#include "core/tools/table_view_window.h"
#include "core/tools/tool_commands.h"
#include "platform/win/help.h"
#include "support/test_main_window.h"
#include "tool_fixture.h"

namespace {

// Short name for SettleEvents, called after setup and after the viewer is closed, before the
// checks that depend on it.
void settle() { SettleEvents(); }

// Each test gets its own main window on top of ToolFixture's alias folders, with the tool commands
// registered on it; TearDown closes that window again.
class ToolCommandsTest : public ToolFixture {
 protected:
  void SetUp() override {
    // The base SetUp runs first, so the aliases exist before the main window opens.
    ToolFixture::SetUp();
    // Start-up itself is not run: no databases here.
    main = OpenTestMain(false);
    // The commands are registered here so that the menu items the tests trigger by name are wired
    // to their windows.
    RegisterToolCommands(*main);
    main->StartupContinuation();
    settle();
  }
  void TearDown() override {
    // The window is closed before the base TearDown deletes the aliases it may still use.
    CloseTestMain(main);
    ToolFixture::TearDown();
  }
  TfmMain* main = nullptr;
};

}  // namespace

TEST_F(ToolCommandsTest, EveryWindowOpensFromItsMenuItem) {
  // Two rows in PEOPLE under dbKLDS give the table tools a table to work with.
  MakePeople(klds(), "PEOPLE", 2);
  EXPECT_TRUE(main->UpgradeFn);
  struct Case {
    const char* item;
    const char* form;
    int help;
  };
  // Each row pairs a menu item with the class name of the modal form it must show and the help
  // context that F1 in that form must request.
  const Case cases[] = {
      {"StartupSettings1", "TfmStartup", kStartupSettingsHelp},
      {"PrintDefaults1", "TfmIniPrintSetup", kPrintDefaultsHelp},
      {"About1", "TfmAbout", kAboutHelp},
      {"RebuildIndexes1", "TfmRebuildIndexes", kRebuildIndexesHelp},
      {"TableRepair1", "TfmTableRepair", kTableRepairHelp},
      {"DataDictionary1", "TfmTableDefs", kTableDefsHelp},
  };
  int asked = -1;
  // The handler only records the last context asked for; it is reset to -1 for each case so that a
  // value left from the previous window cannot pass.
  setHelpHandler([&](int context) { asked = context; });
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    asked = -1;
    TModalScript modal;
    int help = -1;
    QString caption;
    // The step runs while the form is shown and returns mrCancel, so every dialog closes without
    // acting.
    modal.next([&](TForm& f) {
      // F1 asks the help service for the window's page.
      QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
      QApplication::sendEvent(&f, &f1);
      help = asked;
      caption = f.Caption();
      return int(mrCancel);
    });
    // The trigger runs the modal form to its end, so on the next line shown() already names the
    // one form that opened.
    main->Item(QLatin1String(c.item))->trigger();
    EXPECT_EQ(modal.shown(), QStringList({QLatin1String(c.form)}));
    EXPECT_EQ(help, c.help);
    EXPECT_FALSE(caption.isEmpty());
    EXPECT_FALSE(HelpPageFor(c.help).isEmpty());
  }
  // These two windows have no row in the table above, but their help contexts must still resolve
  // to a page.
  EXPECT_FALSE(HelpPageFor(kSystemInformationHelp).isEmpty());
  EXPECT_FALSE(HelpPageFor(kTableViewHelp).isEmpty());
  // The handler and the help file are emptied so that later tests start without them.
  setHelpHandler({});
  SetHelpFile(QString());
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.texts().join("|").toStdString();

  // The viewer is a single-instance child window.
  main->Item("TableViewer1")->trigger();
  // fmTableView is set only while the viewer is open.
  ASSERT_NE(fmTableView, nullptr);
  EXPECT_FALSE(main->Item("TableViewer1")->isEnabled());
  EXPECT_EQ(fmTableView->HelpContext, kTableViewHelp);
  EXPECT_TRUE(fmTableView->Table1.Active());
  // The restructuring tools wait until it is closed.
  TModalScript modal;
  main->Item("RebuildIndexes1")->trigger();
  main->Item("TableRepair1")->trigger();
  EXPECT_TRUE(modal.shown().isEmpty());
  // One refusal per trigger, in the order of the triggers.
  EXPECT_EQ(dialogs.texts(), QStringList({"Close all open windows first then retry", "Close all open windows first then retry"}));
  // Closing the child window clears fmTableView and enables the menu item again once the events
  // have run.
  fmTableView->MdiChild()->close();
  settle();
  EXPECT_EQ(fmTableView, nullptr);
  EXPECT_TRUE(main->Item("TableViewer1")->isEnabled());
}

TEST_F(ToolCommandsTest, AccessibleNamesCarryTheCaptions) {
  auto* f = CreateForm<TfmTableRepair>(nullptr);
  EXPECT_EQ(f->VerifyBtn->accessibleName(), "Verify");
  EXPECT_EQ(f->AliasCombo->accessibleName(), "Alias Name:");
  // The progress bar is checked by its object name rather than an accessible name.
  EXPECT_EQ(f->PBRebuild->objectName(), "PBRebuild");
  // The forms are created without a parent, so each one is freed here.
  f->Free();
  auto* v = CreateForm<TfmTableView>(nullptr, QString(), QString());
  EXPECT_EQ(v->Edit1->accessibleName(), "Search");
  EXPECT_EQ(v->DBIndexCombo1->accessibleName(), "Sort/Search Order");
  v->Free();
}
