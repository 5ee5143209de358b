// The mailing-list window, opened from File > Mass Mailing and driven as a
// user would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "clients/contact_key.h"
#include "core/dialogs/progress_window.h"
#include "core/main/main_window.h"
#include "core/schema/create_tables.h"
#include "correspondence/correspondence_commands.h"
#include "correspondence/mailing/lead_edit_window.h"
#include "clients/lookup/client_lookup.h"
#include "correspondence/mailing/mass_mail_table.h"
#include "platform/db/database.h"
#include "platform/db/dataset_model.h"
#include "platform/db/table.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/win/help.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/user_actions.h"

namespace {

// Builds a main window with the correspondence commands registered, a MASSMAIL folder aliased as
// dbMM that holds the mailing lists, and a SHARED folder aliased as dbSHARED with one ZIPCODE row
// (62701, Springfield, IL) for the city and state lookup.
class LeadEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mm = dir.mkdir("MASSMAIL");
    shared = dir.mkdir("SHARED");
    Session.AddAlias("dbMM", mm);
    Session.AddAlias("dbSHARED", shared);
    std::vector<const schema::TableDef*> defs{schema::FindTableDef("ZIPCODE")};
    schema::CreateTables(shared, defs);
    TTable zip;
    zip.setDatabaseName(shared);
    zip.setTableName("ZIPCODE");
    zip.Open();
    zip.Append();
    zip.FieldByName("ZipCode")->setAsString("62701");
    zip.FieldByName("City")->setAsString("Springfield");
    zip.FieldByName("State")->setAsString("IL");
    zip.Post();
    // The user ini is a file in the test's temporary folder; the window keeps its open list and
    // sort order there, as the reopen test relies on.
    main.State.UserIni = std::make_unique<TIniFile>(dir.file("ZOZUV.INI"));
    RegisterCorrespondenceCommands(main);
    // A visible frame (its children show), without the start-up it runs.
    main.show();
    main.SystemInitializationTimer->SetEnabled(false);
  }
  void TearDown() override {
    // A window still open is closed before the aliases it reads from are dropped.
    if (fmLeadEdit) closeWindow();
    Session.DeleteAlias("dbMM");
    Session.DeleteAlias("dbSHARED");
  }
  // The File > Mass Mailing item creates the window and sets the global fmLeadEdit; the test fails
  // if it stays null.
  TfmLeadEdit& open() {
    main.Click("MassMailing2");
    EXPECT_NE(fmLeadEdit, nullptr);
    return *fmLeadEdit;
  }
  void closeWindow() {
    fmLeadEdit->Close();
    // Processing events lets the close complete before the next open or the teardown.
    QApplication::processEvents();
  }
  // Types into a control and leaves it, as a user does (the window is not
  // shown, so focus changes are sent by hand).
  static void type(TDBCustomEdit* e, const QString& text) {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(e, &in);
    e->setText(text);
    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand for handlers that
    // react to edits.
    emit e->textEdited(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
  }
  // Add, four fields, Save: each row is posted before the next one starts.
  void addRow(TfmLeadEdit& w, const QString& last, const QString& first, const QString& company, const QString& zip) {
    ClickButton(w.AddBtn);
    type(w.db_last_name, last);
    type(w.db_first_name, first);
    type(w.db_company, company);
    type(w.db_zip_code, zip);
    ClickButton(w.SaveBtn);
  }

  TempDir dir;
  QString mm, shared;
  TfmMain main;
  ScriptedDialogs dialogs;
};

