// "Quick Dialer": dials one number through the modem; the user lifts the
// handset and presses Talk, which lets go of the line.
#pragma once

#include "platform/ui/form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TModem;

class TDialerForm : public TForm {
  Q_OBJECT
 public:
  explicit TDialerForm(QWidget* owner = nullptr);
  ~TDialerForm() override;

  QLineEdit* EditNumber = nullptr;
  QPushButton* DialBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QCheckBox* RetryCheckBox = nullptr;
  QLabel* StatusPanel = nullptr;
  TModem* Modem = nullptr;
  QTimer* RedialTimer = nullptr;

  void DialBtnClick();
  void CancelBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void setStatus(const QString& text);
  void dialNow();
  void shutDown();
};

extern TDialerForm* DialerForm;

// Creates the dialer with the owner, puts the number into EditNumber, shows
// it modally and frees it.
void ShowDialer(QWidget* owner, const QString& number);
