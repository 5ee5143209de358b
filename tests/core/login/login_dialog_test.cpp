// The login dialog driven as a user does: names and passwords matched
// exactly, the rights level of the dialog, the name kept for the next use,
// clear-text passwords moved to their hash, and start-up asking for a login.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/login/login_dialog.h"
#include "platform/db/database.h"
#include "login_fixture.h"
#include "platform/ui/form_storage.h"

namespace {

class LoginDialogTest : public LoginFixture {
 protected:
  void SetUp() override {
    LoginFixture::SetUp();
    makeSystemTables({{"Ann", "Ann Archer", "5", "Secret"},
                      {"bob", "Bob Baker", "50", "pw"},
                      {"carl", "Carl Cole", "100", "c"},
                      {"dora", "Dora Dunn", "ab", "d"},
                      {"eve", "Eve Empty", "1", QVariant()}});
    startUp(st);
    ASSERT_EQ(st.LoginsInUse, 1);
    ASSERT_TRUE(OpenSystemDatabase(st));
    st.DBsystema.Open();
    TRegistry reg;
    reg.DeleteKey(QStringLiteral("Software\\corvanta\\Authentication"));
  }

  // One try in an open dialog: the message it gave ("" when accepted).
  QString tryLogin(TfmLoginDlg& f, const QString& name, const QString& password) {
    dialogs.clear();
    f.UserNameEdit->setText(name);
    f.PasswordEdit->setText(password);
    ClickButton(f.OKBtn);
    return dialogs.messages().empty() ? QString() : dialogs.last();
  }
  // A whole dialog: tries until one is accepted or the list ends (Cancel).
  bool login(int tag, const std::vector<std::pair<QString, QString>>& tries, QStringList* said = nullptr) {
    modal.expect<TfmLoginDlg>([&](TfmLoginDlg& f) {
      for (const auto& [name, password] : tries) {
        const QString msg = tryLogin(f, name, password);
        if (said) *said << msg;
        if (f.ModalResult() == mrOk) return int(mrOk);
      }
      return int(mrCancel);
    });
    return RunLoginDialog(st, tag);
  }