TEST_F(LeadEditTest, ANewListTakesRowsThatAreSavedWithTheirCodesAndNotes) {
  TfmLeadEdit& w = open();
  // While the window is open its menu item is disabled.
  EXPECT_FALSE(main.Item("MassMailing2")->isEnabled());
  // Row commands need a list.
  ClickButton(w.AddBtn);
  // With no list open, Add shows only this message.
  EXPECT_EQ(dialogs.last(), "Choose File | Open or New From Menu");

  // The name typed at the prompt becomes the table name in dbMM and the caption's suffix.
  dialogs.type("Spring Leads");
  w.New1->trigger();
  ASSERT_TRUE(w.DBlead.Active());
  EXPECT_EQ(w.Caption(), "Mass Mailing Information - Spring Leads");
  EXPECT_EQ(w.DBlead.State(), dsInsert) << "a new list starts a new row";
  EXPECT_TRUE(w.SaveBtn->isEnabled());
  type(w.db_last_name, "Smyth");
  type(w.db_first_name, "Robert");
  type(w.db_company, "Acme Mills");
  type(w.db_phone_home, "217-555-0101");
  // The notes go in through the rich edit panel, marked modified, and are found later in the
  // Comments field.
  w.NotesPanel->WPT->setPlainText("Met at the county fair");
  w.NotesPanel->setModified(true);
  ClickButton(w.SaveBtn);
  ASSERT_EQ(w.DBlead.State(), dsBrowse) << dialogs.texts().join("/").toStdString() << " active=" << w.DBlead.Active() << " name=" << w.DBlead.TableName().toStdString();
  EXPECT_FALSE(w.SaveBtn->isEnabled());

  TTable t;
  t.setDatabaseName(mm);
  t.setTableName("Spring Leads");
  t.Open();
  ASSERT_EQ(t.RecordCount(), 1);
  // NameMetaCode and CompanyMetaCode hold the Soundex codes of last name and company.
  EXPECT_EQ(t.FieldByName("NameMetaCode")->AsString(), Soundex("Smyth"));
  EXPECT_EQ(t.FieldByName("CompanyMetaCode")->AsString(), Soundex("Acme Mills"));
  EXPECT_EQ(t.FieldByName("Greeting")->AsString(), "Robert") << "taken from the first name of a new row";
  EXPECT_EQ(t.FieldByName("PhoneHome")->AsString(), "217-555-0101");
  EXPECT_TRUE(t.FieldByName("Comments")->AsString().contains("county fair"));

  // Editing the first name of a saved row leaves the greeting alone.
  type(w.db_first_name, "Bob");
  ClickButton(w.SaveBtn);
  t.Refresh();
  EXPECT_EQ(t.FieldByName("FirstName")->AsString(), "Bob");
  EXPECT_EQ(t.FieldByName("Greeting")->AsString(), "Robert");

  // Delete asks first.
  dialogs.answer(mrNo);
  ClickButton(w.DeleteBtn);
  EXPECT_EQ(w.DBlead.RecordCount(), 1);
  dialogs.answer(mrYes);
  ClickButton(w.DeleteBtn);
  EXPECT_EQ(w.DBlead.RecordCount(), 0);
  EXPECT_EQ(dialogs.last(), "Delete Selected, Are You Sure?");
}

// A zip found in ZIPCODE replaces the typed city and fills the state.
TEST_F(LeadEditTest, ZipCodesFillCityAndStateAndTagsAccumulate) {
  ASSERT_FALSE(CreateMassMailTable("Zips", nullptr));
  TfmLeadEdit& w = open();
  ASSERT_TRUE(w.OpenList("Zips"));
  ClickButton(w.AddBtn);
  type(w.db_last_name, "Jones");
  type(w.db_city, "typed city");
  type(w.db_zip_code, "62701");
  EXPECT_EQ(w.DBlead.FieldByName("City")->AsString(), "Springfield");
  EXPECT_EQ(w.DBlead.FieldByName("State")->AsString(), "IL");
  // Tags are joined with commas in the order they were added.
  w.AddTag("Prospect");
  w.AddTag("Seminar");
  EXPECT_EQ(w.DBlead.FieldByName("Tag")->AsString(), "Prospect,Seminar");
  ClickButton(w.SaveBtn);

  // A zip code not in the table leaves city and state as typed; the city
  // takes at most 15 characters typed, fewer than its column holds.
  ClickButton(w.AddBtn);
  type(w.db_last_name, "Brown");
  // The city goes in key by key, with focus moved by hand, so the edit's length limit applies to
  // what is typed.
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(w.db_city, &in);
  TypeKeys(w.db_city, "Nowhere Junction City");
  PressKey(w.db_city, Qt::Key_Tab);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w.db_city, &out);
  type(w.db_zip_code, "99999");
  ClickButton(w.SaveBtn);
  EXPECT_EQ(w.DBlead.FieldByName("City")->AsString(), "Nowhere Junctio");
}

