/*
 * Drives the client window the way a user would, through typing, clicks, keys and menu actions,
 * and then checks what reached the stored tables. Each test first seeds CLIENT, DEPEND, POLICY or
 * the number counter through fixture helpers, then opens the window with open(). The dlg recorder
 * supplies queued answers and text to the message boxes and prompts and logs them in order. rows()
 * returns each stored row's named columns joined by '|', and current() reads a field of the
 * window's current row. LCLIENT is checked next to CLIENT wherever a save, edit or delete has to
 * keep both tables in step.
 */
#include "client_fixture.h"

#include "support/user_actions.h"

using namespace clients_test;

namespace {

// An empty table opens straight into inserting a first client, with every way out of the row
// switched off. The save derives the stored columns: meta codes, the search name "Last First MI"
// (an empty MI leaves the trailing space), Home as the preferred phone with its digits dashed, the
// first name as the greeting, and the defaults M and A.
TEST_F(ClientWindowTest, NewClientTypedAndSavedGetsNumberCodesSearchNameAndLinearRow) {
  TfmClient* w = open();
  ASSERT_NE(w, nullptr);
  // Opening must raise no message; on failure, the recorded texts are printed to show which
  // message appeared.
  EXPECT_TRUE(dlg.messages().empty()) << dlg.texts().join("\n").toStdString();
  // An empty table starts a new client at once; only pages 0 and 1 can be chosen.
  EXPECT_EQ(w->DBclient.State(), dsInsert);
  // The main window's Clients entry stays disabled while this window is open;
  // CancelOfTheFirstNewClientClosesTheWindow checks that it comes back when the window closes.
  EXPECT_FALSE(main->ClientsEdit->isEnabled());
  EXPECT_TRUE(w->TNclient->isTabEnabled(cpMore));
  // The loop treats cpNotes through cpImages as one contiguous run of tab indexes, all of which
  // are closed until the row is saved.
  for (int p = cpNotes; p <= cpImages; ++p) EXPECT_FALSE(w->TNclient->isTabEnabled(p)) << p;
  EXPECT_TRUE(w->SaveBtn->isEnabled());
  EXPECT_TRUE(w->CancelBtn->isEnabled());
  // Navigation, Add, Delete, List, Help and Exit would all leave or drop the pending row, so only
  // Save and Cancel remain usable.
  for (QPushButton* b : {w->AddBtn, w->DeleteBtn, w->NextBtn, w->PriorBtn, w->TopBtn, w->BottomBtn, w->ListBtn,
                         w->HelpBtn, w->ExitBtn})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_FALSE(w->Action("Find1")->isEnabled());
  // Every tool button on the panel is checked, so a button added to the panel later is covered
  // too.
  for (QToolButton* b : w->ToolPanel->findChildren<QToolButton*>())
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  // Closing with the row pending is refused.
  EXPECT_FALSE(w->Close());
  // Close() reports the refusal through its return value and through the kSaveOrCancelFirst
  // message.
  EXPECT_EQ(dlg.last(), kSaveOrCancelFirst);

  typeInto(w->Edit("LastName"), "Smith");
  typeInto(w->Edit("FirstName"), "John");
  typeInto(w->Edit("Company"), "Acme Tools");
  // Home is typed as ten bare digits; the saved row holds it dashed, and PreferredPhone copies it
  // because Home is the preferred phone name.
  typeInto(w->Edit("Home"), "5551234567");
  typeInto(w->Edit("ZipCode"), "62701");
  w->SaveBtn->setFocus();  // leaving the last box writes it
  ClickButton(w->SaveBtn);
  EXPECT_EQ(w->DBclient.State(), dsBrowse) << dlg.texts().join("\n").toStdString();
  // NameMetaCode is the Soundex code of the last name (Smith gives S530), and CompanyMetaCode is
  // derived from the company text.
  EXPECT_EQ(rows("CLIENT", "ClientID,DependentID,NameMetaCode,CompanyMetaCode,SearchName,PreferredPhoneName,"
                           "PreferredPhone,Greeting,Sex,Status"),
            QStringList{"1|0|S530|A253|Smith John |Home|555-123-4567|John|M|A"});
  // The save stamps LastChanged; the exact time is not checked, only that it is filled.
  EXPECT_FALSE(w->DBclient.FieldByName("LastChanged")->IsNull());
  // LCLIENT receives the same key, search name and formatted phone that CLIENT holds.
  EXPECT_EQ(rows("LCLIENT", "ClientID,DependentID,SearchName,Home"), QStringList{"1|0|Smith John |555-123-4567"});
  // One client saved means the counter has handed out exactly one number.
  EXPECT_EQ(counter(), 1);
  // Find and the Dependents page only open once a saved row exists to search from or to hang
  // dependents on.
  EXPECT_TRUE(w->Action("Find1")->isEnabled());
  EXPECT_TRUE(w->TNclient->isTabEnabled(cpDependents));

  // A second client takes the next number.
  ClickButton(w->AddBtn);
  typeInto(w->Edit("LastName"), "Adams");
  w->SaveBtn->setFocus();
  ClickButton(w->SaveBtn);
  // "Adams  " ends in two spaces: the empty first name and the empty MI are each still joined on
  // with a space.
  EXPECT_EQ(rows("LCLIENT", "ClientID,SearchName"), (QStringList{"1|Smith John ", "2|Adams  "}));
}

// Renaming a client rewrites its LCLIENT row, including the new meta code and search name, and
// leaves the dependent's row as it was. Deleting purges the client's number from CLIENT, DEPEND,
// POLICY and LCLIENT.
TEST_F(ClientWindowTest, EditAndDeleteKeepTheLinearTableInStep) {
  addClient(1, "Smith", "John");
  addClient(2, "Jones", "Mary");
  addDependent(2, 1, "Jones", "Pete");
  {
    // The policy belongs to dependent 2-1 and is written straight to the table, so the purge is
    // shown to reach tables keyed by both client and dependent.
    TTable p;
    p.setDatabaseName(klds);
    p.setTableName("POLICY");
    p.Open();
    p.Append();
    p.FieldByName("ClientID")->setAsInteger(2);
    p.FieldByName("DependentID")->setAsInteger(1);
    p.FieldByName("Number")->setAsString("P-1");
    p.Post();
  }
  TfmClient* w = open();
  // Dependent 0 stands for the client itself.
  w->GotoContact(2, 0);
  EXPECT_EQ(current("LastName"), "Jones");
  typeInto(w->Edit("LastName"), "Johnson");
  // Typing alone puts the row into edit; no Edit button is pressed.
  EXPECT_EQ(w->DBclient.State(), dsEdit);
  w->SaveBtn->setFocus();
  ClickButton(w->SaveBtn);
  EXPECT_EQ(rows("LCLIENT", "ClientID,DependentID,LastName,NameMetaCode,SearchName"),
            (QStringList{"1|0|Smith|S530|Smith John ", "2|0|Johnson|J525|Johnson Mary ", "2|1|Jones|J520|Jones Pete "}));

  // Delete asks twice; No at the second question keeps everything.
  dlg.answer(mrYes);
  dlg.answer(mrNo);
  ClickButton(w->DeleteBtn);
  EXPECT_EQ(rows("CLIENT", "ClientID,LastName").size(), 2);
  ASSERT_GE(dlg.messages().size(), 2u);
  // The purge question names the key as client-dependent and the search name; \r separates its
  // lines.
  EXPECT_EQ(dlg.messages().back().text,
            "Delete Selected. \r\rThis will purge all data for ID: 2-0  Name: Johnson Mary \r\rAre You Sure?");
  dlg.answer(mrYes);
  dlg.answer(mrYes);
  ClickButton(w->DeleteBtn);
  EXPECT_EQ(rows("CLIENT", "ClientID,LastName"), QStringList{"1|Smith"});
  EXPECT_TRUE(rows("DEPEND", "ClientID,DependentID").isEmpty());
  EXPECT_TRUE(rows("POLICY", "ClientID,DependentID").isEmpty());
  EXPECT_EQ(rows("LCLIENT", "ClientID,DependentID"), QStringList{"1|0"});
  // After the delete, the window shows the remaining client at once, rather than stale fields of
  // the removed one.
  EXPECT_EQ(current("LastName"), "Smith") << "the removed client's fields are gone at once";
}

// Escape in a box the user typed into first puts back the box's text; the
// next one drops the client's changes as the enabled Cancel does, on the
// General page with its button bar and on the More page without it, asking
// nothing. With nothing pending Escape closes the window.
TEST_F(ClientWindowTest, EscapeCancelsTheClientsChangesThenClosesTheWindow) {
  addClient(1, "Smith", "John");
  // Each case gives the page to show, the box to type into, and whether Add is clicked first, so
  // that the Escape path runs on an insert as well as on an edit.
  struct TCase {
    int page;
    const char* field;
    bool add;  // a new client rather than a change
  };
  const TCase cases[] = {{cpGeneral, "LastName", false}, {cpMore, "Occupation", false}, {cpGeneral, "LastName", true}};
  TfmClient* w = open();
  for (const TCase& c : cases) {
    SCOPED_TRACE(QString("%1 on page %2%3").arg(c.field).arg(c.page).arg(c.add ? ", new client" : "").toStdString());
    if (c.add) ClickButton(w->AddBtn);
    w->TNclient->setCurrentIndex(c.page);
    // Lets the page switch take effect before the box's height is read for the click position.
    QApplication::processEvents();
    TDBEdit* box = w->Edit(c.field);
    ASSERT_NE(box, nullptr);
    // Keeps what the box held before typing; for the new-client case this is the empty text of the
    // new row.
    const QString stored = box->text();
    const QPoint at(4, box->height() / 2);
    // A real press and release gives the box focus the way a click would, so the keys that follow
    // go down the same path as a user's typing.
    user_actions::SendMouse(box, QEvent::MouseButtonPress, at, Qt::LeftButton);
    user_actions::SendMouse(box, QEvent::MouseButtonRelease, at, Qt::NoButton);
    TypeKeys(box, "Baker");
    ASSERT_NE(box->text(), stored);
    // Clearing here means the check after the second Escape sees only what the two Escapes
    // produced.
    dlg.clear();
    PressKey(box, Qt::Key_Escape);
    EXPECT_EQ(box->text(), stored) << "the box's own text is back";
    // After the first Escape the record is still pending, because only the box's own text was put
    // back.
    EXPECT_TRUE(w->CancelBtn->isEnabled());
    PressKey(box, Qt::Key_Escape);
    EXPECT_TRUE(dlg.messages().empty()) << dlg.last().toStdString();
    EXPECT_EQ(w->DBclient.State(), dsBrowse);
    EXPECT_FALSE(w->CancelBtn->isEnabled());
    EXPECT_TRUE(w->isVisible());
    // In the new-client case, cancelling the insert returns the window to the stored client,
    // Smith.
    EXPECT_EQ(current("LastName"), "Smith");
  }
  // Occupation is still empty, so none of the three cancelled changes reached the table.
  EXPECT_EQ(rows("CLIENT", "ClientID,LastName,Occupation"), QStringList{"1|Smith|"});
  // QPointer becomes null if the window deletes itself on close; a raw pointer would be left
  // dangling.
  QPointer<TfmClient> window = w;
  PressKey(w->Edit("LastName"), Qt::Key_Escape);
  // Lets the deferred close and deletion run before visibility is checked.
  settle();
  EXPECT_TRUE(!window || !window->isVisible());
  EXPECT_TRUE(dlg.messages().empty()) << dlg.last().toStdString();
}

// A key violation on insert leaves the row in insert with the typed text and writes no LCLIENT
// row. The number that failed, 5, stays used, so the second save takes 6.
TEST_F(ClientWindowTest, DatabaseErrorKeepsTheRowInEditWithWhatWasTyped) {
  addClient(5, "Smith", "John");
  setCounter(4);  // the next number is taken already
  TfmClient* w = open();
  ClickButton(w->AddBtn);
  typeInto(w->Edit("LastName"), "Baker");
  w->SaveBtn->setFocus();
  ClickButton(w->SaveBtn);
  // Only the first 14 characters are compared, which is exactly "Key violation."; any detail the
  // database adds after it is ignored.
  EXPECT_EQ(dlg.last().left(14), "Key violation.");
  EXPECT_EQ(dlg.messages().back().type, mtError);
  EXPECT_EQ(w->DBclient.State(), dsInsert);
  EXPECT_EQ(w->Edit("LastName")->text(), "Baker");
  // Smith's row alone: the linear row is not written when the CLIENT insert fails.
  EXPECT_EQ(rows("LCLIENT", "ClientID").size(), 1);
  // Saving again takes a fresh number; the failed one stays used.
  ClickButton(w->SaveBtn);
  EXPECT_EQ(w->DBclient.State(), dsBrowse);
  EXPECT_EQ(rows("CLIENT", "ClientID,LastName"), (QStringList{"5|Smith", "6|Baker"}));
  EXPECT_EQ(rows("LCLIENT", "ClientID,LastName"), (QStringList{"5|Smith", "6|Baker"}));
}

// Each malformed value is refused when focus leaves the box. The Save click therefore leaves the
// row in edit, CLIENT keeps all four columns empty, and Cancel resets the row for the next case.
TEST_F(ClientWindowTest, InvalidDatesZipCodesAndPhonesAreRefusedWithClearMessages) {
  addClient(1, "Smith", "John");
  TfmClient* w = open();
  struct Case {
    const char* box;
    const char* typed;
    const char* message;
  } cases[] = {
      {"Home", "55512", "Invalid telephone number"},
      {"ZipCode", "627", "Invalid ZIP code"},
      {"SSN", "12345", "Invalid social security number"},
      {"DOB", "13/45/2020", "is not a valid date"},
  };
  for (const Case& c : cases) {
    dlg.clear();
    // The boxes are found by object name, which is "DB" followed by the column name.
    QLineEdit* box = w->findChild<QLineEdit*>(QString("DB") + c.box);
    typeInto(box, c.typed);
    w->SaveBtn->setFocus();  // leaving the box shows the message
    ClickButton(w->SaveBtn);
    EXPECT_TRUE(dlg.texts().join("\n").contains(c.message)) << c.box << ": " << dlg.texts().join("\n").toStdString();
    EXPECT_EQ(w->DBclient.State(), dsEdit) << c.box;
    // "|||" is the four checked columns, all empty.
    EXPECT_EQ(rows("CLIENT", "Home,ZipCode,SSN,DOB"), QStringList{"|||"}) << c.box;
    ClickButton(w->CancelBtn);
  }
}

// Company order is Alpha, Beta, Zeta, the reverse of ID order, so landing on the right row cannot
// happen by chance.
TEST_F(ClientWindowTest, FindLandsOnTheNearestNameInTheChosenOrder) {
  addClient(1, "Smith", "John", "Zeta Corp", "C-300");
  addClient(2, "Adams", "Amy", "Beta Inc", "C-100");
  addClient(3, "Metcalf", "Ann", "Alpha LLC", "C-200");
  TfmClient* w = open();
  EXPECT_EQ(w->DBclient.IndexName(), "ByName");
  EXPECT_TRUE(w->Action("SortBy3")->isChecked());

  // No last name starts with "Mea"; Metcalf is the nearest name after it in name order (Adams,
  // Metcalf, Smith).
  TModalScript script;
  script.expect<TfmFindLastName>([](TfmFindLastName& f) {
    f.Edit1->setText("Mea");
    return mrOk;
  });
  w->Find1Click();
  EXPECT_EQ(current("LastName"), "Metcalf");

  // Next wraps to the first after the last; Prior to the last before the first.
  ClickButton(w->BottomBtn);
  EXPECT_EQ(current("LastName"), "Smith");
  ClickButton(w->NextBtn);
  EXPECT_EQ(current("LastName"), "Adams");
  ClickButton(w->PriorBtn);
  EXPECT_EQ(current("LastName"), "Smith");

  // Under another order the prompt names the key.
  w->SortByClick(3);
  EXPECT_EQ(w->DBclient.IndexName(), "ByCompany");
  EXPECT_TRUE(w->ToolPanel->findChild<QToolButton*>("SortBySBtn")->menu()->actions()[3]->isChecked());
  // dlg.type queues the text for the next input prompt; under the company order the search uses a
  // prompt instead of the name window.
  dlg.type("B");
  w->Find1Click();
  EXPECT_EQ(dlg.prompts.last(), "Find|Enter Company Name");
  EXPECT_EQ(current("Company"), "Beta Inc");
  ClickButton(w->NextBtn);
  // Next follows the company order: Beta, then Zeta.
  EXPECT_EQ(current("Company"), "Zeta Corp");

  // Under order 0 the search value is read as a number, so "x1" is refused with
  // kInvalidSearchValue and "2" lands on client 2.
  w->SortByClick(0);
  dlg.type("x1");
  w->Find1Click();
  EXPECT_EQ(dlg.last(), kInvalidSearchValue);
  dlg.type("2");
  w->Find1Click();
  EXPECT_EQ(current("ClientID"), "2");
}

// "Smyth" matches the client Smith and the dependent Smithe; clients are listed before dependents.
// Picking the dependent moves to her client, 2, shows the Dependents page, and keeps the name
// order.
TEST_F(ClientWindowTest, PhoneticSearchForSmythFindsSmithClientsBeforeDependents) {
  addClient(1, "Smith", "John");
  addClient(2, "Adams", "Amy");
  addDependent(2, 1, "Smithe", "Sue");
  addClient(3, "Jones", "Bob");
  TfmClient* w = open();
  // The test starts on client 3, so landing on client 2 can only come from the pick.
  w->GotoContact(3, 0);
  TModalScript script;
  QStringList listed;
  script.expect<TfmClientSoundex>([&](TfmClientSoundex& f) {
    f.SearchValue->setText("Smyth");
    ClickButton(f.BitBtnShow);
    for (int i = 0; i < f.ResultList->count(); ++i) listed << f.ResultList->item(i)->text();
    // Row 1 is Sue Smithe, the dependent of client 2.
    f.ResultList->setCurrentRow(1);
    return mrOk;
  });
  w->PhoneticSearch1Click();
  EXPECT_EQ(listed, (QStringList{"Smith, John ", "Smithe, Sue "}));
  EXPECT_EQ(current("ClientID"), "2");
  EXPECT_EQ(w->TNclient->currentIndex(), cpDependents);
  EXPECT_EQ(w->DBclient.IndexName(), "ByName");
}

// Going to a dependent under another sort order keeps that order, selects the client, opens the
// Dependents page and selects the dependent's grid row.
TEST_F(ClientWindowTest, GotoContactKeepsTheSortOrderAndSelectsTheDependent) {
  addClient(1, "Smith", "John");
  addClient(2, "Adams", "Amy");
  addDependent(2, 1, "Adams", "Bo");
  addDependent(2, 2, "Adams", "Cy");
  TfmClient* w = open();
  w->SortByClick(5);
  w->GotoContact(2, 2);
  EXPECT_EQ(current("ClientID"), "2");
  EXPECT_EQ(w->DBclient.IndexName(), "BySearchName");
  EXPECT_EQ(w->TNclient->currentIndex(), cpDependents);
  ASSERT_EQ(w->DependentList->rowCount(), 2);
  // The grid lists the dependents in name order, so Cy, dependent 2, is row 1; column 1 shows
  // "First Last".
  EXPECT_EQ(w->DependentList->currentRow(), 1);
  EXPECT_EQ(w->DependentList->item(1, 1)->text(), "Cy Adams");
  EXPECT_EQ(w->CurrentDependentName(), "Cy Adams");
  // An unknown client leaves the window where it was, on page 0.
  w->GotoContact(99, 0);
  EXPECT_EQ(current("ClientID"), "2");
  EXPECT_EQ(w->TNclient->currentIndex(), cpGeneral);
  // The caption carries no client name here because page 0 is showing.
  EXPECT_EQ(w->Caption(), "Client Information");

  // From another window: a closed client window is opened first.
  w->MdiChild()->close();
  settle();
  ASSERT_EQ(fmClient, nullptr);
  // The free GotoContact opens a client window when none exists and then moves to the contact.
  GotoContact(1, 0);
  ASSERT_NE(fmClient, nullptr);
  EXPECT_FALSE(main->ClientsEdit->isEnabled());
  EXPECT_EQ(current("ClientID"), "1");
}

TEST_F(ClientWindowTest, DefaultClientOnOpenAndFromTheIdLabel) {
  addClient(1, "Smith", "John", "Zeta");
  addClient(2, "Adams", "Amy", "Beta");
  addClient(3, "Metcalf", "Ann", "Alpha");
  TfmClient* w = open();
  // With no DefaultID stored, the window opens on client 1.
  EXPECT_EQ(current("ClientID"), "1") << "DefaultID defaults to 1";
  w->GotoContact(3, 0);
  w->Action("SetAsDefaultClient1")->trigger();
  EXPECT_EQ(main->UserIni()->ReadInteger("Defaults", "DefaultID", 0), 3);
  w->SortByClick(3);
  // Under the company order, Alpha, client 3, comes first; this shows Top follows the order and is
  // not the default.
  ClickButton(w->TopBtn);
  EXPECT_EQ(current("ClientID"), "3");
  // Bottom moves to Zeta (client 1); the double click on the ID label then returns to the default
  // client 3 and keeps the company order.
  ClickButton(w->BottomBtn);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(w->IDLabel, &dbl);
  EXPECT_EQ(current("ClientID"), "3");
  EXPECT_EQ(w->DBclient.IndexName(), "ByCompany");
  w->MdiChild()->close();
  settle();

  // The sort order is kept for the next opening; an unknown default shows
  // the first client of that order.
  main->UserIni()->WriteInteger("Defaults", "DefaultID", 77);
  w = open();
  EXPECT_EQ(w->DBclient.IndexName(), "ByCompany");
  EXPECT_EQ(current("Company"), "Alpha");
}

// With an empty table, Cancel on the first new client has no stored row to fall back to, so it
// closes the window and re-enables the main window's Clients entries.
TEST_F(ClientWindowTest, CancelOfTheFirstNewClientClosesTheWindow) {
  TfmClient* w = open();
  ASSERT_EQ(w->DBclient.State(), dsInsert);
  w->FormActivate();  // activation keeps the pending new row
  EXPECT_EQ(w->DBclient.State(), dsInsert);
  ClickButton(w->CancelBtn);
  settle();
  EXPECT_EQ(fmClient, nullptr);
  EXPECT_TRUE(main->ClientsEdit->isEnabled());
  EXPECT_TRUE(main->ClientsEditSBtn->isEnabled());
  EXPECT_TRUE(rows("CLIENT", "ClientID,LastName").isEmpty());
}

// Checking Group edits the row, checks Report Company and renames the Dependents page to
// Employees. With Report Company set, the search name becomes the company name, and the caption
// and current name show the person and the preferred phone.
TEST_F(ClientWindowTest, GroupReportCompanyNamesAndPreferredPhone) {
  addClient(1, "Smith", "John");
  TfmClient* w = open();
  EXPECT_EQ(w->CurrentClientName(), "John Smith");
  EXPECT_EQ(w->TNclient->tabText(cpDependents), "&4 Dependents");
  // Checking Group on a browsing client edits the row and checks Report Company.
  w->CheckGroup->click();
  EXPECT_EQ(w->DBclient.State(), dsEdit);
  EXPECT_TRUE(w->CheckReportCompany->isChecked());
  EXPECT_EQ(w->TNclient->tabText(cpDependents), "&4 Employees");
  typeInto(w->Edit("Company"), "Smith & Sons");
  typeInto(w->Edit("MI"), "q");
  typeInto(w->Edit("Office"), "5559876543");
  // Setting the index alone raises no activated signal, so it is emitted to run the window's
  // handler as a user's pick would.
  w->ComboPreferredPhone->setCurrentIndex(1);  // Office
  emit w->ComboPreferredPhone->activated(1);
  EXPECT_EQ(w->PhoneLabel->text(), "ext.");
  w->SaveBtn->setFocus();
  ClickButton(w->SaveBtn);
  // MI is stored uppercased, the Office digits are dashed, and PreferredPhone takes the Office
  // number.
  EXPECT_EQ(rows("CLIENT", "ClientID,SearchName,ReportCompany,PreferredPhoneName,PreferredPhone,MI"),
            QStringList{"1|Smith & Sons|True|Office|555-987-6543|Q"});
  EXPECT_EQ(w->CurrentClientName(), "Smith & Sons");
  // Unchecking Group leaves Report Company as it is.
  w->CheckGroup->click();
  EXPECT_TRUE(w->CheckReportCompany->isChecked());
  ClickButton(w->CancelBtn);
  // The caption names the client and phone on pages other than General; on General it stays plain,
  // as GotoContactKeepsTheSortOrderAndSelectsTheDependent shows.
  w->TNclient->setCurrentIndex(cpNotes);
  EXPECT_EQ(w->Caption(), "Client Information - John Q Smith - 555-987-6543");
}

// On a new client, the ZIP code fills City and State from the ZIP table, the first name fills the
// greeting, and Tag is uppercased. Cancel drops the row at the end.
TEST_F(ClientWindowTest, ZipCodeFillsCityAndStateAndFirstNameTheGreeting) {
  addZip("62701", "IL", "Springfield");
  addClient(1, "Smith", "John");
  TfmClient* w = open();
  ClickButton(w->AddBtn);
  typeInto(w->Edit("FirstName"), "Ann");
  typeInto(w->Edit("ZipCode"), "62701");
  typeInto(w->Edit("LastName"), "Lee");
  typeInto(w->Edit("Tag"), "vip,golf");
  // Moving focus away from Tag writes its text into the field, where it is uppercased.
  w->Edit("LastName")->setFocus();
  EXPECT_EQ(current("Tag"), "VIP,GOLF");
  EXPECT_EQ(w->Edit("City")->text(), "Springfield");
  EXPECT_EQ(w->Edit("State")->text(), "IL");
  EXPECT_EQ(w->Edit("Greeting")->text(), "Ann");
  ClickButton(w->CancelBtn);
}

// The window's menus merge into the main menu bar only while it is active. Commands that need
// another window stay disabled until one is registered through SetClientWindowCommand, and an
// empty function unregisters it.
TEST_F(ClientWindowTest, MenusMergeWhileActiveAndCommandsWithoutWindowsStayDisabled) {
  addClient(1, "Smith", "John");
  TfmClient* w = open();
  w->FormActivate();
  QStringList menus;
  for (QAction* a : main->menuBar()->actions()) menus << a->text();
  EXPECT_TRUE(menus.contains("Clients &Menu"));
  EXPECT_TRUE(menus.contains("Activit&y"));
  EXPECT_FALSE(w->Action("QuickWrite1")->isEnabled());
  EXPECT_FALSE(w->ToolButton("QuickWriteSBtn")->isEnabled());
  EXPECT_TRUE(w->ToolButton("FindSBtn")->isEnabled());
  EXPECT_TRUE(w->ToolButton("SortBySBtn")->isEnabled());
  int ran = 0;
  SetClientWindowCommand("QuickWrite1", [&](TfmClient&) { ++ran; });
  EXPECT_TRUE(w->Action("QuickWrite1")->isEnabled());
  // The tool button and the menu action run the same registered command.
  ClickButton(w->ToolButton("QuickWriteSBtn"));
  EXPECT_EQ(ran, 1);
  SetClientWindowCommand("QuickWrite1", {});
  w->FormDeactivate();
  menus.clear();
  for (QAction* a : main->menuBar()->actions()) menus << a->text();
  EXPECT_FALSE(menus.contains("Clients &Menu"));
}

}  // namespace

