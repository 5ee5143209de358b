// "Add Dividend" / "Add Capital Gain": one distribution of a stock or fund
// holding, paid on the shares held before its date and, when reinvested,
// adding the shares it buys.
#pragma once

#include <QDate>

#include "platform/db/table.h"
#include "platform/ui/form.h"
#include "products/holdings/holding_math.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDBCurrencyEdit;
class TDBDateEdit;

inline constexpr const char* kAddDividend = "Add Dividend";
inline constexpr const char* kAddCapitalGain = "Add Capital Gain";

class TfmDistributionEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmDistributionEdit(QWidget* owner = nullptr);
  ~TfmDistributionEdit() override;

  // Set by the stock editor (Tag: 1 dividend, 2 capital gain).
  int32_t ClientID = 0;
  int16_t DependentID = 0;
  int16_t SequenceNo = 0;
  // The holding row (DDO, CGDO, CurrentPrice).
  TDataSet* Holding = nullptr;
  bool DividendsReinvested = false, CapitalGainsReinvested = false;

  TTable DBsdeposit, DBtxtype;

  TDBDateEdit* DistributionDate = nullptr;
  QComboBox* TxType = nullptr;
  QLineEdit *Description = nullptr, *ShareBalance = nullptr, *Shares = nullptr;
  // Amounts shown as "$12.50" and typed as numbers.
  TDBCurrencyEdit *AmountPerShare = nullptr, *PricePerShare = nullptr;
  QCheckBox* Reinvest = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

  // The date of the row posted by OK.
  QDate PostedDate;

  double ShareBalanceAsOf();
  void distribution_amountExit();
  void distribution_dateChange();
  void OKBtnClick();

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  THoldingKey key() const { return {ClientID, DependentID, SequenceNo}; }
};