// Three rows with zips 30301, 99501 and 10001, so zip order differs from entry and name order.
TEST_F(LeadEditTest, SortOrdersFindAndTheListViewTab) {
  ASSERT_FALSE(CreateMassMailTable("Sorted", nullptr));
  TfmLeadEdit& w = open();
  ASSERT_TRUE(w.OpenList("Sorted"));
  addRow(w, "Young", "Amy", "Zenith", "30301");
  addRow(w, "Adams", "Carl", "Bolt Co", "99501");
  addRow(w, "Miller", "Dana", "Acme", "10001");

  // The List View cannot be entered while a row is new.
  ClickButton(w.AddBtn);
  // Index 2 is the List View tab; while a row is being inserted the change is undone and the page
  // stays at 0.
  w.PageControl1->setCurrentIndex(2);
  EXPECT_EQ(w.PageControl1->currentIndex(), 0);
  ClickButton(w.CancelBtn);

  w.PageControl1->setCurrentIndex(2);
  ASSERT_EQ(w.PageControl1->currentIndex(), 2);
  // SortItems is indexed by menu and then order; both menus (0 and 1) check the same order, where
  // 3 is zip code and 2 is name.
  w.SortItems[0][3]->trigger();  // Sort By > Zip Code
  for (int m = 0; m < 2; ++m) {
    EXPECT_TRUE(w.SortItems[m][3]->isChecked());
    EXPECT_FALSE(w.SortItems[m][2]->isChecked());
  }
  EXPECT_EQ(w.DBlead.IndexName(), "ByZipCode");
  EXPECT_EQ(w.SortMenuRxSBtn->text(), "ByZipCode");
  ASSERT_GE(w.DBGrid1->Columns().size(), 2u);
  EXPECT_EQ(w.DBGrid1->Columns()[0].FieldName, "ZipCode");
  EXPECT_EQ(w.DBGrid1->Columns()[1].FieldName, "PlusFour");
  w.DBlead.First();
  EXPECT_EQ(w.DBlead.FieldByName("ZipCode")->AsString(), "10001");

  // Search box: nearest row in the current order.
  w.SearchEdit->setText("5");
  // "5" falls between 30301 and 99501, so the search lands on 99501, the first zip at or after it.
  EXPECT_EQ(w.DBlead.FieldByName("ZipCode")->AsString(), "99501");

  // Record ID: Find with a number goes to that id or the next higher one.
  w.SortItems[1][0]->trigger();
  EXPECT_EQ(w.SortMenuRxSBtn->text(), "Record ID");
  EXPECT_EQ(w.DBGrid1->Columns()[0].FieldName, "ClientID");
  w.PageControl1->setCurrentIndex(0);
  w.DBlead.Last();
  const int last = w.DBlead.FieldByName("ClientID")->AsInteger();
  // Asking for last - 1, an id that exists, lands exactly on that row.
  dialogs.type(QString::number(last - 1));
  ClickButton(w.FindBtn);
  EXPECT_EQ(dialogs.prompts.last(), "Find|Enter ID");
  EXPECT_EQ(w.DBlead.FieldByName("ClientID")->AsInteger(), last - 1);

  // Name order: the find dialog with last, first and middle initial.
  w.SortBy(2);
  TModalScript script;
  // next handles whichever form opens next; its Edit1 takes the last-name prefix "Mil".
  script.next([](TForm& f) {
    f.findChild<QLineEdit*>("Edit1")->setText("Mil");
    return int(mrOk);
  });
  ClickButton(w.FindBtn);
  EXPECT_EQ(w.DBlead.FieldByName("LastName")->AsString(), "Miller");
}

// On close the window keeps the open list and its sort order and restores both on the next open;
// once the table is dropped, the next open shows a message and leaves the window without a list.
TEST_F(LeadEditTest, TheOpenListComesBackWithTheWindowOrSaysItIsGone) {
  ASSERT_FALSE(CreateMassMailTable("Kept", nullptr));
  {
    TfmLeadEdit& w = open();
    ASSERT_TRUE(w.OpenList("Kept"));
    // Order 1 is company, restored as ByCompany with SortItems[0][1] checked.
    w.SortBy(1);
    closeWindow();
  }
  EXPECT_TRUE(main.Item("MassMailing2")->isEnabled());
  {
    TfmLeadEdit& w = open();
    EXPECT_TRUE(w.DBlead.Active());
    EXPECT_EQ(w.Caption(), "Mass Mailing Information - Kept");
    EXPECT_EQ(w.DBlead.IndexName(), "ByCompany");
    EXPECT_TRUE(w.SortItems[0][1]->isChecked());
    closeWindow();
  }
  ASSERT_FALSE(DropMassMailTable("Kept", nullptr));
  TfmLeadEdit& w = open();
  EXPECT_FALSE(w.DBlead.Active());
  EXPECT_EQ(dialogs.last(), "Unable To Open Previous File");
  EXPECT_EQ(w.Caption(), "Mass Mailing Information");
}

