// The login dialog's field table checked against the live dialog: the
// captions whose letters reach the boxes, the length of what each box
// takes, and a password that never shows as typed.
#include <QLineEdit>

#include "core/login/login_dialog.h"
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

}  // namespace
