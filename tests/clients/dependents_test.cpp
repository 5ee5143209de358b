// The client window's dependents page: the dependent editor adds, renames
// and deletes dependents with DEPEND, LCLIENT and the grid in step; family
// members; the fields a new dependent or employee takes from the client.
#include "client_fixture.h"
#include "clients/dependents/depend_edit.h"
#include "clients/dependents/dependents.h"
#include "clients/notes/notes_pane.h"
#include "platform/ui/data_grid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTextCursor>

#include "clients/contact_fields.h"
#include "platform/ui/data_controls.h"

using namespace clients_test;

namespace {

// Helpers that write client and agent rows straight to their tables, open the window on a client's
// Dependents page, and read one grid column.
class DependentsTest : public ClientWindowTest {
 protected:
  // Sets columns of a stored client row.
  void setClient(int id, std::initializer_list<std::pair<const char*, QVariant>> values) {
    TTable c;
    c.setDatabaseName(klds);
    c.setTableName("CLIENT");
    c.Open();
    // ASSERT inside a void helper only ends the helper; the calling test goes on.
    ASSERT_TRUE(c.FindKey({id}));
    c.Edit();
    for (const auto& [field, value] : values) c.FieldByName(field)->setValue(value);
    c.Post();
  }
  // Dependent 0 selects the client itself; settle() lets the page switch fill the grid.
  TfmClient* openOnDependents(int clientId) {
    TfmClient* w = open();
    w->GotoContact(clientId, 0);
    w->TNclient->setCurrentIndex(cpDependents);
    settle();
    return w;
  }
  QPushButton* btn(TfmClient* w, const char* name) { return w->findChild<QPushButton*>(name); }
  void addAgent(const QString& name) {
    TTable a;
    a.setDatabaseName(klds);
    a.setTableName("COMAGENT");
    a.Open();
    a.Append();
    a.FieldByName("Name")->setAsString(name);
    a.Post();
  }
  // Reads the text of one grid column in display order.
  QStringList gridColumn(TfmClient* w, int col) {
    QStringList out;
    for (int r = 0; r < w->DependentList->rowCount(); ++r) out << w->DependentList->item(r, col)->text();
    return out;
  }
  // Types into the editor's boxes and saves.
  static std::function<int(TfmDependEdit&)> typeAndSave(std::vector<std::pair<QString, QString>> values) {
    // values is copied into the handler because the script runs the handler later, while the
    // editor is open. The handler types into each box in order, saves, and returns the editor's
    // modal result.
    return [values](TfmDependEdit& f) {
      for (const auto& [field, text] : values) typeInto(f.Edit(field), text);
      f.SaveBtnClick();
      return f.ModalResult();
    };
  }
};

// Adding copies the client's phones, fax and address into the new dependent, with Home as its
// preferred phone, and writes the DEPEND row, the LCLIENT row and the grid row. Renaming and
// deleting keep all three in step, and the client stays current throughout.
TEST_F(DependentsTest, AddRenameAndDeleteKeepDependLinearTableAndGridInStep) {
  addClient(1, "Adams", "Al");
  setClient(1, {{"Home", "555-111-2222"}, {"Fax", "555-999"}, {"Address1", "1 Elm St"}, {"City", "Salem"},
                {"State", "OR"}, {"ZipCode", "97301"}});
  TfmClient* w = openOnDependents(1);
  EXPECT_EQ(w->DependentList->rowCount(), 1) << "an empty row while there are none";
  EXPECT_FALSE(btn(w, "DependEditBtn")->isEnabled());
  EXPECT_FALSE(btn(w, "DependDeleteBtn")->isEnabled());

  TModalScript script;
  QString caption;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    caption = f.windowTitle();
    // Page 3 holds the family members, which need a saved dependent key.
    EXPECT_FALSE(f.PageControl->isTabEnabled(3)) << "family members wait for the saved row";
    return typeAndSave({{"FirstName", "Beth"}, {"Relationship", "Spouse"}})(f);
  });
  btn(w, "DependAddBtn")->click();
  settle();
  EXPECT_EQ(caption, kDependentInformation);
  EXPECT_EQ(rows("DEPEND", "ClientID, DependentID, LastName, FirstName, Home, PreferredPhone, "
                           "PreferredPhoneName, Fax, Address1, City, Profile, Sex, Status, SearchName"),
            QStringList{"1|1|Adams|Beth|555-111-2222|555-111-2222|Home|555-999|1 Elm St|Salem|None|M|A|Adams Beth "});
  EXPECT_EQ(rows("LCLIENT", "ClientID, DependentID, SearchName"),
            (QStringList{"1|0|Adams Al ", "1|1|Adams Beth "}));
  EXPECT_EQ(gridColumn(w, 1), QStringList{"Beth Adams"});

  // Dependents 1 and 4: the next one is 5.
  addDependent(1, 4, "Zed", "Carl");
  // The grid is refilled by hand after the direct table write.
  w->RefillDependents();
  script.expect<TfmDependEdit>(typeAndSave({{"FirstName", "Dora"}, {"LastName", "Brown"}}));
  btn(w, "DependAddBtn")->click();
  settle();
  EXPECT_EQ(rows("DEPEND", "DependentID, SearchName"),
            (QStringList{"1|Adams Beth ", "4|Zed Carl ", "5|Brown Dora "}));
  // The grid sorts by last then first name (Adams, Brown, Zed), so the IDs show as 1, 5, 4.
  EXPECT_EQ(gridColumn(w, 0), (QStringList{"1", "5", "4"})) << "sorted by last, first name";

  // Rename Beth: the editor works on the selected row.
  w->DependentList->selectRow(0);
  // selectRow raises no click, so the signal is emitted to run the window's handling of a user's
  // click on that row.
  emit w->DependentList->cellClicked(0, 0);
  script.expect<TfmDependEdit>(typeAndSave({{"FirstName", "Bea"}}));
  btn(w, "DependEditBtn")->click();
  settle();
  EXPECT_EQ(rows("LCLIENT", "ClientID, DependentID, SearchName"),
            (QStringList{"1|0|Adams Al ", "1|1|Adams Bea ", "1|4|Zed Carl ", "1|5|Brown Dora "}));
  EXPECT_EQ(gridColumn(w, 1), (QStringList{"Bea Adams", "Dora Brown", "Carl Zed"}));

  // Delete Dora: two questions, then the purge; the others stay.
  w->DependentList->selectRow(1);
  dlg.answer(mrYes);
  dlg.answer(mrYes);
  btn(w, "DependDeleteBtn")->click();
  settle();
  // The last two messages are the plain question and the purge question, which carries the client
  // number, dependent number and grid name.
  EXPECT_EQ(dlg.texts().mid(dlg.texts().size() - 2),
            (QStringList{kDeleteDependentQuestion,
                         QString(kDeletePurgeQuestion).arg(1).arg(5).arg("Dora Brown")}));
  EXPECT_EQ(rows("DEPEND", "DependentID"), (QStringList{"1", "4"}));
  EXPECT_EQ(rows("LCLIENT", "ClientID, DependentID"), (QStringList{"1|0", "1|1", "1|4"}));
  EXPECT_EQ(gridColumn(w, 0), (QStringList{"1", "4"}));
  // After the delete, the window is still on client 1.
  EXPECT_EQ(w->DBclient.FieldByName("ClientID")->AsInteger(), 1);

  // Answering No to the first question deletes nothing.
  dlg.answer(mrNo);
  btn(w, "DependDeleteBtn")->click();
  EXPECT_EQ(rows("DEPEND", "DependentID"), (QStringList{"1", "4"}));
  // No modal window opened outside what the script expected.
  EXPECT_TRUE(script.unexpected().isEmpty());
}

