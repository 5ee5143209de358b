// "Global Update": one rate, price or distribution applied to every holding
// of a chosen company and product type. The mode is the dialog's Tag:
// 1 Interest Rates, 2 Price/Share, 3 Dividends.
#pragma once

#include "platform/ui/form.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TDBCurrencyEdit;
class TDBDateEdit;

class TfmGlobalUpdate : public TForm {
  Q_OBJECT
 public:
  explicit TfmGlobalUpdate(QWidget* owner = nullptr);

  QLabel* RateEditLabel = nullptr;
  TDBCurrencyEdit* Rate = nullptr;
  QLabel* DateLabel = nullptr;
  TDBDateEdit* DividendDate = nullptr;
  QGroupBox* UpdateType = nullptr;
  QRadioButton* DividendRadio = nullptr;
  QRadioButton* CapitalGainsRadio = nullptr;
  QListWidget* CompanyList = nullptr;
  QListWidget* ProductList = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

  void OKBtnClick();
  // Holdings changed by the last run.
  int LastCount = 0;

 protected:
  void FormShow() override;

 private:
  QString database_ = QStringLiteral("dbKLDS");
};
