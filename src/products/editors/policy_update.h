// "Policy Commission/Premium Update" (File > Product Updates >
// Commissions/Premiums): posts premium payments (PPAY) on any policy of the
// client base, found by its number, and adjusts the policy's premium
// settings at the same time; each payment is entered in "Policy Update".
#pragma once

#include <QDate>
#include <QString>

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDBCurrencyEdit;
class TDBDateEdit;
class TDBGrid;
class TFormStorage;
class TfmMain;

inline constexpr int kPolicyUpdateHelpContext = 1710;
inline constexpr const char* kPolicyUpdateCaption = "Policy Commission/Premium Update";
inline constexpr const char* kDeletePaymentSure = "Delete Selected\r\rAre You Sure?";
inline constexpr const char* kPolicyNotFound = "Policy Number Not Found: ";
inline constexpr const char* kInvalidDateReceived = "Please enter a valid Date Received.";

class TfmPolicyUpdate;
extern TfmPolicyUpdate* fmPolicyUpdate;

// The name a CLIENT or DEPEND row is insured under: "Last, First M", or the
// company when both names are empty.
QString InsuredName(const QString& last, const QString& first, const QString& mi, const QString& company);

class TfmPolicyUpdate : public TForm {
  Q_OBJECT
 public:
  explicit TfmPolicyUpdate(QWidget* owner = nullptr);
  ~TfmPolicyUpdate() override;

  TTable DBpolicy, DBclient, DBdepend, DBppay;
  TDataSource DSpolicy, DSppay;
  QDate LastPaymentDate;

  QLineEdit* EditNumber = nullptr;
  QCheckBox* ShowDeposits = nullptr;
  QPushButton *OkBtn = nullptr, *CloseBtn = nullptr;
  TDBGrid* DBGridPolicies = nullptr;
  QWidget* PanelPayments = nullptr;
  TDBGrid* DBGridPayments = nullptr;
  QPushButton *EditBtn = nullptr, *DeleteBtn = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  void EditNumberChange(const QString& text);
  // tag 1: new payment; 2: change the selected payment.
  void OkBtnClick(int tag);
  void DeleteBtnClick();
  void ShowDepositsClick(bool checked);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormClose(TCloseAction& action) override;

 private:
  QString insuredOf(int32_t clientId, int16_t dependentId);
  // The application's focus watch: ended with the window, before its
  // controls go (a control losing the focus as it is deleted would
  // otherwise call into a window already half taken down).
  QMetaObject::Connection focusWatch_;
};

class TfmPolicyUpdateEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmPolicyUpdateEdit(QWidget* owner = nullptr);
  TDataSource DSpolicy;
  QLabel* Heading = nullptr;
  TDBDateEdit* DateReceived = nullptr;
  TDBCurrencyEdit* PaymentAmount = nullptr;
  QPushButton *OkBtn = nullptr, *CancelBtn = nullptr;
  // The payment table and the window's payment being changed.
  TTable* Payments = nullptr;

  void OkBtnClick();
  void CancelBtnClick();
  void ModeExit();
};

void RegisterPremiumUpdate(TfmMain& main);
