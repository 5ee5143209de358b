// "Annuity Information": the modal editor of one ANNUITY row (a fixed or an
// indexed annuity, kind 2) of the Product Control Center, with the
// annuity's deposits and withdrawals (ADEPOSIT) and index allocations
// (AIXALLOC). Detail rows are saved at once, not with the annuity; once a
// deposit was saved or deleted the editor reports DetailChanged and its
// Cancel button is disabled.
#pragma once

#include "core/helpers/common_texts.h"

#include <QString>

#include "platform/db/query.h"
#include "platform/db/table.h"
#include "products/editors/sales_editor.h"

class QLabel;
class QSplitter;
class TDBGrid;
class TDBLookupComboBox;

inline constexpr int kAnnuityEditHelpContext = 1800;
inline constexpr const char* kAnnuityEditCaption = "Annuity Information";
inline constexpr const char* kDeleteDepositSure = "Delete selected, are you sure ?";
inline constexpr const char* kNewAllocationsNot = "New Allocations Not, save changes and reopen.";
inline constexpr const char* kSaveAndReopenAnnuity = "Save changes and re-open Annuity.";
inline constexpr const char* kAllocationsAlready100 = "Allocations Already 100 Percent!";
inline constexpr const char* kTotalExceeds100 = "Total Exceeds 100 percent. Changes reversed.";
inline constexpr const char* kDepositDateRequired = "Please enter the Deposit Date.";

class TfmAnnuityEdit;
extern TfmAnnuityEdit* fmAnnuityEdit;

// One deposit or withdrawal ("AddDeposit" / "EditDeposit").
class TfmAdepositEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmAdepositEdit(QWidget* owner = nullptr);
  TDataSource DSadeposit;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  // Posts the deposit and writes the table to disk; the dialog closes with
  // OK only when that worked.
  void SaveBtnClick();
};

// "Indexed Annuity Allocation": one allocation row.
class TfmAIXAllocEdit : public TForm {
  Q_OBJECT
 public:
  TfmAIXAllocEdit(TDataSource& allocations, TDataSource& descriptions, QWidget* owner = nullptr);
  TDBLookupComboBox* AllocationName = nullptr;
  QPushButton* DescriptionBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  TDataSource& Allocations() { return allocations_; }

 private:
  TDataSource& allocations_;
};

class TfmAnnuityEdit : public editors::TSalesEditor {
  Q_OBJECT
 public:
  explicit TfmAnnuityEdit(QWidget* owner = nullptr);
  ~TfmAnnuityEdit() override;
  TDataSource* DepositSource() override { return &DSadeposit; }
  TTable* DepositTable() override { return &DBadeposit; }

  TDataSource DSannuity, DSadeposit, DSaixalloc;
  TTable DBadeposit, DBaixalloc, DBaixdesc;
  TDataSource DSaixdesc;
  TQuery qSumAllocationPct;

  QTabWidget* TNannuity = nullptr;
  QWidget* PanelGeneral = nullptr;
  QPushButton* OwnerBtn = nullptr;
  TDBGrid* DepositGrid = nullptr;
  QPushButton *DepositAddBtn = nullptr, *DepositEditBtn = nullptr, *DepositDeleteBtn = nullptr,
              *DepositHelpBtn = nullptr;
  QLabel* DepositTotal = nullptr;
  QSplitter* IndexedSplitter = nullptr;
  QWidget* AllocationPanel = nullptr;  // the allocation list, its total and buttons
  TDBGrid* AllocationGrid = nullptr;
  QPushButton *AllocAddBtn = nullptr, *AllocEditBtn = nullptr, *AllocDeleteBtn = nullptr;
  QLabel* AllocationTotal = nullptr;
  editors::TFieldNotes* Notes = nullptr;

  void OwnerBtnClick();
  // Asks only when the row was changed.
  void CancelBtnClick() override;
  // mode 3 adds, 2 edits the selected deposit.
  void EditAnnuityDeposit(int mode);
  void DeleteDepositClick();
  void RefreshAllocationTotal(bool reopen);
  void AddAllocationClick();
  void EditAllocationClick();
  void DeleteAllocationClick();
  // The sum of the annuity's allocation percentages.
  double AllocationSum();
  // The sum of the annuity's deposits, shown under the deposits to the cent.
  void RefreshDepositTotal();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void updatePages();
  void TNannuityChange(int page);
  void setKey(TDataSet& detail);
  void closeTables();
  double allocMax_ = 100;
  bool shown_ = false;
};