// Every column of the row the editor's pages show: its box, caption and
// column, what the user types or picks, and what DEPEND then holds.
// A client without dependents: the grid under its titles is an empty white
// area (no filler row), and the first dependent shows as the grid's one row.
TEST_F(DependentsTest, AnEmptyGridShowsNoFillerRow) {
  // Samples every second pixel of the empty grid's viewport; finding only the palette's Base
  // colour shows no filler row is painted.
  addClient(1, "Adams", "Al");
  TfmClient* w = openOnDependents(1);
  QTableWidget* grid = w->DependentList;
  // No colour was chosen for the grid: the program's usual (white) base.
  const QColor white = QApplication::palette().color(QPalette::Active, QPalette::Base);
  auto viewportColours = [&] {
    QSet<QRgb> colours;
    const QImage shot = grid->viewport()->grab().toImage();
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2) colours << shot.pixel(x, y);
    return colours;
  };
  ASSERT_GT(grid->viewport()->height(), 40);
  EXPECT_EQ(viewportColours(), QSet<QRgb>{white.rgb()});
  const QImage header = grid->horizontalHeader()->grab().toImage();
  const QColor titleText = grid->palette().color(QPalette::Active, QPalette::ButtonText);
  bool darkTitle = false;
  // A title pixel within 40 lightness steps of the ButtonText colour counts as title text drawn in
  // the normal colour.
  for (int y = 0; y < header.height() && !darkTitle; ++y)
    for (int x = 0; x < header.width() && !darkTitle; ++x) darkTitle = QColor(header.pixel(x, y)).lightness() < titleText.lightness() + 40;
  EXPECT_TRUE(darkTitle) << "the titles are drawn in the normal text colour";

  addDependent(1, 1, "Adams", "Bea");
  w->RefillDependents();
  settle();
  // More than one colour after the refill shows the new row is painted.
  EXPECT_GT(viewportColours().size(), 1u) << "the dependent's row shows";
  EXPECT_FALSE(grid->isRowHidden(0));
}

