// "Variable Annuity Information": the editor of one variable annuity
// contract (VANN row) with its sub-accounts and transactions.
#pragma once

#include "products/holdings/vcontract_edit.h"

class TfmVAnnuityEdit : public TfmVContractEdit {
  Q_OBJECT
 public:
  explicit TfmVAnnuityEdit(QWidget* owner = nullptr);
  TDataSource& DSvann = DScontract;
  QLabel* ScCaption = nullptr;  // page 2: "Surrender Charge Rates Years 1 to 15"

 protected:
  void buildGeneral(QWidget* page, QGridLayout* g) override;
  void buildMore(QWidget* page, QGridLayout* g) override;
  TfmVannEditSA* createSubAccountDialog() override;
  TfmVannTxEdit* createTxDialog() override;
};