TEST_F(LeadEditTest, MapPagesCarryTheRowsAddressSafelyAndAnEmptyNumberIsRefused) {
  ASSERT_FALSE(CreateMassMailTable("Maps", nullptr));
  TfmLeadEdit& w = open();
  ASSERT_TRUE(w.OpenList("Maps"));
  // With no row, every address parameter of the map query is empty.
  EXPECT_TRUE(w.AreaMapUrl().endsWith("/pub/agent.dll?qscr=mcst&strt1=&city1=&stnm1=&zipc1="));
  ClickButton(w.AddBtn);
  type(w.db_last_name, "Lane");
  type(w.db_address1, "12 Oak & Elm");
  type(w.db_city, "Peoria");
  ClickButton(w.SaveBtn);
  const QString url = w.AreaMapUrl();
  // Street and city are form-encoded into the query, spaces as + and & as %26, so the & in "Oak &
  // Elm" does not start a new parameter.
  EXPECT_TRUE(url.contains("&strt1=12+Oak+%26+Elm&city1=Peoria&")) << url.toStdString();
  // The number is split into area code (npa) and the rest.
  EXPECT_EQ(TfmLeadEdit::ReverseDirectoryUrl("217-555-0101").section('?', 1),
            "npa=217&telephone=555-0101&btnsubmit.x=28&btnsubmit.y=0");
  // An empty number gives a message instead of a page.
  w.FindAddressFor("");
  EXPECT_EQ(dialogs.last(), "Invalid Telephone Number");
}

// 50000 rows added in one batch: names run Name00000 upward and zips 99999 downward, so zip 60000
// is row 39999.
TEST_F(LeadEditTest, FiftyThousandRowsOpenSortAndFindWithoutLoadingThemAll) {
  ASSERT_FALSE(CreateMassMailTable("Big List", nullptr));
  {
    TTable t;
    t.setDatabaseName(mm);
    t.setTableName("Big List");
    t.Open();
    t.StartBatch();
    for (int i = 0; i < 50000; ++i) {
      t.Append();
      t.FieldByName("LastName")->setAsString(QStringLiteral("Name%1").arg(i, 5, 10, QLatin1Char('0')));
      t.FieldByName("ZipCode")->setAsString(QStringLiteral("%1").arg(99999 - i, 5, 10, QLatin1Char('0')));
      t.Post();
    }
    t.CommitBatch();
  }
  TfmLeadEdit& w = open();
  ASSERT_TRUE(w.OpenList("Big List"));
  w.PageControl1->setCurrentIndex(2);
  w.SortBy(3);
  w.SearchEdit->setText("60000");
  EXPECT_EQ(w.DBlead.FieldByName("ZipCode")->AsString(), "60000");
  w.SortBy(2);
  w.SearchEdit->setText("Name12345");
  EXPECT_EQ(w.DBlead.FieldByName("LastName")->AsString(), "Name12345");
  // Fewer than 5000 rows fetched by the grid's model shows that opening, sorting and searching
  // seek rather than read the whole list.
  EXPECT_LT(w.DBGrid1->Model()->rowsFetched(), 5000);
}

// HelpContext 1500 maps to mass_mailing.html through the help file in the source tree; the help
// file is cleared again afterwards.
TEST_F(LeadEditTest, HelpPageAndAccessibleNames) {
  TfmLeadEdit& w = open();
  EXPECT_EQ(w.HelpContext, 1500);
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(1500).toLocalFile().endsWith("mass_mailing.html"));
  SetHelpFile(QString());
  EXPECT_EQ(w.AddBtn->accessibleName(), "Add");
  EXPECT_EQ(w.db_last_name->accessibleName(), "NAME (last)");
  EXPECT_EQ(w.SearchEdit->accessibleName(), "Search Value");
}

}  // namespace