// Table-driven: each box and choice must exist, be a data control, carry the caption as its
// accessible name and be bound to its column. Any that fail are collected in missing. What DEPEND
// stores is then compared with the expected text.
TEST_F(DependentsTest, EditorShowsEveryColumnUnderItsCaptionAndStoresWhatIsTyped) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  addAgent("Jane Agent");
  TfmClient* w = openOnDependents(1);
  struct Box {
    const char *name, *caption, *column, *typed, *stored;
  } boxes[] = {
      {"DBLastName", "Last Name", "LastName", "Baker", "Baker"},
      {"DBFirstName", "First Name", "FirstName", "Beth", "Beth"},
      {"DBMI", "MI", "MI", "q", "Q"},
      {"DBCompany", "Company", "Company", "Acme", "Acme"},
      {"DBAddress1", "Address", "Address1", "1 Elm St", "1 Elm St"},
      {"DBAddress2", "Address 2", "Address2", "Suite 2", "Suite 2"},
      {"DBCity", "City", "City", "Salem", "Salem"},
      {"DBState", "State", "State", "or", "OR"},
      {"DBZipCode", "Zip", "ZipCode", "97301", "97301"},
      {"DBPlusFour", "Plus Four", "PlusFour", "1234", "1234"},
      {"DBGreeting", "Greeting", "Greeting", "Betty", "Betty"},
      {"DBSSN", "Soc. Sec. #", "SSN", "123456789", "123-45-6789"},
      {"DBDOB", "Birth Date", "DOB", "4/5/1980", "1980-04-05"},
      {"DBAnniversary", "Anniversary", "Anniversary", "6/7/2005", "2005-06-07"},
      {"DBTag", "Tag", "Tag", "vip,golf", "VIP,GOLF"},
      {"DBTitle", "Title", "Title", "Dr.", "Dr."},
      {"DBHeight", "Height", "Height", "511", "5'11\""},
      {"DBWeight", "Weight", "Weight", "180", "180"},
      {"DBCustomerNo", "Customer #", "CustomerNo", "C-17", "C-17"},
      {"DBTaxId", "Tax ID", "TaxId", "123456789", "123456789"},
      {"DBRelationship", "Relationship", "Relationship", "Wife", "Wife"},
      {"DBHome", "Home", "Home", "5035551000", "503-555-1000"},
      {"DBOffice", "Office", "Office", "5035552000", "503-555-2000"},
      {"DBOfficeExt", "ext.", "OfficeExt", "12", "12"},
      {"DBFax", "Fax", "Fax", "5035553000", "503-555-3000"},
      {"DBCellular", "Cellular", "Cellular", "5035554000", "503-555-4000"},
      {"DBPager", "Pager", "Pager", "5035555000", "503-555-5000"},
      {"DBExtra1", "Extra1", "Extra1", "5035556000", "503-555-6000"},
      {"DBExtra2", "Extra2", "Extra2", "5035557000", "503-555-7000"},
      {"DBEmail", "E-Mail", "Email", "beth@example.com", "beth@example.com"},
      {"DBAssistant", "Assistant", "Assistant", "Carl", "Carl"},
      {"DBCounty", "County", "County", "Marion", "Marion"},
      {"DBDriversLic", "Driver's Lic.", "DriversLic", "OR123", "OR123"},
      {"DBEmployDate", "Employed", "EmployDate", "1/2/2001", "2001-01-02"},
      {"DBTermDate", "Terminated", "TermDate", "3/4/2010", "2010-03-04"},
      {"DBAaddress1", "Alt. Address", "Aaddress1", "PO Box 9", "PO Box 9"},
      {"DBAaddress2", "Alt. Address 2", "Aaddress2", "Dept 4", "Dept 4"},
      {"DBAcity", "Alt. City", "Acity", "Bend", "Bend"},
      {"DBAstate", "Alt. State", "Astate", "wa", "WA"},
      {"DBAzipCode", "Alt. Zip", "AzipCode", "98101", "98101"},
      {"DBAplusFour", "Alt. Plus Four", "AplusFour", "4321", "4321"},
      {"DBGrossIncome", "Gross Income", "GrossIncome", "55000.5", "55000.5"},
      {"DBOccupation", "Occupation", "Occupation", "Nurse", "Nurse"},
  };
  // Choices: box, caption, column, the item picked, what is stored.
  struct Choice {
    const char *name, *caption, *column, *item, *stored;
  } choices[] = {
      {"DBSex", "Sex", "Sex", "F", "F"},
      {"DBStatus", "Status", "Status", "Inactive", "I"},
      {"DBStateCode", "Smoker", "StateCode", "Smoker", "1"},
      {"DBProfile", "Profile", "Profile", "Spouse", "Spouse"},
      {"DBPreferredPhoneName", "Preferred Phone", "PreferredPhoneName", "Cellular", "Cellular"},
      {"DBBestCallTime", "Best Call Time", "BestCallTime", "Nights", "Nights"},
      {"DBAgentName", "Agent", "AgentName", "Jane Agent", "Jane Agent"},
  };
  TModalScript script;
  QStringList missing;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    auto bound = [&](const char* name, const char* caption, const char* column) -> QWidget* {
      QWidget* box = f.findChild<QWidget*>(name);
      auto* control = dynamic_cast<TDataControl*>(box);
      // A box that fails any of the three checks is named in missing and skipped, so the report
      // shows every problem at once.
      if (!box || !control || box->accessibleName() != caption || control->DataField() != column) {
        missing << name;
        return nullptr;
      }
      return box;
    };
    for (const Box& b : boxes) {
      auto* e = qobject_cast<QLineEdit*>(bound(b.name, b.caption, b.column));
      if (!e) continue;
      // Switches to the page holding the box before typing, so a box on a hidden page is still
      // typed into.
      for (int page = 0; page < f.PageControl->count(); ++page)
        if (f.PageControl->widget(page)->isAncestorOf(e)) f.PageControl->setCurrentIndex(page);
      typeInto(e, b.typed);
    }
    for (const Choice& c : choices) {
      auto* combo = qobject_cast<QComboBox*>(bound(c.name, c.caption, c.column));
      if (!combo) continue;
      const int i = combo->findText(c.item);
      EXPECT_GE(i, 0) << c.name;
      combo->setCurrentIndex(i);
      // Setting the index raises no activated signal, so it is emitted to run the editor's handler
      // as a user's pick would.
      emit combo->activated(i);
    }
    // Picking Cellular as the preferred phone changes the label beside the phone box.
    EXPECT_EQ(f.PhoneLabel->text(), "Cellular");
    f.CheckReportCompany->click();
    f.SaveBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependEditBtn")->click();
  settle();
  EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
  TTable d;
  d.setDatabaseName(klds);
  d.setTableName("DEPEND");
  d.Open();
  ASSERT_TRUE(d.FindKey({1, 1}));
  // Dates are compared in ISO form and float or currency values as plain numbers; everything else
  // is compared as its text.
  auto stored = [&](const char* column) {
    TField* f = d.FieldByName(column);
    if (f->DataType() == ftDate) return f->AsDate().toString(Qt::ISODate);
    if (f->DataType() == ftFloat || f->DataType() == ftCurrency) return QString::number(f->AsFloat());
    return f->AsString();
  };
  for (const Box& b : boxes) EXPECT_EQ(stored(b.column), QString(b.stored)) << b.column;
  for (const Choice& c : choices) EXPECT_EQ(stored(c.column), QString(c.stored)) << c.column;
  EXPECT_TRUE(d.FieldByName("ReportCompany")->AsBoolean());
  // PreferredPhone holds the number of the phone that PreferredPhoneName names.
  EXPECT_EQ(stored("PreferredPhone"), "503-555-4000") << "the number the preferred phone names";
  // LCLIENT copies the greeting, tag and agent of the dependent's row; the client's own row is
  // unchanged.
  EXPECT_EQ(rows("LCLIENT", "ClientID, DependentID, Greeting, Tag, AgentName"),
            (QStringList{"1|0|||", "1|1|Betty|VIP,GOLF|Jane Agent"}));
}

