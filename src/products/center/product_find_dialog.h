// "Find Product": looks a product up by account number in one product table
// of the Product Control Center at a time; OK gives the product's key.
// "Move Deposits": gives every deposit and transaction row of one fund
// holding to another holding of any person.
#pragma once

#include <cstdint>

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TFormStorage;
class TfmProductE1;

inline constexpr const char* kSameTargetProduct = "Same Target Product Selected";

class TfmProductFind : public TForm {
  Q_OBJECT
 public:
  explicit TfmProductFind(TfmProductE1& centre);
  ~TfmProductFind() override;

  int32_t ClientID = 0;
  int16_t DependentID = 0;
  int16_t SequenceNo = 0;

  // The product kind of a category index (0 Policy ... 5 Other Assets).
  static int CategoryKind(int index);
  void SelectCategoryTable();
  void OkClick();

  QComboBox* CategoryList = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TDataSource DataSource1;
  TFormStorage* FormStorage1 = nullptr;

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  TfmProductE1& centre_;
};

class TfmDepositMove : public TForm {
  Q_OBJECT
 public:
  explicit TfmDepositMove(QWidget* owner = nullptr);
  ~TfmDepositMove() override;

  int16_t SourceKind = 0;
  int32_t SourceClientID = 0;
  int16_t SourceDependentID = 0;
  int16_t SourceSequenceNo = 0;

  void OkBtnClick();

  TTable DBstock;  // STOCK, read-only, by account number
  TDataSource DataSource1;
  QLineEdit* SearchText = nullptr;
  QPushButton *OkBtn = nullptr, *CancelBtn = nullptr;
  TDBGrid* RxDBGrid1 = nullptr;

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
};
