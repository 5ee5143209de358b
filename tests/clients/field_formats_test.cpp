// How the person editors show what a row holds and what a user types into
// the boxes whose columns have a display format or an edit mask, one table
// of field rules per window: the box shows the stored value in its display
// form while the user is elsewhere and in its edit form while the user is
// in it; typed keys go through the box's mask and land in the column as the
// window's rules store them; a new row opens with its defaults.
#include <QRegularExpression>

#include "client_fixture.h"
#include "clients/dependents/depend_edit.h"
#include "clients/dependents/dependents.h"
#include "support/window_fields.h"

using namespace clients_test;
using namespace window_fields;

namespace {

// A stored value for a column, as the rows below write it (dates m/d/yyyy,
// a time stamp "m/d/yyyy h:nn").
void Store(TField* f, const QString& text) {
  // Only a time stamp, a DateTime column whose text has a space, is parsed with the "M/d/yyyy
  // H:mm" pattern, so "3/5/2024 14:20" becomes March 5, 2024 at 14:20; plain dates such as
  // "7/4/1960" and all other values go through the column's own string conversion.
  if (f->DataType() == ftDateTime && text.contains(QLatin1Char(' ')))
    f->setAsDateTime(QDateTime::fromString(text, QStringLiteral("M/d/yyyy H:mm")));
  else
    f->setAsString(text);
}

// The values of the rules' `stored` column written into a row of a table.
void StoreRules(const QString& folder, const char* table, std::initializer_list<QVariant> key,
                const std::vector<TFieldRule>& rules) {
  // Opens its own table on the folder rather than using a window's dataset, so the values are in
  // the stored row before any window reads it.
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(QLatin1String(table));
  t.Open();
  // If the key is not found, ASSERT_TRUE returns from this helper only and the row is left
  // unwritten; the calling test goes on and fails on what it then sees.
  ASSERT_TRUE(t.FindKey(key));
  t.Edit();
  for (const TFieldRule& r : rules)
    if (*r.stored) Store(t.FieldByName(QLatin1String(r.field)), QString::fromUtf8(r.stored));
  // The edit must be posted for the values to reach the table that the window later opens.
  t.Post();
}

// The columns that both person editors show in a display form.
const std::vector<TFieldRule> kPersonShown = {
    {.box = "DBWeight", .field = "Weight", .stored = "180", .shows = "180 lbs", .edits = "180",
     .rule = "Weight: shown \"### lbs.\" (the point stands for decimals, of which there are none)"},
    {.box = "DBDOB", .field = "DOB", .stored = "7/4/1960", .shows = "Jul 4, 1960", .edits = "7/4/1960",
     .rule = "birth date: shown mmm d, yyyy"},
    {.box = "DBAnniversary", .field = "Anniversary", .stored = "6/15/1985", .shows = "Jun 15, 1985",
     .edits = "6/15/1985", .rule = "anniversary: shown mmm d, yyyy"},
    {.box = "DBLastChanged", .field = "LastChanged", .stored = "3/5/2024 14:20", .shows = "03/05/2024",
     .edits = "03/05/2024", .rule = "last changed: shown mm/dd/yyyy, not to be typed over"},
    {.box = "DBGrossIncome", .field = "GrossIncome", .stored = "52500", .shows = "$52,500.00", .edits = "52500.00",
     .rule = "gross income: dollar sign, thousands separators, two decimals"},
    {.box = "DBHome", .field = "Home", .stored = "555-123-4567", .shows = "555-123-4567", .rule = "phones 999-999-9999"},
    {.box = "DBFax", .field = "Fax", .stored = "555-765-4321", .shows = "555-765-4321", .rule = "phones 999-999-9999"},
    {.box = "DBSSN", .field = "SSN", .stored = "123-45-6789", .shows = "123-45-6789",
     .rule = "social security number stored with its dashes"},
    {.box = "DBTaxId", .field = "TaxId", .stored = "987654321", .shows = "98-7654321",
     .rule = "tax id shown 99-9999999, stored without the dash"},
    {.box = "DBHeight", .field = "Height", .stored = "5'11\"", .shows = "5'11\"", .rule = "height 9'99\""},
    {.box = "DBZipCode", .field = "ZipCode", .stored = "62701", .shows = "62701", .rule = "zip 99999"},
};

// Typed key by key: every phone and ZIP box takes its mask.
const std::vector<TFieldRule> kPersonTyped = {
    {.box = "DBFax", .field = "Fax", .typed = "5551112222", .after = "555-111-2222", .saved = "555-111-2222",
     .rule = "phones typed through !999-999-9999;1;_"},
    {.box = "DBCellular", .field = "Cellular", .typed = "5553334444", .after = "555-333-4444",
     .saved = "555-333-4444", .rule = "phones typed through !999-999-9999;1;_"},
    {.box = "DBPager", .field = "Pager", .typed = "5555556666", .after = "555-555-6666", .saved = "555-555-6666",
     .rule = "phones typed through !999-999-9999;1;_"},
    {.box = "DBExtra1", .field = "Extra1", .typed = "5557778888", .after = "555-777-8888", .saved = "555-777-8888",
     .rule = "phones typed through !999-999-9999;1;_"},
    {.box = "DBExtra2", .field = "Extra2", .typed = "5559990000", .after = "555-999-0000", .saved = "555-999-0000",
     .rule = "phones typed through !999-999-9999;1;_"},
    {.box = "DBAplusFour", .field = "AplusFour", .typed = "98765", .after = "9876", .saved = "9876",
     .rule = "alternate plus four: four digits"},
    {.box = "DBWeight", .field = "Weight", .typed = "215", .after = "215 lbs", .saved = "215",
     .rule = "Weight: typed as a number, shown ### lbs. once left"},
    {.box = "DBDOB", .field = "DOB", .typed = "2/29/1964", .after = "Feb 29, 1964", .saved = "2/29/1964",
     .rule = "birth date: typed m/d/yyyy, shown mmm d, yyyy once left"},
    {.box = "DBGrossIncome", .field = "GrossIncome", .typed = "1234.5", .after = "$1,234.50", .saved = "1234.5",
     .rule = "gross income: typed as a number, shown in dollars once left"},
};

// Date columns are formatted M/d/yyyy without leading zeros so they compare with the rules' text,
// e.g. "2/29/1964"; any other column is compared as its AsString, so Weight must read "215" and
// GrossIncome "1234.5".
QString Saved(const TDataSet& row, const TFieldRule& r) {
  TField* f = row.FieldByName(QLatin1String(r.field));
  return f->DataType() == ftDate ? f->AsDate().toString(QStringLiteral("M/d/yyyy")) : f->AsString();
}

void ExpectSaved(const TDataSet& row, const std::vector<TFieldRule>& rules) {
  for (const TFieldRule& r : rules) {
    // Rules without a `saved` value only check what the box shows, not what is stored.
    if (!*r.saved) continue;
    // The whole rule is printed with any failure below, so the failing box and its rule text are
    // named.
    SCOPED_TRACE(testing::PrintToString(r));
    EXPECT_EQ(Saved(row, r), QString::fromUtf8(r.saved));
  }
}

class FieldFormatsTest : public ClientWindowTest {
 protected:
  // Opens a fresh table on the test folder so the check reads what was posted, not what the
  // window's dataset still holds; a missing key is reported by EXPECT_TRUE, but the table is still
  // returned.
  std::unique_ptr<TTable> reread(const char* table, std::initializer_list<QVariant> key) {
    auto t = std::make_unique<TTable>();
    t->setDatabaseName(klds);
    t->setTableName(QLatin1String(table));
    t->Open();
    EXPECT_TRUE(t->FindKey(key));
    return t;
  }
};

// The values are stored before the window opens, so each box shows them in its display form from
// the start.
TEST_F(FieldFormatsTest, ClientWindowShowsStoredValuesInTheirFormats) {
  addClient(1, "Adams", "Al");
  StoreRules(klds, "CLIENT", {1}, kPersonShown);
  TfmClient* w = open();
  for (const TFieldRule& r : kPersonShown) ExpectShows(*w, r);
  // The age is worked out from the birth date and shown ##.##.
  const QString age = Shows(Box(*w, "DBCalc_aged"));
  // Only the shape of the age is checked, two digits, a point and two more (e.g. "63.75"), since
  // the number depends on the current date.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{2}\\.\\d{2}$")).match(age).hasMatch()) << age.toStdString();
  // Looking only does not change the row.
  EXPECT_EQ(w->DBclient.State(), dsBrowse);
}

// Each rule types its keys, leaves the box and checks the `after` text; the saved values are then
// checked against a reread of the row.
TEST_F(FieldFormatsTest, ClientWindowTypesThroughItsMasksAndFormats) {
  addClient(1, "Adams", "Al");
  TfmClient* w = open();
  for (const TFieldRule& r : kPersonTyped) TypeAndExpect(*w, r);
  // The save button's page is brought forward before the click.
  ShowPageOf(w->SaveBtn);
  ClickButton(w->SaveBtn);
  // If the post is refused, the row stays in edit state and the texts of the dialogs shown are
  // printed to tell why.
  ASSERT_EQ(w->DBclient.State(), dsBrowse) << dlg.texts().join("\n").toStdString();
  ExpectSaved(*reread("CLIENT", {1}), kPersonTyped);
}

TEST_F(FieldFormatsTest, ANewClientOpensWithItsDefaults) {
  addClient(1, "Adams", "Al");
  TfmClient* w = open();
  ClickButton(w->AddBtn);
  // `opens` is what the box shows on a new row, `saved` what lands in the column: Status shows
  // "Active" but stores "A", and the check boxes show "[ ]" but store "False".
  const TFieldRule rules[] = {
      {.box = "DBPreferredPhoneName", .field = "PreferredPhoneName", .opens = "Home", .saved = "Home"},
      {.box = "DBSex", .field = "Sex", .opens = "M", .saved = "M"},
      {.box = "DBStatus", .field = "Status", .opens = "Active", .saved = "A"},
      {.box = "DBEnableGroup", .field = "EnableGroup", .opens = "[ ]", .saved = "False"},
      {.box = "DBReportCompany", .field = "ReportCompany", .opens = "[ ]", .saved = "False"},
      {.box = "DBPrintAltAddress", .field = "PrintAltAddress", .opens = "[ ]", .saved = "False"},
      {.box = "DBAgentName", .field = "AgentName", .opens = "<unassigned>", .saved = ""},
      {.box = "DBCalc_aged", .field = "Calc_aged", .opens = "0", .rule = "the age box shows 0"},
  };
  // The defaults are checked before anything is typed, while the row is still fresh from AddBtn.
  for (const TFieldRule& r : rules) ExpectOpens(*w, r);
  // Only the last name is typed before saving; every other column keeps its default.
  TypeOver(Box(*w, "DBLastName"), "Baker");
  ClickButton(w->SaveBtn);
  ASSERT_EQ(w->DBclient.State(), dsBrowse) << dlg.texts().join("\n").toStdString();
  // The new row's ClientID is read from the window's dataset after the post, so the reread finds
  // the row just added.
  auto row = reread("CLIENT", {w->DBclient.FieldByName("ClientID")->AsInteger()});
  // AgentName's empty `saved` and the age box's missing one are skipped here, so only the
  // non-empty stored defaults are compared.
  for (const TFieldRule& r : rules)
    if (*r.saved) EXPECT_EQ(row->FieldByName(QLatin1String(r.field))->AsString(), QString::fromUtf8(r.saved)) << r.box;
}

// The dependent editor over the client's first dependent.
class DependentFormatsTest : public FieldFormatsTest {
 protected:
  // The modal script is set up before the edit button is clicked, because the dependent editor
  // runs modally and the click does not return until it closes; inside, the given action runs and
  // Save closes the editor.
  void editDependent(const std::function<void(TfmDependEdit&)>& act) {
    TfmClient* w = open();
    w->GotoContact(1, 1);
    settle();
    TModalScript script;
    script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
      act(f);
      ClickButton(f.SaveBtn);
      return f.ModalResult();
    });
    w->findChild<QPushButton*>("DependEditBtn")->click();
    settle();
    // No pending step means the dependent editor did open and the script ran.
    EXPECT_EQ(script.pending(), 0);
  }
};