// For a new dependent, the first name fills the greeting and the main ZIP code fills City and
// State. The alternate ZIP is not looked up. With Office preferred, the label reads "ext." and the
// extension box appears. An existing dependent keeps its greeting when the first name changes.
TEST_F(DependentsTest, NewDependentGreetsByFirstNameAndTheZipCodeFillsCityAndState) {
  addZip("62701", "IL", "Springfield");
  addClient(1, "Adams", "Al");
  TfmClient* w = openOnDependents(1);
  TModalScript script;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    typeInto(f.Edit("FirstName"), "Beth");
    typeInto(f.Edit("ZipCode"), "62701");
    typeInto(f.Edit("LastName"), "Adams");
    EXPECT_EQ(f.Edit("Greeting")->text(), "Beth");
    EXPECT_EQ(f.Edit("City")->text(), "Springfield");
    EXPECT_EQ(f.Edit("State")->text(), "IL");
    // Only the main address is looked up.
    f.PageControl->setCurrentIndex(1);
    typeInto(f.Edit("AzipCode"), "62701");
    // City is set empty after the alternate ZIP is typed, so any fill from a lookup would show.
    typeInto(f.Edit("Acity"), "");
    EXPECT_EQ(f.Edit("Acity")->text(), "");
    // The phone label follows the preferred phone.
    EXPECT_EQ(f.PhoneLabel->text(), "Home");
    EXPECT_TRUE(f.findChild<QWidget*>("DBOfficeExtGeneral")->isHidden());
    f.ComboPreferredPhone->setCurrentIndex(1);
    emit f.ComboPreferredPhone->activated(1);
    EXPECT_EQ(f.PhoneLabel->text(), "ext.");
    EXPECT_FALSE(f.findChild<QWidget*>("DBOfficeExtGeneral")->isHidden());
    f.SaveBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependAddBtn")->click();
  settle();
  EXPECT_EQ(rows("DEPEND", "DependentID, FirstName, Greeting, City, State, Acity, PreferredPhoneName"),
            QStringList{"1|Beth|Beth|Springfield|IL||Office"});
  // An existing dependent keeps its greeting when the first name changes.
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    typeInto(f.Edit("FirstName"), "Elizabeth");
    // Focus is moved off FirstName so the new name is written before the save.
    f.Edit("LastName")->setFocus();
    f.SaveBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependEditBtn")->click();
  settle();
  EXPECT_EQ(rows("DEPEND", "FirstName, Greeting"), QStringList{"Elizabeth|Beth"});
}

