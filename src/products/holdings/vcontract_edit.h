// What the variable annuity and variable life editors share: a contract
// (VANN or VLIFE row of the Product Control Center) with its sub-accounts,
// one per fund, and each sub-account's transactions, all hanging on the
// contract's number. A changed contract number is carried at once into the
// sub-accounts, transactions and balance history; a saved transaction moves
// its sub-account's units and value when the user agrees.
#pragma once

#include <QString>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "products/center/product_editor.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class TDBComboBox;
class TDBCurrencyEdit;
class TDBEdit;
class TDBGrid;
class TRichEditPanel;

inline constexpr int kVContractHelpContext = 1950;
inline constexpr const char* kAccountNumberInUse = "Account Number Already In Use";
inline constexpr const char* kDeleteSubAccountSure = "Delete Sub-Account Selected.\rAre you sure?";
inline constexpr const char* kTransactionsStillExist = "Cannot Delete, Transactions Still Exist";
inline constexpr const char* kUpdateSubaccountValue = "Update subaccount value?";
inline constexpr const char* kUnableToLocateSubaccount = "ERROR: Unable to locate subaccount";
inline constexpr const char* kEditNoteNoUpdate =
    "NOTE: EDIT CHANGES DO NOT UPDATE SUBACCOUNT VALUES\r\rPlease delete and reenter transaction to affect "
    "subaccount balance";
inline constexpr const char* kRecalculateAllSure =
    "Recalculate all sub account Unit Balances and Current Values?\r\rAre You Sure?";

// The tables, kinds and names that tell the two contracts apart.
struct TContractSpec {
  int kind;             // 4 variable annuity, 5 variable life
  const char* table;    // "VANN" / "VLIFE"
  const char* saTable;  // "VANNSA" / "VLIFESA"
  const char* txTable;  // "VANNTX" / "VLIFETX"
  const char* caption;
  const char* objectName;  // "fmVAnnuityEdit" / "fmVLifeEdit"
  const char* addSaName;  // object names of the sub-account buttons
  const char* editSaName;
  const char* deleteSaName;
};

class TfmVContractEdit : public TProductEditor {
  Q_OBJECT
 public:
  TfmVContractEdit(const TContractSpec& spec, QWidget* owner);
  ~TfmVContractEdit() override;
  TDataSource* ProductSource() override { return &DScontract; }
  QList<QWidget*> SubAccountButtons() override;

  const TContractSpec Spec;
  TDataSource DScontract;
  TTable DBcompany, DBptype, DBcusip, DBiclass, DBcomagent, DBtxtype, DBsa, DBtx;
  TDataSource DScompany, DSptype, DScusip, DSiclass, DScomagent, DStxtype, DSsa, DStx;
  TQuery Query1;

  QTabWidget* TNcontract = nullptr;
  QWidget *PanelGeneral = nullptr, *PanelMore = nullptr;
  QGridLayout *GeneralGrid = nullptr, *MoreGrid = nullptr;
  TDBEdit* db_number = nullptr;
  TDBComboBox* db_mode = nullptr;
  TDBCurrencyEdit* db_modalamount = nullptr;
  QPushButton *BalanceHistoryBtn = nullptr, *AddSubAccountBtn = nullptr, *EditSubAccountBtn = nullptr,
              *DeleteSubAccountBtn = nullptr, *RefreshBtn = nullptr, *AddTxBtn = nullptr, *EditTxBtn = nullptr,
              *DeleteTxBtn = nullptr, *HelpBtn = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr;
  TDBGrid *SubAccountGrid = nullptr, *TxSAGrid = nullptr, *TxGrid = nullptr;
  QSplitter* TxSplitter = nullptr;  // page 4: sub-accounts | transactions
  QLabel *AccountBalanceLabel = nullptr, *UnitBalanceLabel = nullptr;
  TRichEditPanel* WPT = nullptr;
  class TImageContainerTab* ContainerTab = nullptr;
  // The main window's shared status-bar timer of the notes panel.
  class TTimerEvent* NotesTimer = nullptr;

  TDataSet& Contract() const { return *DScontract.DataSet(); }

  // --- handlers
  void OKBtnClick();
  void CancelBtnClick();
  void db_numberEnter();
  void db_numberExit();
  virtual void db_modalamountExit();
  void AddSubAccountBtnClick();
  void EditSubAccountBtnClick();
  void DeleteSubaccountBtnClick();
  void RefreshBtnClick();
  void EditTransaction(int mode);  // 3 add, 2 edit
  void DeleteTxBtnClick();
  void BalanceHistoryBtnClick();
  virtual void TransactionGridDblClick() { EditTransaction(2); }

  // The "Account Balance": the sub-accounts' values summed in one query.
  double AccountBalance() const;
  void ShowBalances();

 protected:
  // Page 1's upper fields and page 2, laid out by each contract.
  virtual void buildGeneral(QWidget* page, QGridLayout* g) = 0;
  virtual void buildMore(QWidget* page, QGridLayout* g) = 0;
  // The first rows of the general page, alike in every contract: number,
  // company, product type and owner. Gives the next free row.
  int buildContractHead(QWidget* page, QGridLayout* g);
  // The agent list with its button at (row, 1).
  void addAgentList(QWidget* page, QGridLayout* g, const QString& label, int row);
  virtual class TfmVannEditSA* createSubAccountDialog() = 0;
  virtual class TfmVannTxEdit* createTxDialog() = 0;
  // Call from the subclass constructor once the virtual builders exist.
  void buildWindow();

  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void openTables();
  void editSubAccount(int mode);
  void updateSaveState();
  // Whether another contract of the kind has this number (after the
  // message "Account Number Already In Use").
  bool numberInUse(const QString& number);
  QString enteredNumber_;
};
