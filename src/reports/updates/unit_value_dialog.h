// "Global Update By Cusip,Fund # or Quotron Symbol": one new unit value and
// its as-of date for every active holding of one fund, after the user has
// seen the fund's rows in the preview; and the preview window itself.
#pragma once

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/form.h"
#include "reports/updates/global_update.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDBCurrencyEdit;
class TDBDateEdit;
class TDBGrid;
class TFormStorage;

inline constexpr int kUnitValueHelpContext = 2005;
inline constexpr const char* kUnitValueCannotBeZero = "Unit Value Cannot Be 0";
inline constexpr const char* kNoCusipEntered = "No CUSIP Entered";
inline constexpr const char* kInvalidCusip = "Invalid CUSIP";

// "Global Update - List of products to be updated": the rows a run will
// look at, with OK to go on and Cancel to stop.
class TfmGlobalUpdateViewData : public TForm {
  Q_OBJECT
 public:
  explicit TfmGlobalUpdateViewData(QWidget* owner = nullptr);
  TDataSource DataSource1;
  TDBGrid* RxDBGrid1 = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  TFormStorage* FormStorage1 = nullptr;

 protected:
  void resizeEvent(QResizeEvent* e) override;
};

class TfmGlobalUpdateCFQ : public TForm {
  Q_OBJECT
 public:
  explicit TfmGlobalUpdateCFQ(QWidget* owner = nullptr);
  ~TfmGlobalUpdateCFQ() override;

  QString Database = QStringLiteral("dbKLDS");
  QString SharedDatabase = QStringLiteral("dbSHARED");

  QRadioButton* CategoryButtons[3] = {};  // Stocks/Funds, Variable Annuity, Variable Life
  QRadioButton* UsingButtons[2] = {};     // By CUSIP, Fund #; By Quotron Symbol
  QComboBox* CusipEdit = nullptr;
  QLineEdit* FundEdit = nullptr;
  QLineEdit* QuotronEdit = nullptr;
  QLabel* FundNameLabel = nullptr;
  TDBCurrencyEdit* UnitValueEdit = nullptr;
  TDBDateEdit* AsofEdit = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CloseBtn = nullptr;

  int Category() const;
  bool BySymbol() const;
  void ProductCategoryClick(int category);
  void UpdateUsingClick(int item);
  void CusipEditChange();
  void QuotronEditChange();
  void OkBtnClick();

  // The last run's counts.
  TUnitValueResult LastResult;

 protected:
  void FormShow() override;

 private:
  void setCategory(int category);
  void fillCusips();
  bool settingCategory_ = false;
};
