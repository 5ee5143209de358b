// "Check Receipts / Disbursements" of one product: the modal list the
// Product Control Center's Checks button opens over its own PCRD table
// (DBppay, ranged to the selected product and filtered to its kind), and the
// centre's New > Check Receipt/Disbursement command.
#pragma once

#include "platform/db/data_source.h"
#include "platform/ui/form.h"

class QLabel;
class QPushButton;
class TDBGrid;
class TFormStorage;
class TfmProductE1;

inline constexpr int kPaymentsViewHelpContext = 3020;

class TfmPaymentsView : public TForm {
  Q_OBJECT

 public:
  TfmPaymentsView(TfmProductE1& centre, QWidget* owner);

  TDataSource DSppay;  // over the centre's DBppay
  QLabel* ClientLabel = nullptr;
  TDBGrid* PaymentGrid = nullptr;
  QWidget* ButtonBar = nullptr;
  QPushButton *AddBtn = nullptr, *EditBtn = nullptr, *DeleteBtn = nullptr, *PrintBtn = nullptr,
              *CloseBtn = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // Add (mode 1) and Edit (mode 2).
  void EditBtnClick(int mode);
  void DeleteBtnClick();
  void PrintBtnClick(const QString& pdfFile = QString());

 protected:
  void FormCreate() override;
  void FormClose(TCloseAction& action) override;

 private:
  TfmProductE1& centre_;
};

// The centre's Checks button and New > Check Receipt/Disbursement.
void CheckReceipts1Click(TfmProductE1& centre);
void CheckDisbursement1Click(TfmProductE1& centre);
