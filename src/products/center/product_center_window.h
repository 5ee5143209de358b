// "Product Control Center": the per-person hub of the holdings. A
// single-instance child window of the main window (File > Products Control
// Center, Ctrl+R), global instance fmProductE1.
//
// The upper half lists every person of LCLIENT by search name (with an
// incremental search) and, on the right, the other members of the current
// person's household; the lower half lists the current person's products of
// all seven product tables, rebuilt whenever the person changes or a product
// is saved. From the product list the user creates, opens, deletes and moves
// products through the editor protocol (product_editor.h), finds products by
// account number, moves fund deposits and prints the list.
//
// Other windows open it with ShowProductCenter and read its tables directly.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

#include "clients/contact_key.h"
#include "platform/db/data_source.h"
#include "platform/db/mem_table.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"
#include "products/center/product_cascade.h"

class QFont;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class TDBGrid;
class TFormStorage;
class TProductEditor;
class TfmProductE1;

extern TfmProductE1* fmProductE1;

inline constexpr int kProductCenterHelpContext = 1600;
inline constexpr const char* kEmptyProductList = "Empty Product List";
inline constexpr const char* kDeleteSelectedSure = "Delete Selected, Are You Sure?";
inline constexpr const char* kAreYouSure = "Are You Sure?";
inline constexpr const char* kSameTargetClient = "Same Target Client Selected";
inline constexpr const char* kValueOutOfRange = "Value out of range.";

// What an opener asks of ShowProductCenter.
struct TProductCenterRequest {
  bool setPerson = true;  // false: the person taken at creation (main menu)
  TContactKey person;
  int16_t sequenceNo = 0;  // > 0: CurrentSequenceNo := it
  int selectKind = 0;      // > 0: SelectProduct(sequenceNo, selectKind)
};
// Opens the centre (or brings it to the front) on a person. Rights are the
// caller's to check (the main menu and the client window do).
TfmProductE1* ShowProductCenter(const TProductCenterRequest& request);

// Registers the centre's openers: File > Products Control Center and its tool
// button, the client window's Products command.
class TfmMain;
void RegisterProductCenterCommands(TfmMain& main);

// Windows built elsewhere that the centre opens on its selected product: the
// product tracking window (Track) and the product's check receipts and
// disbursements (Checks, and New > Check Receipt/Disbursement). Without one
// its button stays disabled.
using TProductCenterCommand = std::function<void(TfmProductE1& centre)>;
void SetProductTrackingOpener(TProductCenterCommand opener);
void SetProductReceiptsOpener(TProductCenterCommand opener);
// New > Check Receipt/Disbursement: adds one receipt to the selected product
// (without it, the receipts opener serves).
void SetProductNewReceiptOpener(TProductCenterCommand opener);

class TfmProductE1 : public TForm {
  Q_OBJECT

 public:
  explicit TfmProductE1(QWidget* owner = nullptr);
  ~TfmProductE1() override;

  // --- Public fields set by openers
  int32_t CurrentClientID = 0;
  int16_t CurrentDependentID = 0;
  int16_t CurrentSequenceNo = 0;

  // --- Tables (dbKLDS)
  TTable DBpolicy, DBadeposit, DBannuity, DBsdeposit, DBstock, DBvanntx, DBvannsa, DBvann, DBvlifetx,
      DBvlifesa, DBvlife, DBoasset, DBagentapp, DBlclient, DBppay;
  TDataSource DSlclient;
  // The product list, in memory only.
  TMemTable MTProduct;
  TDataSource DSmtproduct;
  // The table of a kind (nullptr for kinds without one).
  TTable* ProductTable(int kind);

  // --- Operations
  void LoadClientProducts();
  void BuildProductList();
  void LoadDependentList();
  void SelectProduct(int16_t sequenceNo, int kind);
  void ShowCurrentClientProducts();
  void ShowClientStatus();

  // Totals over the detail rows of the master row a table is on.
  struct TStockTotals {
    double shares = 0, invested = 0;
  };
  TStockTotals StockTotals(int32_t id, int16_t dep, int16_t seq);
  double AnnuityDepositTotal(int32_t id, int16_t dep, int16_t seq);
  struct TTxTotals {
    double units = 0, amount = 0;
  };
  TTxTotals VannTxTotals(const QString& number) { return txTotals(DBvanntx, number); }
  TTxTotals VlifeTxTotals(const QString& number) { return txTotals(DBvlifetx, number); }
  struct TSubAccountTotals {
    double value = 0, units = 0;
    QDate latest;
  };
  TSubAccountTotals VannSubAccountTotals(const QString& number) { return saTotals(DBvannsa, number); }
  TSubAccountTotals VlifeSubAccountTotals(const QString& number) { return saTotals(DBvlifesa, number); }

