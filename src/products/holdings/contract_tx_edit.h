// "Add Transaction" / "Edit Transaction" of a variable contract's
// sub-account, and its variable life twin without a cost basis.
#pragma once

#include "platform/db/data_source.h"
#include "platform/ui/form.h"

class QPushButton;
class TDBCurrencyEdit;
class TDBDateEdit;
class TDBEdit;
class TDBLookupComboBox;

inline constexpr const char* kAddTransaction = "Add Transaction";
inline constexpr const char* kEditTransaction = "Edit Transaction";

class TfmVannTxEdit : public TRecordForm {
  Q_OBJECT
 public:
  explicit TfmVannTxEdit(QWidget* owner = nullptr, bool life = false);

  const bool Life;
  QString TxTable;  // VANNTX or VLIFETX, for the withdrawal check
  TDataSource DSvanntx, DSvannsa, DStxtype;

  TDBEdit *db_number = nullptr, *db_cusip = nullptr, *db_fundcode = nullptr;
  TDBDateEdit* db_txdate = nullptr;
  TDBCurrencyEdit *db_amount = nullptr, *db_unitprice = nullptr;
  TDBEdit *db_units = nullptr, *db_costbasis = nullptr, *db_description = nullptr;
  TDBLookupComboBox* db_txtype = nullptr;
  QPushButton *UnitsBtn = nullptr, *CostBasisBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr;

  void db_unitsButtonClick();
  void db_costbasis1ButtonClick();
  void SaveBtnClick();

 private:
  TDataSet& row() const { return *DSvanntx.DataSet(); }
};

class TfmVlifeTxEdit : public TfmVannTxEdit {
  Q_OBJECT
 public:
  explicit TfmVlifeTxEdit(QWidget* owner = nullptr);
};