namespace {

// Moving a client under another client needs a registered move function. The lookup offers only
// the other clients, in the order chosen there. The function receives the target first and the
// moved client second, and only after Yes to kMoveToDependentQuestion.
TEST_F(ClientWindowTest, MoveToDependentPicksAnotherClientAndAsksFirst) {
  addClient(1, "Smith", "John");
  addClient(2, "Adams", "Amy");
  addClient(3, "Jones", "Bob");
  TfmClient* w = open();
  EXPECT_FALSE(w->Action("MoveToDependent1")->isEnabled()) << "no move window yet";
  std::vector<std::pair<TContactKey, TContactKey>> moves;
  SetClientMove([&](QWidget*, TContactKey to, TContactKey from) { moves.push_back({to, from}); });
  w->GotoContact(2, 0);
  EXPECT_TRUE(w->Action("MoveToDependent1")->isEnabled());
  TModalScript script;
  QStringList offered;
  // Records every offered search name and then double-clicks the first row, so the first row of
  // the chosen order becomes the target.
  auto pick = [&](TfmClientLookup& f) {
    for (f.Contacts().First(); !f.Contacts().Eof(); f.Contacts().Next())
      offered << f.Contacts().FieldByName("SearchName")->AsString();
    f.Contacts().First();
    f.ContactGridDblClick();
    return mrNone;
  };
  script.expect<TfmClientLookup>(pick);
  dlg.answer(mrNo);
  w->Action("MoveToDependent1")->trigger();
  // Adams, the client being moved, is left out of the list.
  EXPECT_EQ(offered, (QStringList{"Jones Bob ", "Smith John "})) << "other clients, by search name";
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(dlg.last(), kMoveToDependentQuestion);
  script.expect<TfmClientLookup>([&](TfmClientLookup& f) {
    // Another order keeps the choice to the other clients.
    f.EditSortBy->setCurrentIndex(0);
    emit f.EditSortBy->activated(0);
    offered.clear();
    return pick(f);
  });
  dlg.answer(mrYes);
  w->Action("MoveToDependent1")->trigger();
  ASSERT_EQ(moves.size(), 1u);
  // Under sort order 0 Smith comes before Jones, so Smith (client 1) becomes the target.
  EXPECT_EQ(offered, (QStringList{"Smith John ", "Jones Bob "}));
  EXPECT_EQ(moves[0].first, (TContactKey{1, 0}));
  EXPECT_EQ(moves[0].second, (TContactKey{2, 0}));
  SetClientMove({});
}

// Opening products depends on the user level: 100 is refused with kInsufficientRights and 10 is
// allowed. The Tag and Agent pickers only work once a reference picker is registered, and they
// fill the row from what it returns.
TEST_F(ClientWindowTest, ProductsNeedRightsAndPickersFillTheRow) {
  addClient(1, "Smith", "John");
  TfmClient* w = open();
  int shown = 0;
  SetClientWindowCommand("ProductControlCenter1", [&](TfmClient&) { ++shown; });
  main->State.UserLogin = "clerk";
  main->State.UserLevelNum = 100;
  ClickButton(w->ToolButton("ProductsSBtn"));
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(dlg.last(), kInsufficientRights);
  main->State.UserLevelNum = 10;
  ClickButton(w->ToolButton("ProductsSBtn"));
  EXPECT_EQ(shown, 1);
  SetClientWindowCommand("ProductControlCenter1", {});

  EXPECT_FALSE(w->TagPickBtn->isEnabled());
  QStringList items = {"VIP", "GOLF", "Jane Agent"};
  // Each call hands out the next queued item, so the two Tag picks and the Agent pick get VIP,
  // GOLF and Jane Agent in that order.
  SetReferencePicker([&](QWidget*, int, QString& item) {
    item = items.takeFirst();
    return true;
  });
  // Button states are refreshed here, so registering the picker alone does not enable the pick
  // button.
  w->UpdateCaption();
  ASSERT_TRUE(w->TagPickBtn->isEnabled());
  ClickButton(w->TagPickBtn);
  // The first pick puts the browsing row into edit.
  EXPECT_EQ(w->DBclient.State(), dsEdit);
  ClickButton(w->TagPickBtn);
  ClickButton(w->AgentPickBtn);
  // A second Tag pick is appended after a comma instead of replacing the first.
  EXPECT_EQ(current("Tag"), "VIP,GOLF");
  EXPECT_EQ(current("AgentName"), "Jane Agent");
  SetReferencePicker({});
  ClickButton(w->CancelBtn);
}

// Help opens context 1000 from both the Help button and F1. A double click on the More panel asks
// for a scaling value, applies it to both panels' tags and keeps it in the window's stored
// settings.
TEST_F(ClientWindowTest, HelpAndControlScaling) {
  addClient(1, "Smith", "John");
  TfmClient* w = open();
  int topic = 0;
  setHelpHandler([&](int ctx) { topic = ctx; });
  ClickButton(w->HelpBtn);
  EXPECT_EQ(topic, 1000);
  topic = 0;
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(w, &f1);
  EXPECT_EQ(topic, 1000);
  setHelpHandler({});

  dlg.type("20");
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(w->PanelMore, &dbl);
  EXPECT_EQ(dlg.last(), kScalingCloseAndReopen);
  EXPECT_EQ(ObjectTag(w->PanelGeneral), 20);
  EXPECT_EQ(TFormStorage(nullptr, "ClientWindow").ReadInteger("PanelMore_Tag"), 20);
  // Deleting the stored tags keeps the next opening at default scaling.
  TFormStorage(nullptr, "ClientWindow").DeleteValue("PanelMore_Tag");
  TFormStorage(nullptr, "ClientWindow").DeleteValue("PanelGeneral_Tag");
}

}  // namespace