  // The calculated balances of STOCK, ANNUITY, VANN and VLIFE rows
  // (TotalShares, Balance, UnitBalance, SABalance, SAUnitBalance).
  void DBpolicyCalcFields(TDataSet& ds);

  // --- Product lifecycle
  void NewProductClick(int kind);
  int16_t NextSequenceNo(TTable& table, int32_t clientId, int16_t dependentId);
  void OpenBtnClick();
  // Runs the kind's editor on the current row of its table (mode 2 or 3).
  void OpenProductEditor(int kind, int mode);
  void DeleteBtnClick();
  void DeleteProductCascade();
  void MoveBtnClick();
  void MoveProductToClient(int kind, int16_t targetDependent, int32_t targetClient);
  // Find > By Account Number and the grid's Move Deposits.
  void ByName1Click();
  void ByAccountNumber1Click();
  void MoveDeposits1Click();
  void TrackingBtnClick();
  void SetFixedColumns1Click();
  void PrintBtnClick();
  void DependentListDblClick();
  void GotoClientBtnClick();

  // The detail text of the current product (rebuilt on every row change).
  QString ProductHintText() const { return productHintText_; }
  void DSmtproductDataChange();

  // Lays the product list out as the printed "Product List Report" and
  // writes it to a PDF file (no dialog); the print button previews it.
  void PrintProductList(const QString& pdfFile = QString());

  // --- Controls
  QWidget* TopBar = nullptr;
  QPushButton *NewEBtn = nullptr, *FindEBtn = nullptr, *OpenBtn = nullptr, *DeleteBtn = nullptr,
              *MoveBtn = nullptr, *PrintBtn = nullptr, *TrackingBtn = nullptr, *CRDBtn = nullptr,
              *HelpBtn = nullptr, *CloseBtn = nullptr;
  QMenu *PopupMenuNew = nullptr, *PopupMenuFind = nullptr, *PopupMenuProductGrid = nullptr;
  QAction* MoveDeposits1 = nullptr;
  QLineEdit* SearchEdit = nullptr;
  QToolButton* GotoClientBtn = nullptr;
  TDBGrid* ClientList = nullptr;
  QLabel* RelationsLabel = nullptr;
  QListWidget* DependentList = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel *StatusID = nullptr, *StatusSSN = nullptr, *StatusName = nullptr;
  TDBGrid* ProductGrid = nullptr;
  // Upper and lower half; client list and relations side by side.
  QSplitter *Splitter1 = nullptr, *Splitter2 = nullptr;
  QWidget *ClientPanel = nullptr, *RelationsPanel = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // The ten buttons of the top bar laid out over its width.
  void TopBarResize();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildControls();
  // Fonts, colours and pane sizes kept in the window's registry section.
  void watchFixedView();
  void openTables();
  void closeTables();
  // The fields of a dataset by the names the list's code spells out.
  class TNamedFields;
  void appendRow(int kind, TNamedFields& mine, TNamedFields& theirs);
  void loadKind(int kind, TNamedFields& mine);
  bool locateListRow(int kind, TTable*& table);
  TTxTotals txTotals(TTable& t, const QString& number);
  TSubAccountTotals saTotals(TTable& t, const QString& number);
  void showDbError(const std::exception& e);
  bool listEmpty() const;

  // The detail totals of every product of the current person, read with
  // one grouped query per detail table while the list is built.
  struct TPersonTotals {
    std::map<int, TStockTotals> stock;
    std::map<int, double> annuity;
    std::map<QString, TTxTotals> vannTx, vlifeTx;
    std::map<QString, TSubAccountTotals> vannSa, vlifeSa;
  };
  void readPersonTotals(int kind, const QStringList& numbers, TPersonTotals& out);
  TPersonTotals* totals_ = nullptr;

  QString productHintText_;
  int reportRowCount_ = 0;
  double reportValueTotal_ = 0;
  bool building_ = false;
  bool loadingClient_ = false;
};