  TAppState st;
};

TEST_F(LoginDialogTest, NamesAndPasswordsMatchExactly) {
  QStringList said;
  QString caption, title;
  modal.expect<TfmLoginDlg>([&](TfmLoginDlg& f) {
    caption = f.Caption();
    title = f.TitleLabel->text();
    EXPECT_EQ(f.PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.UserNameEdit->accessibleName(), QStringLiteral("User Name"));
    const std::pair<const char*, const char*> tries[] = {
        {"ann", "Secret"}, {"Ann", "secret"}, {"nobody", "x"}, {"", ""}, {"Ann", "Secret "}, {"Ann", "Secret"}};
    for (const auto& [name, password] : tries) {
      said << tryLogin(f, QLatin1String(name), QLatin1String(password));
      if (f.ModalResult() == mrOk) return int(mrOk);
      EXPECT_EQ(dialogs.messages().back().type, mtError);
    }
    return int(mrCancel);
  });
  ASSERT_TRUE(RunLoginDialog(st, 0));
  EXPECT_EQ(caption, QStringLiteral("Authentication"));
  EXPECT_EQ(title, QStringLiteral("Corvanta System-32"));
  const QString invalid = QString::fromLatin1(kInvalidLogin);
  EXPECT_EQ(said, QStringList({invalid, invalid, invalid, invalid, invalid, QString()}));
  EXPECT_EQ(st.UserLogin, QStringLiteral("Ann"));
  EXPECT_EQ(st.UserLevel, QStringLiteral("5"));
  EXPECT_EQ(st.UserLevelNum, 5);
  EXPECT_TRUE(st.Password.isEmpty());  // never kept
  // Other workstations' lock messages name the logged-in user.
  EXPECT_EQ(Session.UserName(), QStringLiteral("Ann"));
  Session.setUserName(QString());
}

TEST_F(LoginDialogTest, ClearPasswordMovesToItsHashAndAResetWins) {
  ASSERT_TRUE(login(0, {{"Ann", "Secret"}}));
  // The users table no longer holds the password; the hash table holds a
  // salted hash of it.
  EXPECT_EQ(usersField("SYSTEMA", "Ann", "Password"), QStringLiteral("*HASHED*"));
  const QString hash = usersField("USERPASS", "Ann", "PassHash");
  EXPECT_TRUE(hash.startsWith(QStringLiteral("$pbkdf2-sha256$500$"))) << hash.toStdString();
  EXPECT_FALSE(hash.contains(QStringLiteral("Secret")));
  EXPECT_EQ(usersField("SYSTEMA", "bob", "Password"), QStringLiteral("pw"));  // others untouched

  // The hash is what is checked from now on.
  QStringList said;
  ASSERT_TRUE(login(0, {{"Ann", "*HASHED*"}, {"Ann", "secret"}, {"Ann", "Secret"}}, &said));
  EXPECT_EQ(said, QStringList({kInvalidLogin, kInvalidLogin, QString()}));

  // The outside tool sets a new password in the clear: it replaces the old.
  {
    TTable t;
    t.setDatabaseName(home);
    t.setTableName(QStringLiteral("SYSTEMA"));
    t.Open();
    ASSERT_TRUE(t.FindKey({QStringLiteral("Ann")}));
    t.Edit();
    t.FieldByName(QStringLiteral("Password"))->setAsString(QStringLiteral("Fresh1"));
    t.Post();
    t.Close();
  }
  st.DBsystema.Refresh();
  said.clear();
  ASSERT_TRUE(login(0, {{"Ann", "Secret"}, {"Ann", "Fresh1"}}, &said));
  EXPECT_EQ(said, QStringList({kInvalidLogin, QString()}));
  EXPECT_NE(usersField("USERPASS", "Ann", "PassHash"), hash);

  // A user without a password logs in with an empty one only.
  said.clear();
  ASSERT_TRUE(login(0, {{"eve", "x"}, {"eve", ""}}, &said));
  EXPECT_EQ(said, QStringList({kInvalidLogin, QString()}));
  EXPECT_EQ(usersField("SYSTEMA", "eve", "Password"), QString());
}

TEST_F(LoginDialogTest, RightsLevelOfTheDialog) {
  ASSERT_TRUE(login(0, {{"Ann", "Secret"}}));
  // Agent Setup's login (Tag 10): level 50 and letters (999) are refused and
  // the dialog stays open; the login state is still Ann's after Cancel.
  QStringList said;
  EXPECT_FALSE(login(10, {{"bob", "pw"}, {"dora", "d"}}, &said));
  const QString rights = QString::fromLatin1(kInsufficientLoginRights);
  EXPECT_EQ(said, QStringList({rights, rights}));
  EXPECT_EQ(dialogs.messages().back().type, mtError);
  EXPECT_EQ(st.UserLogin, QStringLiteral("Ann"));
  EXPECT_EQ(st.UserLevelNum, 5);

  // Any level passes Tag 0: letters give 999; level 100 passes too.
  ASSERT_TRUE(login(0, {{"dora", "d"}}));
  EXPECT_EQ(st.UserLevel, QStringLiteral("ab"));
  EXPECT_EQ(st.UserLevelNum, 999);
  ASSERT_TRUE(login(0, {{"carl", "c"}}));
  EXPECT_EQ(st.UserLevelNum, 100);
  // A level of 10 or better passes Tag 10 and becomes the current user.
  ASSERT_TRUE(login(10, {{"Ann", "Secret"}}));
  EXPECT_EQ(st.UserLogin, QStringLiteral("Ann"));

  const std::pair<const char*, int> levels[] = {{"5", 5}, {" 12 ", 12}, {"", 999}, {"1.5", 999}, {"x9", 999}};
  for (const auto& [text, number] : levels) EXPECT_EQ(TfmLoginDlg::LevelNumber(QLatin1String(text)), number) << text;
}

TEST_F(LoginDialogTest, TheNameKeptForNextUseIsTheCurrentLogin) {
  // Nobody logged in yet: a cancelled try keeps no name.
  EXPECT_FALSE(login(0, {{"bob", "wrong"}}));
  QString shown;
  bool passwordFocused = false;
  modal.expect<TfmLoginDlg>([&](TfmLoginDlg& f) {
    shown = f.UserNameEdit->text();
    tryLogin(f, QStringLiteral("bob"), QStringLiteral("pw"));
    return int(mrOk);
  });
  ASSERT_TRUE(RunLoginDialog(st, 0));
  EXPECT_TRUE(shown.isEmpty());

  // Someone else types a name and cancels: the current login is offered.
  EXPECT_FALSE(login(0, {{"Ann", "nope"}}));
  modal.expect<TfmLoginDlg>([&](TfmLoginDlg& f) {
    f.show();
    QApplication::processEvents();
    shown = f.UserNameEdit->text();
    passwordFocused = f.focusWidget() == f.PasswordEdit;
    return int(mrCancel);
  });
  EXPECT_FALSE(RunLoginDialog(st, 0));
  EXPECT_EQ(shown, QStringLiteral("bob"));
  EXPECT_TRUE(passwordFocused);
}

TEST_F(LoginDialogTest, UsersTableThatCannotBeOpenedCountsAsCancel) {
  st.DBsystema.Close();
  QFile::remove(QDir(home).filePath(QStringLiteral("SYSTEMA.DB")));
  EXPECT_FALSE(RunLoginDialog(st, 0));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].type, mtError);
  EXPECT_TRUE(modal.shown().isEmpty());
}

TEST(LoginPasswords, HashesAreSaltedAndChecked) {
  const QString a = login::HashPassword(QStringLiteral("pässword"), 50);
  const QString b = login::HashPassword(QStringLiteral("pässword"), 50);
  EXPECT_NE(a, b);  // a fresh salt each time
  EXPECT_TRUE(login::VerifyPassword(QStringLiteral("pässword"), a));
  EXPECT_TRUE(login::VerifyPassword(QStringLiteral("pässword"), b));
  EXPECT_FALSE(login::VerifyPassword(QStringLiteral("password"), a));
  for (const char* bad : {"", "pässword", "$pbkdf2-sha256$0$AAAA$AAAA", "$md5$1$x$y", "$pbkdf2-sha256$50$$"})
    EXPECT_FALSE(login::VerifyPassword(QStringLiteral("pässword"), QString::fromUtf8(bad))) << bad;
  EXPECT_TRUE(login::ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(login::ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(login::ConstantTimeEquals("abc", "abcd"));
  EXPECT_FALSE(login::ConstantTimeEquals("", "a"));
  EXPECT_TRUE(login::ConstantTimeEquals("", ""));
}

}  // namespace