// Without a reference picker, the Tag button is disabled, and Cancel asks whether to discard
// changes. With a picker, two Tag picks are joined with a comma and the Agent pick sets the combo.
// The picker receives the list value shown in tags for each call.
TEST_F(DependentsTest, TagAndAgentPickersWriteTheChosenItems) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  addAgent("Jane Agent");
  TfmClient* w = openOnDependents(1);
  TModalScript script;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    EXPECT_FALSE(f.TagPickBtn->isEnabled()) << "no reference lists to pick from";
    f.CancelBtnClick();
    return f.ModalResult();
  });
  dlg.answer(mrYes);  // Discard Changes?
  btn(w, "DependEditBtn")->click();
  settle();

  QStringList items = {"VIP", "GOLF", "Jane Agent"};
  QList<int> tags;
  SetReferencePicker([&](QWidget*, int tag, QString& item) {
    tags << tag;
    item = items.takeFirst();
    return true;
  });
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    EXPECT_TRUE(f.TagPickBtn->isEnabled());
    f.TagPickBtn->click();
    f.TagPickBtn->click();
    f.AgentPickBtn->click();
    EXPECT_EQ(f.ComboAgent->currentText(), "Jane Agent");
    f.SaveBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependEditBtn")->click();
  settle();
  SetReferencePicker({});
  // The picker is called with 9 for each Tag pick and 3 for the Agent pick.
  EXPECT_EQ(tags, (QList<int>{9, 9, 3}));
  EXPECT_EQ(rows("DEPEND", "Tag, AgentName"), QStringList{"VIP,GOLF|Jane Agent"});
  EXPECT_EQ(rows("LCLIENT", "DependentID, Tag, AgentName"), (QStringList{"0||", "1|VIP,GOLF|Jane Agent"}));
}

