// The company, agent and broker directories, the CUSIP editor and the
// transaction types: opened from their menu items, searched, edited.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include <QtTest/QTest>

#include "core/main/main_window.h"
#include "core/reflists/lookup_edit_dialog.h"
#include "platform/db/table.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/timer_list.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_navigator.h"
#include "platform/ui/form_storage.h"
#include "platform/win/help.h"
#include "products/directories/agent_rep_window.h"
#include "products/directories/broker_window.h"
#include "products/directories/company_window.h"
#include "products/directories/cusip_edit_window.h"
#include "products/product_commands.h"
#include "support/data_folders.h"
#include "support/grid_columns.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/test_main_window.h"
#include "support/window_test.h"

namespace {

// Drives the directory windows through the main window's menu items and their own controls, then
// reads the tables back to see what was stored. The fixture makes empty tables, adds one zip code
// row and three companies, and starts the main window with the product commands registered, so
// each test begins from the same data. Windows that open modally are answered by a TModalScript
// set up before the click. Answers to message boxes and prompts are queued on `msgs` before the
// action that raises them.
const QString KLDS = QStringLiteral("dbKLDS");

// Tests call this after closing a window and before checking the global window pointer or the menu
// item's state.
void settle() { SettleEvents(); }

// The page F1 shows for a help context, from the help folder of the sources.
QString helpPage(int context) {
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  const QString page = HelpPageFor(context).toLocalFile();
  SetHelpFile(QString());
  return page;
}

class DirectoriesTest : public WindowTest {
 protected:
  void SetUp() override {
    // The tables are made empty first, so rows seen later come only from this fixture and the test
    // body.
    data.make({"COMPANY", "COMAGENT", "ZIPCODE", "POLICY", "ANNUITY", "STOCK", "VANN", "VLIFE", "PCOMM", "ACOMM",
               "SCOMM", "CLIENT", "DEPEND", "AGENTAPP", "CUSIP", "RECCODE"});
    AddRow("dbSHARED", "ZIPCODE", {{"ZipCode", "62701"}, {"City", "Springfield"}, {"State", "IL"}});
    // Three companies in name order Acme Life, Met Life, Zeta Mutual, which the search tests rely
    // on.
    for (const char* n : {"Acme Life", "Met Life", "Zeta Mutual"}) AddRow(KLDS, "COMPANY", {{"Name", n}});
    StartMain(RegisterProductCommands);
  }
  // The menu click creates the window, and the window sets the global fmCompanyEdit, which is
  // returned here and is null if nothing opened.
  TfmCompanyEdit* openCompanies() {
    ClickItem("Companies1");
    return fmCompanyEdit;
  }
  // Reads the named field of the company table's current row, so it follows whatever row a search
  // or navigation moved to.
  QString company(const char* field) const { return fmCompanyEdit->DBcompany->FieldByName(field)->AsString(); }
};

TEST_F(DirectoriesTest, EveryWindowOpensFromItsMenuItem) {
  ASSERT_NE(openCompanies(), nullptr);
  EXPECT_EQ(fmCompanyEdit->windowTitle(), "Company Information");
  EXPECT_TRUE(helpPage(fmCompanyEdit->HelpContext).endsWith("company_directory.html"));
  // While the company window is open its menu item is disabled, and closing the window enables it
  // again and clears the global pointer.
  EXPECT_FALSE(main->Item("Companies1")->isEnabled());
  ClickButton(fmCompanyEdit->CloseBtn);
  settle();
  EXPECT_EQ(fmCompanyEdit, nullptr);
  EXPECT_TRUE(main->Item("Companies1")->isEnabled());

  struct Case {
    const char* item;
    const char* caption;
  };
  const Case cases[] = {{"AgentsEdit1", "Agent/Representative Information"},
                        {"Brokers1", "Broker-Dealer Information"},
                        {"CUSIPEditor1", "CUSIP Editor"},
                        {"TransactionTypes1", "Transaction Types"}};
  // These windows open modally. The script closes each one with mrCancel after noting its title
  // and help context.
  for (const Case& c : cases) {
    TModalScript script;
    QString caption;
    int help = 0;
    script.next([&](TForm& f) {
      caption = f.windowTitle();
      help = f.HelpContext;
      return int(mrCancel);
    });
    main->Click(QLatin1String(c.item));
    EXPECT_EQ(caption, QLatin1String(c.caption)) << c.item;
    EXPECT_TRUE(helpPage(help).endsWith(".html")) << c.item;
    // The help context must resolve to a page of its own, not to the index page.
    EXPECT_FALSE(helpPage(help).endsWith("index.html")) << c.item;
    // No pending step is left, which shows the modal window really opened and the script ran.
    EXPECT_EQ(script.pending(), 0) << c.item;
  }
}

TEST_F(DirectoriesTest, CompanySearchZipLookupAndChangeStamp) {
  openCompanies();
  fmCompanyEdit->SearchEdit->setText("Met");
  EXPECT_EQ(company("Name"), "Met Life");
  // The search moves to the first name at or after the text typed. "N" falls after "Met Life" and
  // before "Zeta Mutual", so the row lands on Zeta Mutual.
  fmCompanyEdit->SearchEdit->setText("N");
  EXPECT_EQ(company("Name"), "Zeta Mutual");

  TDBNavigator* nav = fmCompanyEdit->DBNavigator1;
  ASSERT_TRUE(nav->BtnClick(nbEdit));
  fmCompanyEdit->DBcompany->FieldByName("City")->setAsString("Typed");
  // Leaving City as typed for an unknown zip shows the lookup changes the field only when the
  // ZIPCODE table has the code.
  fmCompanyEdit->DBcompany->FieldByName("ZipCode")->setAsString("99999");  // unknown: left as typed
  EXPECT_EQ(company("City"), "Typed");
  fmCompanyEdit->DBcompany->FieldByName("ZipCode")->setAsString("62701");
  EXPECT_EQ(company("City"), "Springfield");
  EXPECT_EQ(company("State"), "IL");
  // The bound is set a second early, so a stamp stored to whole seconds still compares as not
  // earlier.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  ASSERT_TRUE(nav->BtnClick(nbPost));
  EXPECT_GE(fmCompanyEdit->DBcompany->FieldByName("LastChanged")->AsDateTime(), before);
}

// A name changed in the directory reaches every product row that names the
// company, and nothing else, once the rename is confirmed.
TEST_F(DirectoriesTest, RenamingACompanyInTheDirectoryRenamesItsProducts) {
  // Each product row belongs to client 1, dependent 0. Only SequenceNo and Company differ between
  // rows.
  auto product = [](const char* table, int seq, const char* name) {
    AddRow(KLDS, QLatin1String(table), {{"ClientID", 1}, {"DependentID", 0}, {"SequenceNo", seq}, {"Company", name}});
  };
  product("POLICY", 1, "Met Life");
  product("POLICY", 2, "Acme Life");
  product("STOCK", 1, "Met Life");
  product("AGENTAPP", 1, "Met Life");
  openCompanies();
  fmCompanyEdit->SearchEdit->setText("Met");
  TDBNavigator* nav = fmCompanyEdit->DBNavigator1;

  ASSERT_TRUE(nav->BtnClick(nbEdit));
  fmCompanyEdit->DBcompany->FieldByName("Name")->setAsString("MetLife Inc");
  // Declining the rename question makes Post fail and leaves the row in edit, and no product row
  // is touched.
  msgs.answer(mrNo);
  EXPECT_FALSE(nav->BtnClick(nbPost));
  EXPECT_EQ(fmCompanyEdit->DBcompany->State(), dsEdit);
  EXPECT_EQ(ColumnValues(KLDS, "POLICY", "Company"), (QStringList{"Met Life", "Acme Life"}));

  // Once the rename is confirmed, the POLICY and STOCK rows naming Met Life take the new name. The
  // Acme Life policy and the AGENTAPP row keep theirs.
  msgs.answer(mrYes);
  ASSERT_TRUE(nav->BtnClick(nbPost));
  EXPECT_EQ(ColumnValues(KLDS, "POLICY", "Company"), (QStringList{"MetLife Inc", "Acme Life"}));
  EXPECT_EQ(ColumnValues(KLDS, "STOCK", "Company"), QStringList{"MetLife Inc"});
  EXPECT_EQ(ColumnValues(KLDS, "AGENTAPP", "Company"), QStringList{"Met Life"});
  EXPECT_EQ(ColumnValues(KLDS, "COMPANY", "Name"), (QStringList{"Acme Life", "MetLife Inc", "Zeta Mutual"}));
}

TEST_F(DirectoriesTest, CompanyPanelScalingIsKeptForTheNextOpening) {
  openCompanies();
  // The value 20 is queued for the prompt that the panel's double-click opens.
  msgs.type("20");
  fmCompanyEdit->PanelDblClick();
  EXPECT_EQ(msgs.last(), "You must close this window and reopen before changes take effect");
  // Both panels take the value as their tag at once, but the message says the layout applies only
  // after reopening.
  EXPECT_EQ(ObjectTag(fmCompanyEdit->PanelGeneral), 20);
  EXPECT_EQ(ObjectTag(fmCompanyEdit->PanelMore), 20);
  ClickButton(fmCompanyEdit->CloseBtn);
  settle();
  openCompanies();
  // The tags survive closing and reopening, so they are stored outside the window.
  EXPECT_EQ(ObjectTag(fmCompanyEdit->PanelGeneral), 20);
  EXPECT_EQ(ObjectTag(fmCompanyEdit->PanelMore), 20);
  // Put the stored value back for the other tests.
  SetObjectTag(fmCompanyEdit->PanelGeneral, 0);
  SetObjectTag(fmCompanyEdit->PanelMore, 0);
}

TEST_F(DirectoriesTest, AgentCompanyButtonPicksFromTheCompanyList) {
  AddRow(KLDS, "COMAGENT", {{"Name", "Pat Smith"}});
  auto* f = CreateForm<TfmComAgentEdit>(main);
  f->show();
  settle();
  TModalScript script;
  script.expect<TfmLookupEditFromBtn>([](TfmLookupEditFromBtn& pick) {
    // The company picker is opened with tag 1.
    EXPECT_EQ(pick.Tag, 1);
    pick.SelectItem("Zeta Mutual");
    return int(mrOk);
  });
  ClickButton(f->CompanyBtn);
  // Picking a company puts the agent row into edit by itself, with no Edit click needed.
  EXPECT_EQ(f->DBcomagent->State(), dsEdit);
  f->DBcomagent->FieldByName("Tag")->setAsString("vip");
  ASSERT_TRUE(f->DBNavigator1->BtnClick(nbPost));
  EXPECT_EQ(ColumnValues(KLDS, "COMAGENT", "Company"), QStringList{"Zeta Mutual"});
  // The tag typed in lower case is stored in upper case.
  EXPECT_EQ(ColumnValues(KLDS, "COMAGENT", "Tag"), QStringList{"VIP"});
  f->Close();
  f->Free();
}

// The notes belong to the agent's row: typing starts an edit, Save keeps
// them, moving to another agent shows that agent's notes.
TEST_F(DirectoriesTest, AgentNotesFollowTheAgentRow) {
  AddRow(KLDS, "COMAGENT", {{"Name", "Lee Jones"}});
  AddRow(KLDS, "COMAGENT", {{"Name", "Pat Smith"}});
  auto* f = CreateForm<TfmComAgentEdit>(main);
  f->show();
  settle();
  // The notes timer exists and has a handler while the window is shown. After Close it is
  // disabled.
  ASSERT_NE(f->ComagentCommentsSBTimer, nullptr);
  EXPECT_TRUE(f->ComagentCommentsSBTimer->HasHandler());
  EXPECT_EQ(f->DBcomagent->FieldByName("Name")->AsString(), "Lee Jones");
  // Typing into the rich-text editor is enough to put the agent table into edit.
  f->WPT->WPT->insertPlainText("Met at the conference");
  EXPECT_EQ(f->DBcomagent->State(), dsEdit);
  ASSERT_TRUE(f->DBNavigator1->BtnClick(nbPost));
  EXPECT_TRUE(ColumnValues(KLDS, "COMAGENT", "Comments").first().contains("Met at the conference"));
  // Moving to Pat Smith must replace the editor's text, and moving back must reload Lee Jones'
  // stored notes.
  f->DBcomagent->Next();
  EXPECT_FALSE(f->WPT->WPT->toPlainText().contains("conference"));
  f->DBcomagent->Prior();
  EXPECT_TRUE(f->WPT->WPT->toPlainText().contains("Met at the conference"));
  f->Close();
  EXPECT_FALSE(f->ComagentCommentsSBTimer->Enabled());
  f->Free();
}

// The window opens without editing, so a user who only looks closes it at
// once; the first key typed on an empty table starts the new row.
TEST_F(DirectoriesTest, BrokerTableIsMadeOnFirstUseAndTypingStartsTheRow) {
  const QString sys = TDataFolders::folder("dbSYS");
  auto* f = CreateForm<TfmBrokerList>(main);
  // Creating the window is enough to make BROKERS.DB in the dbSYS folder, with 27 fields and an
  // index.
  EXPECT_TRUE(QFile::exists(QDir(sys).filePath("BROKERS.DB")));
  EXPECT_EQ(f->DBbrokers->FieldCount(), 27);
  EXPECT_TRUE(f->DBbrokers->hasIndex(0));
  f->show();
  f->activateWindow();
  settle();
  // The window opens in browse, so only Close is enabled and Save and Cancel are not.
  EXPECT_EQ(f->DBbrokers->State(), dsBrowse);
  EXPECT_TRUE(f->CloseBtn->isEnabled());
  EXPECT_FALSE(f->SaveBtn->isEnabled());
  EXPECT_FALSE(f->CancelBtn->isEnabled());
  EXPECT_EQ(f->focusWidget(), f->DBEditNumber);
  // With the table empty, the first keys typed into the number box start an insert and swap which
  // buttons are enabled.
  QTest::keyClicks(f->DBEditNumber, "B-1");
  EXPECT_EQ(f->DBbrokers->State(), dsInsert);
  EXPECT_TRUE(f->SaveBtn->isEnabled());
  EXPECT_FALSE(f->CloseBtn->isEnabled());
  f->DBEditURL->setFocus();  // the number reaches the row
  f->DBbrokers->FieldByName("URL")->setAsString("tarvico.com");
  ClickButton(f->URLBtn);
  ClickButton(f->URLBtn);
  EXPECT_EQ(f->DBbrokers->FieldByName("URL")->AsString(), "http://www.http://www.tarvico.com");
  ClickButton(f->SaveBtn);
  EXPECT_EQ(f->DBbrokers->State(), dsBrowse);
  EXPECT_TRUE(f->CloseBtn->isEnabled());
  EXPECT_FALSE(f->SaveBtn->isEnabled());
  f->Close();
  f->Free();
  // The row saved through Save is still in BROKERS after the window is freed.
  EXPECT_EQ(ColumnValues("dbSYS", "BROKERS", "Number"), QStringList{"B-1"});
}

// Escape while a row is being edited cancels the typing as the enabled
// Cancel does, asking nothing; with nothing pending it closes the window as
// Close does. The close box asks "Discard Changes?" first: No keeps the
// window and the typing, Yes closes it and stores nothing.
TEST_F(DirectoriesTest, EscapeCancelsTheBrokerWindowsTypingThenClosesIt) {
  // Creating and freeing the window makes the BROKERS table, so the row can be added before the
  // window is opened from the menu.
  CreateForm<TfmBrokerList>(main)->Free();  // makes the table
  AddRow("dbSYS", "BROKERS", {{"Number", "B-7"}, {"Name", "First Street Securities"}});
  ScriptedDialogs& dlg = msgs;
  // The Escape key goes to the focused control when there is one, else to the form itself.
  const auto escape = [](TForm& f) { QTest::keyClick(f.focusWidget() ? f.focusWidget() : &f, Qt::Key_Escape); };
  // Typing one character and tabbing out commits it to the field, which puts the existing row into
  // edit.
  const auto type = [](TfmBrokerList& f) {
    QTest::keyClicks(f.DBEditNumber, "9");
    QTest::keyClick(f.DBEditNumber, Qt::Key_Tab);
    EXPECT_EQ(f.DBbrokers->State(), dsEdit);
  };
  TModalScript script;
  script.expect<TfmBrokerList>([&](TfmBrokerList& f) {
    EXPECT_EQ(f.DBbrokers->FieldByName("Name")->AsString(), "First Street Securities");
    type(f);
    escape(f);
    settle();
    // Escape with an edit pending raises no message box. It reverts the number box to the stored
    // "B-7" and disables Cancel.
    EXPECT_TRUE(dlg.messages().empty()) << dlg.last().toStdString();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.DBbrokers->State(), dsBrowse);
    EXPECT_EQ(f.DBEditNumber->text(), "B-7");
    EXPECT_FALSE(f.CancelBtn->isEnabled());
    // The close box with typing pending asks.
    type(f);
    // The No is queued before close() so the "Discard Changes?" box gets it. The window then stays
    // open and the row stays in edit.
    dlg.answer(mrNo);
    f.close();
    settle();
    EXPECT_EQ(dlg.last(), "Discard Changes?");
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.DBbrokers->State(), dsEdit);
    dlg.answer(mrYes);
    f.close();
    settle();
    EXPECT_FALSE(f.isVisible());
    return int(mrNone);
  });
  main->Click("Brokers1");
  EXPECT_EQ(script.pending(), 0);
  // The discarded typing never reached the table, so the number is still B-7.
  EXPECT_EQ(ColumnValues("dbSYS", "BROKERS", "Number"), QStringList{"B-7"});

  // A user who only looks: Escape closes at once, nothing asked.
  dlg.clear();
  script.expect<TfmBrokerList>([&](TfmBrokerList& f) {
    escape(f);
    settle();
    EXPECT_FALSE(f.isVisible());
    return int(mrNone);
  });
  main->Click("Brokers1");
  EXPECT_TRUE(dlg.messages().empty()) << dlg.last().toStdString();
}

