// The field tables of the mailing-list windows: the list window's General
// page (each box typed into key by key, left with Tab, the row saved and
// read back), its list grid's titles and shown formats, the list outputs'
// choices and range masks, and the export, schema, mapping and import
// dialogs.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "core/helpers/date_helpers.h"
#include "core/main/main_window.h"
#include "core/schema/create_tables.h"
#include "correspondence/correspondence_commands.h"
#include "correspondence/mailing/lead_edit_window.h"
#include "correspondence/mailing/lead_reports_window.h"
#include "correspondence/mailing/list_export.h"
#include "correspondence/mailing/list_import.h"
#include "correspondence/mailing/mass_mail_table.h"
#include "correspondence_fixture.h"
#include "field_table.h"
#include "platform/format/format.h"
#include "platform/ui/data_grid.h"
#include "support/scripted_dialogs.h"

namespace {

// Both run past the limits of the boxes they are typed into, so the cut shows in what the box
// keeps.
const char* const k30 = "Abcdefghijklmnopqrstuvwxyz1234";                 // 30 characters
const char* const k45 = "Abcdefghijklmnopqrstuvwxyz1234567890abcdefghi";  // 45 characters

// Adds a MASSMAIL directory for list tables under the alias dbMM and a SHARED directory under
// dbSHARED, with a ZIPCODE table of one row, and points the ini's MassMail entry at MASSMAIL.
class MailingFieldRules : public CorrespondenceTest {
 protected:
  void SetUp() override {
    CorrespondenceTest::SetUp();
    mm = dir.mkdir("MASSMAIL");
    const QString shared = dir.mkdir("SHARED");
    Session.AddAlias("dbMM", mm);
    Session.AddAlias("dbSHARED", shared);
    schema::CreateTables(shared, {schema::FindTableDef("ZIPCODE")});
    TTable zip;
    zip.setDatabaseName(shared);
    zip.setTableName("ZIPCODE");
    zip.Open();
    // The row the list window looks up on leaving the zip box: 62701 gives state IL and city
    // Springfield.
    zip.AppendRecord({"62701", "IL", "Springfield"});
    ini->WriteString("Directories", "MassMail", mm);
  }
  // The list window is closed and events settled before the main window is deleted; the aliases
  // are dropped so the next test's SetUp can add them again.
  void TearDown() override {
    if (main) {
      if (fmLeadEdit) fmLeadEdit->Close();
      SettleEvents();
      delete main;
    }
    Session.DeleteAlias("dbMM");
    Session.DeleteAlias("dbSHARED");
    CorrespondenceTest::TearDown();
  }
  // Builds a main window on the fixture's ini file, registers the correspondence commands and
  // opens the list window through the MassMailing2 command, which sets fmLeadEdit.
  TfmLeadEdit& openListWindow() {
    main = new TfmMain;
    main->State.UserIni = std::make_unique<TIniFile>(ini->FileName());
    RegisterCorrespondenceCommands(*main);
    main->show();
    // Stops the startup timer so its work does not run while the test drives the window.
    main->SystemInitializationTimer->SetEnabled(false);
    main->Click("MassMailing2");
    SettleEvents();
    EXPECT_NE(fmLeadEdit, nullptr);
    return *fmLeadEdit;
  }
  QString mm;
  // Owned by the fixture and deleted in TearDown; stays null in tests that never open the list
  // window.
  TfmMain* main = nullptr;
  ScriptedDialogs dialogs;
};

// The General page of a new row: every box typed into and left as a user
// does, then Save; what each box shows and what the list table holds.
TEST_F(MailingFieldRules, ListWindowGeneralPage) {
  TfmLeadEdit& w = openListWindow();
  // Queued as the list name New1 asks for; the table is opened below as "Leads".
  dialogs.type("Leads");
  w.New1->trigger();
  SettleEvents();
  // New leaves the list's data set inserting a fresh row.
  ASSERT_EQ(w.DBlead.State(), dsInsert);
  const QDate dob(1960, 7, 4);
  // Age is worked out the same way as the form does, from today and 4 July 1960, and formatted
  // ##.##, because it changes with the day the test runs.
  const QByteArray age = FormatFloat("##.##", AgeInYears(QDateToDateTime(QDate::currentDate()), QDateToDateTime(dob))).toLatin1();
  // The rows run in order: the greeting is read after the first name has been left, and city and
  // state after the zip; k30 cut to 25 keeps "a" to "y", "Bartholomew Jonas" cut to 15 keeps
  // "Bartholomew Jon", "6270123" keeps its first five digits, and the digit in "wa1" is refused.
  const TFieldRow rows[] = {
      {.window = "TfmLeadEdit", .box = "db_last_name", .caption = "NAME (last)", .typed = k30,
       .shows = "Abcdefghijklmnopqrstuvwxy", .at = "LastName", .stored = "Abcdefghijklmnopqrstuvwxy",
       .rule = "at most 25 characters"},
      {.window = "TfmLeadEdit", .box = "db_first_name", .caption = "(first)", .typed = "Bartholomew Jonas",
       .shows = "Bartholomew Jon", .at = "FirstName", .stored = "Bartholomew Jon", .rule = "at most 15 characters"},
      {.window = "TfmLeadEdit", .box = "db_greeting", .caption = "Greeting",
       .hint = "Informal Name [i.e. Bob, If first name is Robert]", .opens = "Bartholomew Jon",
       .rule = "leaving the first name of a new row copies it into the greeting"},
      {.window = "TfmLeadEdit", .box = "db_mi", .caption = "(mi)", .typed = "qz", .shows = "q", .at = "MI",
       .stored = "q", .rule = "one character"},
      {.window = "TfmLeadEdit", .box = "db_title", .caption = "Title", .hint = "Example: Mr. Mrs. Ms., etc...",
       .typed = "Distinguished", .shows = "Distinguish", .at = "Title", .stored = "Distinguish",
       .rule = "at most 11 characters"},
      {.window = "TfmLeadEdit", .box = "db_company", .caption = "Company", .hint = "Place of employment", .typed = k45,
       .shows = "Abcdefghijklmnopqrstuvwxyz1234567890abcd", .at = "Company",
       .stored = "Abcdefghijklmnopqrstuvwxyz1234567890abcd", .rule = "at most 40 characters"},
      {.window = "TfmLeadEdit", .box = "db_address1", .caption = "Address 1", .typed = k45,
       .shows = "Abcdefghijklmnopqrstuvwxyz123456789", .at = "Address1", .stored = "Abcdefghijklmnopqrstuvwxyz123456789",
       .rule = "at most 35 characters"},
      {.window = "TfmLeadEdit", .box = "db_address2", .caption = "Address 2", .typed = "Suite 9", .shows = "Suite 9",
       .at = "Address2", .stored = "Suite 9"},
      {.window = "TfmLeadEdit", .box = "db_zip_code", .caption = "Zip", .typed = "6270123", .shows = "62701",
       .at = "ZipCode", .stored = "62701", .rule = "mask !99999: five digits"},
      {.window = "TfmLeadEdit", .box = "db_city", .caption = "City", .opens = "Springfield", .typed = k30,
       .shows = "Abcdefghijklmno", .at = "City", .stored = "Abcdefghijklmno",
       .rule = "the zip code's city on leaving it; at most 15 characters typed"},
      {.window = "TfmLeadEdit", .box = "db_state", .caption = "State", .opens = "IL", .typed = "wa1", .shows = "WA",
       .at = "State", .stored = "WA", .rule = "the zip code's state; mask >aa: letters in upper case"},
      {.window = "TfmLeadEdit", .box = "db_plus_four", .caption = "+4", .typed = "12345", .shows = "1234",
       .at = "PlusFour", .stored = "1234", .rule = "mask 9999"},
      {.window = "TfmLeadEdit", .box = "db_phone_home", .caption = "Home Phone", .typed = "2175550101",
       .shows = "217-555-0101", .at = "PhoneHome", .stored = "217-555-0101", .rule = "stored with its hyphens"},
      {.window = "TfmLeadEdit", .box = "db_phone_office", .caption = "Office Phone", .typed = "2175550202",
       .shows = "217-555-0202", .at = "PhoneOffice", .stored = "217-555-0202"},
      {.window = "TfmLeadEdit", .box = "db_phone_fax", .caption = "Fax", .typed = "2175550303", .shows = "217-555-0303",
       .at = "PhoneFax", .stored = "217-555-0303"},
      {.window = "TfmLeadEdit", .box = "db_email", .caption = "E-Mail", .typed = k45,
       .shows = "Abcdefghijklmnopqrstuvwxyz1234567890abcd", .at = "Email",
       .stored = "Abcdefghijklmnopqrstuvwxyz1234567890abcd", .rule = "at most 40 characters"},
      {.window = "TfmLeadEdit", .box = "db_ssn", .caption = "Soc. Sec. #", .typed = "123456789", .shows = "123-45-6789",
       .at = "SSN", .stored = "123-45-6789", .rule = "stored with its hyphens"},
      {.window = "TfmLeadEdit", .box = "db_dob", .caption = "Birth Date", .hint = "Enter as m/d/yyyy",
       .typed = "7/4/1960", .shows = "Jul 4, 1960", .at = "DOB", .stored = "7/4/1960"},
      {.window = "TfmLeadEdit", .box = "db_age", .opens = age.constData(), .rule = "the age from the birth date, ##.##"},
      {.window = "TfmLeadEdit", .box = "db_tag", .caption = "Tag", .hint = "Press F1 for help on tags", .typed = k45,
       .shows = "Abcdefghijklmnopqrstuvwxyz1234567890abcd", .at = "Tag",
       .stored = "Abcdefghijklmnopqrstuvwxyz1234567890abcd", .rule = "at most 40 characters"},
  };
  // Each box is typed into and left in turn, so the exit rules (greeting copy, zip lookup) fire
  // just as a user's Tab would make them fire.
  for (const TFieldRow& r : rows) DriveField(&w, r);
  ClickButton(w.SaveBtn);
  // If Save did not return the row to browsing, the messages shown are printed with the failure.
  ASSERT_EQ(w.DBlead.State(), dsBrowse) << dialogs.texts().join("\n").toStdString();
  TTable list;
  list.setDatabaseName("dbMM");
  list.setTableName("Leads");
  list.Open();
  ASSERT_EQ(list.RecordCount(), 1);
  // Date columns go through DateToStr, so DOB is compared as "7/4/1960" while text columns are
  // compared as stored.
  for (const TFieldRow& r : rows)
    ExpectStored(r, [&](const QString& column) {
      TField* f = list.FieldByName(column);
      return f->DataType() == ftDate ? DateToStr(f->AsDate()) : f->AsString();
    });
  EXPECT_EQ(list.FieldByName("Greeting")->AsString(), "Bartholomew Jon");

  // The page's captions, the tabs' letters and the row buttons.
  const TFieldRow captions[] = {
      {.window = "TfmLeadEdit", .box = "db_client_id", .caption = "Record ID", .opens = "1", .rule = "shown read-only"},
      {.window = "TfmLeadEdit", .box = "AddBtn", .caption = "&Add"},
      {.window = "TfmLeadEdit", .box = "DeleteBtn", .caption = "&Delete"},
      {.window = "TfmLeadEdit", .box = "FirstBtn", .caption = "Fi&rst"},
      {.window = "TfmLeadEdit", .box = "NextBtn", .caption = "&Next"},
      {.window = "TfmLeadEdit", .box = "PriorBtn", .caption = "&Prior"},
      {.window = "TfmLeadEdit", .box = "LastBtn", .caption = "&Last"},
      {.window = "TfmLeadEdit", .box = "FindBtn", .caption = "&Find"},
      {.window = "TfmLeadEdit", .box = "ClientBtn", .caption = "Clien&t"},
      {.window = "TfmLeadEdit", .box = "SaveBtn", .caption = "&Save", .state = "disabled"},
      {.window = "TfmLeadEdit", .box = "CancelBtn", .caption = "&Cancel", .state = "disabled"},
      {.window = "TfmLeadEdit", .box = "HelpBtn", .caption = "Help"},
      {.window = "TfmLeadEdit", .box = "DialHomeBtn", .hint = "Dial Home Phone"},
      {.window = "TfmLeadEdit", .box = "DialOfficeBtn", .hint = "Dial Office"},
      {.window = "TfmLeadEdit", .box = "SortMenuRxSBtn", .hint = "Change Sort Order", .opens = "ByName",
       .rule = "the index name, ByName at first"},
      {.window = "TfmLeadEdit", .box = "PanelGeneral", .reachedBy = "&1 General"},
      {.window = "TfmLeadEdit", .box = "NotesPanel", .reachedBy = "&2 Notes"},
      {.window = "TfmLeadEdit", .box = "TabListView", .reachedBy = "&3 List View"},
      {.window = "TfmLeadEdit", .box = "SearchEdit", .caption = "Search &Value", .hint = "Enter a value to search for"},
  };
  // Record ID opens at 1, the saved row's ID; Save and Cancel are disabled again because the row
  // is no longer being edited.
  for (const TFieldRow& r : captions) DriveField(&w, r);

  // The list grid: its titles in their order and what it shows.
  w.PageControl1->setCurrentIndex(2);
  SettleEvents();
  QStringList titles;
  // Hidden columns are skipped, so the titles are the visible columns in their shown order.
  for (int c = 0; c < w.DBGrid1->model()->columnCount(); ++c)
    if (!w.DBGrid1->isColumnHidden(c)) titles << w.DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titles.join('|').toStdString(),
            "Record ID|Last Name|First Name|MI|Company|Address 1|Address 2|City|State|Zip Code|+Four|Home|Office|Fax|"
            "e-Mail|Birthdate|Title|Age|Greeting|SSN|Tag");
  // The birth date shows as "Jul 4, 1960" although it is stored as a date, and Age is the
  // calculated field in ##.##.
  const TGridColumnRow columns[] = {
      {"TfmLeadEdit", "DBGrid1", "DOB", "Birthdate", "1960-07-04", "Jul 4, 1960", "mmm d, yyyy"},
      {"TfmLeadEdit", "DBGrid1", "Calc_aged", "Age", "", age.constData(), "##.##"},
      {"TfmLeadEdit", "DBGrid1", "PhoneHome", "Home", "217-555-0101", "217-555-0101"},
      {"TfmLeadEdit", "DBGrid1", "SSN", "SSN", "123-45-6789", "123-45-6789"},
      {"TfmLeadEdit", "DBGrid1", "State", "State", "WA", "WA"},
  };
  for (const TGridColumnRow& c : columns) {
    SCOPED_TRACE(testing::PrintToString(c));
    // Row 0 is the one saved row.
    EXPECT_EQ(GridText(w.DBGrid1, QLatin1String(c.title), 0).toStdString(), c.shows);
  }
}