// The dependent editor and the family member editor each reopen where the user last left them. A
// scaling value set in the dependent editor is stored under its section and applied when it next
// opens.
TEST_F(DependentsTest, EditorsKeepTheirPlacementAndTheScaling) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  TfmClient* w = openOnDependents(1);
  TModalScript script;
  // Opens the dependent editor and, from its family page, the member editor.
  auto openBoth = [&](std::function<void(TfmDependEdit&)> editor, std::function<void(TfmFamilyEdit&)> member) {
    // editor and member are copied into the handlers because the handlers run later, during the
    // click, after openBoth's arguments could be gone.
    script.expect<TfmDependEdit>([&, editor, member](TfmDependEdit& f) {
      TModalScript inner;
      inner.expect<TfmFamilyEdit>([&, member](TfmFamilyEdit& m) {
        member(m);
        return mrCancel;
      });
      // The member editor opens first, from the family page, and is cancelled; the editor callback
      // then runs and the dependent is saved.
      f.FamilyAddBtn->click();
      editor(f);
      f.SaveBtnClick();
      return f.ModalResult();
    });
    btn(w, "DependEditBtn")->click();
    settle();
  };
  // Where the user leaves the windows (no smaller than their contents allow,
  // inside the 800x600 screen).
  QRect editorAt, memberAt;
  openBoth(
      [&](TfmDependEdit& f) {
        // The width stays inside the 800-pixel screen and the height only grows, so the window's
        // minimum size does not move the rectangle.
        f.setGeometry(40, 50, 740, f.height() + 20);
        editorAt = f.geometry();
      },
      [&](TfmFamilyEdit& m) {
        m.setGeometry(60, 70, m.width() + 40, m.height() + 10);
        memberAt = m.geometry();
      });
  QRect editorNow, memberNow;
  openBoth(
      [&](TfmDependEdit& f) {
        editorNow = f.geometry();
        // A new scaling value for both panels, kept with the placement.
        dlg.type("20");
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(f.PanelGeneral, &dbl);
        EXPECT_EQ(dlg.last(), kScalingCloseWindow);
      },
      [&](TfmFamilyEdit& m) { memberNow = m.geometry(); });
  EXPECT_EQ(editorNow, editorAt);
  EXPECT_EQ(memberNow, memberAt);
  EXPECT_EQ(TFormStorage(nullptr, "DependentEditWindow").ReadInteger("PanelMore_Tag"), 20);

  int moreTag = 0;
  double pointSize = 0;
  openBoth(
      [&](TfmDependEdit& f) {
        moreTag = ObjectTag(f.PanelMore);
        pointSize = f.Edit("LastName")->font().pointSizeF();
      },
      [](TfmFamilyEdit&) {});
  EXPECT_EQ(moreTag, 20);
  // A point size above the application's default shows the stored scaling was applied when the
  // editor opened.
  EXPECT_GT(pointSize, QApplication::font().pointSizeF()) << "the panels are scaled at the next opening";
  for (const char* section : {"DependentEditWindow", "FamilyMemberEditWindow"}) {
    TFormStorage store(nullptr, section);
    // Stored placement and scaling are removed so later tests open the editors with their
    // defaults.
    for (const char* v : {"PanelGeneral_Tag", "PanelMore_Tag"}) store.DeleteValue(v);
  }
}

