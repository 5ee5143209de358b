// The member list's field table checked against the live dialog: the count
// of labels per member opens at 1 and takes at most three digits, and the
// list's caption letter reaches the list, its first member chosen; the
// buttons' captions and hints; the count only for labels.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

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
      {.box = "HowManyEdit", .caption = "Print How Many?", .state = "enabled"},
      {.box = "MemberList", .caption = "&Member List", .opens = "Lee, Ann ", .rule = "the first member chosen; \"last, first MI\""},
      {.box = "PrinterSetupBtn", .caption = "&Setup", .hint = "Change Printer/Settings", .state = "enabled"},
      {.box = "PrintBtn", .caption = "&Print", .state = "enabled"},
      {.box = "BatchBtn", .caption = "&Batch", .state = "enabled"},
      {.box = "CancelBtn", .state = "enabled"},
  };
  EXPECT_EQ(d->Caption(), "Print Labels");
  for (const TFieldRule& r : rules) ExpectOpens(*d, r);
  for (const TFieldRule& r : rules) ExpectState(*d, r);
  for (const TFieldRule& r : rules) TypeAndExpect(*d, r);
  for (const TFieldRule& r : rules) ExpectCaption(*d, r);
  EXPECT_TRUE(d->findChild<QPushButton*>("PrintBtn")->isDefault());
  EXPECT_EQ(d->findChild<QListWidget*>("MemberList")->selectedItems().size(), 1);
  d->Free();

  // Envelopes take no count.
  auto* e = CreateForm<TfmMemberList>(nullptr, 1, 0);
  e->Ini = ini.get();
  e->Tag = 1;
  e->show();
  Settle();
  ExpectState(*e, {.box = "PanelHowMany", .state = "hidden", .rule = "labels only"});
  e->Free();
}

}  // namespace
