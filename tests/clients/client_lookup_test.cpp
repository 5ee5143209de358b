/*
 * Checks three ways of finding a client: the modal contact lookup, the client list that drives the
 * client window, and the phonetic search form. A further test checks that the lookup grid's look
 * is kept from one lookup to the next. Every test starts from the fixture's empty tables plus
 * three clients, one of them with two dependents, and the saved sort choices are wiped first.
 * Modal forms are driven by TModalScript callbacks that act on the form while it is shown. Values
 * read inside a callback are stored in locals and compared after ShowModal returns. A callback
 * that returns mrNone leaves the closing to the button it clicked.
 */
#include <QComboBox>

#include <QAction>
#include <QHeaderView>

#include "client_fixture.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/grid_look.h"

using namespace clients_test;

namespace {

class ClientLookupTest : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    // Deleting the stored sort choices before adding data makes each test open in the windows'
    // default order, whatever an earlier test picked.
    TFormStorage(nullptr, "ClientListWindow").DeleteValue("DBclient_IndexName");
    TFormStorage(nullptr, "ClientListWindow").DeleteValue("DBdepend_IndexName");
    TFormStorage(nullptr, "ContactLocatorWindow").DeleteValue("EditSortByIndex");
    // Clients 1 and 2 share a last name, so a bare last-name search must choose between them by
    // first name. Client 3's second dependent has a different last name, so it can only be found
    // among the dependent rows.
    addClient(1, "Smith", "John", "Zeta Corp");
    addClient(2, "Smith", "Adam", "Acme");
    addClient(3, "Smithers", "Bob", "Beta");
    addDependent(3, 1, "Smithers", "Cora");
    addDependent(3, 2, "Young", "Dan");
  }
  // Picks an entry of the sort list as the user does.
  static void choose(QComboBox* box, const QString& text) {
    box->setCurrentText(text);
    // setCurrentText alone does not emit activated, which Qt sends only for user choices. It is
    // emitted here so the handlers a real pick would reach actually run.
    emit box->activated(box->currentIndex());
  }
  // The grid's columns as they stand from left to right.
  static QStringList shownFields(const TDBGrid* g) {
    QStringList out;
    for (const TColumnLayout& c : g->Layout()) out << c.field;
    return out;
  }
  static QString gridValue(TDBGrid* g, const char* field) {
    // Reads from the grid's data set, so it reports the record the search moved to.
    return g->DataSource()->DataSet()->FieldByName(field)->AsString();
  }
};

TEST_F(ClientLookupTest, ContactLookupFindsByTypedPrefixAndReturnsThePickedPerson) {
  auto* box = CreateForm<TfmClientLookup>();
  TModalScript script;
  QString afterTyping, type;
  QStringList rows;
  int current = -1;
  script.expect<TfmClientLookup>([&](TfmClientLookup& f) {
    f.EditSortBy->setCurrentIndex(1);  // Name
    emit f.EditSortBy->activated(1);
    // In Name order the upper-case prefix still lands on client 3, whose SearchName reads last
    // name, first name and a trailing space.
    f.Edit1->setText("SMITHE");
    afterTyping = f.Contacts().FieldByName("SearchName")->AsString();
    // Setting a second text replaces the first search. The row found is a dependent, so IsDep
    // reads Dep/Emp.
    f.Edit1->setText("you");
    type = f.Contacts().FieldByName("IsDep")->AsString();
    // Each row's Type as its own Dep number makes it, the found one current.
    DataSetModel* m = f.ContactGrid->Model();
    const int typeCol = f.ContactGrid->ColumnOf("IsDep"), depCol = f.ContactGrid->ColumnOf("DependentID");
    // Values are read from the view's model by column position, so the checks below see the grid's
    // displayed text.
    for (int r = 0; r < m->rowCount(); ++r)
      rows << m->data(m->index(r, typeCol)).toString() + " " + m->data(m->index(r, depCol)).toString();
    current = f.ContactGrid->CurrentRow();
    // OK is clicked inside the script and mrNone is returned, which leaves the closing to the
    // button; ShowModal then reports mrOk.
    ClickButton(f.OKBtn);
    return mrNone;
  });
  EXPECT_EQ(box->ShowModal(), mrOk);
  EXPECT_EQ(afterTyping, "Smithers Bob ");
  EXPECT_EQ(type, "Dep/Emp");
  // The three client rows sort ahead of the two dependent rows. Row 4, the last one, is the
  // dependent found by the second text, so the picked keys are client 3 and dependent 2.
  EXPECT_EQ(rows, QStringList({"Client 0", "Client 0", "Client 0", "Dep/Emp 1", "Dep/Emp 2"}));
  EXPECT_EQ(current, 4);
  EXPECT_EQ(box->ClientID, 3);
  EXPECT_EQ(box->DependentID, 2);
  box->Free();

  // The sort choice is kept; by client number only whole numbers are found.
  box = CreateForm<TfmClientLookup>();
  EXPECT_EQ(box->EditSortBy->currentIndex(), 1);
  script.expect<TfmClientLookup>([&](TfmClientLookup& f) {
    f.EditSortBy->setCurrentIndex(0);
    emit f.EditSortBy->activated(0);
    // By client number, 2 finds client 2. The empty text that follows is not a whole number, so it
    // raises the invalid-search message. Because the form is then cancelled, ClientID stays 0.
    f.Edit1->setText("2");
    afterTyping = f.Contacts().FieldByName("SearchName")->AsString();
    f.Edit1->setText("");
    return mrCancel;
  });
  EXPECT_EQ(box->ShowModal(), mrCancel);
  EXPECT_EQ(afterTyping, "Smith Adam ");
  EXPECT_EQ(box->ClientID, 0);
  EXPECT_EQ(dlg.last(), kInvalidSearchValue);
  box->Free();
}