// A business client's dependent is an employee: it copies Company, Fax, and Office as the
// preferred phone. The address is copied only after Yes to kCopyAddressQuestion; the loop answers
// No, then Yes.
TEST_F(DependentsTest, EmployeeOfABusinessTakesOfficeAndCompanyAndTheAddressOnlyWhenAsked) {
  addClient(2, "", "", "Acme Corp");
  setClient(2, {{"EnableGroup", true}, {"Office", "555-000-1000"}, {"Fax", "555-000-1001"},
                {"Address1", "9 Main"}, {"City", "Eugene"}});
  TfmClient* w = openOnDependents(2);
  TModalScript script;
  QString caption;
  for (int answer : {mrNo, mrYes}) {
    dlg.answer(answer);
    script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
      caption = f.windowTitle();
      return typeAndSave({{"LastName", answer == mrYes ? "Yes" : "No"}})(f);
    });
    btn(w, "DependAddBtn")->click();
    settle();
  }
  EXPECT_EQ(caption, kEmployeeInformation);
  EXPECT_EQ(dlg.texts().count(kCopyAddressQuestion), 2);
  EXPECT_EQ(rows("DEPEND", "DependentID, LastName, Company, Office, PreferredPhone, PreferredPhoneName, Fax, "
                           "Address1, City"),
            (QStringList{"1|No|Acme Corp|555-000-1000|555-000-1000|Office|555-000-1001||",
                         "2|Yes|Acme Corp|555-000-1000|555-000-1000|Office|555-000-1001|9 Main|Eugene"}));
}

// No to kDiscardChanges leaves the editor open with what was typed; Yes drops the new row and
// returns the dependent table to browse.
TEST_F(DependentsTest, CancelAnsweredNoKeepsTheEditorOpenAndYesDropsTheRow) {
  addClient(1, "Adams", "Al");
  TfmClient* w = openOnDependents(1);
  TModalScript script;
  bool stillOpen = false;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    typeInto(f.Edit("FirstName"), "Beth");
    dlg.answer(mrNo);
    f.CancelBtnClick();
    // mrNone means the editor has not closed.
    stillOpen = f.ModalResult() == mrNone && f.Edit("FirstName")->text() == "Beth";
    dlg.answer(mrYes);
    f.CancelBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependAddBtn")->click();
  settle();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(dlg.texts().count(kDiscardChanges), 2);
  EXPECT_TRUE(rows("DEPEND", "DependentID").isEmpty());
  EXPECT_EQ(w->DBdepend.State(), dsBrowse);

  // Delete with nothing listed only warns.
  btn(w, "DependDeleteBtn")->setEnabled(true);
  btn(w, "DependDeleteBtn")->click();
  EXPECT_EQ(dlg.last(), kNoDependentsToDelete);
}

// Family members take the dependent's key and its Address1. A cancelled member is not stored. A
// duplicate name is refused by the key, and the member editor reopens on what was typed so it can
// be corrected.
TEST_F(DependentsTest, FamilyMembersTakeTheDependentsKeyAndAddress) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  TfmClient* w = openOnDependents(1);
  TModalScript script;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    typeInto(f.Edit("Address1"), "7 Oak");
    f.SaveBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependEditBtn")->click();
  settle();
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    EXPECT_TRUE(f.PageControl->isTabEnabled(3));
    TModalScript inner;
    inner.expect<TfmFamilyEdit>([](TfmFamilyEdit& m) {
      typeInto(m.Edit("LastName"), "Adams");
      typeInto(m.Edit("FirstName"), "Kid");
      return mrOk;
    });
    inner.expect<TfmFamilyEdit>([](TfmFamilyEdit& m) {
      typeInto(m.Edit("LastName"), "Adams");
      typeInto(m.Edit("FirstName"), "Dropped");
      return mrCancel;
    });
    // A second Kid Adams is refused by the key: the message is shown and
    // the member editor opens again on what was typed, to be corrected.
    inner.expect<TfmFamilyEdit>([](TfmFamilyEdit& m) {
      typeInto(m.Edit("LastName"), "Adams");
      typeInto(m.Edit("FirstName"), "Kid");
      typeInto(m.Edit("City"), "Salem");
      return mrOk;
    });
    inner.expect<TfmFamilyEdit>([](TfmFamilyEdit& m) {
      EXPECT_EQ(m.Edit("FirstName")->text(), "Kid");
      EXPECT_EQ(m.Edit("City")->text(), "Salem");
      typeInto(m.Edit("FirstName"), "Kim");
      return mrOk;
    });
    f.FamilyAddBtn->click();
    f.FamilyAddBtn->click();
    // Only Kid was stored; the cancelled member is not.
    EXPECT_EQ(f.DBfmembers.RecordCount(), 1);
    f.FamilyAddBtn->click();
    EXPECT_EQ(dlg.last(), "Key violation.");
    // All four queued member handlers have run, including the reopening after the key violation.
    EXPECT_EQ(inner.pending(), 0);
    EXPECT_EQ(f.DBfmembers.RecordCount(), 2);
    f.SaveBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependEditBtn")->click();
  settle();
  // Neither the client nor the dependent has a city, so Kid's City stays empty; Salem reaches only
  // Kim's row, where it was typed.
  EXPECT_EQ(rows("FMEMBERS", "ClientID, DependentID, LastName, FirstName, Address1, City"),
            (QStringList{"1|1|Adams|Kid|7 Oak|", "1|1|Adams|Kim|7 Oak|Salem"}));
}

