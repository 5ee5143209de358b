/*
 * Drives the main frame through its menu items, tool buttons and startup. A fixture opens a frame
 * without databases and closes it after each test. The tests call StartupContinuation themselves:
 * before it every menu is disabled, and after it the commands from MainCommands() are enabled
 * unless they are hidden. Child windows are test doubles wired to commands with
 * RegisterChildWindow; the frame creates one on first use, keeps it in a global instance pointer
 * and clears that pointer when the window closes. ScriptedDialogs records messages and prompts and
 * supplies scripted answers, TModalScript does the same for modal forms, and a few free functions
 * are tested directly.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QPixmap>
#include <QToolButton>

#include "core/main/calculator_dialog.h"
#include "core/main/main_window.h"
#include "core/schema/table_create_window.h"
#include "platform/ui/form_storage.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/test_main_window.h"

namespace {

// A single-instance child window that logs its close.
class TfmTestChild : public TForm {
  Q_OBJECT
 public:
  // log points at the fixture's list, which must outlive the window; a closed window appends its
  // name there, so close order can be checked.
  TfmTestChild(QString name, QStringList* log) : name_(std::move(name)), log_(log) {
    SetCaption(name_);
  }

 protected:
  void FormClose(TCloseAction&) override { *log_ << name_; }

 private:
  QString name_;
  QStringList* log_;
};

// These are passed by reference to RegisterChildWindow. The tests expect the frame to set each one
// when its window opens and to null it when the window closes.
TfmTestChild* fmChildA = nullptr;
TfmTestChild* fmChildB = nullptr;
TfmTestChild* fmChildC = nullptr;

// Flushes pending events so that deferred closes and layout changes have happened before the
// checks that follow.
void settle() { SettleEvents(); }

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start-up is run by the tests themselves, without databases.
    main = OpenTestMain(false);
    // The frame is also the global fmMain, as the first test checks.
    settle();
  }
  void TearDown() override { CloseTestMain(main); }
  // Wires a test child window to a command.
  void registerChild(const char* item, TfmTestChild*& instance, const QString& name) {
    // The factory runs when the command opens its window. name is captured by value because the
    // argument is gone by then; this is captured for the fixture's log.
    main->RegisterChildWindow<TfmTestChild>(QLatin1String(item), instance, [this, name] {
      return CreateForm<TfmTestChild>(name, &log);
    });
  }
  // Both lookups search by object name and return null when no child has that name.
  QAction* item(const QString& name) { return main->findChild<QAction*>(name); }
  QToolButton* button(const QString& name) { return main->findChild<QToolButton*>(name); }

  TfmMain* main = nullptr;
  QStringList log;
  ScriptedDialogs dlg;
};

TEST_F(MainWindowTest, EveryItemAndButtonBeforeAndAfterStartup) {
  EXPECT_EQ(fmMain, main);
  EXPECT_EQ(main->windowTitle(), "Corvanta System-32");
  EXPECT_FALSE(main->ToolPanel->isVisible());
  EXPECT_FALSE(main->StatusBar1->isVisible());
  // Before StartupContinuation, every top-level menu is disabled.
  for (QAction* top : main->menuBar()->actions()) EXPECT_FALSE(top->isEnabled()) << top->text().toStdString();

  // Every row of the command table is checked against the built action: caption, shortcut,
  // visibility, tag, its menu and, when it has one, its button and hint.
  for (const TCommandDef& c : MainCommands()) {
    SCOPED_TRACE(c.name);
    QAction* a = item(QLatin1String(c.name));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QString::fromLatin1(c.caption));
    EXPECT_EQ(a->shortcut(), QKeySequence(QLatin1String(c.shortcut)));
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->isVisible(), !c.hidden);
    EXPECT_EQ(ObjectTag(a), c.tag);
    QMenu* menu = main->Menu(QLatin1String(c.menu));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(a));
    // An empty button name means the command has no tool button.
    if (*c.button) {
      QToolButton* b = button(QLatin1String(c.button));
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->toolTip(), QString::fromLatin1(c.buttonHint));
    }
  }
  // A sample of the table spelled out, so that a slip in it shows here.
  struct Row {
    const char* item;
    const char* caption;
    const char* shortcut;
    const char* button;
    const char* hint;
  };
  // An empty shortcut must compare equal to an empty string, and an empty button name skips the
  // hint check.
  const Row rows[] = {
      {"ClientsEdit", "&Clients", "Ctrl+E", "ClientsEditSBtn", "Client Information"},
      {"Products1", "P&roducts Control Center", "Ctrl+R", "ProductSBtn", "Product Control Center"},
      {"DSTDownload1", "&DST Download Manager", "Ctrl+Alt+D", "", ""},
      {"ReportCenter1", "&Report Center", "Ctrl+Alt+R", "ReportCenterSBtn", "Report Center"},
      {"CheckReceipts1", "Check &Receipts/Disbursements", "", "CRDSBtn", "Check/Disbursements"},
      {"HowToUseHelp1", "&How To Use Help", "", "TopicSearchSBtn", "Topic Search"},
      {"Exit1", "E&xit", "", "ExitSBtn", "Exit Program"},
  };
  for (const Row& r : rows) {
    QAction* a = item(QLatin1String(r.item));
    ASSERT_NE(a, nullptr) << r.item;
    EXPECT_EQ(a->text(), QString::fromLatin1(r.caption));
    EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(r.shortcut));
    if (*r.button) EXPECT_EQ(button(QLatin1String(r.button))->toolTip(), QString::fromLatin1(r.hint));
  }
  EXPECT_EQ(item("Birthdates1")->statusTip(), "Birthdate/Wedding Anniversary");
  EXPECT_EQ(main->findChildren<QToolButton*>().size() >= 21, true);
  for (const QString& b : ToolButtonOrder()) EXPECT_NE(button(b), nullptr) << b.toStdString();
  EXPECT_NE(item("Refresh1"), nullptr);
  EXPECT_NE(item("Hide1"), nullptr);
  // The defaults before startup are reminder on and audible notification off.
  EXPECT_TRUE(item("EnableEventReminder1")->isChecked());
  EXPECT_FALSE(item("EnableAudibleNotification1")->isChecked());

  main->StartupContinuation();
  EXPECT_TRUE(main->StartupComplete());
  EXPECT_TRUE(main->ToolPanel->isVisible());
  for (QAction* top : main->menuBar()->actions()) EXPECT_TRUE(top->isEnabled());
  for (const TCommandDef& c : MainCommands()) {
    QAction* a = item(QLatin1String(c.name));
    // Hidden items stay hidden (and a hidden action cannot be triggered).
    EXPECT_EQ(a->isVisible(), !c.hidden) << c.name;
    // After startup, an action is enabled exactly when it is not hidden.
    EXPECT_EQ(a->isEnabled(), !c.hidden) << c.name;
  }
  EXPECT_TRUE(item("Hide1")->isEnabled());
  // With no user settings, the reminder interval is 30000 milliseconds.
  EXPECT_EQ(main->EventReminderTimer->Interval(), 30000);
  EXPECT_TRUE(main->EventReminderTimer->Enabled());
  EXPECT_EQ(main->State.AudibleReminder, 0);
  EXPECT_TRUE(dlg.messages().empty());
}

TEST_F(MainWindowTest, SingleInstanceWindowDisablesItsItemAndButtonWhileOpen) {
  main->StartupContinuation();
  registerChild("ClientsEdit", fmChildA, "Client");
  registerChild("Letters1", fmChildB, "Letters");

  // Opening through the button disables both the item and the button for as long as the window
  // stays open.
  ClickButton(button("ClientsEditSBtn"));
  ASSERT_NE(fmChildA, nullptr);
  EXPECT_FALSE(item("ClientsEdit")->isEnabled());
  EXPECT_FALSE(button("ClientsEditSBtn")->isEnabled());
  EXPECT_TRUE(fmChildA->isVisible());
  item("Letters1")->trigger();  // an item without a tool button
  ASSERT_NE(fmChildB, nullptr);
  EXPECT_FALSE(item("Letters1")->isEnabled());
  EXPECT_EQ(main->MdiArea()->subWindowList().size(), 2);

  // Closing through the MDI sub-window must re-enable only that window's item and button and null
  // its pointer; the other child stays open and its item stays disabled.
  fmChildA->MdiChild()->close();
  settle();
  EXPECT_TRUE(item("ClientsEdit")->isEnabled());
  EXPECT_TRUE(button("ClientsEditSBtn")->isEnabled());
  EXPECT_EQ(fmChildA, nullptr);
  EXPECT_FALSE(item("Letters1")->isEnabled());

  // Other windows open it through the named opener.
  main->ClientsEditClick();
  ASSERT_NE(fmChildA, nullptr);
  EXPECT_TRUE(ChildIsOpen(main->ClientsEdit));
}

TEST_F(MainWindowTest, RestructuringCommandsRefuseWhileAChildIsOpen) {
  main->StartupContinuation();
  QStringList ran;
  // Guarded commands are replaced with a recorder, so any body that ran would show up in ran.
  for (const TCommandDef& c : MainCommands())
    if (c.guard) main->SetCommand(QLatin1String(c.name), [&ran, n = QString::fromLatin1(c.name)](int) { ran << n; });
  registerChild("Notes1", fmChildA, "Agent Notes");
  main->AgentNotes1Click();
  ASSERT_NE(fmChildA, nullptr);

  int guarded = 0;
  for (const TCommandDef& c : MainCommands()) {
    if (!c.guard) continue;
    ++guarded;
    dlg.clear();
    // With a child open, each guarded command shows exactly one warning and never reaches its
    // body; the table has 8 such commands.
    main->Click(QLatin1String(c.name));
    ASSERT_EQ(dlg.messages().size(), 1u) << c.name;
    EXPECT_EQ(dlg.last(), "Close all open windows first then retry");
    EXPECT_EQ(dlg.messages()[0].type, mtWarning);
  }
  EXPECT_EQ(guarded, 8);
  EXPECT_TRUE(ran.isEmpty());

}

TEST_F(MainWindowTest, CreateTablesOpensOnlyWithNoChildOpen) {
  main->StartupContinuation();
  TModalScript modal;
  registerChild("ZipCodeEditor1", fmChildA, "Zip Codes");
  ClickButton(button("ZipCodeSBtn"));
  ASSERT_NE(fmChildA, nullptr);
  item("CreateTables1")->trigger();
  EXPECT_EQ(dlg.last(), "Close all open windows first then retry");
  EXPECT_TRUE(modal.shown().isEmpty());

  fmChildA->Close();
  settle();
  dlg.clear();
  // The modal create-tables form is scripted to cancel, so the test ends with no messages.
  modal.expect<TfmTableCreate>([](TfmTableCreate&) { return int(mrCancel); });
  item("CreateTables1")->trigger();
  EXPECT_EQ(modal.shown(), QStringList({"TfmTableCreate"}));
  EXPECT_TRUE(modal.unexpected().isEmpty());
  EXPECT_TRUE(dlg.messages().empty());
}

TEST_F(MainWindowTest, CommandsPassTheTagOfTheItemOrButtonUsed) {
  main->StartupContinuation();
  QList<int> tags;
  for (const char* name : {"ClientList1", "Birthdates1", "ProductDates1", "VariableLife1", "InterestRates1",
                           "Dividends1", "CommissionPremium1"})
    main->SetCommand(QLatin1String(name), [&tags](int tag) { tags << tag; });
  item("Birthdates1")->trigger();
  ClickButton(button("ClientListSBtn"));
  item("ClientList1")->trigger();
  item("VariableLife1")->trigger();
  item("InterestRates1")->trigger();
  item("Dividends1")->trigger();
  item("CommissionPremium1")->trigger();  // its own Tag is not passed on
  // Trace: Birthdates1 passes 2, the ClientListSBtn button passes 0, ClientList1 passes 0,
  // VariableLife1 7, InterestRates1 1, Dividends1 3, and CommissionPremium1 0. ProductDates1 is
  // registered but never triggered.
  EXPECT_EQ(tags, QList<int>({2, 0, 0, 7, 1, 3, 0}));

  // A modal window gets the Tag before it is shown.
  TModalScript modal;
  int seen = -1;
  modal.next([&seen](TForm& f) {
    seen = f.Tag;
    return int(mrOk);
  });
  // The factory receives the owner widget; the test sees the item's Tag already set on the form
  // when the modal script runs.
  main->RegisterModal(QStringLiteral("AgentProduction1"),
                      [](QWidget* owner) -> TForm* { return CreateForm<TForm>(owner); });
  item("AgentProduction1")->trigger();
  EXPECT_EQ(seen, 1);

  // A command whose window is not part of the program does nothing.
  item("Brokers1")->trigger();
  EXPECT_TRUE(dlg.messages().empty());
  // No message is shown and no sub-window is opened.
  EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());
}

TEST_F(MainWindowTest, ProductCenterRightsCheck) {
  main->StartupContinuation();
  registerChild("Products1", fmChildA, "Product Control Center");
  struct Case {
    const char* login;
    int level;
    bool opens;
  };
  // With no login, level 150 opens. With login "bob", levels 100 and 250 are refused and level 99
  // opens.
  const Case cases[] = {{"", 150, true}, {"bob", 100, false}, {"bob", 250, false}, {"bob", 99, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.login) + " " + std::to_string(c.level));
    dlg.clear();
    main->State.UserLogin = QString::fromLatin1(c.login);
    main->State.UserLevelNum = c.level;
    item("Products1")->trigger();
    EXPECT_EQ(fmChildA != nullptr, c.opens);
    if (!c.opens) {
      ASSERT_EQ(dlg.messages().size(), 1u);
      EXPECT_EQ(dlg.last(), "Insufficient Rights to view this information");
      EXPECT_EQ(dlg.messages()[0].type, mtError);
      // A refused open leaves the item enabled so it can be tried again.
      EXPECT_TRUE(item("Products1")->isEnabled());
    } else {
      EXPECT_TRUE(dlg.messages().empty());
      // The child is closed between cases so that the next case starts with a null fmChildA.
      fmChildA->Close();
      settle();
    }
  }
}

TEST_F(MainWindowTest, AutoStartOpensWindowsInTableOrderAndChecksRights) {
  TempDir dir;
  const QString ini = dir.write("ZOZUV.INI",
                                "[ContactManagerWindow]\r\nAutoStart=1\r\n"
                                "[ClientWindow]\r\nAutoStart=1\r\n"
                                "[ControlCenterWindow]\r\nAutoStart=1\r\n"
                                "[QuickDialWindow]\r\nAutoStart=0\r\n"
                                "[Defaults]\r\nReminderInterval=45000\r\n");
  // The settings and the user's rights must be in place before StartupContinuation, which reads
  // them.
  main->State.UserIni = std::make_unique<TIniFile>(ini);
  main->State.UserLogin = QStringLiteral("ann");
  main->State.UserLevelNum = 100;
  registerChild("ContactManager2", fmChildA, "Calendar");
  registerChild("ClientsEdit", fmChildB, "Client");
  registerChild("Products1", fmChildC, "Center");
  main->StartupContinuation();
  QStringList created;
  for (QMdiSubWindow* s : main->MdiArea()->subWindowList(QMdiArea::CreationOrder)) created << s->widget()->windowTitle();
  // The ini lists the calendar before the client window, yet the client opens first, so the order
  // comes from the command table. Products1 is refused for level 100, and QuickDial's AutoStart=0
  // opens nothing.
  EXPECT_EQ(created, QStringList({"Client", "Calendar"}));
  EXPECT_EQ(fmChildC, nullptr);
  EXPECT_EQ(dlg.last(), "Insufficient Rights to view this information");
  EXPECT_EQ(main->EventReminderTimer->Interval(), 45000);
}

TEST_F(MainWindowTest, ExitAsksAndClosesChildrenNewestFirst) {
  registerChild("ClientsEdit", fmChildA, "Client");
  registerChild("QuickDial1", fmChildB, "Quick Dial");
  registerChild("TableViewer1", fmChildC, "Table Viewer");
  main->StartupContinuation();
  main->ClientsEditClick();
  main->QuickDial1Click();
  main->Click(QStringLiteral("TableViewer1"));
  // The user brings the first one to the front again.
  main->MdiArea()->setActiveSubWindow(fmChildA->MdiChild());
  settle();

  // Answering No to the confirmation leaves the frame and all three children untouched.
  dlg.answer(mrNo);
  item("Exit1")->trigger();
  ASSERT_EQ(dlg.messages().size(), 1u);
  EXPECT_EQ(dlg.last(), "Exit Tarvico?");
  EXPECT_EQ(dlg.messages()[0].type, mtConfirmation);
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->MdiArea()->subWindowList().size(), 3);
  EXPECT_TRUE(log.isEmpty());

  dlg.answer(mrYes);
  ClickButton(button("ExitSBtn"));
  EXPECT_FALSE(main->isVisible());
  // Windows close newest first by creation (Table Viewer, Quick Dial, Client), even though Client
  // was active, and every instance pointer is cleared.
  EXPECT_EQ(log, QStringList({"Table Viewer", "Quick Dial", "Client"}));
  EXPECT_EQ(fmChildA, nullptr);
  EXPECT_EQ(fmChildB, nullptr);
  EXPECT_EQ(fmChildC, nullptr);
}

TEST_F(MainWindowTest, ClosingBeforeStartupCompletesAsksNothing) {
  // Before startup completes, closing shows no confirmation at all.
  main->close();
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(dlg.messages().empty());
}

// Set CORVANTA_MAIN_SHOT to a file name to keep a picture of the frame.
TEST_F(MainWindowTest, FrameLaysOutMenusAndToolPanel) {
  registerChild("ClientsEdit", fmChildA, "Client");
  main->resize(1000, 600);
  main->StartupContinuation();
  main->ClientsEditClick();
  settle();
  // QRect::bottom() is top + height - 1, so + 1 puts the panel directly under the menu bar with no
  // gap.
  EXPECT_EQ(main->ToolPanel->mapTo(main, QPoint(0, 0)).y(), main->menuBar()->geometry().bottom() + 1);
  EXPECT_GE(main->ToolPanel->height(), 20);
  EXPECT_GT(main->MdiArea()->geometry().top(), main->ToolPanel->geometry().top());
  const QPixmap shot = main->grab();
  EXPECT_FALSE(shot.isNull());
  const QByteArray file = qgetenv("CORVANTA_MAIN_SHOT");
  // The picture is saved only when the variable names a file.
  if (!file.isEmpty()) shot.save(QString::fromLocal8Bit(file));
}

// The tool panel reads as a row of buttons side by side: each button's
// frame is drawn at its edges (not loose pictures on a bare strip), with its
// picture inside and its hint as tool tip.
TEST_F(MainWindowTest, ToolPanelShowsARowOfFramedButtonsWithTheirHints) {
  main->StartupContinuation();
  main->resize(1000, 600);
  settle();
  const QImage panel = main->ToolPanel->grab().toImage();
  // Pixels are sampled on the panel's middle row. The last button is skipped because each check
  // looks at the frame between a button and the next one.
  const int y = main->ToolPanel->height() / 2;
  const QStringList order = ToolButtonOrder();
  for (int k = 0; k + 1 < order.size(); ++k) {
    QToolButton* b = button(order[k]);
    const QRect g = b->geometry();
    // The button's face beside its picture, and its right edge.
    const int face = QColor(panel.pixel(g.left() + 5, y)).lightness();
    int edge = 255;
    for (int x = g.right() - 1; x <= g.right() + 2 && x < panel.width(); ++x)
      edge = std::min(edge, QColor(panel.pixel(x, y)).lightness());
    EXPECT_LT(edge, face - 20) << order[k].toStdString() << ": no frame between it and the next button";
    EXPECT_FALSE(b->icon().isNull()) << order[k].toStdString();
    EXPECT_FALSE(b->toolTip().isEmpty()) << order[k].toStdString();
  }
  EXPECT_EQ(button("ClientsEditSBtn")->toolTip(), "Client Information");
  EXPECT_EQ(button("TopicSearchSBtn")->toolTip(), "Topic Search");
}

TEST(MainToolPanel, ButtonsShareThePanelWidth) {
  const QList<TToolButtonSlot> cells = ToolButtonLayout(420, 21);
  ASSERT_EQ(cells.size(), 21);
  for (int k = 0; k < 21; ++k) {
    EXPECT_EQ(cells[k].width, 20);
    // 420 / 21 gives 20 pixels. The first cell starts at 0 and cell k at 20k + 1, so cell 20
    // starts at 401.
    EXPECT_EQ(cells[k].left, k == 0 ? 0 : 20 * k + 1) << k;
  }
  EXPECT_EQ(cells[1].left, 21);
  EXPECT_EQ(cells[2].left, 41);
  EXPECT_EQ(cells[20].left, 401);
  // Width divided by 21 is rounded to the nearest pixel.
  EXPECT_EQ(ToolButtonLayout(430, 21)[0].width, 20);
  EXPECT_EQ(ToolButtonLayout(431, 21)[0].width, 21);
}

TEST_F(MainWindowTest, ToolPanelLaysOutItsButtonsOnResize) {
  main->StartupContinuation();
  // The panel spans the frame: a frame 420 pixels wide gives a 420-pixel panel.
  main->resize(420, 400);
  settle();
  ASSERT_EQ(main->ToolPanel->width(), 420);
  const QStringList order = ToolButtonOrder();
  ASSERT_EQ(order.size(), 21);
  for (int k = 0; k < 21; ++k) {
    const QRect g = button(order[k])->geometry();
    // The real buttons must match ToolButtonLayout(420, 21), and each must fill the panel's
    // height.
    EXPECT_EQ(g.left(), k == 0 ? 0 : 20 * k + 1) << order[k].toStdString();
    EXPECT_EQ(g.width(), 20);
    EXPECT_EQ(g.height(), main->ToolPanel->height());
  }
}

TEST_F(MainWindowTest, HintPausePromptsAndReminderInterval) {
  TempDir dir;
  // The stored pause of 300 lets the test check that a rejected entry does not overwrite it.
  const QString ini = dir.write("ZOZUV.INI", "[Defaults]\r\nHintPause=300\r\n");
  main->State.UserIni = std::make_unique<TIniFile>(ini);
  main->StartupContinuation();

  dlg.type("abc");
  item("SetPopupHintDelay1")->trigger();
  // The prompt is recorded as caption and label joined by '|'.
  EXPECT_EQ(dlg.prompts.value(0), "Set Popup Hint Pause|Delay in Milliseconds:");
  EXPECT_EQ(dlg.last(), "Invalid Value, default value used");
  // Text that is not a number sets the running pause to 200 but leaves the stored 300.
  EXPECT_EQ(main->HintPause(), 200);
  EXPECT_EQ(main->UserIni()->ReadInteger("Defaults", "HintPause", 0), 300);

  dlg.type("900");
  item("SetPopupHintHidePause1")->trigger();
  EXPECT_EQ(main->HintHidePause(), 900);
  EXPECT_EQ(main->UserIni()->ReadInteger("Defaults", "HintHidePause", 0), 900);

  // Cancelling the prompt changes nothing.
  dlg.cancelInput();
  item("SetPopupHintDelay1")->trigger();
  EXPECT_EQ(main->HintPause(), 200);

  dlg.type("12");
  // The interval is typed in seconds and kept in milliseconds: 12 becomes 12000, both on the timer
  // and in the ini.
  item("RefreshInterval1")->trigger();
  EXPECT_EQ(main->EventReminderTimer->Interval(), 12000);
  EXPECT_EQ(main->UserIni()->ReadInteger("Defaults", "ReminderInterval", 0), 12000);
  EXPECT_TRUE(main->EventReminderTimer->Enabled());

  // Numbers the prompts' uses cannot hold are refused with a message and
  // change nothing: seconds whose milliseconds pass the timer's range (3
  // million seconds would wrap round to a negative interval that never
  // fires), an interval of no seconds, a negative pause.
  struct Refused {
    const char* item;
    const char* typed;
  };
  // 3000000 × 1000 and 2147484 × 1000 = 2147484000 both exceed 2147483647. 0 and negative values
  // are refused, and 99999999999 does not fit an int.
  const Refused refused[] = {{"RefreshInterval1", "3000000"},
                             {"RefreshInterval1", "2147484"},
                             {"RefreshInterval1", "0"},
                             {"RefreshInterval1", "-5"},
                             {"SetPopupHintDelay1", "-1"},
                             {"SetPopupHintHidePause1", "99999999999"}};
  for (const Refused& r : refused) {
    SCOPED_TRACE(std::string(r.item) + " " + r.typed);
    dlg.clear();
    dlg.type(r.typed);
    item(r.item)->trigger();
    ASSERT_EQ(dlg.messages().size(), 1u);
    EXPECT_EQ(dlg.messages()[0].type, mtError);
    EXPECT_TRUE(dlg.last().startsWith("Value out of range")) << dlg.last().toStdString();
    EXPECT_EQ(main->EventReminderTimer->Interval(), 12000);
    EXPECT_TRUE(main->EventReminderTimer->Enabled());
    EXPECT_EQ(main->HintPause(), 200);
    EXPECT_EQ(main->HintHidePause(), 900);
  }
  EXPECT_EQ(main->UserIni()->ReadInteger("Defaults", "ReminderInterval", 0), 12000);
  EXPECT_EQ(main->UserIni()->ReadInteger("Defaults", "HintPause", 0), 300);
  EXPECT_EQ(main->UserIni()->ReadInteger("Defaults", "HintHidePause", 0), 900);
  // The longest interval the timer holds is taken.
  dlg.type("2147483");
  item("RefreshInterval1")->trigger();
  // 2147483 × 1000 = 2147483000 is still at most 2147483647, so it is accepted.
  EXPECT_EQ(main->EventReminderTimer->Interval(), 2147483000);
  EXPECT_EQ(main->UserIni()->ReadInteger("Defaults", "ReminderInterval", 0), 2147483000);

  // Turning the reminder off hides the status bar at once.
  main->StatusBar1->show();
  item("EnableEventReminder1")->trigger();
  EXPECT_FALSE(main->EventReminderTimer->Enabled());
  EXPECT_FALSE(main->StatusBar1->isVisible());
  item("EnableAudibleNotification1")->trigger();
  // The audible flag is stored as an int, 1 for on.
  EXPECT_EQ(main->State.AudibleReminder, 1);
}

// An interval that never fires, left in the settings by an older version,
// does not keep the reminder off: the start takes the default.
TEST_F(MainWindowTest, AStoredIntervalThatNeverFiresGivesTheDefault) {
  // Each run gets a fresh settings file on the same frame, and both a negative and a zero value
  // must give the 30000 default.
  for (const char* stored : {"-1294967296", "0"}) {
    SCOPED_TRACE(stored);
    TempDir dir;
    const QString ini = dir.write("ZOZUV.INI", QByteArray("[Defaults]\r\nReminderInterval=") + stored + "\r\n");
    main->State.UserIni = std::make_unique<TIniFile>(ini);
    main->StartupContinuation();
    EXPECT_EQ(main->EventReminderTimer->Interval(), 30000);
  }
}

TEST(MainWindowStorage, ReminderCheckMarksOutliveTheSession) {
  ScriptedDialogs dlg;
  {
    TfmMain first;
    first.show();
    // With the initialization timer stopped, the test drives startup itself.
    first.SystemInitializationTimer->SetEnabled(false);
    first.StartupContinuation();
    first.Item("EnableAudibleNotification1")->trigger();
    first.Item("EnableEventReminder1")->trigger();
    // Startup has finished, so closing asks for confirmation; the Yes answer lets the close go
    // through and store the check marks.
    dlg.answer(mrYes);
    first.close();
  }
  TfmMain second;
  second.show();
  second.SystemInitializationTimer->SetEnabled(false);
  second.StartupContinuation();
  EXPECT_TRUE(second.Item("EnableAudibleNotification1")->isChecked());
  EXPECT_EQ(second.State.AudibleReminder, 1);
  EXPECT_FALSE(second.Item("EnableEventReminder1")->isChecked());
  EXPECT_FALSE(second.EventReminderTimer->Enabled());
  // Back to the defaults for whoever runs next.
  second.Item("EnableAudibleNotification1")->trigger();
  second.Item("EnableEventReminder1")->trigger();
  second.FormStorage1->SavePlacement();
}

// Without a stored placement the frame takes most of its screen, at least
// 900x640 where there is room for it and never more than the screen.
TEST(MainFramePlacement, DefaultTakesMostOfItsScreenAndNeverMore) {
  const struct {
    QRect room, frame;
  } cases[] = {
      {{0, 0, 1920, 1040}, {48, 52, 1824, 936}},
      {{0, 0, 1024, 738}, {26, 37, 972, 664}},
      {{0, 0, 950, 700}, {24, 30, 902, 640}},  // the least height where 90% is less
      {{0, 0, 800, 600}, {0, 0, 800, 600}},    // smaller than the least: all of it
      {{1920, 24, 640, 456}, {1920, 24, 640, 456}},  // a second, small monitor under a top panel
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultFrameGeometry(c.room), c.frame) << c.room.width() << "x" << c.room.height();
}

// On a screen narrower than the default least size (the offscreen
// platform's own) the frame opens whole on the screen, frame included, and a
// placement stored on a larger monitor is brought onto it.
TEST(MainFramePlacement, FrameStaysOnASmallScreen) {
  ScriptedDialogs dlg;
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  // These asserts check the premise: the test only means something on a screen smaller than these
  // sizes.
  ASSERT_LT(room.width(), 900);
  ASSERT_LT(room.height(), 1000);
  {
    TfmMain* main = OpenTestMain(false);  // no stored placement
    SettleEvents();
    EXPECT_TRUE(room.contains(main->frameGeometry())) << main->x() << "," << main->y() << " " << main->width() << "x"
                                                      << main->height();
    EXPECT_GE(main->width(), room.width() - 10);  // all of the width, less the frame
    CloseTestMain(main);
  }
  QWidget key;
  // The stored placement is written under the frame's "MainWindow" key, using a throwaway widget,
  // before the frame that reads it is built.
  TFormStorage stored(&key, QStringLiteral("MainWindow"));
  for (const auto& [name, value] : {std::pair{"Left", 1400}, {"Top", 700}, {"Width", 1500}, {"Height", 1000}})
    ASSERT_TRUE(stored.WriteInteger(QLatin1String(name), value));
  {
    TfmMain main;
    main.show();
    main.SystemInitializationTimer->SetEnabled(false);
    SettleEvents();
    EXPECT_TRUE(room.contains(main.frameGeometry())) << main.x() << "," << main.y() << " " << main.width() << "x"
                                                     << main.height();
    EXPECT_GE(main.width(), room.width() * 9 / 10);  // as large as the screen lets it be
    main.FormStorage1->SetActive(false);
  }
  // The values are deleted so that later runs start with no stored placement.
  for (const char* name : {"Left", "Top", "Width", "Height", "State"}) stored.DeleteValue(QLatin1String(name));
}

TEST_F(MainWindowTest, OutsideProgramMissingShowsWhy) {
  main->StartupContinuation();
  main->State.SystemDir = QString();
  item("ReportCenter1")->trigger();
  ASSERT_EQ(dlg.messages().size(), 1u);
  EXPECT_EQ(dlg.messages()[0].type, mtError);
  // With no system folder, an outside program cannot be found, and the user gets an error with
  // text instead of nothing.
  EXPECT_FALSE(dlg.last().isEmpty());
}

TEST(MainCodeTables, IraTypeNameAndPairs) {
  EXPECT_EQ(IraTypeName("B"), "TSA - 403(b)");
  EXPECT_EQ(IraTypeName("Z"), "error");
  // The lookup is case-sensitive: "b" is unknown even though "B" is known. An empty code gives an
  // empty name.
  EXPECT_EQ(IraTypeName("b"), "error");
  EXPECT_EQ(IraTypeName("0"), "Not An IRA");
  EXPECT_EQ(IraTypeName("L"), "529 Plan");
  EXPECT_EQ(IraTypeName(""), "");
  // The code lists and name lists are parallel, so equal sizes keep an index into one valid in the
  // other.
  EXPECT_EQ(IraTypeChars().size(), IraTypeStrings().size());
  EXPECT_EQ(PolicyStatusChars().size(), PolicyStatusStrings().size());
  EXPECT_EQ(ProductStatusChars().size(), ProductStatusStrings().size());
  EXPECT_EQ(PolicyStatusStrings()[PolicyStatusChars().indexOf("X")], "1035 Exchange");
  EXPECT_EQ(ImageTypeStrings().value(11), "Other Assets");
  EXPECT_EQ(ImageTypeStrings().value(6), "V. Life");
  EXPECT_EQ(ImageTypeStrings().value(8), "");
}

TEST(MainCalculator, FourFunctions) {
  ScriptedDialogs dlg;
  auto* calc = CreateForm<TfmCalculator>();
  for (const char* k : {"1", "2", "+", "3", "*", "2", "="}) calc->Press(QString::fromUtf8(k));
  // Operators apply left to right with no precedence: 12 + 3 = 15, then 15 * 2 = 30.
  EXPECT_EQ(calc->Display->text(), "30");
  for (const char* k : {"C", "7", "/", "0", "="}) calc->Press(QString::fromUtf8(k));
  // Division by zero puts a message in the display instead of a number, and C resets it to 0.
  EXPECT_EQ(calc->Display->text(), "Cannot divide by zero");
  calc->Press("C");
  EXPECT_EQ(calc->Display->text(), "0");
  calc->Free();
}

}  // namespace

#include "main_window_test.moc"
