/*
 * Asks for a user name and password and checks them against the users table. On success it records
 * the login, the session user and the user level in the shared application state. RunLoginDialog
 * opens that table if needed, creates the dialog with Tag as the highest level number allowed (0
 * for any), runs it modally and frees it. OKBtnClick does the check and closes with mrOk only when
 * the password is accepted and the level fits. FormClose then puts the current login into the name
 * box, which the form storage keeps, and blanks the password box.
 */
#include "core/login/login_dialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/dialogs/dialog_buttons.h"
#include "core/login/password_store.h"
#include "core/startup/app_state.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/ui/form_storage.h"

namespace {

// A level that does not parse as a whole number becomes 999, so it fails any nonzero Tag below
// 999.
constexpr int kUnknownLevel = 999;

// Fills a text box with text and then forgets it (password boxes).
void Wipe(QLineEdit* edit) {
  // Overwrites the box's text with as many blanks as it held before clearing it.
  edit->setText(QString(edit->text().size(), QLatin1Char(' ')));
  edit->clear();
}

}  // namespace

TfmLoginDlg::TfmLoginDlg(TAppState& state, QWidget* owner) : TForm(owner), state_(state) {
  setObjectName(QStringLiteral("fmLoginDlg"));
  SetCaption(QStringLiteral("Authentication"));
  HelpContext = kLoginHelpContext;

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAccessibleName(QStringLiteral("Program icon"));
  TitleLabel = new QLabel(this);
  TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
  QFont bold = TitleLabel->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  TitleLabel->setFont(bold);

  UserNameEdit = new QLineEdit(this);
  UserNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
  UserNameEdit->setAccessibleName(QStringLiteral("User Name"));
  UserNameEdit->setMaxLength(20);
  PasswordEdit = new QLineEdit(this);
  PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
  PasswordEdit->setAccessibleName(QStringLiteral("Password"));
  PasswordEdit->setEchoMode(QLineEdit::Password);
  PasswordEdit->setMaxLength(20);

  QHBoxLayout* buttons = OkCancelRow(this, OKBtn, CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, &TfmLoginDlg::OKBtnClick);

  auto* head = new QHBoxLayout;
  head->addWidget(Image1);
  head->addWidget(TitleLabel, 1);
  auto* fields = new QFormLayout;
  auto* userLabel = new QLabel(QStringLiteral("&User Name:"), this);
  userLabel->setBuddy(UserNameEdit);
  auto* passwordLabel = new QLabel(QStringLiteral("&Password:"), this);
  passwordLabel->setBuddy(PasswordEdit);
  fields->addRow(userLabel, UserNameEdit);
  fields->addRow(passwordLabel, PasswordEdit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  resize(320, 170);
}

int TfmLoginDlg::LevelNumber(const QString& userLevel) {
  return ParseWholeNumber(userLevel).value_or(kUnknownLevel);
}

void TfmLoginDlg::FormCreate() {
  QIcon icon = QApplication::windowIcon();
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
  Image1->setPixmap(icon.pixmap(32, 32));
  TitleLabel->setText(QStringLiteral("Corvanta System-32"));
  TitleLabel->setAccessibleName(TitleLabel->text());

  FormStorage1 = new TFormStorage(this, QStringLiteral("Authentication"));
  FormStorage1->KeepText(UserNameEdit);
  FormStorage1->SetActive(true);
  // The stored name is shown even before the window is first placed.
  FormStorage1->RestoreKept();
}

void TfmLoginDlg::FormShow() { PasswordEdit->setFocus(); }

void TfmLoginDlg::OKBtnClick() {
  TTable& users = state_.DBsystema;
  const QString name = UserNameEdit->text();
  login::TPasswordCheck check;
  users.DisableControls();
  try {
    check = login::CheckUserPassword(users, name, PasswordEdit->text());
  } catch (...) {
    users.EnableControls();
    throw;
  }
  users.EnableControls();

  if (!check.accepted) {
    MessageDlg(QString::fromLatin1(kInvalidLogin), mtError, mbOK);
    PasswordEdit->setFocus();
    PasswordEdit->selectAll();
    return;
  }
  const int level = LevelNumber(check.userLevel);
  // Lower numbers mean more rights: with Tag 2, level 3 is refused while levels 1 and 2 pass. Tag
  // 0 skips the test.
  if (Tag != 0 && level > Tag) {
    MessageDlg(QString::fromLatin1(kInsufficientLoginRights), mtError, mbOK);
    return;
  }
  // 20 matches the name box's maximum length; the level below is kept to its first four
  // characters.
  state_.UserLogin = name.left(20);
  Session.setUserName(state_.UserLogin);  // record-lock messages name the logged-in user
  state_.Password.clear();  // the password is not kept past the check
  state_.UserLevel = check.userLevel.left(4);
  state_.UserLevelNum = level;
  SetModalResult(mrOk);
}

void TfmLoginDlg::FormClose(TCloseAction& action) {
  (void)action;
  // The name kept for the next use is the current login, whoever typed.
  UserNameEdit->setText(state_.UserLogin);
  Wipe(PasswordEdit);
}

bool RunLoginDialog(TAppState& state, int tag) {
  if (!state.DBsystema.Active()) {
    try {
      // The index name is cleared so the table opens without an index set.
      state.DBsystema.setIndexName(QString());
      state.DBsystema.Open();
    } catch (const EDatabaseError& e) {
      MessageDlg(e.Message(), mtError, mbOK);
      return false;
    }
  }
  // QPointer turns null if the dialog is deleted while it is modal, so Free is called only on a
  // live dialog, on both the normal path and the exception path.
  QPointer<TfmLoginDlg> dlg = CreateForm<TfmLoginDlg>(state, nullptr);
  dlg->Tag = tag;
  int result = mrCancel;
  try {
    result = dlg->ShowModal();
  } catch (...) {
    if (dlg) dlg->Free();
    throw;
  }
  if (dlg) dlg->Free();
  return result == mrOk;
}