// The list outputs: the start record and its rule on leaving, the range
// choice with the masks of its two boxes, the captions and the buttons.
TEST_F(MailingFieldRules, ListOutputs) {
  // The Leads list table must be in dbMM before the window reads it.
  ASSERT_FALSE(CreateMassMailTable("Leads", nullptr, "dbMM"));
  TfmLeadReports w;
  w.Ini = ini.get();
  w.ListName = "Leads";
  w.SetFieldNames(MassMailColumns());
  // Tag 1 gives the merge output with its document library; the second window below uses Tag 0 and
  // shows report styles instead.
  w.Tag = 1;
  w.show();
  SettleEvents();
  const TFieldRow rows[] = {
      {.window = "TfmLeadReports", .box = "StartRecord", .caption = "Start At Record #", .opens = "1", .typed = "3",
       .shows = "3"},
      {.window = "TfmLeadReports", .box = "Range0", .caption = "No Range", .reachedBy = "&Range", .opens = "[x]",
       .rule = "No Range chosen at first"},
      {.window = "TfmLeadReports", .box = "FromEdit", .caption = "&From", .state = "disabled"},
      {.window = "TfmLeadReports", .box = "ThruEdit", .caption = "&Thru", .state = "disabled"},
      {.window = "TfmLeadReports", .box = "CumulativeTags", .state = "hidden"},
      {.window = "TfmLeadReports", .box = "LibraryList", .caption = "Document &Library", .state = "enabled"},
      {.window = "TfmLeadReports", .box = "DocumentsBtn", .caption = "&Documents",
       .hint = "Add/Edit/Delete Merge Documents"},
      {.window = "TfmLeadReports", .box = "ProcessBtn", .caption = "Pr&ocess"},
      {.window = "TfmLeadReports", .box = "PrintBtn", .caption = "&Print", .state = "disabled",
       .rule = "enabled only after a selection with rows"},
      {.window = "TfmLeadReports", .box = "SetupBtn", .caption = "&Setup", .hint = "Printer Setup"},
      {.window = "TfmLeadReports", .box = "MainQuery", .reachedBy = "&1 Main Query"},
      {.window = "TfmLeadReports", .box = "PreviewQuery", .reachedBy = "&2 Preview Query"},
  };
  for (const TFieldRow& r : rows) DriveField(&w, r);
  // Process is the default button, so Enter in a box presses it.
  EXPECT_TRUE(w.ProcessBtn->isDefault());

  // The range boxes take what each range's mask lets through.
  struct TRangeRow {
    int range;
    const char* typed;
    const char* shows;
    const char* rule;
  };
  // Each mask cuts or changes the typed text: "12345678" keeps seven digits, "627019" keeps five,
  // "1234" keeps three, and >AA puts "il" in upper case while letting the digit of "n1" through.
  const TRangeRow ranges[] = {
      {lrRecordID, "12345678", "1234567", "Record ID: 9999999"},
      {lrLastName, "Smith-Jones", "Smith-Jones", "Last Name: no mask"},
      {lrState, "il", "IL", ">AA: two letters, upper case"},
      {lrState, "n1", "N1", ">AA: A is a letter or a digit"},
      {lrZipCode, "627019", "62701", "Zip Code: 00000"},
      {lrAge, "1234", "123", "Age: 999"},
      {lrTag, "GOLD,BOAT", "GOLD,BOAT", "Tag: no mask"},
  };
  for (const TRangeRow& r : ranges) {
    SCOPED_TRACE(r.rule);
    ClickButton(w.RangeButtons[r.range]);
    // Both boxes carry the same mask for a range, so each is typed over and left, and then
    // checked.
    for (QLineEdit* e : {w.FromEdit, w.ThruEdit}) {
      EXPECT_TRUE(e->isEnabled());
      EnterBox(e);
      TypeOver(e, QString::fromLatin1(r.typed));
      LeaveBox(e);
      EXPECT_EQ(e->text().toStdString(), r.shows);
    }
  }
  // Tag: the boxes are Include and Exclude, with the cumulative check.
  ClickButton(w.RangeButtons[lrTag]);
  const TFieldRow tag[] = {
      {.window = "TfmLeadReports", .box = "FromEdit", .caption = "&Include", .state = "enabled"},
      {.window = "TfmLeadReports", .box = "ThruEdit", .caption = "&Exclude", .state = "enabled"},
      {.window = "TfmLeadReports", .box = "CumulativeTags", .caption = "&Use Cumulative Tags", .state = "enabled",
       .opens = "[ ]"},
  };
  for (const TFieldRow& r : tag) DriveField(&w, r);

  // Leaving the start record with a text that is no whole number.
  EnterBox(w.StartRecord);
  // "x3" is no whole number, so leaving the box shows the message, puts 1 back and keeps the focus
  // there.
  TypeOver(w.StartRecord, "x3");
  LeaveBox(w.StartRecord);
  EXPECT_EQ(dialogs.last(), "'x3' is not a valid integer value");
  EXPECT_EQ(w.StartRecord->text(), "1");
  EXPECT_TRUE(HoldsFocus(w.StartRecord)) << "the focus goes back to it";
  w.close();

  // The report output: its styles instead of the library.
  TfmLeadReports reports;
  reports.Ini = ini.get();
  reports.ListName = "Leads";
  reports.SetFieldNames(MassMailColumns());
  reports.Tag = 0;
  reports.show();
  SettleEvents();
  const TFieldRow styles[] = {
      {.window = "TfmLeadReports", .box = "LibraryGroup", .state = "hidden", .rule = "mail and fax merge only"},
      {.window = "TfmLeadReports", .box = "Style0", .caption = "S&ingle Line", .opens = "[x]"},
      {.window = "TfmLeadReports", .box = "Style1", .caption = "Single Line Simple &List", .opens = "[ ]"},
      {.window = "TfmLeadReports", .box = "Style2", .caption = "&Double Line", .opens = "[ ]"},
  };
  for (const TFieldRow& r : styles) DriveField(&reports, r);
  EXPECT_EQ(reports.windowTitle(), "Reports");
  reports.close();
}