TEST_F(ClientLookupTest, ClientListSearchesInEachOrderAndSelectsIntoTheClientWindow) {
  TfmClient* w = open();
  ClickButton(w->ListBtn);
  TfmClientList* list = fmClientList;
  ASSERT_NE(list, nullptr);
  // The window's List button stays disabled while the list is open.
  EXPECT_FALSE(w->ListBtn->isEnabled());
  EXPECT_EQ(list->SortBy->currentText(), "Name");
  EXPECT_EQ(shownFields(list->Grid).mid(0, 3), (QStringList{"LastName", "FirstName", "MI"}));

  // Name: a comma splits last and first name.
  typeInto(list->SearchText, "smith,j");
  EXPECT_EQ(gridValue(list->Grid, "ClientID"), "1");
  // Without a comma, the same last name stops on client 2, whose first name sorts ahead of client
  // 1's.
  typeInto(list->SearchText, "smith");
  EXPECT_EQ(gridValue(list->Grid, "ClientID"), "2");
  // Sounds Like: the phonetic code of the text.
  choose(list->SortBy, "Sounds Like");
  EXPECT_EQ(list->DBclient.IndexName(), "ByNameSound");
  typeInto(list->SearchText, "Smyth");
  EXPECT_EQ(gridValue(list->Grid, "LastName"), "Smith");
  // Client number: the text must be a whole number.
  choose(list->SortBy, "ClientID");
  // Client-number order uses an empty index name and moves ClientID to the grid's first column.
  EXPECT_EQ(list->DBclient.IndexName(), "");
  EXPECT_EQ(shownFields(list->Grid).first(), "ClientID");
  typeInto(list->SearchText, "3");
  EXPECT_EQ(gridValue(list->Grid, "LastName"), "Smithers");
  typeInto(list->SearchText, "");
  EXPECT_EQ(dlg.last(), kInvalidSearchValue);

  // Dependents: no phone order; Company becomes Name.
  choose(list->SortBy, "PreferredPhone");
  EXPECT_EQ(list->DBclient.IndexName(), "ByPreferredPhone");
  list->DependentsRadio->click();
  // Switching to dependents restores the dependents' own last order instead of carrying the client
  // order across.
  EXPECT_EQ(list->DBdepend.IndexName(), "ByName") << "the order it last had";
  choose(list->SortBy, "PreferredPhone");
  // Dependents have no phone order, so asking for it lands on SSN order, and the list shows SSN.
  EXPECT_EQ(list->DBdepend.IndexName(), "BySSN");
  EXPECT_EQ(list->SortBy->currentText(), "SSN");
  list->ClientsRadio->click();
  choose(list->SortBy, "Company");
  list->DependentsRadio->click();
  // Company chosen for clients shows as Name once dependents are picked, ordered ByName.
  EXPECT_EQ(list->SortBy->currentText(), "Name");
  EXPECT_EQ(list->DBdepend.IndexName(), "ByName");
  typeInto(list->SearchText, "young");
  ClickButton(list->SelectBtn);
  // Select moves the client window to the dependent's client, switches to the dependents page and
  // makes the found dependent current.
  EXPECT_EQ(current("ClientID"), "3");
  EXPECT_EQ(w->TNclient->currentIndex(), cpDependents);
  EXPECT_EQ(w->DBdepend.FieldByName("FirstName")->AsString(), "Dan");

  list->ClientsRadio->click();
  choose(list->SortBy, "Name");
  typeInto(list->SearchText, "smith,a");
  ClickButton(list->SelectBtn);
  EXPECT_EQ(current("ClientID"), "2");
  EXPECT_EQ(w->TNclient->currentIndex(), cpGeneral);

  ClickButton(list->CloseBtn);
  settle();
  // After settling, closing the list clears fmClientList, re-enables List, and the window no
  // longer counts a list as open.
  EXPECT_EQ(fmClientList, nullptr);
  EXPECT_TRUE(w->ListBtn->isEnabled());
  EXPECT_FALSE(w->ClientListOpen());
}

