// The login dialog's field table checked against the live dialog: the
// captions whose letters reach the boxes, the length of what each box
// takes, and a password that never shows as typed.
#include <QLineEdit>
#include <QListWidget>

#include "core/login/login_dialog.h"
#include "core/login/user_config.h"
#include "login_fixture.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace {

class LoginFieldsTest : public LoginFixture {};

TEST_F(LoginFieldsTest, TheNameAndPasswordBoxes) {
  makeSystemTables({{"Ann", "Ann Archer", "5", "Secret"}});
  TAppState st;
  startUp(st);
  ASSERT_TRUE(OpenSystemDatabase(st));
  st.DBsystema.Open();
  const TFieldRule rules[] = {
      {.box = "UserNameEdit", .caption = "&User Name:", .typed = "abcdefghijklmnopqrstuvwxy",
       .after = "abcdefghijklmnopqrst", .rule = "user name: at most 20 characters"},
      {.box = "PasswordEdit", .caption = "&Password:", .typed = "Secret", .rule = "password: never shown"},
  };
  modal.expect<TfmLoginDlg>([&](TfmLoginDlg& f) {
    f.show();
    Settle();
    for (const TFieldRule& r : rules) TypeAndExpect(f, r);
    EXPECT_EQ(f.PasswordEdit->displayText().size(), 6);
    EXPECT_FALSE(f.PasswordEdit->displayText().contains("Secret"));
    for (const TFieldRule& r : rules) ExpectCaption(f, r);
    return int(mrCancel);
  });
  RunLoginDialog(st, 0);
  EXPECT_EQ(modal.pending(), 0);
}

// Select User Setup: the main configuration first and chosen, each one as
// "User<n> = <description>", the list under its caption, the buttons'
// letters.
TEST_F(LoginFieldsTest, TheUserSetupList) {
  TIniFile startup(tmp.file("STARTUP.INI"));
  startup.WriteString("Descriptions", "User", "Main office");
  startup.WriteString("Descriptions", "User1", "Branch");
  const TFieldRule rules[] = {
      {.box = "ListBox1", .caption = "Con&figurations:", .opens = "User = Main office",
       .rule = "the main configuration first, chosen"},
      {.box = "OKBtn", .caption = "&OK", .state = "enabled"},
      {.box = "CancelBtn", .caption = "&Cancel", .state = "enabled"},
      {.box = "NewBtn", .caption = "&New", .state = "enabled"},
  };
  auto* f = CreateForm<TfmUserIniSelect>(startup);
  f->show();
  Settle();
  for (const TFieldRule& r : rules) ExpectOpens(*f, r);
  for (const TFieldRule& r : rules) ExpectState(*f, r);
  for (const TFieldRule& r : rules) ExpectCaption(*f, r);
  EXPECT_EQ(f->ListBox1->item(1)->text(), "User1 = Branch");
  EXPECT_EQ(f->ListBox1->currentItem()->isSelected(), true);
  f->Free();
}

}  // namespace