TEST_F(DependentFormatsTest, TheDependentEditorShowsStoredValuesInTheirFormats) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  // The same values are stored into the dependent row keyed by client 1 and dependent 1, so both
  // editors are held to one set of display rules.
  StoreRules(klds, "DEPEND", {1, 1}, kPersonShown);
  editDependent([](TfmDependEdit& f) {
    for (const TFieldRule& r : kPersonShown) ExpectShows(f, r);
  });
}

TEST_F(DependentFormatsTest, TheDependentEditorTypesThroughItsMasksAndFormats) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  editDependent([](TfmDependEdit& f) {
    for (const TFieldRule& r : kPersonTyped) TypeAndExpect(f, r);
  });
  // Saving the typed values must raise no dialog, which would mean a value was refused.
  EXPECT_TRUE(dlg.texts().isEmpty()) << dlg.texts().join("\n").toStdString();
  ExpectSaved(*reread("DEPEND", {1, 1}), kPersonTyped);
}

TEST_F(DependentFormatsTest, TheDependentsGridShowsBirthDatesMmmDYyyy) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  // Only the birth date is stored; the grid's column 4 should turn "12/1/1990" into "Dec 1, 1990".
  StoreRules(klds, "DEPEND", {1, 1}, {{.field = "DOB", .stored = "12/1/1990"}});
  TfmClient* w = open();
  // The grid is filled when its page is shown, so the tab is changed and events settled before
  // rows are counted.
  w->TNclient->setCurrentIndex(cpDependents);
  settle();
  ASSERT_GE(w->DependentList->rowCount(), 1);
  EXPECT_EQ(w->DependentList->item(0, 4)->text(), "Dec 1, 1990");
}

