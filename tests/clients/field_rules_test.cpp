// What each field of the person editors and the agent record does while a
// user types into it and leaves it, as one table of cases per window: the
// box is chosen by its component name, typed into key by key (or its list
// stepped through with the arrow keys), left with Tab, and the row saved
// through the window's own Save; what the table then holds is compared with
// the case's expectation (letter case, maximum length, edit masks, the rules
// run on leaving a box, the defaults of a new row).
#include <QApplication>
#include <QComboBox>
#include <QStackedWidget>
#include <QTabWidget>

#include "client_fixture.h"
#include "clients/agent_setup/agent_setup_dialog.h"
#include "clients/dependents/depend_edit.h"
#include "clients/dependents/dependents.h"
#include "core/startup/app_state.h"
#include "platform/ui/data_controls.h"
#include "support/user_actions.h"

using namespace clients_test;

namespace {

// One user action on a box and what it leaves in the saved row.
enum class Do {
  Type,    // type the input key by key, then Tab
  Pick,    // step through the list with Down/Up until the input shows, then Tab
  Click,   // click the box (a check box)
  Stored,  // nothing: the row holds `stored` in `column` (a rule another case ran)
};
struct TFieldCase {
  Do action;
  const char* box;  // component name
  const char* input;
  const char* column;
  const char* stored;
  const char* rule;  // why, in the words of the window's own rules
};

void PrintTo(const TFieldCase& c, std::ostream* os) { *os << c.box << " / " << c.column << ": " << c.rule; }

// Brings the tab page holding the box to the front, as a user clicks it.
void ShowPageOf(QWidget* box) {
  for (QWidget* w = box; w && w->parentWidget(); w = w->parentWidget())
    if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(w);
}

void Focus(QWidget* box) {
  ShowPageOf(box);
  QApplication::setActiveWindow(box->window());
  box->setFocus(Qt::TabFocusReason);
  settle();
}

void Leave(QWidget* box) {
  QWidget* focused = QApplication::focusWidget();
  PressKey(focused ? focused : box, Qt::Key_Tab);
  settle();
}

// Does one case on a window; false (with the failure reported) when the box
// is missing or the list has no such item.
void Drive(QWidget* form, const TFieldCase& c) {
  SCOPED_TRACE(testing::PrintToString(c));
  if (c.action == Do::Stored) return;
  QWidget* box = form->findChild<QWidget*>(QLatin1String(c.box));
  ASSERT_NE(box, nullptr) << "no box " << c.box;
  Focus(box);
  ASSERT_TRUE(box->hasFocus() || box->isAncestorOf(QApplication::focusWidget())) << c.box << " takes no focus";
  switch (c.action) {
    case Do::Type:
      if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) e->selectAll();
      TypeKeys(QApplication::focusWidget(), QString::fromUtf8(c.input));
      Leave(box);
      break;
    case Do::Pick: {
      auto* combo = qobject_cast<QComboBox*>(box);
      ASSERT_NE(combo, nullptr);
      const int want = combo->findText(QString::fromUtf8(c.input));
      ASSERT_GE(want, 0) << "no item " << c.input;
      for (int guard = 0; combo->currentIndex() != want && guard < combo->count() + 1; ++guard)
        PressKey(combo, combo->currentIndex() < want ? Qt::Key_Down : Qt::Key_Up);
      EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.input));
      Leave(box);
      break;
    }
    case Do::Click:
      user_actions::SendMouse(box, QEvent::MouseButtonPress, QPoint(6, box->height() / 2), Qt::LeftButton);
      user_actions::SendMouse(box, QEvent::MouseButtonRelease, QPoint(6, box->height() / 2), Qt::NoButton);
      settle();
      break;
    case Do::Stored: break;
  }
}

// The stored row's columns against the cases.
void ExpectStored(const TDataSet& row, const std::vector<TFieldCase>& cases) {
  for (const TFieldCase& c : cases) {
    if (!*c.column) continue;
    SCOPED_TRACE(testing::PrintToString(c));
    EXPECT_EQ(row.FieldByName(QLatin1String(c.column))->AsString(), QString::fromUtf8(c.stored));
  }
}

const char* const k30 = "Abcdefghijklmnopqrstuvwxyz1234";                    // 30 characters
const char* const k45 = "Abcdefghijklmnopqrstuvwxyz1234567890abcdefghi";     // 45 characters