// A note added in the dependent editor is stored with the dependent's key (1-2). Saving the editor
// with the note pending asks kSaveChanges, and the client's own note list stays empty.
TEST_F(DependentsTest, DependentNotesCarryTheDependentsKeyAndAPendingNoteIsAskedAbout) {
  addClient(1, "Adams", "Al");
  addDependent(1, 2, "Adams", "Beth");
  TfmClient* w = openOnDependents(1);
  TModalScript script;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    EXPECT_TRUE(f.PageControl->isTabEnabled(2));
    f.NotesPane->AddNoteBtnClick();
    QTextCursor c(f.NotesPane->Panel->document().textDocument());
    c.insertText("Beth's note");
    dlg.answer(mrYes);  // Save Changes?
    f.SaveBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependEditBtn")->click();
  settle();
  EXPECT_TRUE(dlg.texts().contains(kSaveChanges));
  EXPECT_EQ(rows("CNOTE", "ClientID, DependentID"), QStringList{"1|2"});
  EXPECT_EQ(w->DBcnote.RecordCount(), 0) << "the client's own list holds only its notes";
}

TEST_F(DependentsTest, MoveGivesTheDependentANewClientNumberAndAVanishedRowIsReported) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  addDependent(1, 2, "Adams", "Carl");
  TfmClient* w = openOnDependents(1);
  // Column 1 takes a quarter of the viewport's width.
  const int share = int(w->DependentList->viewport()->width() * 0.25);
  EXPECT_EQ(w->DependentList->columnWidth(1), share);
  std::vector<std::pair<TContactKey, TContactKey>> moves;
  SetClientMove([&](QWidget*, TContactKey to, TContactKey from) { moves.push_back({to, from}); });
  // Row 1 is Carl, dependent 2, in name order.
  w->DependentList->selectRow(1);
  dlg.answer(mrNo);
  btn(w, "DependMoveBtn")->click();
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(dlg.last(), kMoveDependentQuestion);
  dlg.answer(mrYes);
  btn(w, "DependMoveBtn")->click();
  SetClientMove({});
  ASSERT_EQ(moves.size(), 1u);
  // The moved dependent becomes a new client taking the next number from the counter, as client 0
  // of that number; the counter reads 2 afterwards.
  EXPECT_EQ(moves[0].first, (TContactKey{2, 0})) << "the next client number";
  EXPECT_EQ(moves[0].second, (TContactKey{1, 2}));
  EXPECT_EQ(counter(), 2);

  // Another workstation removes Beth: selecting her row says so.
  TQuery q;
  q.setDatabaseName(klds);
  // Deleting through SQL stands for another workstation, so the window's grid still lists Beth.
  q.SQL() << "delete from \"DEPEND.DB\" where DependentID = 1";
  q.ExecSQL();
  dlg.clear();
  w->DependentList->selectRow(0);
  emit w->DependentList->cellClicked(0, 0);
  // Selecting her row gives only kUnableToLocateDependent.
  EXPECT_EQ(dlg.texts(), QStringList{kUnableToLocateDependent});
}

}  // namespace
