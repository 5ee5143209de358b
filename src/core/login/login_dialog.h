// The login dialog "Authentication": checks a user name and password
// against the users table SYSTEMA and, when accepted, makes that user the
// current login of the program.
//
// Its Tag is the highest level number allowed to pass (0: any level); a
// lower number means more rights, and a level that is not a whole number
// counts as 999. Start-up and the re-login after a lock use Tag 0, Agent
// Setup Tag 10. The dialog's position and the user name last logged in are
// kept in the registry section "Authentication".
#pragma once

#include "platform/ui/form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TAppState;
class TFormStorage;

inline constexpr const char* kInvalidLogin = "Invalid Username or Password";
inline constexpr const char* kInsufficientLoginRights = "Insufficient Rights To Access This Feature";
inline constexpr int kLoginHelpContext = 1050;

class TfmLoginDlg : public TForm {
  Q_OBJECT

 public:
  // The state whose users table (DBsystema, open) is checked and whose
  // login is set.
  explicit TfmLoginDlg(TAppState& state, QWidget* owner = nullptr);

  QLabel* Image1 = nullptr;      // the application's icon
  QLabel* TitleLabel = nullptr;  // "Corvanta System-32"
  QLineEdit* UserNameEdit = nullptr;
  QLineEdit* PasswordEdit = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // The level number of a UserLevel text: its whole number, or 999.
  static int LevelNumber(const QString& userLevel);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void OKBtnClick();

  TAppState& state_;
  TFormStorage* FormStorage1 = nullptr;
};

// Shows the login dialog modally with the given Tag (owner: the
// application); true when a login was accepted. The users table is opened
// on the system database first when it is closed; an engine error there is
// shown and counts as Cancel.
bool RunLoginDialog(TAppState& state, int tag);
