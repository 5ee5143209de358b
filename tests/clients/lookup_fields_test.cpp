// The field tables of the windows that find a person, checked against the
// live windows: the captions whose letters reach their boxes, the case and
// length of what is typed, what a window opens with and what it keeps for
// its next opening.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "client_fixture.h"
#include "clients/lookup/client_lookup.h"
#include "platform/win/registry.h"
#include "support/window_fields.h"

using namespace clients_test;
using namespace window_fields;

namespace {

class LookupFieldsTest : public ClientWindowTest {};

// Only the description field is upper-cased: "qz" becomes "Q", so typing a second letter keeps
// just the first one. The other two boxes only trim typed text: the 28 typed letters and digits
// keep their first 25, and "Bartholomew Jonas" (17 characters) keeps its first 15.
TEST_F(LookupFieldsTest, TheFindByNameDialog) {
  const TFieldRule rules[] = {
      {.box = "Edit1", .caption = "&Last Name", .typed = "Abcdefghijklmnopqrstuvwxyz12", .after = "Abcdefghijklmnopqrstuvwxy",
       .rule = "last name: at most 25 characters"},
      {.box = "Edit2", .caption = "&First Name", .typed = "Bartholomew Jonas", .after = "Bartholomew Jon",
       .rule = "first name: at most 15 characters"},
      {.box = "Edit3", .caption = "&Middle Initial", .typed = "qz", .after = "Q",
       .rule = "middle initial: one letter, upper case"},
  };
  // The window is shown and settled before the focus check, since a widget takes the focus only
  // once its window is visible.
  auto* f = CreateForm<TfmFindLastName>();
  f->show();
  settle();
  EXPECT_EQ(QApplication::focusWidget(), f->Edit1) << "the last name has the focus first";
  // Each rule's text is typed into its box before the captions are checked, so the caption check
  // runs on boxes that already hold text.
  for (const TFieldRule& r : rules) TypeAndExpect(*f, r);
  for (const TFieldRule& r : rules) ExpectCaption(*f, r);
  f->Free();
}

TEST_F(LookupFieldsTest, ThePhoneticSearch) {
  // In the opens column, "[x]" means checked and "[ ]" means unchecked. An empty string means a
  // blank box.
  const TFieldRule rules[] = {
      {.box = "SearchValue", .caption = "&Search Value", .opens = ""},
      {.box = "SearchByName", .caption = "&Name", .opens = "[x]", .rule = "search by name at first"},
      {.box = "SearchByCompany", .caption = "C&ompany", .opens = "[ ]"},
  };
  auto* f = CreateForm<TfmClientSoundex>();
  f->show();
  settle();
  for (const TFieldRule& r : rules) ExpectOpens(*f, r);
  // Only the search box's caption is checked here. The two radio captions are listed but not
  // checked.
  ExpectCaption(*f, rules[0]);
  f->Free();
}

TEST_F(LookupFieldsTest, TheClientList) {
  // A stored client gives the client window a row, so its List button can open the client list.
  addClient(1, "Adams", "Al");
  TfmClient* w = open();
  ClickButton(w->ListBtn);
  settle();
  // fmClientList is set by the window that opens the list. The test stops here if it is null,
  // because every later line uses it.
  ASSERT_NE(fmClientList, nullptr);
  // That is 45 characters, five more than the search box keeps, so the trimming is visible.
  const std::string long45(45, 'x');
  const TFieldRule rules[] = {
      {.box = "SearchText", .caption = "&Search", .rule = "the search box has the focus"},
      {.box = "SortBy", .caption = "Sort B&y", .opens = "Name", .rule = "the clients' name order at first"},
      {.box = "ClientsRadio", .caption = " C&lients", .opens = "[x]"},
      {.box = "DependentsRadio", .caption = " &Dependents", .opens = "[ ]"},
  };
  EXPECT_EQ(QApplication::focusWidget(), fmClientList->SearchText);
  for (const TFieldRule& r : rules) ExpectOpens(*fmClientList, r);
  for (const TFieldRule& r : rules) ExpectCaption(*fmClientList, r);
  // The search takes at most 40 characters.
  TypeOver(fmClientList->SearchText, QString::fromStdString(long45));
  EXPECT_EQ(fmClientList->SearchText->text().size(), 40);
}

// The contact picker keeps its sort choice for the next time it opens.
TEST_F(LookupFieldsTest, TheContactPickerKeepsItsSortChoice) {
  // Removes the stored settings of "ContactLocatorWindow", so the first opening starts from
  // "Client ID" and not from a choice left by an earlier run.
  TRegistry().DeleteKey(TFormStorage(nullptr, "ContactLocatorWindow").KeyPath());
  addClient(1, "Adams", "Al", "Acme");
  const TFieldRule rule = {.box = "EditSortBy", .opens = "Client ID", .kept = "Company",
                           .rule = "sort choice: Client ID at first, kept as EditSortByIndex"};
  // Each call makes a new picker, runs act inside it while it is modal, and then closes it with
  // mrCancel. The script has to be registered before ShowModal, which waits until the script
  // returns.
  auto pick = [&](const std::function<void(TfmClientLookup&)>& act) {
    TModalScript script;
    script.expect<TfmClientLookup>([&](TfmClientLookup& f) {
      act(f);
      return int(mrCancel);
    });
    auto* f = CreateForm<TfmClientLookup>();
    f->ShowModal();
    f->Free();
  };
  pick([&](TfmClientLookup& f) {
    ExpectOpens(f, rule);
    ExpectCaption(f, {.box = "Edit1", .caption = "&Search"});
    // Picked with the keys, as a user does.
    Enter(f.EditSortBy);
    // Presses Down until "Company" shows, with at most 7 presses. If the item never comes up, the
    // check below fails and the loop does not spin forever.
    for (int guard = 0; f.EditSortBy->currentText() != rule.kept && guard < 7; ++guard)
      QTest::keyClick(f.EditSortBy, Qt::Key_Down);
    EXPECT_EQ(f.EditSortBy->currentText(), rule.kept);
  });
  // The first opening was closed with Cancel, so the sort choice is kept even when nothing is
  // picked.
  pick([&](TfmClientLookup& f) { EXPECT_EQ(Shows(f.EditSortBy), rule.kept); });
}

}  // namespace