// The fields of a person's row (a client or a dependent) that both editors
// share, typed in the order a user fills them.
std::vector<TFieldCase> PersonCases() {
  return {
      {Do::Type, "DBLastName", k30, "LastName", "Abcdefghijklmnopqrstuvwxy", "Last Name: at most 25 characters"},
      {Do::Type, "DBFirstName", "Bartholomew Jonas", "FirstName", "Bartholomew Jon", "First Name: at most 15 characters"},
      {Do::Stored, "", "", "Greeting", "Bartholomew Jon", "leaving First Name of a new row copies it into Greeting"},
      {Do::Type, "DBMI", "qz", "MI", "Q", "middle initial: one letter, upper case"},
      {Do::Type, "DBCompany", k45, "Company", "Abcdefghijklmnopqrstuvwxyz1234567890abcd", "Company: at most 40 characters"},
      {Do::Type, "DBAddress1", k45, "Address1", "Abcdefghijklmnopqrstuvwxyz123456789", "Address: at most 35 characters"},
      {Do::Type, "DBZipCode", "62701", "ZipCode", "62701", "Zip: five digits"},
      {Do::Stored, "", "", "State", "IL", "leaving Zip looks the code up: State from ZIPCODE"},
      {Do::Type, "DBCity", k30, "City", "Abcdefghijklmnopqrstuvwxy", "City (typed after the look-up): at most 25 characters"},
      {Do::Type, "DBPlusFour", "12345", "PlusFour", "1234", "Plus Four: four digits"},
      {Do::Type, "DBSSN", "123456789", "SSN", "123-45-6789", "social security number stored with its dashes"},
      {Do::Type, "DBTaxId", "987654321", "TaxId", "987654321", "Tax ID stored without its dash"},
      {Do::Type, "DBTag", "vip,golf", "Tag", "VIP,GOLF", "Tag: upper case"},
      {Do::Type, "DBTitle", "Distinguished", "Title", "Distinguish", "Title: at most 11 characters"},
      {Do::Type, "DBHeight", "511", "Height", "5'11\"", "Height: feet, apostrophe, inches, quote"},
      {Do::Type, "DBCustomerNo", "123456789012", "CustomerNo", "1234567890", "Customer #: at most 10 characters"},
      {Do::Pick, "DBSex", "F", "Sex", "F", "sex: the letter M or F"},
      {Do::Pick, "DBStatus", "Inactive", "Status", "I", "status: Inactive stored as I"},
      {Do::Pick, "DBStateCode", "Smoker", "StateCode", "1", "smoker status: Smoker stored as 1"},
      {Do::Pick, "DBAgentName", "Jane Agent", "AgentName", "Jane Agent", "agent: picked from the agents by name"},
      {Do::Type, "DBHome", "5551234567", "Home", "555-123-4567", "phones stored as 999-999-9999"},
      {Do::Type, "DBOffice", "5552223333", "Office", "555-222-3333", "phones stored as 999-999-9999"},
      {Do::Type, "DBOfficeExt", "12345678", "OfficeExt", "123456", "ext.: at most 6 characters"},
      {Do::Pick, "DBPreferredPhoneName", "Office", "PreferredPhoneName", "Office", "preferred phone: one of the phone names"},
      {Do::Stored, "", "", "PreferredPhone", "555-222-3333", "choosing the preferred phone copies its number"},
      {Do::Type, "DBEmail", k45, "Email", "Abcdefghijklmnopqrstuvwxyz1234567890abcd", "E-Mail: at most 40 characters"},
      {Do::Type, "DBBestCallTime", "Early Morning Or Late", "BestCallTime", "Early Morning O", "best call time: free text, at most 15 characters"},
      {Do::Type, "DBAzipCode", "62701", "AzipCode", "62701", "alternate Zip: five digits"},
      {Do::Type, "DBAstate", "wa", "Astate", "WA", "alternate State: two letters, upper case"},
      {Do::Type, "DBCounty", k30, "County", "Abcdefghijklmnopqrst", "County: at most 20 characters"},
      {Do::Type, "DBDriversLic", k30, "DriversLic", "Abcdefghijklmno", "driver's licence: at most 15 characters"},
      {Do::Type, "DBOccupation", k45, "Occupation", "Abcdefghijklmnopqrstuvwxyz123456789", "Occupation: at most 35 characters"},
  };
}

class FieldRulesTest : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    addZip("62701", "IL", "Springfield");
    TTable a;
    a.setDatabaseName(klds);
    a.setTableName("COMAGENT");
    a.Open();
    for (const char* name : {"Aaron Agent", "Jane Agent"}) {
      a.Append();
      a.FieldByName("Name")->setAsString(name);
      a.Post();
    }
  }
  TTable& stored(const char* table, int id, int dep) {
    row_ = std::make_unique<TTable>();
    row_->setDatabaseName(klds);
    row_->setTableName(table);
    row_->Open();
    EXPECT_TRUE(dep == 0 ? row_->FindKey({id}) : row_->FindKey({id, dep}));
    return *row_;
  }
  std::unique_ptr<TTable> row_;
};

