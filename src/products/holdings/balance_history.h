// "Balance History": the dated balance snapshots (PRBALHST) of a stock or
// fund holding, or of each sub-account of a variable annuity or variable
// life contract; listed, added, edited, deleted and printed.
#pragma once

#include <QString>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QPushButton;
class QWidget;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;

inline constexpr int kBalanceHistoryHelpContext = 1960;
inline constexpr const char* kBalanceHistoryCaption = "Balance History";
inline constexpr const char* kDeleteSnapshotSure = "Delete Selected!\r\rAre You Sure?";
inline constexpr const char* kSnapshotExists = "A balance is already recorded for this date.";

class TfmBalanceHistoryList : public TForm {
  Q_OBJECT
 public:
  explicit TfmBalanceHistoryList(QWidget* owner = nullptr);
  ~TfmBalanceHistoryList() override;

  // Set by the opener.
  int16_t FileType = 3;
  QString Number, CUSIP, FundCode;
  int32_t ClientID = 0;
  int16_t DependentID = 0;
  int16_t SequenceNo = 0;

  TTable DBprbalhst;
  TDataSource DSprbalhst;
  TQuery saQuery;
  TDataSource DSsaQuery;

  QWidget* LeftPanel = nullptr;
  TDBGrid *SAGrid = nullptr, *BalanceGrid = nullptr;
  QPushButton *AddBtn = nullptr, *EditBtn = nullptr, *DeleteBtn = nullptr, *CloseBtn = nullptr,
              *PrintBtn = nullptr;

  void EditBalanceRow(int mode);
  void DeleteBtnClick();
  // Lays the report out and writes it to a PDF file (no dialog); the Print
  // button previews it.
  void PrintReport(const QString& pdfFile = QString());
  void saQueryAfterScroll();

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void setSeriesRange();
};

class TfmBalanceHistoryEdit : public TRecordForm {
  Q_OBJECT
 public:
  explicit TfmBalanceHistoryEdit(QWidget* owner = nullptr);
  TDataSource DSprbalhst;
  TDBDateEdit* BalanceDate = nullptr;
  TDBEdit *db_unitvalue = nullptr, *db_units = nullptr, *db_balance = nullptr;
  QPushButton *BalanceBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr;
  void db_unitsButtonClick();
  void BitBtn1Click();

 protected:
  void FormShow() override;
  void keyPressEvent(QKeyEvent* e) override;
};