namespace {

// Adds a DATA folder aliased as dbKLDS with empty CLIENT, CLIENTID, CNOTE and LCLIENT tables,
// where converted rows go.
class LeadConvertTest : public LeadEditTest {
 protected:
  void SetUp() override {
    LeadEditTest::SetUp();
    data = dir.mkdir("DATA");
    std::vector<const schema::TableDef*> defs;
    for (const char* n : {"CLIENT", "CLIENTID", "CNOTE", "LCLIENT"}) defs.push_back(schema::FindTableDef(n));
    schema::CreateTables(data, defs);
    Session.AddAlias("dbKLDS", data);
  }
  void TearDown() override {
    LeadEditTest::TearDown();
    Session.DeleteAlias("dbKLDS");
  }
  // Reads every row of a DATA table and joins the chosen columns with |, one string per row.
  QStringList rows(const char* table, const QStringList& cols) {
    TTable t;
    t.setDatabaseName(data);
    t.setTableName(table);
    t.Open();
    QStringList out;
    for (t.First(); !t.Eof(); t.Next()) {
      QStringList v;
      for (const QString& c : cols) v << t.FieldByName(c)->AsString();
      out << v.join("|");
    }
    return out;
  }
  QString data;
};

TEST_F(LeadConvertTest, RowsBecomeNumberedClientsWithLinearRowsAndNotes) {
  ASSERT_FALSE(CreateMassMailTable("Convert", nullptr));
  TfmLeadEdit& w = open();
  ASSERT_TRUE(w.OpenList("Convert"));
  addRow(w, "Smith", "John", "", "62701");
  addRow(w, "", "", "Acme Mills", "");
  // Order 0 is Record ID, so First is the Smith row, added first.
  w.SortBy(0);
  w.DBlead.First();
  w.DBlead.Edit();
  w.DBlead.FieldByName("Comments")->setAsString("Called twice");
  w.DBlead.Post();

  dialogs.answer(mrYes);
  // After a yes, ClientBtn converts the current row into client 1: SearchName from last and first
  // names with a trailing space, Home as preferred phone, status A, one LCLIENT row with
  // DependentID 0, and the Comments as a CNOTE.
  ClickButton(w.ClientBtn);
  EXPECT_EQ(dialogs.last(), "New Client Added: CLIENTID = 1");
  EXPECT_EQ(rows("CLIENT", {"ClientID", "SearchName", "PreferredPhoneName", "Status"}),
            QStringList{"1|Smith John |Home|A"});
  EXPECT_EQ(rows("LCLIENT", {"ClientID", "DependentID", "SearchName"}), QStringList{"1|0|Smith John "});
  EXPECT_EQ(rows("CNOTE", {"ClientID", "NoteText"}), QStringList{"1|Called twice"});

  // The whole list: every row once more (the list is left as it was).
  dialogs.answer(mrYes);
  // CopyAsNewClients1 converts every row, numbering on from 2; the company-only row takes its
  // SearchName from the company.
  w.findChild<QAction*>("CopyAsNewClients1")->trigger();
  EXPECT_EQ(dialogs.messages()[dialogs.messages().size() - 1].text, "\"Copy To New Clients\" Selected.\rAre You Sure?");
  EXPECT_EQ(rows("CLIENT", {"ClientID", "SearchName"}),
            (QStringList{"1|Smith John ", "2|Smith John ", "3|Acme Mills"}));
  EXPECT_EQ(rows("LCLIENT", {"ClientID"}).size(), 3);
  EXPECT_EQ(w.DBlead.RecordCount(), 2);
  EXPECT_EQ(w.DBlead.FieldByName("LastName")->AsString(), "Smith") << "back on the row it started from";
}

TEST_F(LeadConvertTest, CancelKeepsTheRowsConvertedSoFarAndSaysHowMany) {
  ASSERT_FALSE(CreateMassMailTable("Long", nullptr));
  TfmLeadEdit& w = open();
  ASSERT_TRUE(w.OpenList("Long"));
  for (const char* last : {"Avery", "Brown", "Clark", "Drake", "Evans"}) addRow(w, last, "Pat", "", "");
  w.SortBy(0);
  // The user clicks Cancel once the gauge shows two rows done.
  QTimer watcher;
  watcher.setInterval(0);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::allWidgets())
      if (auto* p = qobject_cast<TfmProgress*>(top); p && p->isVisible() && p->Gauge1->value() >= 40) {
        EXPECT_TRUE(p->CancelBtn->isVisible());
        ClickButton(p->CancelBtn);
        watcher.stop();
        return;
      }
  });
  watcher.start();
  dialogs.answer(mrYes);
  w.findChild<QAction*>("CopyAsNewClients1")->trigger();
  watcher.stop();
  // Rows converted before Cancel stay, and the message counts them against the total.
  EXPECT_EQ(rows("CLIENT", {"ClientID", "LastName"}), (QStringList{"1|Avery", "2|Brown"}));
  EXPECT_EQ(rows("LCLIENT", {"ClientID"}).size(), 2);
  EXPECT_EQ(dialogs.last(), "Copy cancelled: 2 of 5 rows were copied to new clients.");
}