TEST_F(FieldRulesTest, ClientWindow) {
  addClient(1, "Adams", "Al");
  TfmClient* w = open();
  ClickButton(w->AddBtn);
  ASSERT_EQ(w->DBclient.State(), dsInsert);
  // The defaults of a new client, on screen and in the row.
  EXPECT_EQ(w->ComboSex->currentText(), "M");
  EXPECT_EQ(w->ComboStatus->currentText(), "Active");
  EXPECT_EQ(w->ComboAgent->currentText(), "<unassigned>");
  EXPECT_FALSE(w->CheckGroup->isChecked());
  EXPECT_FALSE(w->CheckReportCompany->isChecked());
  std::vector<TFieldCase> cases = PersonCases();
  cases.insert(cases.end(), {
      {Do::Stored, "", "", "Acity", "Springfield", "leaving the alternate Zip looks it up as well"},
      {Do::Type, "DBAaddress1", k45, "Aaddress1", "Abcdefghijklmnopqrstuvwxyz123456789", "alternate address: at most 35 characters"},
      {Do::Type, "DBAssistant", k45, "Assistant", "Abcdefghijklmnopqrstuvwxyz1234567890abcd", "Assistant: at most 40 characters"},
      {Do::Click, "DBEnableGroup", "", "EnableGroup", "True", "Group: a business client"},
      {Do::Stored, "", "", "ReportCompany", "True", "checking Group checks Report Company"},
      {Do::Stored, "", "", "PrintAltAddress", "False", "a new client prints its main address"},
  });
  for (const TFieldCase& c : cases) Drive(w, c);
  ShowPageOf(w->SaveBtn);
  ClickButton(w->SaveBtn);
  ASSERT_EQ(w->DBclient.State(), dsBrowse) << dlg.texts().join("\n").toStdString();
  ExpectStored(stored("CLIENT", w->DBclient.FieldByName("ClientID")->AsInteger(), 0), cases);
}

TEST_F(FieldRulesTest, DependentEditor) {
  addClient(1, "Adams", "Al");
  TfmClient* w = open();
  w->GotoContact(1, 0);
  w->TNclient->setCurrentIndex(cpDependents);
  settle();
  std::vector<TFieldCase> cases = PersonCases();
  // Only the main Zip of a dependent is looked up.
  cases.insert(cases.end(), {
      {Do::Stored, "", "", "Acity", "", "the alternate Zip of a dependent is not looked up"},
      {Do::Type, "DBRelationship", "Second Cousin", "Relationship", "Second Cousi", "Relationship: free text, at most 12 characters"},
      {Do::Pick, "DBProfile", "Employee & Family", "Profile", "Employee & Family", "Profile: one of the fixed items"},
      {Do::Stored, "", "", "ReportCompany", "False", "a new dependent does not report its company"},
  });
  TModalScript script;
  QStringList defaults;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    defaults << f.ComboSex->currentText() << f.ComboStatus->currentText() << f.ComboProfile->currentText()
             << f.Edit("LastName")->text() << f.ComboAgent->currentText();
    for (const TFieldCase& c : cases) Drive(&f, c);
    ClickButton(f.SaveBtn);
    return f.ModalResult();
  });
  w->findChild<QPushButton*>("DependAddBtn")->click();
  settle();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(defaults, (QStringList{"M", "Active", "None", "Adams", "<unassigned>"}));
  ExpectStored(stored("DEPEND", 1, 1), cases);
}

TEST_F(FieldRulesTest, AgentSetup) {
  TTable agent;
  const QString sys = dir.mkdir("sys");
  schema::CreateTables(sys, {schema::FindTableDef("AGENT")});
  Session.AddAlias("dbSYS", sys);
  TAppState st;
  st.StartupIni = std::make_unique<TIniFile>(dir.file("STARTUP.INI"));
  st.UserIni = std::make_unique<TIniFile>(dir.file("ZOZUV.INI"));
  st.UserIni->WriteString("Directories", "Data", klds);
  st.UserIni->WriteString("Directories", "MassMail", dir.mkdir("mm"));
  auto* d = CreateForm<TfmAgentSetup>(nullptr, &st);
  d->show();
  settle();
  const std::vector<TFieldCase> cases = {
      {Do::Type, "DBEditCompany", k45, "Company", "Abcdefghijklmnopqrstuvwxyz1234567890abcd", "Company Name: at most 40 characters"},
      {Do::Type, "DBEditAddress", k45, "Address", "Abcdefghijklmnopqrstuvwxyz1234567890abcd", "Address: at most 40 characters"},
      {Do::Type, "DBEditCity", k30, "City", "Abcdefghijklmnopqrstuvwxy", "City: at most 25 characters"},
      {Do::Type, "DBEditState", "il", "State", "IL", "State: typed in upper case"},
      {Do::Type, "DBEditZipCode", "6270123", "ZipCode", "62701", "Zip: five digits"},
      {Do::Type, "DBEditPlusFour", "12345", "PlusFour", "1234", "+4: four digits, mask characters not stored"},
  };
  for (const TFieldCase& c : cases) Drive(d, c);
  EXPECT_EQ(d->findChild<QLineEdit*>("DBEditState")->text(), "IL") << "upper case while typing";
  ClickButton(d->SaveBtn);
  EXPECT_EQ(d->ModalResult(), mrOk) << dlg.texts().join("\n").toStdString();
  d->Free();
  agent.setDatabaseName(sys);
  agent.setTableName("AGENT");
  agent.Open();
  agent.First();
  ExpectStored(agent, cases);
}

}  // namespace
