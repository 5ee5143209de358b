// The program's help as the installation lays it out, Help > Contents and
// Topic Search, the tool buttons' names and pictures, and Exit with the help
// window open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QListWidget>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QToolButton>

#include "core/login/login_dialog.h"
#include "core/login/user_config.h"
#include "core/main/main_window.h"
#include "core/main/printer_setup_dialog.h"
#include "platform/win/printer.h"
#include "platform/ui/form_storage.h"
#include "platform/win/help.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// The frame is created without start-up. Help errors go into errors instead of being shown, so the
// tests can count them.
class HelpAndButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main = new TfmMain;
    main->FormStorage1->SetActive(false);
    SetHelpErrorHandler([this](const QString& e) { errors << e; });
  }
  void TearDown() override {
    // The help window outlives the frame, so it is hidden here. The error handler and help file
    // are reset so the next test starts with neither.
    HelpWindow()->hide();
    SetHelpErrorHandler(nullptr);
    SetHelpFile(QString());
    delete main;
    QApplication::processEvents();
  }
  TfmMain* main = nullptr;
  TempDir home;
  ScriptedDialogs dlg;
  QStringList errors;
};

TEST_F(HelpAndButtonsTest, HelpCoversTheWindowsAndBothHelpCommandsOpenIt) {
  // The help as the installation lays it out: the folder named like the
  // help file, beside it.
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));

  // Every window of this part has its own page.
  for (int context : {1, kLoginHelpContext, kUserIniSelectHelpContext, kUserConfigEditHelpContext}) {
    // Each context must map to a page of its own, not to index.html, which Contents opens.
    const QUrl page = HelpPageFor(context);
    EXPECT_FALSE(page.isEmpty()) << context;
    EXPECT_NE(page.fileName(), QStringLiteral("index.html")) << context;
  }
  main->StartupContinuation();
  main->Item(QStringLiteral("Contents1"))->trigger();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_TRUE(HelpWindow()->isVisible());
  EXPECT_EQ(HelpWindow()->source().fileName(), QStringLiteral("index.html"));

  // Topic Search: a search by any part of a topic's title.
  main->Item(QStringLiteral("TopicSearch1"))->trigger();
  QDialog* search = nullptr;
  // The search dialog is a top-level window, found by its object name among the visible ones.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("HelpSearch") && w->isVisible()) search = qobject_cast<QDialog*>(w);
  ASSERT_NE(search, nullptr);
  auto* edit = search->findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
  auto* list = search->findChild<QListWidget*>(QStringLiteral("TopicList"));
  EXPECT_GE(list->count(), 5);
  // Typing "auth" narrows the list to the one title containing it.
  edit->setText(QStringLiteral("auth"));
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Authentication"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Return in the edit opens the listed topic in the help window.
  QApplication::sendEvent(edit, &enter);
  EXPECT_EQ(HelpWindow()->source().fileName(), QStringLiteral("login.html"));
  search->hide();

  // File > Exit with the help window open ends the program, help included.
  dlg.answer(mrYes);
  main->Item(QStringLiteral("Exit1"))->trigger();
  EXPECT_FALSE(main->isVisible());
  EXPECT_FALSE(HelpWindow()->isVisible());
}

TEST_F(HelpAndButtonsTest, MissingHelpIsReportedByBothCommands) {
  // The temp folder is empty, so the help file cannot be found.
  SetHelpFile(home.path() + QStringLiteral("/ZOZUV1.HLP"));
  main->StartupContinuation();
  main->Item(QStringLiteral("Contents1"))->trigger();
  main->Item(QStringLiteral("TopicSearch1"))->trigger();
  // Exactly two errors are expected, one from each command.
  ASSERT_EQ(errors.size(), 2);
  for (const QString& e : errors) EXPECT_TRUE(e.startsWith(QStringLiteral("Help file not found"))) << e.toStdString();
}

TEST_F(HelpAndButtonsTest, ToolButtonsAreNamedByTheirHintAndHavePictures) {
  // Every tool button in the order list must exist, have a picture, and have an accessible name
  // equal to its tooltip.
  for (const QString& name : ToolButtonOrder()) {
    QToolButton* b = main->Button(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    EXPECT_FALSE(b->accessibleName().isEmpty()) << name.toStdString();
    EXPECT_EQ(b->accessibleName(), b->toolTip()) << name.toStdString();
    EXPECT_FALSE(b->icon().isNull()) << name.toStdString();
  }
  EXPECT_EQ(main->Button(QStringLiteral("WinCalcSBtn"))->accessibleName(), QStringLiteral("Calculator"));
}

}  // namespace

namespace {

TEST_F(HelpAndButtonsTest, PrinterSetupChoosesThePrinterEveryPrintoutUses) {
  main->StartupContinuation();
  SetProgramPrinterName(QStringLiteral("Office Laser"));
  TModalScript modal;
  QStringList shown;
  modal.expect<TfmPrinterSetup>([&shown](TfmPrinterSetup& f) {
    EXPECT_EQ(f.Caption(), QStringLiteral("Printer Setup"));
    for (int i = 0; i < f.PrinterCombo->count(); ++i) shown << f.PrinterCombo->itemText(i);
    EXPECT_EQ(f.PrinterCombo->currentText(), QStringLiteral("Office Laser"));  // the choice in force
    // Index 0 is "(Default printer)". Choosing it clears the program's printer name.
    f.PrinterCombo->setCurrentIndex(0);
    ClickButton(f.OKBtn);
    return int(mrOk);
  });
  ClickButton(main->Button(QStringLiteral("PrinterSetupSBtn")));
  EXPECT_EQ(modal.pending(), 0);
  EXPECT_EQ(shown.first(), QStringLiteral("(Default printer)"));
  EXPECT_TRUE(shown.contains(QStringLiteral("Office Laser")));
  EXPECT_TRUE(ProgramPrinterName().isEmpty());

  // Cancel keeps the printer in force; the report engine prints to it.
  SetProgramPrinterName(QStringLiteral("Office Laser"));
  modal.answer(mrCancel);
  // The menu item opens the same dialog as the tool button. Cancel leaves the name as it was.
  main->Item(QStringLiteral("PrinterSetup1"))->trigger();
  EXPECT_EQ(ProgramPrinterName(), QStringLiteral("Office Laser"));
  EXPECT_EQ(JobPrinterName(), QStringLiteral("Office Laser"));
  // An explicit name overrides the program's printer for that one job.
  EXPECT_EQ(JobPrinterName(QStringLiteral("Front Desk")), QStringLiteral("Front Desk"));  // one job elsewhere
  SetProgramPrinterName(QString());
}

}  // namespace
