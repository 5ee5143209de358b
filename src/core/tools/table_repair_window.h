// Utilities > Table Verify/Repair: checks any table file for damage and
// rebuilds it from its rows, chosen by database or by file.
#pragma once

#include <QLabel>
#include <functional>

#include "platform/db/table_tools.h"
#include "platform/ui/form.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

inline constexpr int kTableRepairHelp = 11310;

// The repair session of the window: the properties of the table shown and
// the progress reports of a verify or rebuild.
class TBDEUtil {
 public:
  TTableProps TableProps;
  // Fills TableProps; false when the file is not a readable table.
  bool GetTableProps(const QString& tablePath);
  void RegisterProgressCallback(TTableToolProgress callback) { callback_ = std::move(callback); }
  void UnregisterProgressCallback() { callback_ = nullptr; }
  // What the verify and rebuild calls report through.
  const TTableToolProgress& Progress() const { return callback_; }

 private:
  TTableToolProgress callback_;
};

inline constexpr const char* kVerifyMessages[] = {
    "Verification Successful. Table has no errors.",
    "Verification Successful. Verification completed.",
    "Verification Successful. Verification could not be completed.",
    "Verification Successful. Table must be rebuild manually.",
    "Verification Successful. Table cannot be rebuilt.",
};
inline constexpr const char* kVerifyFailed = "Verification unsuccessful.";
inline constexpr const char* kRebuildDone = "Rebuild was successful.";
inline constexpr const char* kRebuildFailed = "Rebuild was not successful.";

class TfmTableRepair : public TForm {
  Q_OBJECT

 public:
  // chooseFile stands for the file dialog (empty: the user cancelled); the
  // default shows "DB Files|*.db".
  explicit TfmTableRepair(QWidget* owner = nullptr, std::function<QString()> chooseFile = {});
  ~TfmTableRepair() override;

  QGroupBox* GroupBox1 = nullptr;
  QComboBox* AliasCombo = nullptr;
  QComboBox* TableCombo = nullptr;
  QPushButton* ByDirectBtn = nullptr;
  QLineEdit* TableLocEdit = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QLabel *FieldsLB = nullptr, *RecSizeLB = nullptr, *IndexLB = nullptr, *ValidLB = nullptr, *RefLB = nullptr,
         *RestructLB = nullptr, *AuxPassLB = nullptr, *CodePageLB = nullptr, *BlockSizeLB = nullptr,
         *TabLvlLB = nullptr;
  QPushButton* VerifyBtn = nullptr;
  QPushButton* RebuildBtn = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QProgressBar *PBHeader = nullptr, *PBIndexes = nullptr, *PBData = nullptr, *PBRebuild = nullptr;
  QLabel* MessageLB = nullptr;
  QPushButton* ExitBtn = nullptr;
  TBDEUtil* BDEUtil = nullptr;

  void FillAliasList();
  void ClearProgress();
  void ZeroTableInfo();
  void ClearTablePath();
  void SetTablePath(const QString& path);
  void SelectTableFromAlias();
  void ShowTableInfo();
  void AliasComboChange();
  void ByDirectBtnClick();
  void VerifyBtnClick();
  void RebuildBtnClick();
  // A progress report: phase 0 header, 1 indexes, 2 data, 8 rebuild.
  void RepairProgressCallback(int phase, int percent);

 protected:
  void FormCreate() override;
  void FormShow() override;

 private:
  void fillTables(const QString& alias);
  std::function<QString()> chooseFile_;
};
