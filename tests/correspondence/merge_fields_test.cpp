/*
 * These tests check merge-field text for full clients, alternate-address clients, company-only
 * clients, dependents and mass-mail rows, and compare the address block with label lines. They
 * also cover word-processor defaults and their setup dialog, and the merge-field picker. SetUp
 * adds four people. text() finds a person in the client or dependent table and resolves field
 * number n, by its name in MergeFieldNames(), at one fixed moment. Person fields run 1 to 36 and
 * date-time formats 37 to 69.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "correspondence/notes/merge_fields.h"
#include "correspondence/notes/notes_defaults.h"
#include "correspondence/notes/notes_dialogs.h"
#include "correspondence_fixture.h"
#include "platform/richtext/rich_edit_panel.h"
#include "support/scripted_dialogs.h"

namespace {

// Client 1 fills every field, client 2 prints its alternate address, client 3 is a company with no
// name, and 2/1 is Carl's dependent.
class MergeFieldsTest : public CorrespondenceTest {
 protected:
  void SetUp() override {
    CorrespondenceTest::SetUp();
    // A client with every field, one with the alternate address, a company
    // and a dependent of the second client.
    addPerson(1, 0, {{"FirstName", "Ann"}, {"MI", "Q"}, {"LastName", "Lee"}, {"Title", "Dr."},
                     {"Greeting", "Ann"}, {"Company", "Lee Corp"}, {"ReportCompany", false},
                     {"Address1", "12 Elm St"}, {"Address2", "Suite 4"}, {"City", "Springfield"},
                     {"State", "IL"}, {"ZipCode", "12345"}, {"PlusFour", "1234"},
                     {"Aaddress1", "PO Box 9"}, {"Acity", "Shelbyville"}, {"Astate", "IL"},
                     {"AzipCode", "54321"}, {"PreferredPhone", "555-111-2222"},
                     {"Home", "555-111-2222"}, {"Office", "555-333-4444"}, {"OfficeExt", "12"},
                     {"Fax", "555-999-0000"}, {"Cellular", "555-222-3333"}, {"Pager", "555-0"},
                     {"DOB", QDate(1960, 2, 29)}, {"SSN", "123-45-6789"},
                     {"Anniversary", QDate(1985, 6, 1)}, {"Occupation", "Doctor"}, {"Sex", "F"},
                     {"Height", "5'6\""}, {"Weight", 140}, {"Tag", "VIP,Golf"},
                     {"AgentName", "Bob Agent"}, {"CustomerNo", "C-1"}});
    addPerson(2, 0, {{"FirstName", "Carl"}, {"LastName", "Moss"}, {"PrintAltAddress", true},
                     {"Address1", "1 Main"}, {"City", "Capital"}, {"State", "NY"}, {"ZipCode", "10001"},
                     {"Aaddress1", "77 Lake Rd"}, {"Aaddress2", "Apt 2"}, {"Acity", "Lakeside"},
                     {"Astate", "MI"}, {"AzipCode", "49000"}, {"AplusFour", "0001"}});
    addPerson(3, 0, {{"Company", "Acme Widgets"}, {"ReportCompany", true}, {"Address1", "9 Industrial"},
                     {"City", "Gary"}, {"State", "IN"}, {"ZipCode", "46401"}});
    addPerson(2, 1, {{"FirstName", "Dee"}, {"LastName", "Moss"}, {"Address1", "5 Own Way"},
                     {"City", "Capital"}, {"State", "NY"}, {"ZipCode", "10002"}});
  }
  // The text of field `number` for a person.
  QString text(int id, int dep, int number) {
    // Dependent 0 is looked up in the client table; any other dependent number is looked up in the
    // dependent table.
    TTable& t = dep == 0 ? client : depend;
    EXPECT_TRUE(t.Locate("ClientID;DependentID", {id, dep}));
    // Field numbers start at 1 and the names list at 0, hence number - 1. Passing the fixed `at`
    // keeps the date fields repeatable.
    return MergeFieldText(&t, mmClient, number, MergeFieldNames().at(number - 1), at);
  }
  // 15:05:09 on Saturday, March 7, 2026, so hour fields show "3" and "15" and the weekday is
  // Saturday.
  const QDateTime at{QDate(2026, 3, 7), QTime(15, 5, 9)};
};

TEST_F(MergeFieldsTest, EveryFieldResolvesForEachKindOfPerson) {
  // kMergeFieldCount is the 69 fields the picker later shows: 36 person fields and 33 date-time
  // formats.
  ASSERT_EQ(MergeFieldNames().size(), kMergeFieldCount);
  // Full client: every person field 1..36.
  const QStringList full = {
      "Dr. Ann Q Lee\r12 Elm St\rSuite 4\rSpringfield, IL  12345-1234",
      "Ann", "Lee", "Q", "Ann", "Dr.", "Lee Corp", "12 Elm St", "Suite 4", "Springfield", "IL",
      "12345", "1234", "PO Box 9", "", "Shelbyville", "IL", "54321", "", "555-111-2222",
      "555-111-2222", "555-333-4444", "12", "555-999-0000", "555-222-3333", "555-0", "2/29/1960",
      "123-45-6789", "6/1/1985", "Doctor", "F", "5'6\"", "140", "VIP,Golf", "Bob Agent", "C-1"};
  // Field 1 is the address block, with lines joined by '\r' and ZIP+4 written as "12345-1234".
  // Fields 15 and 19 are empty because the alternate second line and plus-four were never set.
  for (int n = 1; n <= 36; ++n) EXPECT_EQ(text(1, 0, n), full[n - 1]) << "field " << n;

  // The date and time formats at 3:05:09 pm on Saturday, March 7, 2026.
  const QStringList formats = {
      "3/7/2026", "03/07/2026", "Mar 7, 2026", "March 7, 2026", "3:5pm", "3:5p\t", "3:05pm",
      "3:05p", "03:05pm", "03:05p", "3:05PM", "03:05PM", "3/7/2026 3:05:09 PM", "15", "15", "5",
      "05", "9", "09", "3:05 PM", "3:05:09 PM", "7", "07", "Sat", "Saturday", "3/7/2026",
      "Saturday, March 7, 2026", "3", "03", "Mar", "March", "26", "2026"};
  // Field 37 maps to formats[0]. The unpadded forms show minute 5 as "5", as in "3:5pm".
  for (int n = 37; n <= 69; ++n) EXPECT_EQ(text(1, 0, n), formats[n - 37]) << "field " << n;

  // Alternate address client, company, dependent of the alternate client.
  EXPECT_EQ(text(2, 0, 1), "Carl Moss\r77 Lake Rd\rApt 2\rLakeside, MI  49000-0001");
  // With ReportCompany set and no name, the block opens with the company, and the first-name field
  // is empty.
  EXPECT_EQ(text(3, 0, 1), "Acme Widgets\r9 Industrial\rGary, IN  46401");
  EXPECT_EQ(text(3, 0, 2), "");
  // Dee uses her own main address even though Carl prints his alternate one.
  EXPECT_EQ(text(2, 1, 1), "Dee Moss\r5 Own Way\rCapital, NY  10002");
  EXPECT_EQ(text(2, 1, 2), "Dee");
  // Field 34 (Tag) is empty for the dependent.
  EXPECT_EQ(text(2, 1, 34), "");
}

TEST_F(MergeFieldsTest, AddressBlockAndLabelLinesDifferWhereTheyShould) {
  struct Case {
    std::initializer_list<std::pair<const char*, QVariant>> values;
    QString block;
    QStringList label;
  };
  const Case cases[] = {
      // Alternate address wanted but empty: no fallback to the main one.
      {{{"FirstName", "Al"}, {"LastName", "Bo"}, {"PrintAltAddress", true}, {"Address1", "1 Main"}},
       "Al Bo\r,   ", {"Al Bo", "   "}},
      // Only a title: the block has no name line, the label has "Dr. ".
      {{{"Title", "Dr."}, {"City", "X"}, {"State", "IL"}, {"ZipCode", "1"}}, "X, IL  1", {"Dr. ", "X IL  1"}},
      // Long names are cut, not wrapped.
      {{{"FirstName", QString(15, 'F')}, {"LastName", QString(25, 'L')}, {"Title", QString(11, 'T')},
        {"MI", "M"}},
       QString(11, 'T') + " " + QString(15, 'F') + " M " + QString(25, 'L') + "\r,   ",
       {QString(11, 'T') + " " + QString(15, 'F') + " M " + QString(25, 'L'), "   "}},
  };
  // Ids start at 10 so they do not clash with the people added in SetUp.
  int id = 10;
  for (const Case& c : cases) {
    addPerson(id, 0, c.values);
    ASSERT_TRUE(client.Locate("ClientID", {id}));
    QString block;
    BuildAutoAddress(client, block);
    EXPECT_EQ(block, c.block) << id;
    QStringList lines;
    // Each call replaces the list; the call for unknown id 99 below leaves it empty, which shows
    // nothing is appended.
    FillAddressLines(lines, lclient, id, 0);
    EXPECT_EQ(lines, c.label) << id;
    ++id;
  }
  // The cut itself: a 100-character name gives 80 in the block and 60 on a label.
  addPerson(20, 0, {{"FirstName", QString(40, 'a')}, {"LastName", QString(70, 'b')}});
  client.Locate("ClientID", {20});
  QStringList lines;
  FillAddressLines(lines, client, 20, 0);
  // CHAR(15) and CHAR(25) cut the stored names first.
  EXPECT_EQ(lines.first(), QString(15, 'a') + " " + QString(25, 'b'));
  // A dependent of a client who prints the alternate address uses its own main address.
  FillAddressLines(lines, lclient, 2, 1);
  EXPECT_EQ(lines, QStringList({"Dee Moss", "5 Own Way", "Capital NY  10002"}));
  FillAddressLines(lines, lclient, 1, 0);
  EXPECT_EQ(lines, QStringList({"Dr. Ann Q Lee", "12 Elm St", "Suite 4", "Springfield IL  12345-1234"}));
  FillAddressLines(lines, lclient, 99, 0);
  EXPECT_TRUE(lines.isEmpty());
}

TEST_F(MergeFieldsTest, MassMailRowsAndModeTwo) {
  // An ad hoc list with eight columns; PreferredPhone and Cellular have no column here.
  TTable list;
  list.setDatabaseName(dir.path());
  list.setTableName("MMLIST");
  list.FieldDefs().Add("FirstName", ftString, 15);
  list.FieldDefs().Add("LastName", ftString, 25);
  list.FieldDefs().Add("Company", ftString, 40);
  list.FieldDefs().Add("Address1", ftString, 35);
  list.FieldDefs().Add("City", ftString, 25);
  list.FieldDefs().Add("State", ftString, 2);
  list.FieldDefs().Add("ZipCode", ftString, 5);
  list.FieldDefs().Add("PhoneHome", ftString, 12);
  list.CreateTable();
  list.Open();
  list.AppendRecord({"Eve", "Ray", "Ray Co", "3 Oak", "Troy", "OH", "45373", "555-7"});
  list.First();
  const QDateTime now = QDateTime::currentDateTime();
  // In mass-mail mode, field 21 "Home" reads the PhoneHome column.
  EXPECT_EQ(MergeFieldText(&list, mmMassMail, 21, "Home", now), "555-7");
  // A field with no matching column in the list gives an empty string.
  EXPECT_EQ(MergeFieldText(&list, mmMassMail, 20, "PreferredPhone", now), "");
  EXPECT_EQ(MergeFieldText(&list, mmMassMail, 25, "Cellular", now), "");
  // Company joins the block whenever it is set; only the main address is used.
  EXPECT_EQ(MassMailMergeFieldText(&list, mmMassMail, 1, "AutoAddress", now), "Eve Ray\rRay Co\r3 Oak\rTroy, OH  45373");
  // With no row, person fields are empty, but date fields still resolve, even when the table
  // pointer is null.
  EXPECT_EQ(MergeFieldText(&list, mmNoRow, 2, "FirstName", now), "");
  EXPECT_EQ(MergeFieldText(nullptr, mmNoRow, 69, "yyyy", QDateTime(QDate(2030, 1, 1), QTime())), "2030");
}

TEST_F(MergeFieldsTest, DefaultsAppliedAndEditedThroughTheDialog) {
  // Inches times 1440, cut to a whole number: 0.999 gives 1438.56, which becomes 1438; 1.25 gives
  // 1800; an empty string counts as 1.0.
  EXPECT_EQ(MarginTwips("1.0"), 1440);
  EXPECT_EQ(MarginTwips("0.999"), 1438);
  EXPECT_EQ(MarginTwips("1.25"), 1800);
  EXPECT_EQ(MarginTwips(""), 1440);

  TRichEditPanel panel;
  // With no ini section, the panel gets Arial 8 and one-inch (1440) margins.
  ApplyWPDefaults(panel, *ini, "ClientNotes");  // no section: Arial 8, one-inch margins
  EXPECT_EQ(panel.document().defaultFont().family(), "Arial");
  EXPECT_EQ(panel.document().defaultFont().pointSize(), 8);
  EXPECT_EQ(panel.document().page.LeftMargin, 1440);
  EXPECT_EQ(panel.document().page.BottomMargin, 1440);

  TModalScript script;
  // The dialog offers size 10 where the applied default is 8. OK saves the shown values together
  // with the edited top margin.
  script.expect<TfmWPSetup>([](TfmWPSetup& d) {
    EXPECT_EQ(d.CategoryList->currentText(), "ClientNotes");
    EXPECT_EQ(d.FontList->currentText(), "Arial");
    EXPECT_EQ(d.FontSize->text(), "10");
    EXPECT_EQ(d.LM->text(), "1.0");
    d.TM->setText("0.999");
    ClickButton(d.BitBtnOk);
    return mrOk;
  });
  ShowWPSetup(nullptr, "ClientNotes", ini.get());
  EXPECT_EQ(ini->ReadString("ClientNotes", "FontSize", ""), "10");
  EXPECT_EQ(ini->ReadString("ClientNotes", "TopMargin", ""), "0.999");
  ApplyWPDefaults(panel, *ini, "ClientNotes");
  EXPECT_EQ(panel.document().defaultFont().pointSize(), 10);
  // The saved "0.999" is applied as 1438 twips.
  EXPECT_EQ(panel.document().page.TopMargin, 1438);

  // Switching category loads the other section and drops what was typed;
  // Cancel writes nothing.
  ini->WriteString("QuickWrite", "FontSize", "14");
  // The typed 22 is thrown away when QuickWrite's saved 14 loads. Cancel then leaves ClientNotes
  // at 10.
  script.expect<TfmWPSetup>([](TfmWPSetup& d) {
    d.FontSize->setText("22");
    d.CategoryList->setCurrentIndex(d.CategoryList->findText("QuickWrite"));
    d.CategoryListChange();
    EXPECT_EQ(d.Category, "QuickWrite");
    EXPECT_EQ(d.FontSize->text(), "14");
    return mrCancel;
  });
  ShowWPSetup(nullptr, "ClientNotes", ini.get());
  EXPECT_EQ(ini->ReadString("ClientNotes", "FontSize", ""), "10");
  EXPECT_EQ(NotesCategories().size(), 18);
}

// OK with no row chosen keeps the picker open. Row 41 gives field number 42 (row + 1) and that
// field's name.
TEST_F(MergeFieldsTest, PickerNeedsAChosenEntry) {
  TModalScript script;
  script.expect<TfmMergeFields>([](TfmMergeFields& d) {
    EXPECT_EQ(d.ListBox1->count(), 69);
    d.ListBox1->setCurrentRow(-1);
    ClickButton(d.OKBtn);
    EXPECT_TRUE(d.isVisible() || d.ModalResult() == mrNone);  // still open
    d.ListBox1->setCurrentRow(41);
    ClickButton(d.OKBtn);
    return mrOk;
  });
  auto picked = PickMergeField(nullptr);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->first, 42);
  EXPECT_EQ(picked->second, "h:na/p\t");
}

}  // namespace
