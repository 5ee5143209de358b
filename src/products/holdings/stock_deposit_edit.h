// "Add Deposit" / "Edit Deposit": one trade (deposit or redemption) of a
// stock or fund holding, on the stock editor's transaction table.
#pragma once

#include "platform/db/data_source.h"
#include "platform/ui/form.h"
#include "products/holdings/holding_math.h"

class QCheckBox;
class QPushButton;
class TDBCheckBox;
class TDBComboBox;
class TDBCurrencyEdit;
class TDBDateEdit;
class TDBEdit;
class TDBLookupComboBox;

inline constexpr const char* kAddDeposit = "Add Deposit";
inline constexpr const char* kEditDeposit = "Edit Deposit";

class TfmSdepositEdit : public TRecordForm {
  Q_OBJECT
 public:
  explicit TfmSdepositEdit(QWidget* owner = nullptr);

  // Set by the caller: the transaction row (in insert or edit), the
  // holding row and the transaction types.
  TDataSource DSsdeposit, DSstock, DStxtype;

  TDBDateEdit* db_depositdate = nullptr;
  TDBLookupComboBox* db_txtype = nullptr;
  TDBEdit* db_description = nullptr;
  TDBCurrencyEdit *db_initialcontribution = nullptr, *db_fees = nullptr, *db_initialshareprice = nullptr;
  TDBEdit *db_shares = nullptr, *db_costbasis = nullptr;
  QPushButton *SharesBtn = nullptr, *CostBasisBtn = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr;
  TDBCheckBox *db_rid = nullptr, *db_ricg = nullptr;
  TDBComboBox *db_dcode = nullptr, *db_dtypecode = nullptr;

  void OKBtnClick();
  void CancelBtnClick();
  void db_sharesButtonClick();
  void db_costbasisButtonClick();

 protected:
  void FormShow() override;

 private:
  TDataSet& row() const { return *DSsdeposit.DataSet(); }
};
