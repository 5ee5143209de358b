// "Variable Annuity Sub-Account Information" and its variable life twin:
// one sub-account (fund) of a contract. The fund must be in the CUSIP table;
// a changed fund carries the sub-account's transactions and balance history.
#pragma once

#include "platform/db/data_source.h"
#include "platform/ui/form.h"

class QLabel;
class QPushButton;
class TDBCheckBox;
class TDBDateEdit;
class TDBEdit;

inline constexpr const char* kInvalidCusipFund = "Invalid Cusip-Fund Combination";
inline constexpr const char* kUpdateProductTypeFromCusip = "Update Product Type using Fund Name from CUSIP Table?";

class TfmVannEditSA : public TRecordForm {
  Q_OBJECT
 public:
  // life: the variable life dialog (no Symbol; kind 5 and VLIFETX).
  explicit TfmVannEditSA(QWidget* owner = nullptr, bool life = false);

  const bool Life;
  QString Number;  // the contract number
  TDataSource DSvannsa, DScusip, DSiclass, DSptype;

  TDBEdit *db_cusip = nullptr, *db_fundcode = nullptr, *db_allocation = nullptr, *db_qsymbol = nullptr;
  QPushButton* CusipBtn = nullptr;
  TDBCheckBox* db_fixedaccount = nullptr;
  QLabel *FirstValueLabel = nullptr, *FirstDateLabel = nullptr, *ThirdValueLabel = nullptr;
  TDBEdit *db_firstvalue = nullptr, *db_thirdvalue = nullptr, *db_currentvalue = nullptr;
  TDBDateEdit *db_firstdate = nullptr, *db_asof = nullptr;
  QPushButton *OkBtn = nullptr, *CancelBtn = nullptr;

  void db_fixedaccountClick();
  void db_cusipButtonClick();
  void FormDblClick();
  void OkBtnClick();
  void CancelBtnClick();

 protected:
  void FormShow() override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  TDataSet& row() const { return *DSvannsa.DataSet(); }
  void followFixed(bool fixed);
  QString oldCusip_, oldFund_;
};

class TfmVlifeAccountEdit : public TfmVannEditSA {
  Q_OBJECT
 public:
  explicit TfmVlifeAccountEdit(QWidget* owner = nullptr);
};
