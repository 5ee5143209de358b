// "Check Receipts and Disbursements": every product of one kind by account
// number, with the check receipts and disbursements of the current product
// below. A single-instance child window of the main window (File > Product
// Updates > Check Receipts/Disbursements and its tool button), global
// instance fmProductCRD. A double-click on a product opens the Product
// Control Center at it.
#pragma once

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TDBGrid;
class TFormStorage;
class TfmProductCRD;

extern TfmProductCRD* fmProductCRD;

inline constexpr int kProductCRDHelpContext = 3022;
inline constexpr const char* kNoRecordsToDelete = "No records to delete";

class TfmProductCRD : public TForm {
  Q_OBJECT

 public:
  explicit TfmProductCRD(QWidget* owner = nullptr);
  ~TfmProductCRD() override;

  TTable DBclient;   // LCLIENT, read-only
  TTable DBproduct;  // the product table of the category, by Number
  TTable DBppay;     // PCRD, detail of the product
  TDataSource DSproduct, DSppay;

  QComboBox* CategoryList = nullptr;
  QLineEdit* EditNumber = nullptr;
  QPushButton* CloseBtn = nullptr;
  QCheckBox* ShowDeposits = nullptr;
  TDBGrid* ProductGrid = nullptr;
  class QSplitter* Splitter1 = nullptr;
  QWidget* PanelBottomClient = nullptr;
  TDBGrid* TxGrid = nullptr;
  QPushButton *AddBtn = nullptr, *EditBtn = nullptr, *DeleteBtn = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  void CategoryListClick();
  void EditNumberChange();
  void ShowDepositsClick();
  void AddBtnClick(int mode);
  void DeleteBtnClick();
  void ProductGridDblClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormClose(TCloseAction& action) override;

 private:
  void DBproductCalcFields(TDataSet& ds);
  void gotoNumber();
};

class TfmMain;
// File > Product Updates > Check Receipts/Disbursements and CRDSBtn.
void RegisterProductCRDCommand(TfmMain& main);
