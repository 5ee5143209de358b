// "Variable Life Information": the editor of one variable life policy
// (VLIFE row) with its sub-accounts and transactions; the twin of the
// variable annuity editor.
#pragma once

#include "products/holdings/vcontract_edit.h"

class TfmVLifeEdit : public TfmVContractEdit {
  Q_OBJECT
 public:
  explicit TfmVLifeEdit(QWidget* owner = nullptr);
  TDataSource& DSvlife = DScontract;

  // With the additional sum, as for a policy.
  void db_modalamountExit() override;
  // Opens the edit dialog only in service mode.
  void TransactionGridDblClick() override;

 protected:
  void buildGeneral(QWidget* page, QGridLayout* g) override;
  void buildMore(QWidget* page, QGridLayout* g) override;
  TfmVannEditSA* createSubAccountDialog() override;
  TfmVannTxEdit* createTxDialog() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TDBCurrencyEdit* addlSum_ = nullptr;
  TDBComboBox* rated_ = nullptr;
};