// A family member's social security number is stored with its two dashes,
// as the dependent's is.
TEST_F(DependentFormatsTest, AFamilyMembersSocialSecurityNumberIsTypedThroughItsMask) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  const TFieldRule rules[] = {
      {.box = "DBLastName", .field = "LastName", .typed = "Adams", .saved = "Adams"},
      {.box = "DBFirstName", .field = "FirstName", .typed = "Cal", .saved = "Cal"},
      {.box = "DBSSN", .field = "SSN", .typed = "123456789", .after = "123-45-6789", .saved = "123-45-6789",
       .rule = "family member's SSN stored with its two dashes"},
  };
  editDependent([&](TfmDependEdit& f) {
    // The dependent editor is turned to page 3 before FamilyAddBtn is clicked.
    f.PageControl->setCurrentIndex(3);
    settle();
    // A second, nested script handles the family member editor, which opens modally from inside
    // the dependent editor's own script.
    TModalScript family;
    family.expect<TfmFamilyEdit>([&](TfmFamilyEdit& e) {
      for (const TFieldRule& r : rules) TypeAndExpect(e, r);
      ClickButton(e.SaveBtn);
      return e.ModalResult();
    });
    f.findChild<QPushButton*>("FamilyAddBtn")->click();
    settle();
    EXPECT_EQ(family.pending(), 0);
  });
  // The family member row is keyed by client, dependent and the typed last and first names.
  auto row = reread("FMEMBERS", {1, 1, "Adams", "Cal"});
  // Every rule here has a `saved` value, so all three are compared with no skipping.
  for (const TFieldRule& r : rules) EXPECT_EQ(row->FieldByName(QLatin1String(r.field))->AsString(), r.saved);
}

}  // namespace