// Adds three CUSIP rows to the shared folder: two funds share the manager Vanguard, and the fund
// names sort Alpha Fund, Vanguard 500, Wellington.
class CusipTest : public DirectoriesTest {
 protected:
  // The grid's fields in display order.
  static QStringList shownFields(const TfmCusipEdit* f) {
    QStringList fields;
    for (const TColumnLayout& c : f->DBGrid1->Layout()) fields << c.field;
    return fields;
  }
  void SetUp() override {
    DirectoriesTest::SetUp();
    const char* rows[][4] = {{"111111111", "A1", "Alpha Fund", "Zenith Mgmt"},
                             {"222222222", "B2", "Vanguard 500", "Vanguard"},
                             {"333333333", "C3", "Wellington", "Vanguard"}};
    for (auto& r : rows)
      AddRow("dbSHARED", "CUSIP", {{"CUSIP", r[0]}, {"FundCode", r[1]}, {"FundName", r[2]}, {"MgmtName", r[3]}});
  }
};

TEST_F(CusipTest, StartsOnTheGivenFundAndSelectsTheCurrentOne) {
  auto* f = CreateForm<TfmCusipEdit>(main);
  // Setting SelCUSIP and SelFundCode before ShowModal makes the window start on the matching row.
  f->SelCUSIP = "222222222";
  f->SelFundCode = "B2";
  TModalScript script;
  script.expect<TfmCusipEdit>([](TfmCusipEdit& e) {
    EXPECT_EQ(e.DBcusip->FieldByName("FundName")->AsString(), "Vanguard 500");
    EXPECT_EQ(e.SearchByCombo->currentIndex(), 0);
    // Next moves from row 2 to row 3, so Select returns mrOk and writes back 333333333 and C3.
    e.DBcusip->Next();
    ClickButton(e.SelectBtn);
    return int(mrNone);
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->SelCUSIP, "333333333");
  EXPECT_EQ(f->SelFundCode, "C3");
  f->Free();

  f = CreateForm<TfmCusipEdit>(main);
  f->SelCUSIP = "999999999";  // not there: the first row stays
  script.expect<TfmCusipEdit>([](TfmCusipEdit& e) {
    EXPECT_EQ(e.DBcusip->FieldByName("CUSIP")->AsString(), "111111111");
    return int(mrCancel);
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  f->Free();
}

TEST_F(CusipTest, FundNameOrderSearchAndColumnOrder) {
  auto* f = CreateForm<TfmCusipEdit>(main);
  f->show();
  settle();
  // Index 2 is the fund-name search. It moves FundName and MgmtName to the front, followed by
  // CUSIP and FundCode.
  f->SearchByCombo->setCurrentIndex(2);
  f->SearchByChange();
  EXPECT_EQ(shownFields(f).mid(0, 4), (QStringList{"FundName", "MgmtName", "CUSIP", "FundCode"}));
  f->SearchForEdit->setText("Van");
  // "Van" lands on Vanguard 500, the first fund name at or after it in the order Alpha Fund,
  // Vanguard 500, Wellington.
  EXPECT_EQ(f->DBcusip->FieldByName("FundName")->AsString(), "Vanguard 500");
  f->SearchByCombo->setCurrentIndex(1);
  f->SearchByChange();
  // Changing the search order clears the search text and puts MgmtName first.
  EXPECT_EQ(f->SearchForEdit->text(), "");
  EXPECT_EQ(shownFields(f).first(), "MgmtName");
  f->Close();
  f->Free();
}

// A search order moves its columns to the front but keeps the widths and
// hidden columns the user gave the grid, and the next opening shows them.
TEST_F(CusipTest, SearchOrderKeepsTheUsersWidthsAndHiddenColumns) {
  auto* f = CreateForm<TfmCusipEdit>(main);
  f->show();
  settle();
  // The returned set is the layout of widths and shown columns the user gave the grid before the
  // search order changes.
  const TShownColumns set = RearrangeColumns(f->DBGrid1, "Type", "FundName", "SysID");
  f->SearchByCombo->setCurrentIndex(1);
  f->SearchByChange();
  EXPECT_EQ(shownFields(f),
            (QStringList{"MgmtName", "FundName", "CUSIP", "FundCode", "Type", "SysID", "MgmtCode", "ProdCode"}));
  const TShownColumns moved = ShownColumns(f->DBGrid1);
  // Each column the user set is looked up by field in the layout after the change and must be
  // equal to it.
  for (const TColumnLayout& c : set.layout) {
    const auto now = std::find_if(moved.layout.begin(), moved.layout.end(),
                                  [&](const TColumnLayout& m) { return m.field == c.field; });
    ASSERT_NE(now, moved.layout.end());
    EXPECT_EQ(*now, c);  // width and shown as the user left them
  }
  f->Close();
  f->Free();

  f = CreateForm<TfmCusipEdit>(main);
  f->show();
  settle();
  // A fresh window restores the layout the last window ended with.
  ExpectColumns(f->DBGrid1, moved, "next run");
  f->Close();
  f->Free();
}

TEST_F(CusipTest, SelectOnAnEmptyTableReturnsEmptySelections) {
  // The shared CUSIP table is deleted and made again empty, so the window opens with no rows.
  QFile::remove(QDir(TDataFolders::folder("dbSHARED")).filePath("CUSIP.DB"));
  data.make({"CUSIP"});
  auto* f = CreateForm<TfmCusipEdit>(main);
  TModalScript script;
  script.expect<TfmCusipEdit>([](TfmCusipEdit& e) {
    ClickButton(e.SelectBtn);
    return int(mrNone);
  });
  // Select on an empty table still returns mrOk, but both selections come back empty.
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->SelCUSIP, "");
  EXPECT_EQ(f->SelFundCode, "");
  f->Free();
}

}  // namespace