#include <sqlite3.h>

namespace {

// An exclusive transaction held by a second SQLite connection makes the save fail with one error;
// the row stays in edit with the typed name. Once the other connection rolls back, the same save
// goes through.
TEST_F(ClientWindowTest, RowLockedByAnotherWorkstationKeepsTheEdit) {
  addClient(1, "Smith", "John");
  TfmClient* w = open();
  const int timeout = Session.BusyTimeout();
  // A 50 ms busy timeout makes the locked write give up quickly instead of waiting for the
  // session's usual timeout.
  Session.setBusyTimeout(50);
  typeInto(w->Edit("LastName"), "Smithson");
  // Another workstation writes the client table and holds it.
  sqlite3* other = nullptr;
  // The client table is the file CLIENT.DB inside the data folder, opened here without the
  // program's session.
  ASSERT_EQ(sqlite3_open((klds + "/CLIENT.DB").toUtf8().constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  w->SaveBtn->setFocus();
  ClickButton(w->SaveBtn);
  EXPECT_EQ(dlg.messages().size(), 1u);
  EXPECT_EQ(dlg.messages().back().type, mtError);
  EXPECT_EQ(w->DBclient.State(), dsEdit);
  EXPECT_EQ(w->Edit("LastName")->text(), "Smithson");
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ClickButton(w->SaveBtn);
  // The session's own timeout is put back so later tests wait as usual.
  Session.setBusyTimeout(timeout);
  EXPECT_EQ(w->DBclient.State(), dsBrowse);
  EXPECT_EQ(rows("LCLIENT", "ClientID,SearchName"), QStringList{"1|Smithson John "});
}

}  // namespace

namespace {

// The CLIENT fields carry display formats: Weight with a unit, DOB as a month name, LastChanged as
// a date only, GrossIncome as currency. The calculated age keeps two decimals on opening, after a
// save and while the box has focus.
TEST_F(ClientWindowTest, FieldsShowTheirDisplayFormats) {
  addClient(1, "Smith", "John");
  {
    TTable c;
    c.setDatabaseName(klds);
    c.setTableName("CLIENT");
    c.Open();
    c.Edit();
    c.FieldByName("Weight")->setAsInteger(180);
    c.FieldByName("DOB")->setAsDate(QDate(1961, 4, 12));
    c.FieldByName("LastChanged")->setAsDateTime(QDateTime(QDate(2026, 3, 4), QTime(10, 5)));
    c.FieldByName("GrossIncome")->setAsFloat(85000);
    c.Post();
  }
  TfmClient* w = open();
  // DisplayText gives the formatted text, as opposed to the stored value.
  auto shown = [&](const char* f) { return w->DBclient.FieldByName(f)->DisplayText(); };
  EXPECT_EQ(shown("Weight"), "180 lbs");  // the mask's point is its decimal point
  EXPECT_EQ(shown("DOB"), "Apr 12, 1961");
  // The time part of LastChanged is not shown.
  EXPECT_EQ(shown("LastChanged"), "03/04/2026");
  EXPECT_EQ(shown("GrossIncome"), "$85,000.00");
  EXPECT_EQ(w->Edit("Weight")->text(), "180 lbs");
  EXPECT_FALSE(shown("Calc_aged").isEmpty());

  // The age box keeps its two decimals: when the window opens, after the
  // user edits and saves the client, and while the focus passes through it.
  const QRegularExpression twoDecimals("^\\d+\\.\\d\\d$");
  TDBEdit* age = w->Edit("Calc_aged");
  ASSERT_NE(age, nullptr);
  EXPECT_TRUE(twoDecimals.match(age->text()).hasMatch()) << age->text().toStdString();
  typeInto(w->Edit("FirstName"), "Johnny");
  ASSERT_EQ(w->DBclient.State(), dsEdit);
  w->SaveBtn->setFocus();
  ClickButton(w->SaveBtn);
  ASSERT_EQ(w->DBclient.State(), dsBrowse);
  EXPECT_TRUE(twoDecimals.match(age->text()).hasMatch()) << "after Save: " << age->text().toStdString();
  age->setFocus();
  settle();
  EXPECT_TRUE(twoDecimals.match(age->text()).hasMatch()) << "with the focus: " << age->text().toStdString();
}

}  // namespace

namespace {

// While a new row is pending, code-driven navigation and re-sorting are refused with
// kSaveOrCancelFirst, and the table keeps its order and row count. A direct Post from outside the
// window's Save still receives the next client number and an LCLIENT row.
TEST_F(ClientWindowTest, PendingRowIsNeverPostedBehindTheUsersBack) {
  addClient(1, "Smith", "John");
  addClient(2, "Adams", "Amy");
  TfmClient* w = open();
  ClickButton(w->AddBtn);
  typeInto(w->Edit("LastName"), "Baker");
  // Navigation asked for by code while the row is pending does nothing.
  w->ButtonClick(3);
  w->ButtonClick(1);
  w->SortByClick(3);
  EXPECT_EQ(dlg.last(), kSaveOrCancelFirst);
  EXPECT_EQ(w->DBclient.State(), dsInsert);
  EXPECT_EQ(w->DBclient.IndexName(), "ByName");
  EXPECT_EQ(rows("CLIENT", "ClientID").size(), 2);
  // A plug-in that posts the table directly still numbers the client.
  w->Edit("FirstName")->setFocus();
  w->DBclient.Post();
  EXPECT_EQ(rows("LCLIENT", "ClientID,SearchName"), (QStringList{"1|Smith John ", "2|Adams Amy ", "3|Baker  "}));
}

}  // namespace
