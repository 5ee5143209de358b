// The member list's field table checked against the live dialog: the count
// of labels per member opens at 1 and takes at most three digits, and the
// list's caption letter reaches the list.
#include <QLineEdit>
#include <QListWidget>

#include "../correspondence_fixture.h"
#include "correspondence/member_labels/member_list_dialog.h"
#include "support/scripted_dialogs.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace {

class MemberFieldsTest : public CorrespondenceTest {};

TEST_F(MemberFieldsTest, TheLabelCountAndTheList) {
  addPerson(1, 0, {{"FirstName", "Ann"}, {"LastName", "Lee"}, {"SearchName", "Lee Ann"}});
  auto* d = CreateForm<TfmMemberList>(nullptr, 1, 0);
  d->Ini = ini.get();
  d->Tag = 0;
  d->show();
  Settle();
  const TFieldRule rules[] = {
      {.box = "HowManyEdit", .opens = "1", .typed = "12a34", .after = "123",
       .rule = "Print How Many?: three digits, 1 at first"},
      {.box = "MemberList", .caption = "&Member List"},
  };
  for (const TFieldRule& r : rules) ExpectOpens(*d, r);
  for (const TFieldRule& r : rules) TypeAndExpect(*d, r);
  for (const TFieldRule& r : rules) ExpectCaption(*d, r);
  d->Free();
}

}  // namespace
