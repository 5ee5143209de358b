// The global tag update's field table checked against the live dialog: the
// update type it opens with, the tag boxes typed in upper case and at most
// 40 characters, and the caption of the first box in each mode with the
// letter that reaches it.
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "clients/tags/tag_update.h"
#include "household_fixture.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace household_test {
namespace {

class TagFieldsTest : public HouseholdTest {};

TEST_F(TagFieldsTest, TheTagBoxesByMode) {
  const std::string long45 = "abcdefghij" + std::string(35, 'k');
  auto* w = CreateForm<TfmTagUpdate>(nullptr);
  w->show();
  Settle();
  const TFieldRule opening[] = {
      {.box = "UpdateType0", .caption = " &Modify", .opens = "[x]", .rule = "Modify at first"},
      {.box = "TagFrom", .caption = "Tag &From", .opens = "", .typed = "golf", .after = "GOLF",
       .rule = "the tag to find: upper case"},
      {.box = "TagTo", .caption = "Tag &To", .opens = "", .typed = long45.c_str(),
       .after = "ABCDEFGHIJKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK", .rule = "the new tag: upper case, at most 40"},
  };
  for (const TFieldRule& r : opening) ExpectOpens(*w, r);
  for (const TFieldRule& r : opening) TypeAndExpect(*w, r);
  for (const TFieldRule& r : opening) ExpectCaption(*w, r);
  // The first box's caption follows the mode. ("&Delete Tag" shares its
  // letter with the " &Delete" choice beside it, which takes the key.)
  ClickButton(w->DeleteRadio);
  Settle();
  EXPECT_FALSE(w->TagTo->isVisible());
  EXPECT_EQ(w->FromLabel->text(), "&Delete Tag");
  ClickButton(w->ListRadio);
  Settle();
  EXPECT_FALSE(w->TagTo->isVisible());
  ExpectCaption(*w, {.box = "TagFrom", .caption = "L&ist Tag"});
  w->Free();
}

}  // namespace
}  // namespace household_test
