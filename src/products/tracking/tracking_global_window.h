// "Product Tracking": the tracking items of every client for one product
// category, filtered by type and agent, optionally without completed items,
// in a chosen order, re-read every minute. A single-instance child window of
// the main window (File > Product Tracking, Ctrl+T, and its tool button),
// global instance fmProductTrackingGlobal.
#pragma once

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TDBGrid;
class TFormStorage;
class TfmMain;
class TfmProductTrackingGlobal;

extern TfmProductTrackingGlobal* fmProductTrackingGlobal;

inline constexpr int kTrackingGlobalHelpContext = 3034;
inline constexpr const char* kAddNotAvailable = "This feature is not available yet\r\rUse Add From Product Control Center";
inline constexpr const char* kCompleteSelected = "Complete Selected\r\rAre you sure?";
inline constexpr const char* kNoNotesRecords = "No records with notes to view/edit, use add first.";
inline constexpr const char* kNoRecordsToDeleteDot = "No records to delete.";
inline constexpr const char* kDeleteSelectedSureSpace = "Delete Selected, Are You Sure ?";

class TfmProductTrackingGlobal : public TForm {
  Q_OBJECT

 public:
  explicit TfmProductTrackingGlobal(QWidget* owner = nullptr);
  ~TfmProductTrackingGlobal() override;

  TQuery Query1;
  TDataSource DSquery;
  QComboBox *CategoryList = nullptr, *FilterList = nullptr, *AgentList = nullptr, *OrderList = nullptr;
  QCheckBox* HideCompleted = nullptr;
  QLineEdit* EditNumber = nullptr;
  QToolButton* ProductSBtn = nullptr;
  TDBGrid* TrackingList = nullptr;
  QPushButton *AddBtn = nullptr, *EditBtn = nullptr, *CompleteBtn = nullptr, *NotesBtn = nullptr,
              *DeleteBtn = nullptr, *TypesBtn = nullptr, *PrintBtn = nullptr, *CloseBtn = nullptr;
  QTimer* Timer1 = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  void RefreshGlobalTrackingList();
  void FillTrackingFilters();
  void EditNumberChange();
  void AddBtnClick();
  void EditBtnClick();
  void CompleteBtnClick();
  void NotesBtnClick();
  void DeleteBtnClick();
  void TrackingTypesBtnClick();
  void ProductSBtnClick();
  void PrintBtnClick(const QString& pdfFile = QString());

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  bool hasRows();
  bool filling_ = false;
};

// File > Product Tracking, its tool button, and the centre's Track button.
void RegisterProductTrackingCommands(TfmMain& main);
