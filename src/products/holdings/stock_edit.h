// "Stock/Fund Information": the editor of one stock or mutual-fund holding
// (a STOCK row of the Product Control Center), with its trades and
// distributions, notes, image containers, commission splits and balance
// history. The centre binds DSstock to its own table (the row in edit) and
// posts or cancels the row when the window closes.
#pragma once

#include "core/helpers/common_texts.h"

#include <QDate>
#include <QString>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "products/center/product_editor.h"
#include "products/holdings/holding_math.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TDBCheckBox;
class TDBComboBox;
class TDBCurrencyEdit;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TRichEditPanel;

inline constexpr int kStockEditHelpContext = 1900;
inline constexpr const char* kStockCaption = "Stock/Fund Information";
inline constexpr const char* kAccountNumberRequired = "An account number must be entered";
inline constexpr const char* kDuplicateAccountKey = "Duplicate Account Key(s) Entered";
inline constexpr const char* kUpdateFromCusip =
    "Update Company and Product Type using \rFund Name and Mgmt. Name from CUSIP Table?";
inline constexpr const char* kUpdateValuePriceDates = "Update the Current Value, Current Price and As Of Dates?";
inline constexpr const char* kDeleteSelectedSureQ = "Delete selected, are you sure ?";

class TfmStock : public TProductEditor {
  Q_OBJECT
 public:
  explicit TfmStock(QWidget* owner = nullptr);
  ~TfmStock() override;
  TDataSource* ProductSource() override { return &DSstock; }

  TDataSource DSstock;
  TTable DBsdeposit, DBcompany, DBptype, DBcusip, DBcomagent, DBiclass, DBtxtype;
  TDataSource DSsdeposit, DScompany, DSptype, DScusip, DScomagent, DSiclass, DStxtype;
  TQuery QUpdate;

  QTabWidget* TNstock = nullptr;
  TDBEdit *db_number = nullptr, *db_fundcode = nullptr, *db_qsymbol = nullptr, *db_owner = nullptr;
  TDBEdit* db_cusip = nullptr;
  QPushButton *CusipBtn = nullptr, *OwnerBtn = nullptr;
  TDBCheckBox *db_isdst = nullptr, *db_mutualfund = nullptr;
  TDBEdit *db_currentvalue = nullptr, *db_currentprice = nullptr;
  TDBDateEdit *db_asof = nullptr, *db_cpasof = nullptr;
  TDBComboBox* db_mode = nullptr;
  TDBCurrencyEdit *db_modalamount = nullptr, *db_annualamount = nullptr, *db_surrendervalue = nullptr;
  class TDBLookupComboBox* db_iclass = nullptr;
  QPushButton *BalanceHistoryBtn = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr,
              *CommissionEditButton = nullptr, *HelpBtn = nullptr;
  TRichEditPanel* WPT = nullptr;
  // The main window's shared status-bar timer of the notes panel.
  class TTimerEvent* NotesTimer = nullptr;
  TDBGrid* DepositGrid = nullptr;
  class TImageContainerTab* ContainerTab = nullptr;
  QToolButton* AddDepositBtn = nullptr;
  QAction *DepositRedemption1 = nullptr, *Dividend1 = nullptr, *CapitalGain1 = nullptr;
  QPushButton *EditDepositBtn = nullptr, *DeleteDepositBtn = nullptr, *DepositHelpBtn = nullptr;
  QLabel *TotalSharesLabel = nullptr, *CurrentPriceLabel = nullptr, *BalanceLabel = nullptr;
  QLabel* SChargeCaption = nullptr;  // page 2: "Sales Charges Years 1 to 15"

  // --- handlers
  void OKBtnClick();
  void CancelBtnClick();
  void db_cusipButtonClick();
  void db_ownerButtonClick();
  void db_modalamountExit();
  void db_current_valueDblClick();
  void CommissionEditButtonClick();
  void BalanceHistoryBtnClick();
  // Transactions: mode 3 add, 2 edit.
  void EditStockTransaction(int mode);
  void DeleteDepositBtnClick();
  // Distributions: 1 dividend, 2 capital gain.
  void Dividend1Click(int kind);

  // The holding row the editor shows.
  TDataSet& Holding() const { return *DSstock.DataSet(); }
  // The holding's key and its current totals (one aggregate query).
  THoldingKey Key() const;
  THoldingTotals Totals() const { return HoldingTotals(Key()); }
  // CurrentValue := CurrentPrice x the share total; the totals below the
  // transaction grid follow.
  void RecalculateHolding();
  void ShowTotals();
  // Shows totals already read (RecalculateHolding reads them once for both).
  void ShowTotals(const THoldingTotals& totals);

 protected:
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TDataSet& stock() const { return *DSstock.DataSet(); }
  void openTables();
  void keyTouched();
  // Gives the page's main control the focus.
  void focusPage(int page);
  void valueFieldsEditable(bool on);
  void updateSaveState();
  // After a transaction was saved; the totals are read again unless the
  // recalculation that went with it has just shown them.
  void detailSaved(bool totalsShown = false);
  // False (after the message) when another holding has the account key
  // entered.
  bool checkDuplicate();
  QString openNumber_, openCusip_, openFund_;
  bool keyTouched_ = false;
};