TEST_F(LeadConvertTest, AFailedConversionLeavesNoClientBehind) {
  ASSERT_FALSE(CreateMassMailTable("Broken", nullptr));
  TfmLeadEdit& w = open();
  ASSERT_TRUE(w.OpenList("Broken"));
  addRow(w, "Jones", "Amy", "", "");
  // A linear row already holding the next number makes the linear insert fail.
  {
    TTable l;
    l.setDatabaseName(data);
    l.setTableName("LCLIENT");
    l.Open();
    l.Append();
    l.FieldByName("ClientID")->setAsInteger(1);
    l.FieldByName("DependentID")->setAsInteger(0);
    l.Post();
  }
  dialogs.answer(mrYes);
  ClickButton(w.ClientBtn);
  EXPECT_TRUE(dialogs.last().startsWith("Key violation")) << dialogs.last().toStdString();
  EXPECT_TRUE(rows("CLIENT", {"ClientID"}).isEmpty());
  EXPECT_TRUE(rows("CNOTE", {"ClientID"}).isEmpty());
}

}  // namespace

namespace {

TEST_F(LeadEditTest, FindAddressOffersTheRowsThreeNumbers) {
  ASSERT_FALSE(CreateMassMailTable("Phones", nullptr));
  TfmLeadEdit& w = open();
  ASSERT_TRUE(w.OpenList("Phones"));
  ClickButton(w.AddBtn);
  type(w.db_last_name, "Reed");
  type(w.db_phone_office, "309-555-0199");
  ClickButton(w.SaveBtn);
  TModalScript script;
  // The phone list offers Home, Office and a third type, empty ones included; First then Next
  // picks Office.
  script.expect<TfmClientPhoneList>([](TfmClientPhoneList& d) {
    EXPECT_EQ(d.tblPhoneList.RecordCount(), 3) << "empty numbers are offered too";
    d.tblPhoneList.First();
    EXPECT_EQ(d.tblPhoneList.FieldByName("PhoneType")->AsString(), "Home");
    d.tblPhoneList.Next();  // Office
    return int(mrOk);
  });
  // The page goes to the shell, recorded here instead of a browser; the
  // empty Home number chosen next is refused before any page opens.
  struct Recorder : ShellOpener {
    QStringList urls;
    bool openUrl(const QUrl& url) override {
      urls << url.toString();
      return true;
    }
  } recorder;
  // The recorder is a local, so the opener is reset to nullptr before the test ends.
  setShellOpener(&recorder);
  script.expect<TfmClientPhoneList>([](TfmClientPhoneList& d) {
    d.tblPhoneList.First();
    return int(mrOk);
  });
  w.FindAddress1->trigger();
  ASSERT_EQ(recorder.urls.size(), 1);
  EXPECT_TRUE(recorder.urls[0].contains("npa=309&telephone=555-0199")) << recorder.urls[0].toStdString();
  // Clearing means last() can only show the message from the second trigger.
  dialogs.clear();
  w.FindAddress1->trigger();
  EXPECT_EQ(dialogs.last(), "Invalid Telephone Number");
  EXPECT_EQ(recorder.urls.size(), 1);
  // No queued handler is left over, so both phone-list dialogs were opened.
  EXPECT_EQ(script.pending(), 0);
  setShellOpener(nullptr);
}

}  // namespace
