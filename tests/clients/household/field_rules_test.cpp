// The global tag update's field table checked against the live dialog: the
// update type it opens with, the tag boxes typed in upper case and at most
// 40 characters, and the caption of the first box in each mode with the
// letter that reaches it.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include "clients/move/client_move.h"
#include "clients/purge/client_purge_window.h"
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

// The move and purge windows: their captions and hint, the step label and
// the bar from 0 before the work, and, once done, the last step and the
// bar at its end.
TEST_F(TagFieldsTest, TheMoveAndPurgeWindows) {
  person(10, 0, "Abbott", "Ann");
  person(20, 0, "Baker", "Bob");
  const TFieldRule before[] = {
      {.box = "ProgressBar1", .opens = "0", .rule = "0 to 100"},
  };
  auto* move = CreateForm<TfmClientMove>(nullptr);
  EXPECT_EQ(move->Caption(), "Moving Client Data...Do Not Interrupt!");
  EXPECT_EQ(move->toolTip(), "Working.....Please Wait");
  EXPECT_FALSE(move->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)) << "no title-bar buttons";
  ASSERT_NE(Box(*move, "Label1"), nullptr);
  for (const TFieldRule& r : before) ExpectOpens(*move, r);
  move->Tag = 0;
  move->NewClientID = 20;
  move->OldClientID = 10;
  EXPECT_TRUE(move->Execute());
  const TFieldRule moved[] = {
      {.box = "Label1", .opens = "Removing Client", .rule = "the last step"},
      {.box = "ProgressBar1", .opens = "100"},
  };
  for (const TFieldRule& r : moved) ExpectOpens(*move, r);
  move->Free();

  auto* purge = CreateForm<TfmClientPurge>(nullptr);
  EXPECT_EQ(purge->Caption(), "Purging Client Data...Do Not Interrupt!");
  ASSERT_NE(Box(*purge, "LabelTop"), nullptr);
  for (const TFieldRule& r : before) ExpectOpens(*purge, r);
  purge->PurgeClientID = 20;
  purge->PurgeDependentID = 0;
  EXPECT_TRUE(purge->Execute());
  const TFieldRule purged[] = {
      {.box = "LabelTop", .opens = "Purging Data From CIMAGE", .rule = "\"Purging Data From \" and the last table"},
  };
  for (const TFieldRule& r : purged) ExpectOpens(*purge, r);
  purge->Free();
}

}  // namespace
}  // namespace household_test