TEST_F(ClientLookupTest, PhoneticSearchByCompanyAndWithNoMatch) {
  auto* f = CreateForm<TfmClientSoundex>();
  f->SearchByCompany->setChecked(true);
  f->SearchValue->setText("Ackme");
  ClickButton(f->BitBtnShow);
  // With company search, a differently spelt name matches by sound. The selected key is the client
  // itself, with dependent 0.
  ASSERT_EQ(f->ResultList->count(), 1);
  EXPECT_EQ(f->ResultList->item(0)->text(), "Acme");
  EXPECT_EQ(f->SelectedKey(), (TContactKey{2, 0}));
  EXPECT_TRUE(f->OKBtn->isEnabled());
  f->SearchValue->setText("Quux");
  ClickButton(f->BitBtnShow);
  // A search with no match empties the result list and disables both the list and OK, so nothing
  // can be returned.
  EXPECT_EQ(f->ResultList->count(), 0);
  EXPECT_FALSE(f->OKBtn->isEnabled());
  EXPECT_FALSE(f->ResultList->isEnabled());
  f->Free();
}

// The grid's pop-up menu (the shared one) sets font, colour and title font,
// and the lookup opens with them again.
TEST_F(ClientLookupTest, GridLookFromItsMenuIsKeptForTheNextLookup) {
  QFont picked(QStringLiteral("Arial"));
  picked.setPixelSize(18);
  // The font and colour choosers are replaced so the menu items get a fixed answer without a
  // dialog. They are reset before the second lookup, so whatever it shows must come from what the
  // first lookup stored.
  SetGridLookChoosers([&](const QFont&, QWidget*) { return std::optional<QFont>(picked); },
                      [](const QColor&, QWidget*) { return std::optional<QColor>(QColor(200, 210, 220)); });
  auto* box = CreateForm<TfmClientLookup>();
  TModalScript script;
  script.expect<TfmClientLookup>([](TfmClientLookup& f) {
    for (const char* item : {"ContactGrid_Font", "ContactGrid_Color", "ContactGrid_TitleFont"}) {
      // Each menu item is looked up by object name. A missing item is reported and skipped, so the
      // other items still run.
      QAction* a = f.ContactGrid->findChild<QAction*>(QLatin1String(item));
      EXPECT_NE(a, nullptr) << item;
      if (a) a->trigger();
    }
    return mrCancel;
  });
  box->ShowModal();
  box->Free();
  SetGridLookChoosers({}, {});
  box = CreateForm<TfmClientLookup>();
  script.expect<TfmClientLookup>([](TfmClientLookup& f) {
    EXPECT_EQ(f.ContactGrid->font().pixelSize(), 18);
    // The font and the title font both received the picked font, so the header is also 18 pixels.
    // The colour lands on the palette's Base role.
    EXPECT_EQ(f.ContactGrid->horizontalHeader()->font().pixelSize(), 18);
    EXPECT_EQ(f.ContactGrid->palette().color(QPalette::Base), QColor(200, 210, 220));
    return mrCancel;
  });
  box->ShowModal();
  box->Free();
}

}  // namespace