// Export format, schema editor with its field dialog, mapping editor,
// import window and the list chooser.
TEST_F(MailingFieldRules, ExchangeDialogs) {
  // The format chooser is shown rather than run modally, so its rows are read directly before it
  // is freed.
  auto* select = CreateForm<TfmMMexportSelect>(nullptr);
  select->show();
  const TFieldRow selectRows[] = {
      {.window = "TfmMMexportSelect", .box = "AsciiRadio", .caption = "ASCII Comma Delimited", .opens = "[x]",
       .rule = "choice 0 at first"},
      {.window = "TfmMMexportSelect", .box = "CsvRadio", .caption = "Comma Separated Values", .opens = "[ ]"},
  };
  for (const TFieldRow& r : selectRows) DriveField(select, r);
  select->Free();

  TModalScript script;
  // Seventy characters typed into Path keep 64.
  const QByteArray path70(70, 'p'), path64(64, 'p');
  script.expect<TfmSchemaEdit>([&](TfmSchemaEdit& d) {
    const TFieldRow rows[] = {
        {.window = "TfmSchemaEdit", .box = "PathEdit", .caption = "Path", .hint = "The location of your import file",
         .typed = path70.constData(), .shows = path64.constData(),
         .rule = "at most 64 characters"},
        {.window = "TfmSchemaEdit", .box = "FileNameEdit", .caption = "File Name",
         .hint = "The name of the import file (do not include the extention)", .typed = "LEADFILE1", .shows = "LEADFILE",
         .rule = "at most 8 characters"},
        {.window = "TfmSchemaEdit", .box = "FileTypeCombo", .caption = "File Type", .opens = "VARYING"},
        {.window = "TfmSchemaEdit", .box = "DelimiterEdit", .caption = "Delimiter", .state = "enabled",
         .hint = "The character used in VARYING files to enclose CHAR fields", .opens = "\""},
        {.window = "TfmSchemaEdit", .box = "SeparatorEdit", .caption = "Separator", .state = "enabled",
         .hint = "The character used to separate each column in the import file", .opens = ","},
        {.window = "TfmSchemaEdit", .box = "CharSetEdit", .caption = "Character Set", .opens = "ASCII"},
        {.window = "TfmSchemaEdit", .box = "OpenBtn", .caption = "&Open"},
        {.window = "TfmSchemaEdit", .box = "SaveBtn", .caption = "&Save"},
        {.window = "TfmSchemaEdit", .box = "FieldGrid", .caption = "&Field Definitions"},
        {.window = "TfmSchemaEdit", .box = "AppendBtn", .caption = "&Append",
         .hint = "Append a new field at the end of the list"},
        {.window = "TfmSchemaEdit", .box = "EditBtn", .caption = "&Edit", .hint = "Modify selected field attributes"},
        {.window = "TfmSchemaEdit", .box = "DeleteBtn", .caption = "&Delete"},
        {.window = "TfmSchemaEdit", .box = "InsertBtn", .caption = "&Insert", .hint = "Insert field at current position"},
    };
    EXPECT_TRUE(HoldsFocus(d.PathEdit)) << "showing focuses Path";
    for (const TFieldRow& r : rows) DriveField(&d, r);
    // FIXED files have no delimiter or separator, so both boxes are disabled.
    d.FileTypeCombo->setCurrentText("FIXED");
    EXPECT_FALSE(d.DelimiterEdit->isEnabled());
    EXPECT_FALSE(d.SeparatorEdit->isEnabled());
    // The grid's columns: 40, 25, 15 and 15 per cent of its width.
    d.PageControl1->setCurrentIndex(1);
    d.resize(900, 500);
    SettleEvents();
    const int width = d.FieldGrid->viewport()->width();
    const int pct[] = {40, 25, 15, 15};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(d.FieldGrid->columnWidth(c), width * pct[c] / 100, 1) << c;
    // The field dialog of Append.
    script.expect<TfmSchemaFieldEdit>([&](TfmSchemaFieldEdit& f) {
      const TFieldRow fieldRows[] = {
          {.window = "TfmSchemaFieldEdit", .box = "NameEdit", .caption = "Name", .opens = "Field1"},
          {.window = "TfmSchemaFieldEdit", .box = "TypeCombo", .caption = "Type", .opens = "CHAR"},
          {.window = "TfmSchemaFieldEdit", .box = "SizeEdit", .caption = "Length/Size", .typed = "123", .shows = "12",
           .rule = "two digits"},
          {.window = "TfmSchemaFieldEdit", .box = "DecimalsEdit", .caption = "Decimals", .state = "disabled",
           .opens = "00", .rule = "enabled only for FLOAT and NUMBER"},
      };
      EXPECT_EQ(f.windowTitle(), "Add Field");
      for (const TFieldRow& r : fieldRows) DriveField(&f, r);
      // NUMBER enables Decimals, whose two-digit limit keeps "34" of "345".
      f.TypeCombo->setCurrentText("NUMBER");
      EXPECT_TRUE(f.DecimalsEdit->isEnabled());
      EnterBox(f.DecimalsEdit);
      TypeOver(f.DecimalsEdit, "345");
      EXPECT_EQ(f.DecimalsEdit->text(), "34");
      return int(mrOk);
    });
    // Append is found by its object name.
    ClickButton(d.findChild<QPushButton*>("AppendBtn"));
    return int(mrCancel);
  });
  auto* schema = CreateForm<TfmSchemaEdit>(nullptr);
  schema->ShowModal();
  schema->Free();
  EXPECT_EQ(script.pending(), 0);

  // The mapping editor captions its target list by the import kind.
  QFile sch(mm + "/LEADS.SCH");
  ASSERT_TRUE(sch.open(QIODevice::WriteOnly));
  sch.write("[LEADS]\r\nFiletype=VARYING\r\nField1=LAST,CHAR,20,00,0\r\n");
  sch.close();
  // Tag 0 is a mass mailing import and 1 a client import; the handler reads tag by reference while
  // this pass's value still holds, since ShowModal returns within the pass.
  for (int tag : {0, 1}) {
    script.expect<TfmMapEdit>([&](TfmMapEdit& d) {
      const TFieldRow rows[] = {
          {.window = "TfmMapEdit", .box = "TargetList", .caption = tag == 0 ? "&Mass Mailing Fields" : "Cl&ient Fields"},
          {.window = "TfmMapEdit", .box = "ImportList", .caption = "&Import Fields"},
          {.window = "TfmMapEdit", .box = "MapList", .caption = "&Field Maps"},
          {.window = "TfmMapEdit", .box = "AddBtn", .caption = "&Add"},
          {.window = "TfmMapEdit", .box = "RemoveBtn", .caption = "&Remove", .hint = "Remove Selected Field Mapping"},
          {.window = "TfmMapEdit", .box = "EditBtn", .caption = "&Edit", .hint = "Change Select Field Mapping"},
          {.window = "TfmMapEdit", .box = "SaveBtn", .caption = "&Save", .hint = "Update/Create Mapping File (.MAP)"},
      };
      for (const TFieldRow& r : rows) DriveField(&d, r);
      EXPECT_EQ(d.TargetLabel->text().toStdString(), tag == 0 ? "&Mass Mailing Fields" : "Cl&ient Fields");
      EXPECT_EQ(d.ImportList->count(), 1) << "the schema's fields";
      return int(mrCancel);
    });
    auto* map = CreateForm<TfmMapEdit>(nullptr);
    map->Tag = tag;
    map->SchemaFileName = mm + "/LEADS.SCH";
    map->ShowModal();
    map->Free();
  }
  EXPECT_EQ(script.pending(), 0);

  // The import window shows the target's name in upper case.
  ASSERT_FALSE(CreateMassMailTable("Fall Leads", nullptr, "dbMM"));
  script.expect<TfmMMImport>([&](TfmMMImport& d) {
    const TFieldRow rows[] = {
        {.window = "TfmMMImport", .box = "ToLabel", .opens = "FALL LEADS", .rule = "the target in upper case"},
        {.window = "TfmMMImport", .box = "OKBtn", .caption = "&OK", .hint = "Start The Import"},
        {.window = "TfmMMImport", .box = "CancelBtn", .caption = "&Cancel"},
    };
    for (const TFieldRow& r : rows) DriveField(&d, r);
    EXPECT_EQ(d.windowTitle(), "Mass Mailing Import");
    return int(mrCancel);
  });
  // The open list is handed to the import window as its target.
  TTable list;
  list.setDatabaseName("dbMM");
  list.setTableName("Fall Leads");
  list.Open();
  auto* import = CreateForm<TfmMMImport>(nullptr);
  import->Tag = 0;
  import->ListTable = &list;
  import->ShowModal();
  import->Free();
  EXPECT_EQ(script.pending(), 0);

  // The launcher of the schema and mapping editors.
  auto* launcher = CreateForm<TfmSchemaMain>(nullptr);
  launcher->show();
  const TFieldRow launcherRows[] = {
      {.window = "TfmSchemaMain", .box = "SchemaBtn", .caption = "&Schema Files"},
      {.window = "TfmSchemaMain", .box = "MappingBtn", .caption = "&Mapping Files"},
  };
  for (const TFieldRow& r : launcherRows) DriveField(launcher, r);
  launcher->Free();

  // The list chooser: the first list chosen.
  script.expect<TfmDBOpen>([&](TfmDBOpen& d) {
    const TFieldRow rows[] = {
        {.window = "TfmDBOpen", .box = "FileNameList", .opens = "Fall Leads", .rule = "sorted, the first chosen"},
        {.window = "TfmDBOpen", .box = "OKBtn", .caption = "&OK"},
        {.window = "TfmDBOpen", .box = "CancelBtn", .caption = "&Cancel"},
    };
    for (const TFieldRow& r : rows) DriveField(&d, r);
    EXPECT_EQ(d.windowTitle(), "Mass Mailing - Open");
    return int(mrCancel);
  });
  // Opens the list chooser as a modal window, which the handler above drives.
  PickMassMailTable(" Open", nullptr);
  EXPECT_EQ(script.pending(), 0);
}

}  // namespace
